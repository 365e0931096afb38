// What the binary answers to help requests and to words it does not know,
// before it needs any display: it runs here with none.
#include "RunStillmark.h"

#include <gtest/gtest.h>

#include <ostream>

// Readable failures: GoogleTest would print a QString as raw bytes.
static void PrintTo(const QString &text, std::ostream *out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// What the binary said, as text.
struct Said {
    int status = -1;
    QString out;
    QString err;
};

Said run(const QStringList &arguments) {
    const Outcome outcome = runStillmark(arguments);
    return {outcome.status, QString::fromUtf8(outcome.out), QString::fromUtf8(outcome.err)};
}

const QString kOverallUsage = QStringLiteral("uso: stillmark [VERBO [ARGUMENTOS]]");

TEST(CommandLineTest, AnUnknownWordIsNamedBeforeTheHelp) {
    const std::pair<QStringList, QString> rows[] = {
        {{QStringLiteral("--x")}, QStringLiteral("stillmark: opção desconhecida: --x")},
        {{QStringLiteral("-v")}, QStringLiteral("stillmark: opção desconhecida: -v")},
        {{QStringLiteral("captura")}, QStringLiteral("stillmark: verbo desconhecido: captura")},
        {{QStringLiteral("rendr"), QStringLiteral("a.png")},
         QStringLiteral("stillmark: verbo desconhecido: rendr")},
        {{QStringLiteral("--background"), QStringLiteral("agora")},
         QStringLiteral("stillmark: argumento inesperado: agora")},
    };
    for (const auto &[arguments, firstLine] : rows) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const Said outcome = run(arguments);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_TRUE(outcome.out.isEmpty());
        EXPECT_EQ(outcome.err.section(QLatin1Char('\n'), 0, 0), firstLine)
            << outcome.err.toStdString();
        EXPECT_TRUE(outcome.err.contains(kOverallUsage)) << outcome.err.toStdString();
    }
}

// `help` names what it was asked about, then lists what there is. The verbs
// the program starts for itself are not there to be asked about.
TEST(CommandLineTest, HelpAboutAnythingButAPublicVerbIsAnError) {
    const std::pair<QStringList, QString> rows[] = {
        {{QStringLiteral("help"), QStringLiteral("nope")},
         QStringLiteral("stillmark help: verbo desconhecido: nope")},
        {{QStringLiteral("help"), QStringLiteral("serve-clipboard")},
         QStringLiteral("stillmark help: verbo desconhecido: serve-clipboard")},
        {{QStringLiteral("help"), QStringLiteral("--version")},
         QStringLiteral("stillmark help: verbo desconhecido: --version")},
        {{QStringLiteral("help"), QStringLiteral("capture"), QStringLiteral("render")},
         QStringLiteral("stillmark help: argumento a mais: render")},
    };
    for (const auto &[arguments, firstLine] : rows) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const Said outcome = run(arguments);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_TRUE(outcome.out.isEmpty()) << outcome.out.toStdString();
        EXPECT_EQ(outcome.err.section(QLatin1Char('\n'), 0, 0), firstLine)
            << outcome.err.toStdString();
        EXPECT_TRUE(outcome.err.contains(kOverallUsage)) << outcome.err.toStdString();
    }
}

// Nowhere to show a window: the user reads both places that were looked in.
TEST(CommandLineTest, WithoutAnyDisplayBothVariablesAreNamed) {
    const QString none = QStringLiteral("nenhuma tela gráfica (DISPLAY e WAYLAND_DISPLAY vazios)");
    const std::pair<QStringList, QString> rows[] = {
        {{}, QStringLiteral("stillmark: ") + none},
        {{QStringLiteral("capture")}, QStringLiteral("stillmark capture: ") + none},
    };
    for (const auto &[arguments, message] : rows) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const Said outcome = run(arguments);
        EXPECT_NE(outcome.status, 0);
        EXPECT_NE(outcome.status, -1);
        EXPECT_EQ(outcome.err.trimmed(), message);
    }
}

// Each verb's help is an answer, not an error: on standard output, status 0.
TEST(CommandLineTest, EveryHelpGoesToStandardOutputWithSuccess) {
    const std::pair<QStringList, QString> rows[] = {
        {{QStringLiteral("--help")}, kOverallUsage},
        {{QStringLiteral("-h")}, kOverallUsage},
        {{QStringLiteral("render"), QStringLiteral("--help")},
         QStringLiteral("uso: stillmark render IMAGEM.png --annotations MARCAS.json")},
        {{QStringLiteral("render"), QStringLiteral("-h")},
         QStringLiteral("uso: stillmark render IMAGEM.png --annotations MARCAS.json")},
        // Asked for in the middle of other arguments, it is still the help.
        {{QStringLiteral("render"), QStringLiteral("a.png"), QStringLiteral("--help")},
         QStringLiteral("uso: stillmark render IMAGEM.png --annotations MARCAS.json")},
        {{QStringLiteral("capture"), QStringLiteral("--help")},
         QStringLiteral("uso: stillmark capture")},
        {{QStringLiteral("capture"), QStringLiteral("-h")},
         QStringLiteral("uso: stillmark capture")},
        // With an area it would take the screens; the help comes first.
        {{QStringLiteral("capture"), QStringLiteral("--full"), QStringLiteral("--help")},
         QStringLiteral("uso: stillmark capture")},
        {{QStringLiteral("help")}, kOverallUsage},
        {{QStringLiteral("help"), QStringLiteral("--help")}, kOverallUsage},
        {{QStringLiteral("help"), QStringLiteral("render")},
         QStringLiteral("uso: stillmark render IMAGEM.png --annotations MARCAS.json")},
        {{QStringLiteral("help"), QStringLiteral("capture")},
         QStringLiteral("uso: stillmark capture")},
    };
    for (const auto &[arguments, usage] : rows) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const Said outcome = run(arguments);
        EXPECT_EQ(outcome.status, 0) << outcome.err.toStdString();
        EXPECT_TRUE(outcome.err.isEmpty()) << outcome.err.toStdString();
        EXPECT_TRUE(outcome.out.contains(usage)) << outcome.out.toStdString();
        EXPECT_TRUE(outcome.out.contains(QStringLiteral("--help"))) << outcome.out.toStdString();
    }
}

// A verb's help tells its own options, not the overall list.
TEST(CommandLineTest, TheRenderHelpListsItsOptions) {
    const Said outcome = run({QStringLiteral("render"), QStringLiteral("--help")});
    for (const char *option : {"--annotations", "--scale", "--selection", "--output"})
        EXPECT_TRUE(outcome.out.contains(QLatin1String(option))) << option;
    EXPECT_FALSE(outcome.out.contains(kOverallUsage));
}

} // namespace
