// Only the user's own entry is ever written: nothing goes into
// /etc/xdg/autostart, since starting for every user of the machine is not
// ours to decide.
#include "AutostartCommand.h"

#include "AtomicFile.h"
#include "AutostartEntry.h"
#include "Terminal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace AutostartCommand {

namespace {

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::generic_category().message(error));
}

int fail(FILE *err, const QString &what, const QString &path, const QString &reason) {
    Terminal::say(err, QStringLiteral("stillmark autostart: não foi possível %1 “%2”: %3")
                           .arg(what, QDir::toNativeSeparators(path), reason));
    return kFailed;
}

// Each missing level of `folder` made private (0700), as the base directory
// rules ask of the folders they name; zero, or the first failure's error.
int makeFolders(const QString &folder) {
    const QByteArray path = QFile::encodeName(folder);
    for (qsizetype end = path.indexOf('/', 1);; end = path.indexOf('/', end + 1)) {
        const QByteArray level = end < 0 ? path : path.left(end);
        if (::mkdir(level.constData(), 0700) != 0 && errno != EEXIST)
            return errno;
        if (end < 0)
            break;
    }
    struct stat made {};
    if (::stat(path.constData(), &made) != 0)
        return errno;
    return S_ISDIR(made.st_mode) ? 0 : ENOTDIR;
}

int turnOn(FILE *err) {
    const QString folder = AutostartEntry::folder();
    if (const int error = makeFolders(folder))
        return fail(err, QStringLiteral("criar a pasta"), folder, systemReason(error));
    const QString entry = AutostartEntry::path();
    if (const ExportStatus failure = AtomicFile::write(
            entry, AutostartEntry::contents(QCoreApplication::applicationFilePath())))
        return fail(err, QStringLiteral("gravar"), entry, failure->description());
    return 0;
}

int turnOff(FILE *err) {
    const QString entry = AutostartEntry::path();
    if (::unlink(QFile::encodeName(entry).constData()) != 0 && errno != ENOENT)
        return fail(err, QStringLiteral("remover"), entry, systemReason(errno));
    return 0;
}

void status(FILE *out) {
    const QString entry = AutostartEntry::path();
    QFile file(entry);
    const bool on = QFileInfo(entry).isFile() && file.open(QIODevice::ReadOnly) &&
                    AutostartEntry::startsAtLogin(file.readAll());
    Terminal::say(out, on ? QStringLiteral("ligado: ") + entry : QStringLiteral("desligado"));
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
    if (word == QLatin1String("on"))
        return turnOn(err);
    if (word == QLatin1String("off"))
        return turnOff(err);
    if (word == QLatin1String("status")) {
        status(out);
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
