#pragma once

#include "Backend.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QScreen>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

class QMimeData;

// The services that each display system provides in its own way (taking the
// screens, the hot key, handing the focus back) sit behind the small
// interfaces beside this file, with one implementation per platform in
// files of their own (`_x11.cpp`, `_wayland.cpp`). Each back end describes
// what it offers in one descriptor (Backend.h); these functions read the
// one the registry chose at run time from the platform Qt runs on.
// STILLMARK_PLATFORM ("x11", "wayland", "none") overrides the choice, for
// tests. A platform we have no back end for gets the fallback, whose
// services fail with a clear message.
namespace Platform {

// The display system to run on and Qt's platform plug-in for it.
struct Session {
    const Backend *backend = nullptr;
    QByteArray qtPlatform;
};

// The variable that holds a session to a display system ("x11" or
// "wayland") whatever the environment suggests.
inline constexpr char kSessionVariable[] = "STILLMARK_SESSION";

// The session for a process started in `environment`: a Wayland session
// (WAYLAND_DISPLAY set, or XDG_SESSION_TYPE "wayland") runs natively on
// Wayland, else one with a DISPLAY on X11, unless STILLMARK_SESSION says
// which. Without either, what the user reads about why there is none.
std::variant<Session, QString> chooseSession(const QProcessEnvironment &environment);

// Before the application object exists: chooses the session for this
// process and holds Qt to its platform. Nothing when there is one to run
// on, else what the user reads about why there is none.
std::optional<QString> prepareSession();

std::unique_ptr<ScreenGrabber> screenGrabber(ScreenGrabber::Transfer transfer,
                                             ScreenGrabber::OwnWindows own);
std::unique_ptr<WindowFocus> windowFocus();
// The flags of a notice that floats above every window, is in no taskbar,
// never takes the focus and lets the pointer through to what is below.
Qt::WindowFlags noticeWindowFlags();
// Where a notice window of ours cannot be placed, the desktop's own notices
// that stand in for it; nullptr where our window can be put in its place.
std::unique_ptr<DesktopNotice> desktopNotice();

// The points at the top of `screen` that nothing of ours may cover (a
// camera housing cut into the display).
int topInset(const QScreen &screen);

// Whether a window of ours lands where its geometry says (X11). A Wayland
// compositor places windows itself: an overlay can only name its output and
// ask to be full screen there.
bool placesOwnWindows();
// Whether QCursor::pos() tells where the pointer is before it has entered
// one of our windows; on Wayland nothing is known until then.
bool pointerKnownBeforeEnter();

// Whoever can serve this process's clipboard once it ends; nullptr where
// no one can, and the process must stay to serve it.
std::unique_ptr<ClipboardHandover> clipboardHandover();
// For the process a handover started: takes the clipboard with `data` (the
// clipboard owns it from here), on X11 only while the window
// `previousOwner` still holds it, when one is named. Whether it did.
bool takeClipboard(QMimeData *data, std::optional<quint32> previousOwner);
// Whether a window of this process owns the clipboard, as the window system
// has it: when another client clears the clipboard, Qt's xcb back end takes
// that for its own clearing and goes on believing it owns it.
bool ownsClipboard();

// Asks for Ctrl+Shift+1; `pressed` runs for each press, `settled` once for
// an answer that was still pending.
GlobalShortcut::Grabbed grabHotKey(GlobalShortcut::Pressed pressed,
                                   const GlobalShortcut::Settled &settled);

} // namespace Platform
