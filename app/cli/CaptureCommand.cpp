// On Linux desktops the clipboard is served by the program that owns it: were this
// process to end right after copying, the image would vanish with it. A
// caller (a script, a desktop shortcut) should not wait for the next copy,
// though. So after a delivery to the clipboard this process hands what it
// copied to a process of its own that serves it (see ClipboardHandover) and
// ends once that one has taken the clipboard, never leaving it empty in
// between. Where no handover is possible, or it does not take over in time,
// this process stays, without windows, until someone else takes the
// clipboard, as before, and says so in one line. Whether the clipboard is
// still ours is asked of the window system (Platform::ownsClipboard): a
// program that clears it before copying leaves Qt believing it is.

#include "CaptureCommand.h"

#include "CaptureController.h"
#include "CaptureSettings.h"
#include "ClipboardImage.h"
#include "Dialogs.h"
#include "Platform.h"
#include "ShotCommand.h"
#include "SingleCopy.h"
#include "StillmarkApp.h"
#include "Terminal.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTimer>

#include <chrono>
#include <memory>

namespace CaptureCommand {

namespace {

// How long the handover may take before this process goes on serving the clipboard itself.
constexpr std::chrono::seconds kHandoverTimeout{5};

ClipboardHandover::Content held(const QMimeData &data) {
    using Kind = ClipboardHandover::Content::Kind;
    if (data.hasFormat(ClipboardImage::pngType()))
        return {Kind::png, data.data(ClipboardImage::pngType())};
    return {Kind::text, data.text().toUtf8()};
}

} // namespace

QString usage() {
    return QStringLiteral("uso: stillmark capture\n"
                          "     stillmark capture --full | --screen N | --region X,Y,L,A "
                          "[--delay S]\n"
                          "                       [--annotations MARCAS.json] --output ARQUIVO|-");
}

QString help() {
    return usage() +
           QStringLiteral(
               "\n\n"
               "Sem opções, captura agora, como o Ctrl+Shift+1. Com o Stillmark rodando na\n"
               "área de notificação, pede a ele a captura e termina. Sem ele, congela as\n"
               "telas, abre a captura aqui e termina logo depois da entrega ou do\n"
               "cancelamento. O que foi copiado fica na área de transferência, servido por\n"
               "um processo à parte (no Wayland, pelo wl-copy) até outro programa ocupá-la;\n"
               "sem o wl-copy, este processo fica até lá.\n\n"
               "Com uma área, para scripts: tira as telas sem abrir o editor, na resolução\n"
               "total, grava o PNG e termina.\n"
               "  --full                   todas as telas\n"
               "  --screen N               a tela N (1 é a primeira)\n"
               "  --region X,Y,L,A         uma área da área de trabalho, em pontos\n"
               "  --delay S                espera S segundos antes (até 3600)\n"
               "  --annotations MARCAS.json  marcas a gravar na imagem, como em render, em\n"
               "                           pontos a partir do canto da área; - lê a\n"
               "                           entrada padrão\n"
               "  --output ARQUIVO|-       onde gravar o PNG; - é a saída padrão\n"
               "Telas de densidades diferentes saem na maior delas.\n\n"
               "  --help  mostra esta ajuda\n\n"
               "Status: 0 feito ou cancelado; 1 sem tela, sem captura ou falha ao gravar;\n"
               "2 argumentos inválidos.");
}

int run(const QStringList &arguments, FILE *out, FILE *err) {
    if (arguments == QStringList{QStringLiteral("--help")} ||
        arguments == QStringList{QStringLiteral("-h")}) {
        Terminal::say(out, help());
        return 0;
    }
    if (!arguments.isEmpty()) {
        Terminal::say(err, QStringLiteral("stillmark capture: argumento inesperado: ") +
                               arguments.first());
        Terminal::say(err, usage());
        return kBadArguments;
    }
    // The copy in the tray captures, so the hot key and this command do the same thing.
    if (SingleCopy().sendToRunning(QString::fromLatin1(StillmarkApp::captureRequest)))
        return 0;
    QApplication::setQuitOnLastWindowClosed(false);
    CaptureSettings settings;
    WidgetDialogs dialogs;
    CaptureController controller(settings, dialogs);

    bool opened = false;
    bool permissionMissing = false;
    QObject::connect(&controller, &CaptureController::opened, [&opened] { opened = true; });
    controller.onComplete = [out](const QString &message) {
        Terminal::say(out, message);
    };
    controller.onPermissionRequired = [&permissionMissing] {
        permissionMissing = true;
    };

    QClipboard *clipboard = QGuiApplication::clipboard();
    std::unique_ptr<ClipboardHandover> handover;
    QTimer handoverTimeout;
    handoverTimeout.setSingleShot(true);
    handoverTimeout.setInterval(kHandoverTimeout);
    const auto servesOn = [err] {
        Terminal::say(err, QStringLiteral("stillmark capture: ninguém assumiu a área de "
                                          "transferência; fico até outro programa ocupá-la"));
    };
    // No taker: this process serves on.
    QObject::connect(&handoverTimeout, &QTimer::timeout, [&handover, servesOn] {
        handover.reset();
        servesOn();
    });
    QObject::connect(&controller, &CaptureController::ended, [&] {
        if (!opened) {
            QCoreApplication::exit(kFailed); // the alert has told the user why
            return;
        }
        if (!Platform::ownsClipboard()) {
            QCoreApplication::exit(0);
            return;
        }
        // This process ends below, once it has seen the clipboard taken.
        handover = Platform::clipboardHandover();
        if (handover && handover->start(held(*clipboard->mimeData()))) {
            handoverTimeout.start();
        } else {
            handover.reset();
            servesOn();
        }
    });
    QObject::connect(clipboard, &QClipboard::changed, [&controller](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && !controller.isOpen() && !controller.busy() &&
            !Platform::ownsClipboard())
            QCoreApplication::exit(0);
    });

    controller.capture();
    if (permissionMissing) {
        Terminal::say(err, QStringLiteral("stillmark capture: sem permissão para gravar a tela"));
        return kFailed;
    }
    return QApplication::exec();
}

int start(const QStringList &arguments, int, char **argv) {
    const QString who = QStringLiteral("stillmark capture: ");
    if (ShotCommand::isWanted(arguments)) {
        const ShotCommand::Parsed parsed = ShotCommand::parse(arguments);
        if (!parsed.error.isEmpty()) {
            Terminal::say(stderr, who + parsed.error);
            Terminal::say(stderr, ShotCommand::usage());
            return ShotCommand::kBadArguments;
        }
        if (const std::optional<QString> none = Platform::prepareSession()) {
            Terminal::say(stderr, who + *none);
            return ShotCommand::kFailed;
        }
        int qtArgc = 1;
        QGuiApplication app(qtArgc, argv);
        return ShotCommand::run(parsed.options);
    }
    if (!arguments.isEmpty())
        return run(arguments); // only the usage, before any display
    if (const std::optional<QString> none = Platform::prepareSession()) {
        Terminal::say(stderr, who + *none);
        return kFailed;
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    StillmarkApp::setUp();
    return run(arguments);
}

} // namespace CaptureCommand
