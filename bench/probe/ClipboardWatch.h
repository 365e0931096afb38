#pragma once

#include <xcb/xcb.h>

#include <string>

// Tells from outside when another client offers a type on the CLIPBOARD.
// The probe first owns the clipboard itself, so an offer left over from an
// earlier run cannot pass for a new one; the server then tells it, with
// SelectionClear, the moment another client takes the selection, and the
// probe asks the new owner for its TARGETS until the type is among them.
class ClipboardWatch {
public:
    ClipboardWatch(xcb_connection_t *connection, xcb_screen_t *screen);
    ~ClipboardWatch();
    ClipboardWatch(const ClipboardWatch &) = delete;
    ClipboardWatch &operator=(const ClipboardWatch &) = delete;

    // Makes the probe the owner; false if the server did not.
    bool own();
    // Handles what the server sent; true once another client owns the
    // clipboard. Never blocks.
    bool takenAway();
    // Asks the owner for its TARGETS and waits up to `ms` for the answer:
    // true if `type` is among them.
    bool offers(const std::string &type, double ms);

private:
    xcb_atom_t atom(const char *name) const;
    void handle(xcb_generic_event_t *event);

    xcb_connection_t *connection;
    xcb_window_t window = 0;
    xcb_atom_t clipboard = 0;
    xcb_atom_t targets = 0;
    xcb_atom_t property = 0;
    bool lost = false;
    bool answered = false;
    bool answerHasData = false;
};
