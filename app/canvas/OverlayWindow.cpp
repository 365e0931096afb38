#include "OverlayWindow.h"

#include "CanvasView.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// The one overlay holding the keyboard grab. An ungrab ends whichever grab
// the application holds, so only the holder may release it.
QPointer<OverlayWindow> keyboardHolder;

// The overlay that last took the keyboard. Where the window system decides
// which window gets the keys (a Wayland compositor gives them to the window
// it focused, often the last one shown), another overlay may receive them;
// they are passed on to this one.
QPointer<OverlayWindow> keyOwner;

} // namespace

OverlayWindow::OverlayWindow(QScreen *screen, Placement placement)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_placement(placement) {
    setWindowTitle(titlePrefix + screen->name());
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    if (placement == Placement::geometry) {
        setScreen(screen);
        setGeometry(screen->geometry());
        create();
    } else {
        // Only a native window can be given an output: set on the widget
        // before that, the screen is lost and every overlay opens on the first.
        resize(screen->size());
        create();
        windowHandle()->setScreen(screen);
    }
    windowHandle()->installEventFilter(this);
}

void OverlayWindow::cover() {
    if (m_placement == Placement::geometry)
        show();
    else
        showFullScreen();
}

OverlayWindow::~OverlayWindow() {
    releaseKeyboardGrab();
}

void OverlayWindow::setCanvas(CanvasView *canvas) {
    if (canvas == m_canvas)
        return;
    delete m_canvas;
    m_canvas = canvas;
    if (canvas)
        layout()->addWidget(canvas);
}

bool OverlayWindow::eventFilter(QObject *watched, QEvent *event) {
    const bool isKey = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    if (watched == windowHandle() && isKey && keyOwner && keyOwner != this &&
        keyOwner->isVisible() && keyOwner->windowHandle()) {
        QCoreApplication::sendEvent(keyOwner->windowHandle(), event);
        return true;
    }
    if (watched == windowHandle() && event->type() == QEvent::KeyPress && m_canvas) {
        // This window's focused child: the keys may come from a window
        // that the window system focused instead.
        const bool typing = qobject_cast<QLineEdit *>(focusWidget()) != nullptr;
        auto *key = static_cast<QKeyEvent *>(event);
        if (!typing && m_canvas->handleKey(key)) {
            key->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void OverlayWindow::takeKeyboard() {
    keyOwner = this;
    raise();
    activateWindow();
    // Some window managers do not give a borderless tool window the focus.
    // A grab on the native window (not QWidget::grabKeyboard, which would
    // bypass the focused child) keeps the keys coming here regardless.
    QWindow *window = windowHandle();
    if (window && window->setKeyboardGrabEnabled(true))
        keyboardHolder = this;
}

void OverlayWindow::releaseKeyboardGrab() {
    if (keyboardHolder != this)
        return;
    keyboardHolder = nullptr;
    if (QWindow *window = windowHandle())
        window->setKeyboardGrabEnabled(false);
}

// A hidden window cannot keep the keyboard: alerts and file dialogs need it.
void OverlayWindow::hideEvent(QHideEvent *event) {
    releaseKeyboardGrab();
    QWidget::hideEvent(event);
}
