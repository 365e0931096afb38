#include "CaptureController.h"

#include "CanvasView.h"
#include "Dialogs.h"
#include "EditorState.h"
#include "OverlayWindow.h"
#include "Platform.h"
#include "ToolbarView.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace {

// Below the top edge of the screen, or below a camera housing's inset.
constexpr int kToolbarTop = 18;
constexpr int kToolbarBelowInset = 10;

// Whether a key is for an open pop-up. A pop-up may close on the key before
// the key has gone up through all of its widgets, so the pop-up's own windows
// are recognised as well as the one still open.
bool boundForPopup(QObject *watched) {
    if (QApplication::activePopupWidget())
        return true;
    if (auto *widget = qobject_cast<QWidget *>(watched))
        return widget->window()->windowType() == Qt::Popup;
    if (auto *window = qobject_cast<QWindow *>(watched))
        return window->type() == Qt::Popup;
    return false;
}

} // namespace

CaptureController::CaptureController(CaptureSettings &settings, Dialogs &dialogs, QObject *parent)
    : CaptureController(settings, dialogs, ScreenGrabber::create(), parent) {}

CaptureController::CaptureController(CaptureSettings &settings, Dialogs &dialogs,
                                     std::unique_ptr<ScreenGrabber> grabber, QObject *parent)
    : QObject(parent), m_settings(settings), m_dialogs(dialogs), m_grabber(std::move(grabber)),
      m_focus(WindowFocus::create()) {}

CaptureController::~CaptureController() {
    removeCaptureInput();
    qDeleteAll(m_windows);
}

void CaptureController::present(const QList<Shot> &shots) {
    if (shots.isEmpty() || isOpen())
        return;
    if (!m_previousWindow)
        m_previousWindow = m_focus->activeWindow();

    m_editor = std::make_unique<EditorState>(m_settings);
    wireEditor();

    m_toolbar = new ToolbarView(*m_editor);
    m_toolbar->resize(m_toolbar->sizeHint());
    m_toolbar->hide();
    // The toolbar shows exactly while the active screen has a selection;
    // the edit repeats equal values, which change nothing here.
    connect(m_editor.get(), &EditorState::screenChanged, this, [this](ScreenEdit *screen) {
        disconnect(m_selectionObservation);
        m_selectionObservation = connect(screen, &ScreenEdit::hasSelectionChanged, this,
                                         &CaptureController::showToolbar);
        showToolbar(screen->hasSelection());
    });

    const auto placement = Platform::placesOwnWindows()
                               ? OverlayWindow::Placement::geometry
                               : OverlayWindow::Placement::fullScreenOnOutput;
    const std::optional<QPoint> pointer =
        Platform::pointerKnownBeforeEnter() ? std::optional<QPoint>(QCursor::pos()) : std::nullopt;
    QList<QRect> frames;
    for (const auto &[screen, image] : shots) {
        auto *window = new OverlayWindow(screen, placement);
        // The edits go with the editor state, after the canvases that show them.
        auto *edit = new ScreenEdit(image.size(), m_editor.get());
        auto *canvas = new CanvasView(image, *m_editor, *edit);
        QPointer<QScreen> weakScreen(screen);
        connect(canvas, &CanvasView::activated, this, [this, canvas, weakScreen] {
            if (weakScreen)
                activate(canvas, weakScreen);
        });
        window->setCanvas(canvas);
        m_windows.append(window);
        window->cover();
        frames.append(screen->geometry());
    }
    m_activeScreen.emplace(frames, pointer);
    const int first = m_activeScreen->initial();
    CanvasView *candidate = m_windows[first]->canvas();
    QScreen *candidateScreen = shots[first].first;

    installCaptureInput();
    activate(candidate, candidateScreen);
    emit opened();
}

void CaptureController::wireEditor() {
    EditorState *editor = m_editor.get();
    auto onActive = [this](auto action) {
        return [this, action] {
            if (m_activeCanvas)
                action(*m_activeCanvas);
        };
    };
    connect(editor, &EditorState::cancelRequested, this, &CaptureController::close);
    connect(editor, &EditorState::finishRequested, this, &CaptureController::finish);
    connect(editor, &EditorState::undoRequested, this,
            onActive([](CanvasView &canvas) { canvas.undo(); }));
    connect(editor, &EditorState::redoRequested, this,
            onActive([](CanvasView &canvas) { canvas.redo(); }));
    connect(editor, &EditorState::fullScreenRequested, this,
            onActive([](CanvasView &canvas) { canvas.selectFullScreen(); }));
    connect(editor, &EditorState::toolWillChange, this, onActive([](CanvasView &canvas) {
                canvas.commitText();
                canvas.setFocus(Qt::OtherFocusReason);
            }));
    connect(editor, &EditorState::toolDidChange, this,
            onActive([](CanvasView &canvas) { canvas.showCursor(); }));
}

void CaptureController::activate(CanvasView *canvas, QScreen *screen) {
    if (!canvas)
        return;
    if (m_activeCanvas && m_activeCanvas != canvas)
        m_activeCanvas->commitText();
    m_activeCanvas = canvas;
    focusActiveCanvas();
    m_editor->setScreen(&canvas->edit());

    if (m_toolbar) {
        const bool visible = !m_toolbar->isHidden();
        m_toolbar->setParent(canvas);
        const int topInset = Platform::topInset(*canvas->screen());
        m_toolbar->move((canvas->width() - m_toolbar->width()) / 2,
                        std::max(topInset + kToolbarBelowInset, kToolbarTop));
        m_toolbar->setVisible(visible);
        m_toolbar->raise();
    }
    Q_UNUSED(screen);
}

void CaptureController::showToolbar(bool selected) {
    if (m_toolbar && m_toolbar->isHidden() == selected)
        m_toolbar->setVisible(selected);
}

void CaptureController::focusActiveCanvas() {
    if (!m_activeCanvas)
        return;
    if (auto *window = qobject_cast<OverlayWindow *>(m_activeCanvas->window()))
        window->takeKeyboard();
    m_activeCanvas->setFocus(Qt::ActiveWindowFocusReason);
    m_activeCanvas->showCursor();
}

void CaptureController::installCaptureInput() {
    if (m_inputInstalled)
        return;
    qApp->installEventFilter(this);
    m_inputInstalled = true;
    m_activationObserver = connect(
        qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive && !QApplication::activeModalWidget() &&
                m_activeCanvas && m_activeCanvas->window()->isVisible())
                focusActiveCanvas();
        });
}

void CaptureController::removeCaptureInput() {
    if (m_inputInstalled)
        qApp->removeEventFilter(this);
    m_inputInstalled = false;
    disconnect(m_activationObserver);
}

bool CaptureController::anyWindowVisible() const {
    return std::any_of(m_windows.begin(), m_windows.end(),
                       [](const OverlayWindow *window) { return window->isVisible(); });
}

// Escape and a right press close the capture before any window sees them,
// unless an alert or a file dialog is up. An open menu of the toolbar gets its
// own Escape and closes alone; the next Escape closes the capture.
bool CaptureController::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Enter || type == QEvent::MouseMove || type == QEvent::MouseButtonPress)
        pointerArrived(watched, type == QEvent::MouseButtonPress);
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress)
        return false;
    if (!anyWindowVisible() || QApplication::activeModalWidget())
        return false;
    if (type == QEvent::KeyPress) {
        if (static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape || boundForPopup(watched))
            return false;
        close();
        return true;
    }
    if (static_cast<QMouseEvent *>(event)->button() != Qt::RightButton)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || !qobject_cast<OverlayWindow *>(widget->window()))
        return false;
    close();
    return true;
}

// Where the pointer's place was unknown at the start, the overlay under it
// becomes the active one until the first press.
void CaptureController::pointerArrived(QObject *watched, bool pressed) {
    auto *widget = qobject_cast<QWidget *>(watched);
    auto *window = widget ? qobject_cast<OverlayWindow *>(widget->window()) : nullptr;
    const qsizetype index = window ? m_windows.indexOf(window) : -1;
    if (index < 0 || !m_activeScreen)
        return;
    const std::optional<int> arrived = m_activeScreen->pointerAt(int(index), pressed);
    if (arrived && m_windows[*arrived]->canvas() != m_activeCanvas)
        activate(m_windows[*arrived]->canvas(), m_windows[*arrived]->screen());
}

void CaptureController::close() {
    const bool wasOpen = isOpen();
    removeCaptureInput();
    disconnect(m_selectionObservation);
    if (m_toolbar)
        m_toolbar->deleteLater();
    m_toolbar = nullptr;
    const QList<OverlayWindow *> windows = std::exchange(m_windows, {});
    for (OverlayWindow *window : windows) {
        window->close();
        window->deleteLater();
    }
    m_activeCanvas = nullptr;
    m_activeScreen.reset();
    // The canvases still hold the state until their windows are gone.
    if (m_editor)
        m_editor.release()->deleteLater();
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    if (m_previousWindow)
        m_focus->activate(*std::exchange(m_previousWindow, std::nullopt));
    // A delivery reports its end itself, once its message is out.
    if (wasOpen && !m_busy)
        emit ended();
}

void CaptureController::hideWindows() {
    for (OverlayWindow *window : std::as_const(m_windows))
        window->hide();
}

void CaptureController::showError(const QString &title, const QString &description) {
    hideWindows();
    m_dialogs.alert(title, description);
}

void CaptureController::restore() {
    for (OverlayWindow *window : std::as_const(m_windows))
        window->cover();
    focusActiveCanvas();
}
