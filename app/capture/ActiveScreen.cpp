#include "ActiveScreen.h"

ActiveScreen::ActiveScreen(const QList<QRect> &screens, std::optional<QPoint> pointer)
    : m_waiting(!pointer) {
    if (!pointer)
        return;
    for (int i = 1; i < screens.size(); ++i) {
        if (screens[i].contains(*pointer))
            m_initial = i;
    }
}

std::optional<int> ActiveScreen::pointerAt(int index, bool pressed) {
    if (!m_waiting)
        return std::nullopt;
    if (pressed)
        m_waiting = false;
    return index;
}
