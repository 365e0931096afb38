#include "OverlayWindow.h"

#include "CanvasView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

OverlayWindow::OverlayWindow(QScreen *screen)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(titlePrefix + screen->name());
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    setScreen(screen);
    setGeometry(screen->geometry());
    create();
    windowHandle()->installEventFilter(this);
}

OverlayWindow::~OverlayWindow() = default;

void OverlayWindow::setCanvas(CanvasView *canvas) {
    if (canvas == m_canvas)
        return;
    delete m_canvas;
    m_canvas = canvas;
    if (canvas)
        layout()->addWidget(canvas);
}

bool OverlayWindow::eventFilter(QObject *watched, QEvent *event) {
    if (watched == windowHandle() && event->type() == QEvent::KeyPress && m_canvas) {
        const bool typing = qobject_cast<QLineEdit *>(QApplication::focusWidget()) != nullptr;
        auto *key = static_cast<QKeyEvent *>(event);
        if (!typing && m_canvas->handleKey(key)) {
            key->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void OverlayWindow::takeKeyboard() {
    raise();
    activateWindow();
    // Some window managers do not give a borderless tool window the focus;
    // grabbing the keyboard at the native window keeps keys coming here (and
    // on to the focused child) regardless. Hiding the window ends the grab.
    if (QWindow *window = windowHandle())
        window->setKeyboardGrabEnabled(true);
}

void OverlayWindow::hideEvent(QHideEvent *event) {
    if (QWindow *window = windowHandle())
        window->setKeyboardGrabEnabled(false);
    QWidget::hideEvent(event);
}
