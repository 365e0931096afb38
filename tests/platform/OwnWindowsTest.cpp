// The application's own windows and the grab, on the test display's window
// manager and tray: what must be left out of the images, and what must be
// left alone.
#include "ScreenGrabber.h"
#include "TestScreens.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include <signal.h>

namespace {

using Shots = QList<ScreenGrabber::Shot>;

QImage grabScreen(ScreenGrabber &grabber, QScreen *screen) {
    std::optional<ScreenGrabber::Result> result;
    grabber.grab({screen}, [&](ScreenGrabber::Result r) { result = std::move(r); });
    const QDeadlineTimer deadline(20'000);
    while (!result && !deadline.hasExpired())
        QTest::qWait(5);
    if (!result || !std::holds_alternative<Shots>(*result)) {
        ADD_FAILURE() << "no image";
        return {};
    }
    const Shots &shots = std::get<Shots>(*result);
    return shots.isEmpty() ? QImage() : shots.constFirst().image;
}

// An ordinary window with a title bar, filled with one colour.
class Plain : public QWidget {
public:
    explicit Plain(QColor color) : m_color(color) {}

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_color); }

private:
    QColor m_color;
};

// Stops a process for a while, and lets it go on at the latest when it ends.
class Paused {
public:
    Paused(pid_t pid, int ms) : m_pid(pid) {
        EXPECT_EQ(kill(pid, SIGSTOP), 0);
        QTimer::singleShot(ms, [pid] { kill(pid, SIGCONT); });
    }
    ~Paused() { kill(m_pid, SIGCONT); }
    Paused(const Paused &) = delete;
    Paused &operator=(const Paused &) = delete;

private:
    pid_t m_pid;
};

class OwnWindows : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(right) << "expected the screen RIGHT"; }

    QScreen *const right = screenNamed(QStringLiteral("RIGHT"));
    std::unique_ptr<ScreenGrabber> watcher =
        ScreenGrabber::create(ScreenGrabber::Transfer::shared, ScreenGrabber::OwnWindows::leftUp);
    std::unique_ptr<ScreenGrabber> grabber = ScreenGrabber::create();
};

// The window that starting a capture hides a moment before the grab, as the
// home window is: neither it nor its frame may be in the image.
TEST_F(OwnWindows, AWindowHiddenJustBeforeTheGrabIsNotInTheImage) {
    const QImage before = grabScreen(*watcher, right);
    ASSERT_FALSE(before.isNull());

    const QColor color(240, 30, 190);
    Plain window(color);
    window.setWindowTitle(QStringLiteral("Stillmark · hidden"));
    window.resize(400, 300);
    window.move(right->geometry().topLeft() + QPoint(600, 300));
    const pid_t windowManager = qEnvironmentVariableIntValue("STILLMARK_TEST_WM_PID");
    ASSERT_GT(windowManager, 0) << "run on scripts/test-display.sh";
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Up on the server, frame and all.
        const QPoint inside = window.geometry().center() - right->geometry().topLeft();
        QTRY_COMPARE_WITH_TIMEOUT(grabScreen(*watcher, right).pixelColor(inside), color, 10'000);

        // Every other round the window manager is slow to take the frame
        // down: it is paused for a while.
        std::optional<Paused> paused;
        if (round % 2)
            paused.emplace(windowManager, 300);
        window.hide();
        const QImage image = grabScreen(*grabber, right);
        ASSERT_EQ(image.size(), before.size());
        const QRect frame = window.frameGeometry().translated(-right->geometry().topLeft());
        for (int y = frame.top(); y <= frame.bottom(); ++y)
            for (int x = frame.left(); x <= frame.right(); ++x)
                ASSERT_EQ(image.pixel(x, y), before.pixel(x, y)) << "window at " << x << "," << y;
    }
}

// The tray icon is a window of ours too, docked in the tray host's panel:
// hiding it for a grab makes the host drop it and dock it again, squeezed.
TEST_F(OwnWindows, TheTrayIconKeepsItsSlotThroughCaptures) {
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable()) << "the test display runs a tray host";
    QPixmap pixmap(22, 22);
    pixmap.fill(QColor(30, 200, 120));
    QSystemTrayIcon tray{QIcon(pixmap)};
    tray.show();
    QTRY_VERIFY_WITH_TIMEOUT(tray.geometry().width() >= 16 && tray.geometry().top() > 0, 10'000);
    const QRect docked = tray.geometry();

    for (int round = 0; round < 3; ++round)
        ASSERT_FALSE(grabScreen(*grabber, right).isNull());
    // A host docks a window again some time after it comes back.
    const QDeadlineTimer settle(1500);
    while (!settle.hasExpired()) {
        ASSERT_EQ(tray.geometry(), docked);
        QTest::qWait(50);
    }
}

} // namespace
