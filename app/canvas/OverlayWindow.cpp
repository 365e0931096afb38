#include "OverlayWindow.h"

#include "CanvasView.h"
#include "KeyRouting.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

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
    if (watched == windowHandle() && isKey) {
        if (QWindow *owner = KeyRouting::redirect(windowHandle())) {
            QCoreApplication::sendEvent(owner, event);
            return true;
        }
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
    KeyRouting::setOwner(windowHandle());
    raise();
    activateWindow();
    // Some window managers do not give a borderless tool window the focus.
    // A grab on the native window (not QWidget::grabKeyboard, which would
    // bypass the focused child) keeps the keys coming here regardless.
    KeyRouting::grab(windowHandle());
}

void OverlayWindow::releaseKeyboardGrab() {
    KeyRouting::release(windowHandle());
}

// A hidden window cannot keep the keyboard: alerts and file dialogs need it.
void OverlayWindow::hideEvent(QHideEvent *event) {
    releaseKeyboardGrab();
    QWidget::hideEvent(event);
}
