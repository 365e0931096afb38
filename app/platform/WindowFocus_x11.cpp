// On X11 the window manager decides who has the focus. The active window is
// read from the root window's _NET_ACTIVE_WINDOW and handed back with a
// _NET_ACTIVE_WINDOW client message, the way a pager asks for it (source 2),
// which window managers honour without focus-stealing prevention.

#include "Backends.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// Blocks for one round trip to the server. The 0 lets the server create the name if it is new, so
// a valid atom does not prove that a window manager supports it. A failed request gives
// XCB_ATOM_NONE, which both methods below test for.
xcb_atom_t internAtom(xcb_connection_t *connection, const char *name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Borrows Qt's connection and never closes it, so it must not be used after the QGuiApplication is
// gone.
class X11WindowFocus final : public WindowFocus {
public:
    X11WindowFocus(xcb_connection_t *connection, xcb_window_t root)
        : m_connection(connection), m_root(root),
          m_activeAtom(internAtom(connection, "_NET_ACTIVE_WINDOW")) {}

    std::optional<Handle> activeWindow() const override {
        if (m_activeAtom == XCB_ATOM_NONE)
            return std::nullopt;
        // Offset 0 and length 1 count 32-bit units: one window id, 4 bytes.
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(m_connection, 0, m_root, m_activeAtom, XCB_ATOM_WINDOW, 0, 1);
        xcb_get_property_reply_t *reply = xcb_get_property_reply(m_connection, cookie, nullptr);
        std::optional<Handle> window;
        // A property that is not set still gets a reply, with type none and no value, so a
        // non-null reply alone is not enough.
        if (reply && reply->type == XCB_ATOM_WINDOW && reply->format == 32 &&
            xcb_get_property_value_length(reply) >= 4) {
            // The value lies inside the reply, so the id is copied out before the free.
            const xcb_window_t id = *static_cast<xcb_window_t *>(xcb_get_property_value(reply));
            if (id != XCB_WINDOW_NONE)
                window = id;
        }
        std::free(reply);
        return window;
    }

    void activate(Handle window) override {
        if (m_activeAtom == XCB_ATOM_NONE)
            return;
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        // Names the window to activate; the event itself goes to the root. X ids have 32 bits, so
        // narrowing a handle from activeWindow() loses nothing.
        event.window = xcb_window_t(window);
        event.type = m_activeAtom;
        event.data.data32[0] = 2; // a pager's request: honoured as the user's own
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
        // xcb queues requests; without the flush this one could sit in the buffer, as no reply is
        // awaited here.
        xcb_flush(m_connection);
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    xcb_atom_t m_activeAtom;
};

} // namespace

std::unique_ptr<WindowFocus> X11Platform::windowFocus() {
    // Null when Qt runs on a platform other than xcb.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return NullPlatform::windowFocus();
    const xcb_setup_t *setup = xcb_get_setup(connection);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(setup).data;
    if (!screen)
        return NullPlatform::windowFocus();
    return std::make_unique<X11WindowFocus>(connection, screen->root);
}
