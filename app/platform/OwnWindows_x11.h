#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <xcb/xcb.h>

#include <chrono>
#include <functional>

// X reads a screen as the server shows it, our windows included. This keeps
// track of the windows of ours that may still be on screen when a grab
// starts: the ones up at that moment, which it hides for the grab and shows
// again, and the ones hidden a moment before by anyone, such as the home
// window that starting a capture hides.
class X11OwnWindows : public QObject {
public:
    X11OwnWindows();

    // Hides every window of ours that is up and would show in an image.
    void hide();
    // Shows again what hide() hid.
    void showAgain();

    // The X windows of ours hidden so lately that the server, the window
    // manager or the windows below may not have caught up yet.
    QList<xcb_window_t> lately() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Hidden {
        xcb_window_t window;
        QElapsedTimer since;
    };
    QList<QPointer<QWidget>> m_hidden;
    QList<Hidden> m_lately;
};

namespace X11Windows {

// Without a compositor the windows under a hidden one repaint themselves
// after it is gone; the time they are given to.
constexpr std::chrono::milliseconds kSettle{150};
// The longest wait for a window manager to take a window's frame down.
constexpr std::chrono::milliseconds kUnmapLimit{1000};

// On a connection of the caller's: waits until no part of `windows` is on
// screen any more, the frames that the window manager put around them
// included, then for kSettle. Returns false when `pause` (which sleeps for
// the time given and says whether to go on) says to stop.
bool waitUntilGone(xcb_connection_t *connection, const QList<xcb_window_t> &windows,
                   const std::function<bool(std::chrono::milliseconds)> &pause);

} // namespace X11Windows
