#include "OwnWindows_x11.h"

#include <QApplication>
#include <QEvent>

#include <cstdlib>
#include <optional>
#include <utility>

namespace {

// Long enough for the server, the window manager and the windows below to
// have dealt with a hidden window under any load a desktop sees.
constexpr qint64 kLatelyMs = 1000;

// Qt's X11 tray icon is a top-level widget that the tray host docks in its
// panel. It never shows in an image as a window of its own, and hiding it
// makes the host drop it and dock it again, squeezed to a sliver.
bool isTrayIcon(const QWidget *widget) {
    return widget->inherits("QSystemTrayIconSys");
}

bool wouldShow(const QWidget *widget) {
    return !widget->testAttribute(Qt::WA_DontShowOnScreen) && !isTrayIcon(widget);
}

// The window itself, or the frame the window manager keeps it in: the
// window that is a child of the root. Nothing when the window is gone.
std::optional<xcb_window_t> outermost(xcb_connection_t *connection, xcb_window_t window) {
    for (;;) {
        xcb_query_tree_reply_t *tree =
            xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
        if (!tree)
            return std::nullopt;
        const xcb_window_t parent = tree->parent;
        const xcb_window_t root = tree->root;
        std::free(tree);
        if (parent == root || parent == XCB_WINDOW_NONE)
            return window;
        window = parent;
    }
}

bool onScreen(xcb_connection_t *connection, xcb_window_t window) {
    const std::optional<xcb_window_t> top = outermost(connection, window);
    if (!top)
        return false;
    xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, *top), nullptr);
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return viewable;
}

} // namespace

X11OwnWindows::X11OwnWindows() {
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QCoreApplication::instance()->installEventFilter(this);
}

void X11OwnWindows::hide() {
    m_hidden.clear();
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && wouldShow(widget)) {
            widget->hide();
            m_hidden << widget;
        }
    }
}

void X11OwnWindows::showAgain() {
    for (const QPointer<QWidget> &widget : std::exchange(m_hidden, {}))
        if (widget)
            widget->show();
}

QList<xcb_window_t> X11OwnWindows::lately() const {
    QList<xcb_window_t> windows;
    for (const Hidden &hidden : m_lately)
        if (hidden.since.elapsed() < kLatelyMs)
            windows << hidden.window;
    return windows;
}

bool X11OwnWindows::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::Hide || !watched->isWidgetType())
        return false;
    const auto *widget = static_cast<QWidget *>(watched);
    if (!widget->isWindow() || !widget->internalWinId() || !wouldShow(widget))
        return false;
    m_lately.removeIf([](const Hidden &hidden) { return hidden.since.elapsed() >= kLatelyMs; });
    Hidden hidden{xcb_window_t(widget->internalWinId()), {}};
    hidden.since.start();
    m_lately << hidden;
    return false;
}

namespace X11Windows {

bool waitUntilGone(xcb_connection_t *connection, const QList<xcb_window_t> &windows,
                   const std::function<bool(std::chrono::milliseconds)> &pause) {
    using namespace std::chrono_literals;
    constexpr auto step = 5ms;
    for (auto waited = 0ms; waited < kUnmapLimit; waited += step) {
        bool anyUp = false;
        for (xcb_window_t window : windows)
            anyUp = anyUp || onScreen(connection, window);
        // A window manager that never takes the frame down gets the limit,
        // not a capture that never comes.
        if (!anyUp || xcb_connection_has_error(connection))
            break;
        if (!pause(step))
            return false;
    }
    return pause(kSettle);
}

} // namespace X11Windows
