#pragma once

#include <cstdint>
#include <memory>
#include <optional>

// Remembers which window of another application was active when a capture
// started and hands the focus back to it when the capture closes. Each
// platform has one implementation (WindowFocus_x11.cpp here); a platform
// without a window manager to ask gets one that remembers nothing.
class WindowFocus {
public:
    using Handle = std::uint64_t;

    virtual ~WindowFocus() = default;

    // The active window now, if the window system names one.
    virtual std::optional<Handle> activeWindow() const = 0;
    // Asks the window manager to bring `window` to the front with the focus.
    virtual void activate(Handle window) = 0;

    static std::unique_ptr<WindowFocus> create();
};
