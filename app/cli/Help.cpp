#include "Help.h"

#include "AutostartCommand.h"
#include "CaptureCommand.h"
#include "RenderCommand.h"

#include <algorithm>

namespace Help {

namespace {

struct Verb {
    const char *name;
    QString (*help)();
};

// The public verbs. The hidden ones (serve-clipboard) stay out: they are for
// the program itself, not for people.
const Verb kVerbs[] = {
    {"capture", CaptureCommand::help},
    {"render", RenderCommand::help},
    {"autostart", AutostartCommand::help},
    {"help", overall},
};

void print(FILE *stream, const QString &text) {
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

bool asksForHelp(const QString &argument) {
    return argument == QLatin1String("--help") || argument == QLatin1String("-h");
}

// `stillmark help [VERB]`; `arguments` are those after "help".
int helpVerb(const QStringList &arguments, FILE *out, FILE *err) {
    if (arguments.isEmpty() || asksForHelp(arguments.first())) {
        print(out, overall());
        return 0;
    }
    if (arguments.size() > 1) {
        print(err, QStringLiteral("stillmark help: argumento a mais: ") + arguments[1] +
                       QLatin1Char('\n'));
        print(err, overall());
        return kBadArguments;
    }
    const std::optional<QString> text = ofVerb(arguments.first());
    if (!text) {
        print(err, QStringLiteral("stillmark help: verbo desconhecido: ") + arguments.first() +
                       QLatin1Char('\n'));
        print(err, overall());
        return kBadArguments;
    }
    print(out, *text);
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

std::optional<QString> ofVerb(const QString &verb) {
    for (const Verb &known : kVerbs) {
        if (verb == QLatin1String(known.name))
            return known.help();
    }
    return std::nullopt;
}

std::optional<int> answer(const QStringList &arguments, FILE *out, FILE *err) {
    if (arguments.isEmpty())
        return std::nullopt;
    const QString &first = arguments.first();
    if (asksForHelp(first)) {
        print(out, overall());
        return 0;
    }
    if (first == QLatin1String("help"))
        return helpVerb(arguments.mid(1), out, err);
    // Wherever it comes after the verb, the help is the answer, as the verbs' own parsers have it.
    const std::optional<QString> text = ofVerb(first);
    if (text && std::any_of(arguments.begin() + 1, arguments.end(), asksForHelp)) {
        print(out, *text);
        return 0;
    }
    return std::nullopt;
}

} // namespace Help
