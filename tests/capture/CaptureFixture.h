#pragma once

#include "CanvasView.h"
#include "CaptureController.h"
#include "CaptureSettings.h"
#include "CaptureWindows.h"
#include "OverlayWindow.h"
#include "ScriptedDialogs.h"
#include "ScriptedGrabber.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// A capture controller on the two monitors of scripts/test-display.sh, its
// settings in a temporary folder and every dialog answered by script. The
// screens come from a ScriptedGrabber that the test completes by hand, unless
// the test hands in a grabber of its own.
class CaptureFixture : public ::testing::Test {
public:
    QTemporaryDir dir;
    CaptureSettings settings{dir.filePath(QStringLiteral("Stillmark.ini"))};
    ScriptedDialogs dialogs;
    // Owned by the controller; null when the test brought its own grabber.
    ScriptedGrabber *grabber;
    std::unique_ptr<CaptureController> controller;
    QList<QScreen *> screens = QGuiApplication::screens();
    // What the controller told the user after each delivery.
    QStringList messages;

    explicit CaptureFixture(std::unique_ptr<ScreenGrabber> ownGrabber = nullptr)
        : grabber(ownGrabber ? nullptr : new ScriptedGrabber),
          controller(std::make_unique<CaptureController>(
              settings, dialogs,
              ownGrabber ? std::move(ownGrabber) : std::unique_ptr<ScreenGrabber>(grabber))) {}

    void SetUp() override {
        ASSERT_EQ(screens.size(), 2) << "needs the two monitors of scripts/test-display.sh";
        controller->onComplete = [this](const QString &message) {
            messages << message;
        };
    }

    // Closed windows go on a later turn of the event loop; the next test starts without them.
    void TearDown() override {
        controller->close();
        QTRY_VERIFY(noCaptureWindowLeft());
    }

    CanvasView *canvas(int index) const { return controller->windows()[index]->canvas(); }

    // Where the pointer is decides which canvas a capture starts on.
    void putPointerOn(int screenIndex) const {
        const QPoint centre = screens[screenIndex]->geometry().center();
        QCursor::setPos(centre);
        QTRY_COMPARE(QCursor::pos(), centre);
    }

    void waitUntilEveryWindowIsExposed() const {
        for (OverlayWindow *window : controller->windows())
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    static void drag(CanvasView *canvas, QPoint from, QPoint to) {
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        QTest::mouseMove(canvas, (from + to) / 2);
        QTest::mouseMove(canvas, to);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
    }

    // Through the window, as a key press reaches whatever inside it has the keyboard.
    void pressEnter(Qt::KeyboardModifiers modifiers = {}) const {
        QTest::keyClick(controller->activeCanvas()->window()->windowHandle(), Qt::Key_Return,
                        modifiers);
    }
};
