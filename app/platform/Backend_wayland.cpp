// Wayland through the desktop portal: the screens from its Screenshot
// interface, the hot key from GlobalShortcuts, notices from the desktop's
// notification service, and wl-copy to serve the clipboard after a command
// ends. The compositor places every window and gives the focus back by
// itself when ours go (no client may take it from another), and a client
// learns where the pointer is only once it enters one of its windows.

#include "Backends.h"

namespace WaylandPlatform {

const Platform::Backend backend = {
    .name = "wayland",
    .qtPlatform = "wayland",
    // The portal's file is the only transfer.
    .screenGrabber = [](ScreenGrabber::Transfer,
                        ScreenGrabber::OwnWindows own) { return screenGrabber(own); },
    .windowFocus = NullPlatform::windowFocus,
    .grabHotKey =
        [](GlobalShortcut::Pressed pressed, const GlobalShortcut::Settled &settled) {
            return grabHotKey(std::move(pressed), settled);
        },
    // Our window would land wherever the compositor likes.
    .desktopNotice = [] { return desktopNotice(); },
    .placesOwnWindows = false,
    .pointerKnownBeforeEnter = false,
    .clipboardHandover = clipboardHandover,
};

} // namespace WaylandPlatform
