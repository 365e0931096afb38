#pragma once

#include <functional>
#include <memory>

class QObject;

// Makes Ctrl+Shift+1 a hot key of the whole desktop: a press in any
// application runs `action` on the main thread. The key is fixed. Each
// platform obtains the key in a file of its own (GlobalShortcut_x11.cpp);
// this class only queues the presses it reports.
class GlobalShortcut {
public:
    GlobalShortcut();
    ~GlobalShortcut(); // releases exactly what registerShortcut() obtained
    GlobalShortcut(const GlobalShortcut &) = delete;
    GlobalShortcut &operator=(const GlobalShortcut &) = delete;

    std::function<void()> action; // read when a queued press runs on the main thread

    // Grabs Ctrl+Shift+1 system-wide; 0 on success, non-zero when it cannot be had
    // (on X11: the X error code, e.g. 10 BadAccess when another client holds it).
    int registerShortcut();
    bool isRegistered() const;

    // What a platform holds while the key is its; letting go of it releases the key.
    class Grab {
    public:
        virtual ~Grab() = default;
    };

private:
    // Defined once per platform: obtains the key and calls `pressed` on the main
    // thread for each press, or fills `status` and returns nothing.
    static std::unique_ptr<Grab> grab(std::function<void()> pressed, int &status);

    void queuePress();

    std::unique_ptr<QObject> m_context; // queued presses die with it
    std::unique_ptr<Grab> m_grab;
};
