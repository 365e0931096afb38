// The tray application as the user runs it: the real binary on the real
// display, each test with its own settings and its own runtime folder, so
// the single-copy socket is private to the test.
#include "ClipboardManager.h"
#include "SingleCopyPing.h"
#include "StillmarkCopies.h"
#include "TestScreens.h"
#include "XClip.h"
#include "XDo.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include <csignal>
#include <cstring>

namespace {

QByteArray xdotool(const QStringList &arguments) {
    return XDo::run(arguments);
}

QList<QByteArray> visibleWindows(const QString &name) {
    return XDo::visibleWindows(name);
}

// Whether anything but the test display's black background shows in `area`
// (pixels) of the screen `name`, as the server shows it now.
bool drawnOn(const QString &name, QRect area) {
    QScreen *const screen = screenNamed(name);
    if (!screen)
        return false;
    const QImage image = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xffffff) != 0)
                return true;
    return false;
}

class StillmarkAppTest : public StillmarkCopiesTest {
public:
    // The running copy's home window, minimized, comes back when a second
    // copy is started, which ends.
    void bringsTheHomeWindowBack() {
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(QStringLiteral("Stillmark")).size(), 1, 15000);
        const QByteArray homeWindow = visibleWindows(QStringLiteral("Stillmark")).constFirst();
        xdotool({QStringLiteral("windowminimize"), QString::fromLatin1(homeWindow)});
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(QStringLiteral("Stillmark")).size(), 0, 10000);

        QProcess &second = launch();
        ASSERT_TRUE(ends(second, 15000));
        EXPECT_EQ(second.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(QStringLiteral("Stillmark")),
                                  QList<QByteArray>{homeWindow}, 10000);
    }

    // With the home window up: the hot key, a 300 × 200 area dragged on
    // RIGHT, Enter. The area is then on the clipboard, the copy's own.
    void copyAnAreaWithTheHotKey() {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("2880"), QStringLiteral("600")});
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+1")});
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(QStringLiteral("Stillmark · RIGHT")).size(), 1,
                                  15000);
        EXPECT_TRUE(visibleWindows(QStringLiteral("Stillmark")).isEmpty())
            << "the home window stays up";
        const QByteArray overlay = visibleWindows(QStringLiteral("Stillmark · RIGHT")).constFirst();
        QTRY_COMPARE_WITH_TIMEOUT(xdotool({QStringLiteral("getwindowfocus")}), overlay, 10000);

        xdotool({QStringLiteral("mousemove"), QStringLiteral("2100"), QStringLiteral("100"),
                 QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
                 QStringLiteral("2200"), QStringLiteral("200"), QStringLiteral("mousemove"),
                 QStringLiteral("2400"), QStringLiteral("300"), QStringLiteral("mouseup"),
                 QStringLiteral("1")});
        // Qt may take a key that arrives in the same instant as the release
        // before the release itself, which no hand can do: Enter waits for the
        // toolbar that the finished area brings up.
        QTRY_VERIFY_WITH_TIMEOUT(drawnOn(QStringLiteral("RIGHT"), QRect(760, 30, 400, 60)), 10000);
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindows(QStringLiteral("Stillmark · RIGHT")).isEmpty(),
                                 10000);
    }

    // Opens a capture on RIGHT with the hot key and leaves it open.
    void openACapture() {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("2880"), QStringLiteral("600")});
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+1")});
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(QStringLiteral("Stillmark · RIGHT")).size(), 1,
                                  15000);
    }

    // The tests below tell our drawing from the desktop by its black.
    void SetUp() override {
        ASSERT_EQ(QProcess::execute(QStringLiteral("xsetroot"),
                                    {QStringLiteral("-solid"), QStringLiteral("black")}),
                  0);
    }
};

TEST_F(StillmarkAppTest, ASecondCopyBringsTheFirstForwardAndEnds) {
    QProcess &first = launch();
    ASSERT_NO_FATAL_FAILURE(bringsTheHomeWindowBack());
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(StillmarkAppTest, TenCopiesStartedAtOnceLeaveExactlyOne) {
    for (int i = 0; i < 10; ++i)
        launch();
    int ended = 0;
    QTRY_COMPARE_WITH_TIMEOUT(
        (ended =
             int(std::count_if(copies.begin(), copies.end(),
                               [](const auto &p) { return p->state() == QProcess::NotRunning; }))),
        9, 30000);
    // The one left serves the socket and shows its window when a later copy
    // asks: it has come back to its loop after the start that others lost.
    ASSERT_NO_FATAL_FAILURE(bringsTheHomeWindowBack());
    int running = 0;
    for (const auto &process : copies) {
        if (process->state() == QProcess::NotRunning)
            EXPECT_EQ(process->exitCode(), 0);
        else
            ++running;
    }
    EXPECT_EQ(running, 1);
    EXPECT_EQ(ended, 9);
}

// From the hot key to the image that another program pastes, through the tray copy.
TEST_F(StillmarkAppTest, TheHotKeyCapturesAndEnterCopiesTheArea) {
    QProcess &app = launch();
    QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(QStringLiteral("Stillmark")).size(), 1, 15000);
    ASSERT_NO_FATAL_FAILURE(copyAnAreaWithTheHotKey());
    const QImage copied = QImage::fromData(XClip::read("image/png"), "PNG");
    EXPECT_EQ(copied.size(), QSize(300, 200));
    EXPECT_EQ(app.state(), QProcess::Running);
}

// Starting a capture hides the home window a moment before the screens are
// read: nothing of it, frame included, may be in what the user takes away.
TEST_F(StillmarkAppTest, TheHomeWindowIsNeverInTheCapture) {
    launch();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        if (round > 0) {
            ASSERT_TRUE(ends(launch(), 15000)) << "a second copy shows the home window again";
        }
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(QStringLiteral("Stillmark")).size(), 1, 15000);
        const QByteArray home = visibleWindows(QStringLiteral("Stillmark")).constFirst();
        // Where the window manager placed it: X, Y, WIDTH and HEIGHT lines,
        // and above that the title bar of its frame.
        QMap<QString, int> placed;
        const QString lines =
            QString::fromLatin1(xdotool({QStringLiteral("getwindowgeometry"),
                                         QStringLiteral("--shell"), QString::fromLatin1(home)}));
        for (const QString &line : lines.split(QLatin1Char('\n')))
            placed.insert(line.section(QLatin1Char('='), 0, 0),
                          line.section(QLatin1Char('='), 1).toInt());
        const QRect area =
            QRect(placed.value(QStringLiteral("X")), placed.value(QStringLiteral("Y")),
                  placed.value(QStringLiteral("WIDTH")), placed.value(QStringLiteral("HEIGHT")))
                .adjusted(0, -30, 0, 0)
                .intersected(QRect(0, 0, 1920, 1200));
        ASSERT_GT(area.height(), 100);
        ASSERT_TRUE(QRect(0, 0, 1920, 1200).contains(area)) << "home window on LEFT";
        QTRY_VERIFY_WITH_TIMEOUT(drawnOn(QStringLiteral("LEFT"), area), 10000);

        xdotool({QStringLiteral("mousemove"), QStringLiteral("960"), QStringLiteral("1100")});
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+1")});
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(QStringLiteral("Stillmark · LEFT")).size(), 1,
                                  15000);
        const QByteArray overlay = visibleWindows(QStringLiteral("Stillmark · LEFT")).constFirst();
        QTRY_COMPARE_WITH_TIMEOUT(xdotool({QStringLiteral("getwindowfocus")}), overlay, 10000);
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
        QTRY_VERIFY_WITH_TIMEOUT(drawnOn(QStringLiteral("LEFT"), QRect(760, 30, 400, 60)), 10000);
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindows(QStringLiteral("Stillmark · LEFT")).isEmpty(),
                                 10000);

        const QImage copied =
            QImage::fromData(XClip::read("image/png"), "PNG").convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(copied.width(), 1920);
        // The test display's background is black; the home window is not.
        const QRect inImage = area.intersected(copied.rect());
        for (int y = inImage.top(); y <= inImage.bottom(); ++y)
            for (int x = inImage.left(); x <= inImage.right(); ++x)
                ASSERT_EQ(copied.pixel(x, y) & 0xffffff, 0u) << "home window at " << x << "," << y;
    }
}

// A desktop shortcut running `stillmark capture` asks the tray copy instead of capturing itself.
TEST_F(StillmarkAppTest, TheCaptureCommandAsksTheRunningCopy) {
    launch();
    QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(QStringLiteral("Stillmark")).size(), 1, 15000);
    QProcess &command = launch({QStringLiteral("capture")});
    ASSERT_TRUE(ends(command, 15000));
    EXPECT_EQ(command.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(QStringLiteral("Stillmark · LEFT")).size(), 1, 15000);
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    QTRY_VERIFY_WITH_TIMEOUT(visibleWindows(QStringLiteral("Stillmark · LEFT")).isEmpty(), 10000);
}

// A session that logs out sends SIGTERM; a terminal, SIGINT or SIGHUP. Each
// ends the copy as its quit does, idle or with a capture open: the image on
// the clipboard goes to the clipboard manager, the socket goes, and the
// status is 0.
TEST_F(StillmarkAppTest, SignalsEndTheCopyAsItsQuitDoes) {
    struct Case {
        int signal;
        bool captureOpen;
    };
    for (const Case c : {Case{SIGTERM, false}, Case{SIGINT, false}, Case{SIGHUP, false},
                         Case{SIGTERM, true}, Case{SIGINT, true}, Case{SIGHUP, true}}) {
        SCOPED_TRACE(testing::Message() << strsignal(c.signal) << (c.captureOpen ? ", busy" : ""));
        ClipboardManager manager;
        ASSERT_TRUE(manager.ready());
        QProcess &app = launch();
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(QStringLiteral("Stillmark")).size(), 1, 15000);
        ASSERT_NO_FATAL_FAILURE(copyAnAreaWithTheHotKey());
        if (c.captureOpen) {
            ASSERT_NO_FATAL_FAILURE(openACapture());
        }
        ASSERT_TRUE(QFile::exists(SingleCopyPing::socketIn(home.path())));

        ASSERT_EQ(::kill(pid_t(app.processId()), c.signal), 0);
        ASSERT_TRUE(ends(app, 15000));
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0);
        EXPECT_EQ(QImage::fromData(manager.saved(), "PNG").size(), QSize(300, 200));
        EXPECT_FALSE(QFile::exists(SingleCopyPing::socketIn(home.path())));
        EXPECT_TRUE(visibleWindows(QStringLiteral("Stillmark · RIGHT")).isEmpty());
    }
}

} // namespace
