#include "AutostartCommand.h"
#include "CaptureCommand.h"
#include "Help.h"
#include "Memory.h"
#include "Platform.h"
#include "RenderCommand.h"
#include "ServeClipboardCommand.h"
#include "ShotCommand.h"
#include "StillmarkApp.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

void print(FILE *stream, const QString &text) {
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

} // namespace

int main(int argc, char **argv) {
    const char *verb = argc > 1 ? argv[1] : "";
    if (std::strcmp(verb, "--version") == 0) {
        print(stdout, QStringLiteral("stillmark " STILLMARK_VERSION));
        return 0;
    }
    // Qt takes the options it knows out of argv, so read ours before any application is made.
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words.append(QString::fromLocal8Bit(argv[i]));
    if (const std::optional<int> status = Help::answer(words))
        return *status;
    if (std::strcmp(verb, "autostart") == 0) {
        // Turned on from a terminal or a script, maybe over SSH: no display
        // is needed, only the binary's own path.
        int qtArgc = 1;
        QCoreApplication app(qtArgc, argv);
        return AutostartCommand::run(words.mid(1));
    }
    // Everything below handles screen-sized images; the answers above do not.
    Memory::preferHugePages(argv);
    if (std::strcmp(verb, "render") == 0) {
        // Rendering needs fonts but never a screen: it must work over SSH and in CI.
        const QStringList arguments = words.mid(1);
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Its errors are its own one-line messages; Qt's notes about the
        // session (a missing runtime folder over SSH, say) are not for the user.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &) {
            if (type == QtFatalMsg)
                std::abort();
        });
        QGuiApplication app(argc, argv);
        return RenderCommand::run(arguments);
    }
    if (std::strcmp(verb, "capture") == 0) {
        const QStringList arguments = words.mid(1);
        if (ShotCommand::isWanted(arguments)) {
            const ShotCommand::Parsed parsed = ShotCommand::parse(arguments);
            if (!parsed.error.isEmpty()) {
                print(stderr, QStringLiteral("stillmark capture: ") + parsed.error);
                print(stderr, ShotCommand::usage());
                return ShotCommand::kBadArguments;
            }
            if (const std::optional<QString> none = Platform::prepareSession()) {
                print(stderr, QStringLiteral("stillmark capture: ") + *none);
                return ShotCommand::kFailed;
            }
            int qtArgc = 1;
            QGuiApplication app(qtArgc, argv);
            return ShotCommand::run(parsed.options);
        }
        if (!arguments.isEmpty())
            return CaptureCommand::run(arguments); // only the usage, before any display
        if (const std::optional<QString> none = Platform::prepareSession()) {
            print(stderr, QStringLiteral("stillmark capture: ") + *none);
            return CaptureCommand::kFailed;
        }
        int qtArgc = 1;
        QApplication app(qtArgc, argv);
        StillmarkApp::setUp();
        return CaptureCommand::run(arguments);
    }
    if (std::strcmp(verb, ClipboardHandover::kServeVerb) == 0) {
        // Never in the help: what `capture` starts to serve its clipboard after it ends.
        ServeClipboardCommand::leaveSession();
        const QStringList arguments = words.mid(1);
        if (Platform::prepareSession())
            return 1;
        int qtArgc = 1;
        QGuiApplication app(qtArgc, argv);
        return ServeClipboardCommand::run(arguments);
    }
    const bool background = argc == 2 && std::strcmp(verb, "--background") == 0;
    if (argc == 1 || background) {
        if (const std::optional<QString> none = Platform::prepareSession()) {
            print(stderr, QStringLiteral("stillmark: ") + *none);
            return 1;
        }
        return StillmarkApp::main(argv, background ? StillmarkApp::Start::background
                                                   : StillmarkApp::Start::home);
    }
    if (std::strcmp(verb, "--background") == 0) {
        print(stderr, QStringLiteral("stillmark: argumento inesperado: ") +
                          QString::fromLocal8Bit(argv[2]) + QLatin1Char('\n'));
        print(stderr, Help::overall());
        return 2;
    }
    // Name the word we do not know before all the ones we do.
    const QString unknown = QString::fromLocal8Bit(verb);
    print(stderr, (verb[0] == '-' ? QStringLiteral("stillmark: opção desconhecida: ")
                                  : QStringLiteral("stillmark: verbo desconhecido: ")) +
                      unknown + QLatin1Char('\n'));
    print(stderr, Help::overall());
    return 2;
}
