#pragma once

#include <QString>

#include <memory>
#include <optional>

// Starting Stillmark with the user's session, or not, the way the system
// keeps that setting (on Linux desktops the user's XDG autostart entry).
// Only the user's own setting is ever written: starting for every user of
// the machine is not ours to decide. Needs no display.
class Autostart {
public:
    // Why a change could not be made: what was being done, to which path,
    // and the system's reason.
    struct Failure {
        QString what;
        QString path;
        QString reason;
    };

    virtual ~Autostart() = default;

    // Where the setting lives, as the user would look for it.
    virtual QString location() const = 0;
    // Starts the binary at `binary` in the background with the session.
    virtual std::optional<Failure> turnOn(const QString &binary) = 0;
    virtual std::optional<Failure> turnOff() = 0;
    // Whether the session starts Stillmark: a setting the user turned off
    // by the desktop's own means counts as off.
    virtual bool isOn() const = 0;

    // This system's way; chosen when the program is built.
    static std::unique_ptr<Autostart> create();
};
