// X11: the screens through xcb (shared memory where the server offers it),
// the hot key as a grab on the root window, the focus through the window
// manager's EWMH hints, and a detached copy of this binary to serve the
// clipboard after a command ends. The server places windows where we ask
// and tells where the pointer is at any time.

#include "Backends.h"

namespace X11Platform {

const Platform::Backend backend = {
    .name = "x11",
    .qtPlatform = "xcb",
    .screenGrabber = screenGrabber,
    .windowFocus = windowFocus,
    .grabHotKey = [](GlobalShortcut::Pressed pressed,
                     const GlobalShortcut::Settled &) { return grabHotKey(std::move(pressed)); },
    // Without it window managers give a notice a taskbar entry or the focus.
    .noticeWindowFlags = Qt::X11BypassWindowManagerHint,
    .clipboardHandover = clipboardHandover,
    .takeClipboard = takeClipboard,
    .ownsClipboard = ownsClipboard,
};

} // namespace X11Platform
