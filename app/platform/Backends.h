#pragma once

#include "GlobalShortcut.h"
#include "ScreenGrabber.h"
#include "WindowFocus.h"

#include <QString>

#include <memory>
#include <optional>

// What each platform's files provide to the picker in Platform.cpp.

namespace X11Platform {
std::optional<QString> prepareSession();
std::unique_ptr<ScreenGrabber> screenGrabber(ScreenGrabber::Transfer transfer,
                                             ScreenGrabber::OwnWindows own);
std::unique_ptr<WindowFocus> windowFocus();
GlobalShortcut::Grabbed grabHotKey(GlobalShortcut::Pressed pressed);
} // namespace X11Platform

#ifdef STILLMARK_WAYLAND
namespace WaylandPlatform {
// The hot key through the desktop portal on the session bus; always pending at first.
GlobalShortcut::Grabbed grabHotKey(GlobalShortcut::Pressed pressed,
                                   GlobalShortcut::Settled settled);
} // namespace WaylandPlatform
#endif

// For a display system we have nothing for: every service fails cleanly.
namespace NullPlatform {
std::unique_ptr<ScreenGrabber> screenGrabber();
std::unique_ptr<WindowFocus> windowFocus();
GlobalShortcut::Grabbed grabHotKey();
} // namespace NullPlatform
