// Finishing: the active canvas's selection and marks rendered at the frozen
// image's pixels and delivered where the user asked. A failure leaves the
// capture open exactly as it was, so another destination can be tried.

#include "CaptureController.h"

#include "CanvasView.h"
#include "CaptureExport.h"
#include "Dialogs.h"
#include "KeyText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kFinishFailed = QStringLiteral("Não foi possível finalizar");

// The question of the `ask` destination: one button per destination that
// delivers, then "Voltar", which leaves the capture open.
constexpr ExportDestination kAnswers[] = {ExportDestination::clipboard, ExportDestination::file,
                                          ExportDestination::path,
                                          ExportDestination::fileAndClipboard};

ExportResult<std::optional<QString>> said(QString message) {
    return std::optional<QString>(std::move(message));
}

} // namespace

void CaptureController::finish(ExportDestination destination) {
    if (m_busy || !m_activeCanvas)
        return;
    QPointer<CanvasView> canvas = m_activeCanvas;
    if (!canvas->hasSelection())
        return;
    canvas->commitText();
    if (destination == ExportDestination::ask) {
        chooseDestination();
        return;
    }

    m_busy = true;
    ExportResult<QImage> rendered = canvas->finishedImage();
    if (!rendered) {
        failFinishing(rendered.failure());
        return;
    }
    QPointer<CaptureController> self(this);
    ExportResult<std::optional<QString>> delivered = deliver(rendered.value(), destination);
    if (!self)
        return;
    if (!delivered) {
        failFinishing(delivered.failure());
        return;
    }
    const std::optional<QString> message = delivered.value();
    if (!message) { // the save panel was cancelled: back to the capture, no alert
        restore();
        m_busy = false;
        return;
    }
    close();
    if (onComplete)
        onComplete(*message);
    m_busy = false;
    emit ended();
}

ExportResult<std::optional<QString>> CaptureController::deliver(const QImage &image,
                                                                ExportDestination destination) {
    switch (destination) {
    case ExportDestination::clipboard:
        if (ExportStatus failure = CaptureExport::copyImage(image))
            return *failure;
        return said(KeyText::forPlatform(QStringLiteral("Imagem copiada. Use ⌘V para colar.")));
    case ExportDestination::file: {
        const std::optional<QString> chosen = chooseFile();
        if (!chosen)
            return std::optional<QString>();
        if (ExportStatus failure = CaptureExport::save(image, *chosen))
            return *failure;
        return said(QStringLiteral("PNG salvo em ") + QFileInfo(*chosen).fileName());
    }
    case ExportDestination::path:
    case ExportDestination::fileAndClipboard: {
        const QString folder = outputFolder();
        if (ExportStatus failure = CaptureExport::makeFolder(folder))
            return *failure;
        // One PNG for the file and the clipboard: it is most of the wait on a large screen.
        ExportResult<QByteArray> png = CaptureExport::png(image);
        if (!png)
            return png.failure();
        const QString file = QDir(folder).filePath(CaptureExport::filename());
        if (ExportStatus failure = CaptureExport::saveBytes(png.value(), file))
            return *failure;
        if (destination == ExportDestination::path) {
            if (ExportStatus failure = CaptureExport::copyText(QDir::toNativeSeparators(file)))
                return *failure;
            return said(QStringLiteral("PNG salvo. Caminho copiado para colar."));
        }
        if (ExportStatus failure = CaptureExport::copyImage(image, png.value()))
            return *failure;
        return said(QStringLiteral("PNG salvo e imagem copiada."));
    }
    case ExportDestination::ask:
        break;
    }
    return ExportError::render; // `ask` is answered before anything is rendered
}

void CaptureController::failFinishing(const ExportFailure &failure) {
    showError(kFinishFailed, failure.description());
    restore();
    m_busy = false;
}

// The answer counts for this capture only: the stored destination stays.
void CaptureController::chooseDestination() {
    hideWindows();
    QStringList buttons;
    for (ExportDestination answer : kAnswers)
        buttons << label(answer);
    buttons << QStringLiteral("Voltar");
    QPointer<CaptureController> self(this);
    const int answer = m_dialogs.ask(
        QStringLiteral("O que fazer com esta captura?"),
        QStringLiteral("Escolha o destino. Para usar sempre a mesma opção, selecione-a na barra "
                       "de ferramentas."),
        buttons);
    if (!self)
        return;
    restore();
    const int index = answer - Dialogs::firstButton;
    if (index >= 0 && index < int(std::size(kAnswers)))
        finish(kAnswers[index]);
}

std::optional<QString> CaptureController::chooseFile() {
    hideWindows();
    return m_dialogs.choosePngFile(QStringLiteral("Salvar captura"), outputFolder(),
                                   CaptureExport::filename());
}
