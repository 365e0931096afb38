#pragma once

#include <QPointer>
#include <QWidget>

class CanvasView;
class QScreen;

// The borderless window that covers one screen during a capture; its only
// content is that screen's canvas. Every key press meant for the window is
// offered to the canvas before normal dispatch, so the capture's keys work
// whichever child holds the focus, except while text is typed in a line
// edit. Key events reach the focused child straight from the native window,
// so the offer is made by a filter on that window, not in event().
class OverlayWindow : public QWidget {
    Q_OBJECT

public:
    // How the window comes to cover its screen. Where the window system
    // honours our geometry, the window simply takes the screen's; a Wayland
    // compositor places windows itself, so there the native window is put on
    // the screen's output and asks to be full screen on it.
    enum class Placement { geometry, fullScreenOnOutput };

    explicit OverlayWindow(QScreen *screen, Placement placement = Placement::geometry);
    ~OverlayWindow() override;

    static inline const QString titlePrefix = QStringLiteral("Stillmark · ");

    CanvasView *canvas() const { return m_canvas; }
    // Makes `canvas` the window's content; the window owns it from now on.
    void setCanvas(CanvasView *canvas);

    // Shows the window over its screen.
    void cover();

    // Brings the window to the front with the keyboard focus; it keeps the
    // keyboard until another overlay takes it or the window is hidden. Keys
    // that reach another overlay meanwhile are passed on to this one.
    void takeKeyboard();
    void releaseKeyboardGrab();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QPointer<CanvasView> m_canvas;
    Placement m_placement;
};
