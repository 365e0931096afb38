// Taking the screens. The images come from a worker of the grabber, so the
// event loop keeps running meanwhile; `busy` turns away a second capture.

#include "CaptureController.h"

#include "CaptureFailure.h"

#include <QGuiApplication>

namespace {

const QString kTakeFailed = QStringLiteral("Não foi possível capturar a tela");

} // namespace

void CaptureController::capture() {
    if (isOpen() || m_busy)
        return;
    if (!m_grabber->hasPermission()) {
        m_grabber->requestPermission();
        if (onPermissionRequired)
            onPermissionRequired();
        return;
    }
    m_busy = true;
    m_previousWindow = m_focus->activeWindow();
    QPointer<CaptureController> self(this);
    m_grabber->grab(QGuiApplication::screens(), [self](ScreenGrabber::Result result) {
        if (self)
            self->taken(std::move(result));
    });
}

void CaptureController::taken(ScreenGrabber::Result result) {
    if (std::holds_alternative<ScreenGrabber::Refused>(result)) {
        // Turned down at the grab itself: the same road as a permission
        // known to be missing beforehand, without asking again at once.
        if (onPermissionRequired)
            onPermissionRequired();
    } else if (const QString *error = std::get_if<QString>(&result)) {
        showError(kTakeFailed, *error);
    } else {
        QList<Shot> shots;
        for (const ScreenGrabber::Shot &shot : std::get<QList<ScreenGrabber::Shot>>(result))
            if (shot.screen && !shot.image.isNull())
                shots.append({shot.screen.data(), shot.image});
        if (shots.isEmpty())
            showError(kTakeFailed, errorDescription(CaptureFailure::noDisplay));
        else
            present(shots);
    }
    m_busy = false;
    if (!isOpen())
        emit ended();
}
