// Taking the screens. The images come from a worker of the grabber, so the
// event loop keeps running meanwhile; `busy` turns away a second capture.
// X has no way to leave our own windows out of an image, so any that are
// up are hidden first and shown again once the images are taken.

#include "CaptureController.h"

#include "CaptureFailure.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

const QString kTakeFailed = QStringLiteral("Não foi possível capturar a tela");

// Without a compositor the windows under a hidden one repaint themselves
// after it is unmapped; give them the time to before the screens are read.
constexpr int kUnmapSettleMs = 150;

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

    m_hiddenForGrab.clear();
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && !widget->testAttribute(Qt::WA_DontShowOnScreen)) {
            widget->hide();
            m_hiddenForGrab << widget;
        }
    }

    QPointer<CaptureController> self(this);
    auto take = [self] {
        if (!self)
            return;
        self->m_grabber->grab(QGuiApplication::screens(), [self](ScreenGrabber::Result result) {
            if (self)
                self->taken(std::move(result));
        });
    };
    if (m_hiddenForGrab.isEmpty())
        take();
    else
        QTimer::singleShot(kUnmapSettleMs, this, take);
}

void CaptureController::taken(ScreenGrabber::Result result) {
    for (const QPointer<QWidget> &widget : std::exchange(m_hiddenForGrab, {}))
        if (widget)
            widget->show();

    if (const QString *error = std::get_if<QString>(&result)) {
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
