#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

#include <optional>

// Which screen's canvas a capture starts on. Where the window system tells
// where the pointer is, the screen under it wins (the first when it is on
// none). A Wayland client learns where the pointer is only once it enters
// one of its windows: there the first screen starts, and the overlay under
// the pointer (entered, moved over or pressed on) takes over, until the
// first press settles it.
class ActiveScreen {
public:
    // `screens` in the order of the overlays; `pointer` where the pointer
    // is, when that is known before it enters one of our windows.
    ActiveScreen(const QList<QRect> &screens, std::optional<QPoint> pointer);

    int initial() const { return m_initial; }

    // The pointer is over overlay `index`, `pressed` there or not: the
    // overlay to make active, only where the start was a guess and no press
    // has settled it yet.
    std::optional<int> pointerAt(int index, bool pressed);

private:
    int m_initial = 0;
    bool m_waiting = false;
};
