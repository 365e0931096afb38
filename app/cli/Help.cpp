#include "Help.h"

#include "AutostartCommand.h"
#include "CaptureCommand.h"
#include "ClipboardHandover.h"
#include "RenderCommand.h"
#include "ServeClipboardCommand.h"
#include "Terminal.h"

#include <algorithm>

namespace Help {

namespace {

int helpVerb(const QStringList &arguments, FILE *out, FILE *err);

int startHelp(const QStringList &arguments, int, char **) {
    return helpVerb(arguments, stdout, stderr);
}

// In the order of the overall help; the hidden ones last.
const Verb kVerbs[] = {
    {"capture", CaptureCommand::help, CaptureCommand::start},
    {"render", RenderCommand::help, RenderCommand::start},
    {"autostart", AutostartCommand::help, AutostartCommand::start},
    {"help", overall, startHelp},
    // What `capture` starts to serve its clipboard after it ends.
    {ClipboardHandover::kServeVerb, nullptr, ServeClipboardCommand::start},
};

bool asksForHelp(const QString &argument) {
    return argument == QLatin1String("--help") || argument == QLatin1String("-h");
}

// `stillmark help [VERB]`; `arguments` are those after "help".
int helpVerb(const QStringList &arguments, FILE *out, FILE *err) {
    if (arguments.isEmpty() || asksForHelp(arguments.first())) {
        Terminal::say(out, overall());
        return 0;
    }
    if (arguments.size() > 1) {
        Terminal::say(err, QStringLiteral("stillmark help: argumento a mais: ") + arguments[1] +
                               QLatin1Char('\n'));
        Terminal::say(err, overall());
        return kBadArguments;
    }
    const std::optional<QString> text = ofVerb(arguments.first());
    if (!text) {
        Terminal::say(err, QStringLiteral("stillmark help: verbo desconhecido: ") +
                               arguments.first() + QLatin1Char('\n'));
        Terminal::say(err, overall());
        return kBadArguments;
    }
    Terminal::say(out, *text);
    return 0;
}

} // namespace

QString overall() {
    return QStringLiteral(
               "Stillmark %1: captura de tela com anotações.\n\n"
               "uso: stillmark [VERBO [ARGUMENTOS]]\n\n"
               "  (nenhum)   fica na área de notificação; Ctrl+Shift+1 captura\n"
               "  capture    captura agora: pela cópia que já roda, ou sozinho\n"
               "  render     gera o PNG de uma imagem congelada com marcas, sem tela\n"
               "  autostart  liga, desliga ou mostra o início com a sessão: on, off ou status\n"
               "  help       mostra a ajuda de um verbo: stillmark help VERBO\n"
               "  --help     mostra esta ajuda; VERBO --help, a do verbo\n"
               "  --background  fica na área de notificação sem abrir a janela inicial\n"
               "  --version  mostra a versão")
        .arg(QStringLiteral(STILLMARK_VERSION));
}

const Verb *verb(const QString &name) {
    for (const Verb &known : kVerbs) {
        if (name == QLatin1String(known.name))
            return &known;
    }
    return nullptr;
}

std::optional<QString> ofVerb(const QString &name) {
    const Verb *known = verb(name);
    if (!known || !known->help)
        return std::nullopt;
    return known->help();
}

std::optional<int> answer(const QStringList &arguments, FILE *out, FILE *err) {
    if (arguments.isEmpty())
        return std::nullopt;
    const QString &first = arguments.first();
    if (asksForHelp(first)) {
        Terminal::say(out, overall());
        return 0;
    }
    if (first == QLatin1String("help"))
        return helpVerb(arguments.mid(1), out, err);
    // Wherever it comes after the verb, the help is the answer, as the verbs' own parsers have it.
    const std::optional<QString> text = ofVerb(first);
    if (text && std::any_of(arguments.begin() + 1, arguments.end(), asksForHelp)) {
        Terminal::say(out, *text);
        return 0;
    }
    return std::nullopt;
}

} // namespace Help
