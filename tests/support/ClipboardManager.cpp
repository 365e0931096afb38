/*
 * Stands in for the desktop's clipboard manager on X11. It owns the CLIPBOARD_MANAGER selection
 * and, when asked to SAVE_TARGETS, fetches the clipboard's PNG from its owner and keeps the bytes.
 * The constructor sets everything up and starts a thread that from then on reads the connection's
 * events; the destructor stops it with a message. The saved bytes pass between the threads under a
 * mutex.
 */
#include "ClipboardManager.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstdlib>
#include <cstring>
#include <thread>

#include <xcb/xcb.h>

namespace {

// Waits for the server's reply and creates the atom if it does not exist yet. Without a reply the
// result is XCB_ATOM_NONE.
xcb_atom_t intern(xcb_connection_t *connection, const char *name) {
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

// Apart from `saved`, which the mutex guards, the fields are filled in before the thread starts
// and only read while it runs, so they need no lock.
struct ClipboardManager::State {
    xcb_connection_t *connection = nullptr;
    xcb_window_t window = 0;
    xcb_atom_t manager = 0, saveTargets = 0, clipboard = 0, png = 0, property = 0, stop = 0;
    bool owns = false;
    mutable QMutex mutex;
    QByteArray saved;
    std::thread thread;

    // Asks the clipboard's owner for its PNG into our window and waits for it.
    QByteArray takePng(xcb_timestamp_t time) {
        // The owner is to put the data into `property` on our window and then report with a
        // SelectionNotify.
        xcb_convert_selection(connection, window, clipboard, png, property, time);
        xcb_flush(connection);
        while (xcb_generic_event_t *event = xcb_wait_for_event(connection)) {
            // The top bit marks events sent by another client, as a selection owner's answer is,
            // so it is masked off before comparing.
            const bool notify = (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY;
            const auto *answer = reinterpret_cast<xcb_selection_notify_event_t *>(event);
            // An owner that cannot deliver answers with no property. This is worked out before the
            // event is freed, as `answer` points into it.
            const bool failed = notify && answer->property == XCB_ATOM_NONE;
            std::free(event);
            if (failed)
                return {};
            if (!notify)
                continue;
            // The 1 has the property deleted once it is read to the end. The length counts units
            // of four bytes, so up to 256 MiB fit.
            xcb_get_property_reply_t *reply = xcb_get_property_reply(
                connection,
                xcb_get_property(connection, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                                 64 * 1024 * 1024),
                nullptr);
            QByteArray bytes;
            // Data of another type is taken as no PNG, including the INCR notice that announces a
            // transfer in pieces.
            if (reply && reply->type == png)
                bytes = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                                   xcb_get_property_value_length(reply));
            std::free(reply);
            return bytes;
        }
        // Reached when the connection breaks, as xcb_wait_for_event then returns null.
        return {};
    }

    void run() {
        while (xcb_generic_event_t *event = xcb_wait_for_event(connection)) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_CLIENT_MESSAGE &&
                reinterpret_cast<xcb_client_message_event_t *>(event)->type == stop) {
                std::free(event);
                return;
            }
            if (type == XCB_SELECTION_REQUEST) {
                const xcb_selection_request_event_t request =
                    *reinterpret_cast<xcb_selection_request_event_t *>(event);
                xcb_selection_notify_event_t answer = {};
                answer.response_type = XCB_SELECTION_NOTIFY;
                answer.time = request.time;
                answer.requestor = request.requestor;
                answer.selection = request.selection;
                answer.target = request.target;
                // No property means refusal, and the answer stays so unless a PNG was really
                // saved.
                answer.property = XCB_ATOM_NONE;
                if (request.selection == manager && request.target == saveTargets) {
                    QByteArray bytes = takePng(request.time);
                    if (!bytes.isEmpty()) {
                        answer.property = request.property;
                        // Locked only for the move and not during the wait in `takePng`, so
                        // `saved()` is not held up. The bytes are in place before the answer goes
                        // out, so whoever receives it can rely on them.
                        const QMutexLocker lock(&mutex);
                        saved = std::move(bytes);
                    }
                }
                xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                               reinterpret_cast<const char *>(&answer));
                xcb_flush(connection);
            }
            std::free(event);
        }
    }
};

ClipboardManager::ClipboardManager() : m_state(std::make_unique<State>()) {
    State &s = *m_state;
    s.connection = xcb_connect(nullptr, nullptr);
    // Leaves `owns` false and starts no thread. The connection object exists even after a failure
    // and is still released in the destructor.
    if (xcb_connection_has_error(s.connection))
        return;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(s.connection)).data;
    s.window = xcb_generate_id(s.connection);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Never mapped: the window serves to own the selection and to receive the property.
    xcb_create_window(s.connection, XCB_COPY_FROM_PARENT, s.window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK, &events);
    s.manager = intern(s.connection, "CLIPBOARD_MANAGER");
    s.saveTargets = intern(s.connection, "SAVE_TARGETS");
    s.clipboard = intern(s.connection, "CLIPBOARD");
    s.png = intern(s.connection, "image/png");
    s.property = intern(s.connection, "STILLMARK_TEST_SAVED");
    s.stop = intern(s.connection, "STILLMARK_TEST_STOP");
    // This request has no reply of its own, so the server is asked afterwards who the owner is.
    xcb_set_selection_owner(s.connection, s.window, s.manager, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t *owner = xcb_get_selection_owner_reply(
        s.connection, xcb_get_selection_owner(s.connection, s.manager), nullptr);
    s.owns = owner && owner->owner == s.window;
    std::free(owner);
    // Comes last, as the thread uses the fields set above. It refers to the State on the heap,
    // which outlives it because the destructor joins first.
    s.thread = std::thread([&s] { s.run(); });
}

ClipboardManager::~ClipboardManager() {
    State &s = *m_state;
    // Not joinable when the connection failed and no thread was started.
    if (s.thread.joinable()) {
        // Wakes the thread from another connection: ours is busy waiting.
        xcb_connection_t *waker = xcb_connect(nullptr, nullptr);
        xcb_client_message_event_t message = {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = s.window;
        message.type = s.stop;
        xcb_send_event(waker, 0, s.window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char *>(&message));
        // Without the flush the message could stay in the buffer and the join below would wait for
        // ever.
        xcb_flush(waker);
        s.thread.join();
        xcb_disconnect(waker);
    }
    // Only after the join, since the thread reads from this connection until it ends.
    xcb_disconnect(s.connection);
}

bool ClipboardManager::ready() const {
    return m_state->owns;
}

// Returns a copy taken under the lock; empty until a PNG has been saved.
QByteArray ClipboardManager::saved() const {
    const QMutexLocker lock(&m_state->mutex);
    return m_state->saved;
}
