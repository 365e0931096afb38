// On Linux desktops the clipboard is served by the program that owns it: were this
// process to end right after copying, the image would vanish with it. So
// after a delivery it stays, without windows, until someone else takes the
// clipboard over.

#include "CaptureCommand.h"

#include "CaptureController.h"
#include "CaptureSettings.h"
#include "Dialogs.h"
#include "SingleCopy.h"
#include "StillmarkApp.h"

#include <QApplication>
#include <QClipboard>

namespace CaptureCommand {

namespace {

void say(FILE *stream, const QString &line) {
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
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
               "telas e abre a captura aqui, e termina depois da entrega ou do\n"
               "cancelamento; depois de copiar, só quando outro programa ocupar a área de\n"
               "transferência.\n\n"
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
        say(out, help());
        return 0;
    }
    if (!arguments.isEmpty()) {
        say(err, QStringLiteral("stillmark capture: argumento inesperado: ") + arguments.first());
        say(err, usage());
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
        say(out, message);
    };
    controller.onPermissionRequired = [&permissionMissing] {
        permissionMissing = true;
    };

    QClipboard *clipboard = QGuiApplication::clipboard();
    QObject::connect(&controller, &CaptureController::ended, [&opened, clipboard] {
        if (!opened) {
            QCoreApplication::exit(kFailed); // the alert has told the user why
            return;
        }
        if (!clipboard->ownsClipboard())
            QCoreApplication::exit(0);
    });
    QObject::connect(clipboard, &QClipboard::changed,
                     [&controller, clipboard](QClipboard::Mode mode) {
                         if (mode == QClipboard::Clipboard && !controller.isOpen() &&
                             !controller.busy() && !clipboard->ownsClipboard())
                             QCoreApplication::exit(0);
                     });

    controller.capture();
    if (permissionMissing) {
        say(err, QStringLiteral("stillmark capture: sem permissão para gravar a tela"));
        return kFailed;
    }
    return QApplication::exec();
}

} // namespace CaptureCommand
