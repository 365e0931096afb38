#include "AutostartCommand.h"

#include "Autostart.h"
#include "Terminal.h"

#include <QCoreApplication>
#include <QDir>

namespace AutostartCommand {

namespace {

int report(FILE *err, const std::optional<Autostart::Failure> &failure) {
    if (!failure)
        return 0;
    Terminal::say(
        err, QStringLiteral("stillmark autostart: não foi possível %1 “%2”: %3")
                 .arg(failure->what, QDir::toNativeSeparators(failure->path), failure->reason));
    return kFailed;
}

} // namespace

QString usage() {
    return QStringLiteral("uso: stillmark autostart on|off|status");
}

QString help() {
    return usage() +
           QStringLiteral(
               "\n\n"
               "Liga ou desliga o início do Stillmark com a sessão. \"on\" grava a entrada\n"
               "stillmark.desktop na pasta de início automático do usuário\n"
               "($XDG_CONFIG_HOME/autostart, ou ~/.config/autostart), que roda\n"
               "\"stillmark --background\" ao entrar: o ícone na área de notificação e o\n"
               "Ctrl+Shift+1, sem a janela inicial. \"off\" a remove; \"status\" diz se está\n"
               "ligado.\n\n"
               "  --help  mostra esta ajuda\n\n"
               "Status: 0 feito; 1 falha ao gravar ou remover; 2 argumentos inválidos.");
}

int run(const QStringList &arguments, FILE *out, FILE *err) {
    const QString word = arguments.size() == 1 ? arguments.first() : QString();
    if (word == QLatin1String("--help") || word == QLatin1String("-h")) {
        Terminal::say(out, help());
        return 0;
    }
    const std::unique_ptr<Autostart> autostart = Autostart::create();
    if (word == QLatin1String("on"))
        return report(err, autostart->turnOn(QCoreApplication::applicationFilePath()));
    if (word == QLatin1String("off"))
        return report(err, autostart->turnOff());
    if (word == QLatin1String("status")) {
        Terminal::say(out, autostart->isOn() ? QStringLiteral("ligado: ") + autostart->location()
                                             : QStringLiteral("desligado"));
        return 0;
    }
    Terminal::say(err, arguments.isEmpty()
                           ? QStringLiteral("stillmark autostart: falta on, off ou status")
                           : QStringLiteral("stillmark autostart: argumento inesperado: ") +
                                 (word.isEmpty() ? arguments.at(1) : word));
    Terminal::say(err, usage());
    return kBadArguments;
}

int start(const QStringList &arguments, int, char **argv) {
    // Turned on from a terminal or a script, maybe over SSH: no display
    // is needed, only the binary's own path.
    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv);
    return run(arguments);
}

} // namespace AutostartCommand
