#pragma once

#include <QString>

#include <functional>
#include <memory>

class QObject;

// Makes Ctrl+Shift+1 a hot key of the whole desktop: a press in any
// application runs `action` on the main thread. The key is fixed. Each
// platform obtains the key in a file of its own (GlobalShortcut_x11.cpp),
// picked at run time; this class only keeps the answer and queues the
// presses it reports.
class GlobalShortcut {
public:
    // What the desktop answered when asked for the key. Some desktops answer
    // later (a portal asks the user first): then it is pending until
    // `onRegistration` brings the final word.
    struct Registration {
        enum class State { pending, registered, taken, unavailable };
        State state = State::unavailable;
        // Why the key cannot be had, in the user's words; empty otherwise.
        QString reason;
        // The desktop leaves the key to the user, who binds the command
        // `stillmark capture` in its keyboard settings; `reason` says so.
        bool bindByHand = false;
        // The platform's own code for a refusal (X11: 10, BadAccess), for logs and tests.
        int code = 0;

        bool failed() const { return state == State::taken || state == State::unavailable; }
    };

    GlobalShortcut();
    ~GlobalShortcut(); // releases exactly what registerShortcut() obtained
    GlobalShortcut(const GlobalShortcut &) = delete;
    GlobalShortcut &operator=(const GlobalShortcut &) = delete;

    std::function<void()> action; // read when a queued press runs on the main thread
    // Runs on the main thread when a pending registration is settled.
    std::function<void(const Registration &)> onRegistration;

    // Asks for Ctrl+Shift+1 system-wide and answers what is known now.
    Registration registerShortcut();
    Registration registration() const { return m_registration; }
    bool isRegistered() const { return m_registration.state == Registration::State::registered; }

    // What a platform holds while the key is its; letting go of it releases the key.
    class Grab {
    public:
        virtual ~Grab() = default;
    };

    // A platform's answer: the grab it holds (none after a refusal) and the
    // registration as known now. A pending one is settled later through the
    // `settled` callback the platform was given.
    struct Grabbed {
        std::unique_ptr<Grab> grab;
        Registration registration;
    };
    using Pressed = std::function<void()>;
    using Settled = std::function<void(Registration)>;

private:
    void queuePress();
    void settle(Registration registration);

    std::unique_ptr<QObject> m_context; // queued presses and answers die with it
    std::unique_ptr<Grab> m_grab;
    Registration m_registration;
};
