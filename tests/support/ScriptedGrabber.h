/*
 * Stands in for real screen capture: grab() records the request and parks its callback, and
 * nothing is delivered until the test calls complete(). shotsOf() builds matching images for a
 * successful result.
 */
#pragma once

#include "ScreenGrabber.h"

#include <QColor>
#include <QImage>

#include <functional>
#include <utility>

// Holds each grab until the test completes it with the result it wants.
class ScriptedGrabber final : public ScreenGrabber {
public:
    bool permission = true;
    int requests = 0;
    int grabs = 0;
    QList<QScreen *> screens;

    bool hasPermission() const override { return permission; }
    void requestPermission() override { ++requests; }
    void grab(const QList<QScreen *> &asked, std::function<void(Result)> done) override {
        ++grabs;
        screens = asked;
        // A later grab() replaces a callback still waiting, which then never runs.
        m_done = std::move(done);
    }

    void complete(Result result) {
        // Emptying m_done before the call makes a second complete() do nothing, and lets the
        // callback start a new grab() without losing it.
        if (auto done = std::exchange(m_done, nullptr))
            done(std::move(result));
    }

    static QColor colorOf(int index) {
        return index == 0 ? QColor(0x20, 0x60, 0x90) : QColor(0x90, 0x40, 0x30);
    }

    // One plain image per screen at its device-pixel size.
    static QList<Shot> shotsOf(const QList<QScreen *> &screens) {
        QList<Shot> shots;
        for (int i = 0; i < screens.size(); ++i) {
            // Geometry is in logical points: 800x600 at ratio 2 gives a 1600x1200 image.
            QImage image(screens[i]->geometry().size() * screens[i]->devicePixelRatio(),
                         QImage::Format_RGB32);
            image.fill(colorOf(i));
            shots.append({screens[i], image});
        }
        return shots;
    }

private:
    std::function<void(Result)> m_done;
};
