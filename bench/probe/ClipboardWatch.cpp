#include "ClipboardWatch.h"

#include "Clock.h"

#include <cstdlib>
#include <cstring>
#include <poll.h>

ClipboardWatch::ClipboardWatch(xcb_connection_t *connection, xcb_screen_t *screen)
    : connection(connection) {
    window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    clipboard = atom("CLIPBOARD");
    targets = atom("TARGETS");
    property = atom("STILLMARK_PROBE_TARGETS");
}

ClipboardWatch::~ClipboardWatch() {
    xcb_destroy_window(connection, window);
    xcb_flush(connection);
}

xcb_atom_t ClipboardWatch::atom(const char *name) const {
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

bool ClipboardWatch::own() {
    lost = false;
    xcb_set_selection_owner(connection, window, clipboard, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t *reply = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, clipboard), nullptr);
    const bool owned = reply && reply->owner == window;
    std::free(reply);
    return owned;
}

void ClipboardWatch::handle(xcb_generic_event_t *event) {
    switch (event->response_type & 0x7f) {
    case XCB_SELECTION_CLEAR:
        lost = true;
        break;
    case XCB_SELECTION_NOTIFY: {
        const auto *notify = reinterpret_cast<xcb_selection_notify_event_t *>(event);
        if (notify->requestor == window && notify->target == targets) {
            answered = true;
            answerHasData = notify->property != XCB_ATOM_NONE;
        }
        break;
    }
    case XCB_SELECTION_REQUEST: {
        // While the probe owns the clipboard it has nothing to give: refuse,
        // so a reader is not left waiting.
        const auto *request = reinterpret_cast<xcb_selection_request_event_t *>(event);
        xcb_selection_notify_event_t refusal{};
        refusal.response_type = XCB_SELECTION_NOTIFY;
        refusal.time = request->time;
        refusal.requestor = request->requestor;
        refusal.selection = request->selection;
        refusal.target = request->target;
        refusal.property = XCB_ATOM_NONE;
        xcb_send_event(connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char *>(&refusal));
        xcb_flush(connection);
        break;
    }
    default:
        break;
    }
}

bool ClipboardWatch::takenAway() {
    while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
        handle(event);
        std::free(event);
    }
    return lost;
}

bool ClipboardWatch::offers(const std::string &type, double ms) {
    answered = false;
    answerHasData = false;
    xcb_delete_property(connection, window, property);
    xcb_convert_selection(connection, window, clipboard, targets, property, XCB_CURRENT_TIME);
    xcb_flush(connection);
    const double deadline = monotonicMs() + ms;
    while (!answered) {
        const double left = deadline - monotonicMs();
        if (left <= 0)
            return false;
        pollfd ready{xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&ready, 1, int(left) + 1);
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            handle(event);
            std::free(event);
        }
        if (xcb_connection_has_error(connection))
            return false;
    }
    if (!answerHasData)
        return false;

    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 1, window, property, XCB_ATOM_ATOM, 0, 4096),
        nullptr);
    bool found = false;
    if (reply && reply->format == 32) {
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / 4;
        const xcb_atom_t wanted = atom(type.c_str());
        for (int i = 0; i < count && !found; ++i)
            found = atoms[i] == wanted;
    }
    std::free(reply);
    return found;
}
