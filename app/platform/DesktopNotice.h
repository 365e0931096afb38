#pragma once

#include <QString>

#include <chrono>

// A short message that the desktop shows on our behalf, for display systems
// where no window of ours can be put where the user would look for it (on
// Wayland only the compositor places windows). At most one at a time.
class DesktopNotice {
public:
    virtual ~DesktopNotice() = default;

    // Shows `text` verbatim for about `expiry`, in place of the one shown last.
    virtual void show(const QString &text, std::chrono::milliseconds expiry) = 0;
    // Takes the one shown last away before its time.
    virtual void hide() = 0;
};
