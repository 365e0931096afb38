#pragma once

#include "ClipboardHandover.h"
#include "DesktopNotice.h"
#include "GlobalShortcut.h"
#include "ScreenGrabber.h"
#include "WindowFocus.h"

#include <QString>
#include <Qt>

#include <memory>
#include <optional>
#include <span>

class QMimeData;
class QScreen;

namespace Platform {

// What one back end offers, in one place: how it takes the screens, binds
// the hot key, shows notices, gives the focus back and hands the clipboard
// over, and the facts the rest of the program must know about its window
// system. Each back end fills one of these in a file of its own
// (Backend_x11.cpp, Backend_wayland.cpp, Backend_null.cpp); the registry
// (Registry.cpp) lists them and chooses one at run time, so a new back end
// is a file and a line there. A back end that shares a service with another
// (a compositor's own screen reading beside the portal's hot key) copies
// that entry from the other's descriptor.
struct Backend {
    // The name STILLMARK_PLATFORM and the session use for it.
    const char *name = "";
    // Qt's platform plug-in it runs on (its QGuiApplication::platformName()
    // starts with this); empty for the fallback, which runs on any.
    const char *qtPlatform = "";
    // Whether it can serve the session it runs in, for back ends that share
    // a plug-in with another and need a service of the compositor's; none
    // means always.
    bool (*available)() = nullptr;

    std::unique_ptr<ScreenGrabber> (*screenGrabber)(ScreenGrabber::Transfer transfer,
                                                    ScreenGrabber::OwnWindows own) = nullptr;
    std::unique_ptr<WindowFocus> (*windowFocus)() = nullptr;
    // Asks for Ctrl+Shift+1; `pressed` runs for each press, `settled` once
    // for an answer that was still pending.
    GlobalShortcut::Grabbed (*grabHotKey)(GlobalShortcut::Pressed pressed,
                                          const GlobalShortcut::Settled &settled) = nullptr;
    // The desktop's own notices, where a notice window of ours cannot be
    // placed; none where it can.
    std::unique_ptr<DesktopNotice> (*desktopNotice)() = nullptr;
    // What a notice window of ours needs beyond floating, staying out of the
    // taskbar and the focus, and letting the pointer through.
    Qt::WindowFlags noticeWindowFlags = {};
    // Whether a window of ours lands where its geometry says; a compositor
    // that places windows itself only lets an overlay name its output.
    bool placesOwnWindows = true;
    // Whether QCursor::pos() tells where the pointer is before it has
    // entered one of our windows.
    bool pointerKnownBeforeEnter = true;
    // Whoever can serve the clipboard once this process ends; none where no
    // one can.
    std::unique_ptr<ClipboardHandover> (*clipboardHandover)() = nullptr;
    // For the process a handover started: takes the clipboard with `data`,
    // only while `previousOwner` still holds it where the window system can
    // tell; none where Qt's own clipboard does it.
    bool (*takeClipboard)(QMimeData *data, std::optional<quint32> previousOwner) = nullptr;
    // Whether a window of this process owns the clipboard, asked of the
    // window system; none where Qt's own answer holds.
    bool (*ownsClipboard)() = nullptr;
    // The points at the top of `screen` that nothing of ours may cover (a
    // camera housing cut into the display); none where no display has one.
    int (*topInset)(const QScreen &screen) = nullptr;
};

// The back ends built into this binary, in the order they are tried; the
// fallback for a window system we have nothing for is not among them.
std::span<const Backend *const> backends();
// The fallback: every service fails the way its interface allows, with a
// message the user can act on.
const Backend &nullBackend();
// The one built here with that name; nullptr when there is none.
const Backend *builtBackend(const QString &name);

// The back end for this process: the one STILLMARK_PLATFORM names, else the
// first that serves the platform Qt runs on, else the fallback.
const Backend &backend();

} // namespace Platform
