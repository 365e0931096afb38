#pragma once

#include "ActiveScreen.h"
#include "CanvasView.h"
#include "CaptureSettings.h"
#include "ExportDestination.h"
#include "ExportFailure.h"
#include "ScreenGrabber.h"
#include "ToolbarView.h"
#include "WindowFocus.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class Dialogs;
class EditorState;
class OverlayWindow;
class QScreen;

// Runs one capture at a time: takes a still image of every screen, covers
// each screen with an overlay window showing it, wires the shared editor
// state to the active canvas and the floating toolbar, delivers the result,
// and takes it all down again, handing the focus back to the window that
// had it.
//
// Idle (no windows, not busy) -> Taking (busy) -> Open (windows) ->
// Delivering (windows, busy) -> Idle. `busy` and the open windows keep a
// second capture or a second finish from starting while one is under way.
class CaptureController : public QObject {
    Q_OBJECT

public:
    using Shot = std::pair<QScreen *, QImage>;

    CaptureController(CaptureSettings &settings, Dialogs &dialogs, QObject *parent = nullptr);
    CaptureController(CaptureSettings &settings, Dialogs &dialogs,
                      std::unique_ptr<ScreenGrabber> grabber, QObject *parent = nullptr);
    ~CaptureController() override;

    // Starts a capture unless one is open or being taken: takes every
    // screen without blocking the event loop, then opens the capture.
    void capture();

    // Opens the capture over the given screens, in their order; the canvas
    // under the pointer (else the first) becomes the active one.
    void present(const QList<Shot> &shots);
    // Takes the open capture down; safe when none is open.
    void close();
    // Hides the windows and shows a modal alert; the windows stay hidden.
    void showError(const QString &title, const QString &description);
    // Shows the hidden windows again, the keyboard back on the active canvas.
    void restore();

    QString outputFolder() const { return m_settings.outputFolder(); }

    ScreenGrabber &grabber() const { return *m_grabber; }
    bool isOpen() const { return !m_windows.isEmpty(); }
    bool busy() const { return m_busy; }
    const QList<OverlayWindow *> &windows() const { return m_windows; }
    CanvasView *activeCanvas() const { return m_activeCanvas; }
    EditorState *editor() const { return m_editor.get(); }
    ToolbarView *toolbar() const { return m_toolbar; }

    // After a delivery, with the message that confirms it to the user.
    std::function<void(const QString &)> onComplete;
    std::function<void()> onPermissionRequired;

signals:
    // The capture's windows are up.
    void opened();
    // Back to Idle after a capture: delivered, cancelled, or failed while
    // the screens were taken.
    void ended();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void taken(ScreenGrabber::Result result);
    void finish(ExportDestination destination);
    void chooseDestination();
    std::optional<QString> chooseFile();
    // Delivers the image: the message for the user, nothing when the user
    // cancelled the save panel, or what went wrong.
    ExportResult<std::optional<QString>> deliver(const QImage &image,
                                                 ExportDestination destination);
    void failFinishing(const ExportFailure &failure);
    void hideWindows();
    void activate(CanvasView *canvas, QScreen *screen);
    void installCaptureInput();
    void pointerArrived(QObject *watched, bool pressed);
    void removeCaptureInput();
    void wireEditor();
    void showToolbar(bool selected);
    void focusActiveCanvas();
    bool anyWindowVisible() const;

    CaptureSettings &m_settings;
    Dialogs &m_dialogs;
    std::unique_ptr<ScreenGrabber> m_grabber;
    std::unique_ptr<WindowFocus> m_focus;

    QList<OverlayWindow *> m_windows;
    QPointer<ToolbarView> m_toolbar;
    QPointer<CanvasView> m_activeCanvas;
    std::optional<ActiveScreen> m_activeScreen;
    std::unique_ptr<EditorState> m_editor;
    QMetaObject::Connection m_selectionObservation;
    QMetaObject::Connection m_activationObserver;
    bool m_inputInstalled = false;
    bool m_busy = false;
    std::optional<WindowFocus::Handle> m_previousWindow;
};
