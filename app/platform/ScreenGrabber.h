#pragma once

#include <QImage>
#include <QList>
#include <QPointer>
#include <QScreen>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <variant>

// Takes the still images that a capture freezes. Each platform has one
// implementation (ScreenGrabber_x11.cpp, ScreenGrabber_wayland.cpp), picked
// at run time by create().
class ScreenGrabber {
public:
    struct Shot {
        QPointer<QScreen> screen;
        QImage image; // the screen's full device-pixel size, without the pointer
    };
    // The user or the system would not let this process have the screens
    // (a portal's dialog dismissed, a permission turned down).
    struct Refused {};
    // The shots in the order of the screens asked for, the system's
    // description of the first failure (then no shot is kept), or a refusal.
    using Result = std::variant<QList<Shot>, QString, Refused>;

    virtual ~ScreenGrabber() = default;

    // Whether this process may record the screen, as far as is known now;
    // never waits for the system.
    virtual bool hasPermission() const = 0;
    // Asks the system to prompt the user for that permission (where the
    // system asks at each grab: lets the next grab ask again).
    virtual void requestPermission() = 0;
    // Where the user grants it in the system's settings; empty where no
    // permission is needed.
    virtual QUrl permissionSettings() const { return {}; }

    // Takes one image of each screen, in order, and calls `done` later on
    // the calling thread's event loop with the result; never blocks the
    // caller, and never calls `done` once this grabber is gone. One grab at
    // a time: the caller waits for `done` before asking again.
    virtual void grab(const QList<QScreen *> &screens, std::function<void(Result)> done) = 0;

    // How the pixels travel from the display server: through memory shared
    // with it where it allows (falling back to the connection where it does
    // not), or always through the connection (tests, and measuring one
    // against the other). Either way the images have memory of their own in
    // huge pages (HugePageImage.h). `preferred` is the shared way.
    enum class Transfer { preferred, shared, copied };

    // This process's windows that are up when a grab starts, where the
    // platform cannot leave them out of the images: hidden for the grab and
    // shown again before `done` (the application), or left up (tests and
    // benchmarks whose windows stand for other applications').
    enum class OwnWindows { hidden, leftUp };

    // Create and use it on one thread: `done` runs on that thread's loop.
    // Which platform's grabber it is, is decided at run time (Platform.h).
    static std::unique_ptr<ScreenGrabber> create(Transfer transfer = Transfer::preferred,
                                                 OwnWindows own = OwnWindows::hidden);
};
