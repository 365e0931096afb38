/*
 * Puts an event of its own behind all earlier ones on Qt's X connection and waits until Qt
 * dispatches it. Both round trips make a scratch window, install a filter for the expected event,
 * and only then send the message that brings it about. One message comes straight back from the
 * server; the other makes the window manager set a property on the scratch window.
 */
#include "XSentinel.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

namespace XSentinel {

namespace {

// Qt's own connection: its events are the ones whose order counts.
xcb_connection_t *qtConnection() {
    // Null without an application or on another platform, such as Wayland; both round trips then
    // return false.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t *connection, const char *name) {
    // Waits for the server's reply, which xcb allocates and the caller must free. The 0 has the
    // atom created if it does not exist yet.
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// A window nobody else knows of, never mapped, that hears its own property
// changes: where the sentinel comes back.
class Scratch {
public:
    explicit Scratch(xcb_connection_t *connection)
        : connection(connection), id(xcb_generate_id(connection)),
          root(xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root) {
        // windowManagerRoundTrip() depends on this mask: without it the server would not report
        // the property the window manager sets.
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, id, root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &events);
    }
    ~Scratch() {
        xcb_destroy_window(connection, id);
        // Requests sit in xcb's buffer until flushed, so the window could outlive this object on
        // the server.
        xcb_flush(connection);
    }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;

    xcb_connection_t *const connection;
    const xcb_window_t id;
    const xcb_window_t root;
};

// Watches Qt's dispatch for the one event that `matches`.
class Awaited final : public QAbstractNativeEventFilter {
public:
    explicit Awaited(std::function<bool(const xcb_generic_event_t &)> matches)
        : m_matches(std::move(matches)) {
        // Qt keeps this object's address until the destructor removes it, hence no copies. The
        // filter has to be in place before the send, or the answer could pass unseen.
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~Awaited() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    Awaited(const Awaited &) = delete;
    Awaited &operator=(const Awaited &) = delete;

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override {
        // The type is checked first because the message points to an xcb event only under that
        // name.
        if (type == "xcb_generic_event_t" &&
            m_matches(*static_cast<xcb_generic_event_t *>(message)))
            m_seen = true;
        // False lets Qt handle the event as usual, so watching changes nothing for the
        // application.
        return false;
    }

    // Then the calls queued by the events ahead of it run too.
    bool wait() {
        const bool seen = QTest::qWaitFor([this] { return m_seen; }, 10000);
        QCoreApplication::sendPostedEvents();
        return seen;
    }

private:
    std::function<bool(const xcb_generic_event_t &)> m_matches;
    bool m_seen = false;
};

int kind(const xcb_generic_event_t &event) {
    // The top bit marks events that came through a client's send request. Clearing it turns 0xA1
    // into 0x21, which is XCB_CLIENT_MESSAGE.
    return event.response_type & ~0x80;
}

void send(xcb_connection_t *connection, xcb_window_t to, uint32_t mask, xcb_window_t window,
          xcb_atom_t type) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    xcb_send_event(connection, 0, to, mask, reinterpret_cast<const char *>(&message));
    // Without the flush the message could stay in the buffer while wait() runs out its ten
    // seconds.
    xcb_flush(connection);
}

} // namespace

bool roundTrip() {
    xcb_connection_t *connection = qtConnection();
    if (!connection)
        return false;
    const Scratch window(connection);
    const xcb_atom_t type = atom(connection, "STILLMARK_TEST_SENTINEL");
    Awaited sentinel([&](const xcb_generic_event_t &event) {
        const auto &message = reinterpret_cast<const xcb_client_message_event_t &>(event);
        // The kind is compared first: the fields read after it have this meaning only in a client
        // message.
        return kind(event) == XCB_CLIENT_MESSAGE && message.window == window.id &&
               message.type == type;
    });
    // With no event mask the server hands it to the window's owner: us.
    send(connection, window.id, XCB_EVENT_MASK_NO_EVENT, window.id, type);
    return sentinel.wait();
}

bool windowManagerRoundTrip() {
    xcb_connection_t *connection = qtConnection();
    if (!connection)
        return false;
    // Declared before the filter, so it is destroyed after it and the lambda's reference stays
    // valid.
    const Scratch window(connection);
    const xcb_atom_t extents = atom(connection, "_NET_FRAME_EXTENTS");
    Awaited answer([&](const xcb_generic_event_t &event) {
        const auto &changed = reinterpret_cast<const xcb_property_notify_event_t &>(event);
        return kind(event) == XCB_PROPERTY_NOTIFY && changed.window == window.id &&
               changed.atom == extents;
    });
    // The message goes to the root, where a window manager listens with the redirect mask, but
    // names the scratch window as the one asked about.
    send(connection, window.root,
         XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT, window.id,
         atom(connection, "_NET_REQUEST_FRAME_EXTENTS"));
    return answer.wait();
}

} // namespace XSentinel
