#pragma once

#include "Backend.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QDBusConnection;
class QMimeData;

// What each back end's service files provide to its descriptor
// (Backend_*.cpp), and the descriptors the registry (Registry.cpp) lists.

namespace X11Platform {
std::unique_ptr<ScreenGrabber> screenGrabber(ScreenGrabber::Transfer transfer,
                                             ScreenGrabber::OwnWindows own);
std::unique_ptr<WindowFocus> windowFocus();
GlobalShortcut::Grabbed grabHotKey(GlobalShortcut::Pressed pressed);
std::unique_ptr<ClipboardHandover> clipboardHandover();
// Takes the clipboard with `data` only while `previousOwner` (a window)
// still holds it, when one is named.
bool takeClipboard(QMimeData *data, std::optional<quint32> previousOwner);
// Whether the clipboard's owner is a window of this process's connection.
bool ownsClipboard();

extern const Platform::Backend backend;
} // namespace X11Platform

// Through the desktop portal and the desktop's notices on the session bus.
namespace WaylandPlatform {
// The longest wait for the portal before it counts as not there.
inline constexpr std::chrono::milliseconds kPortalTimeout{10000};

std::unique_ptr<ScreenGrabber> screenGrabber(ScreenGrabber::OwnWindows own);
std::unique_ptr<DesktopNotice> desktopNotice();
// The same on a bus of the caller's (tests bring a private one).
std::unique_ptr<ScreenGrabber> screenGrabber(const QDBusConnection &bus,
                                             ScreenGrabber::OwnWindows own,
                                             std::chrono::milliseconds timeout = kPortalTimeout);
std::unique_ptr<DesktopNotice> desktopNotice(const QDBusConnection &bus);
// The hot key through the desktop portal on the session bus; always pending at first.
GlobalShortcut::Grabbed grabHotKey(GlobalShortcut::Pressed pressed,
                                   GlobalShortcut::Settled settled);
// Through wl-copy; nullptr when it is not on the PATH.
std::unique_ptr<ClipboardHandover> clipboardHandover();

extern const Platform::Backend backend;
} // namespace WaylandPlatform

// For a display system we have nothing for: every service fails cleanly.
namespace NullPlatform {
std::unique_ptr<ScreenGrabber> screenGrabber();
std::unique_ptr<WindowFocus> windowFocus();
GlobalShortcut::Grabbed grabHotKey();

extern const Platform::Backend backend;
} // namespace NullPlatform
