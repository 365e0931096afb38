// `stillmark --background`, as the session starts it at login: the real
// binary on the real display, each test with its own settings and runtime
// folder. It docks in the tray and answers the hot key, but opens no window
// until the user asks for one.
#include "SingleCopyPing.h"
#include "StillmarkCopies.h"
#include "XDo.h"
#include "XSentinel.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// `display` empty: the test's own.
QByteArray command(const QString &program, const QStringList &arguments,
                   const QString &display = {}) {
    QProcess process;
    if (!display.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        process.setProcessEnvironment(environment);
    }
    process.start(program, arguments);
    if (!process.waitForFinished(15000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

// Our icon as the tray host holds it: a window of our class inside the
// panel of trayer, the test display's tray, that the server shows.
bool docked(const QString &display = {}) {
    QByteArray panel;
    for (const QByteArray &line :
         command(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")},
                 display)
             .split('\n'))
        if (line.contains("(\"panel\" \"trayer\")"))
            panel = line.trimmed().split(' ').constFirst();
    if (panel.isEmpty())
        return false;
    for (const QByteArray &line :
         command(QStringLiteral("xwininfo"),
                 {QStringLiteral("-tree"), QStringLiteral("-id"), QString::fromLatin1(panel)},
                 display)
             .split('\n')) {
        if (!line.contains("(\"stillmark\" \"Stillmark\")"))
            continue;
        const QByteArray icon = line.trimmed().split(' ').constFirst();
        return command(QStringLiteral("xwininfo"),
                       {QStringLiteral("-id"), QString::fromLatin1(icon)}, display)
            .contains("Map State: IsViewable");
    }
    return false;
}

QList<QByteArray> homeWindows() {
    return XDo::visibleWindows(QStringLiteral("Stillmark"));
}

class BackgroundStartTest : public StillmarkCopiesTest {
public:
    // Up in the tray, and past the moment a home window would have followed.
    void startInTheBackground() {
        launch({QStringLiteral("--background")});
        QTRY_VERIFY_WITH_TIMEOUT(docked(), 15000);
        ASSERT_NO_FATAL_FAILURE(settled());
    }

    // The running copy has done all it was asked before, and the window
    // manager has shown whatever window that brought up.
    void settled() {
        ASSERT_TRUE(SingleCopyPing::answered(home.path())) << "the running copy answers";
        ASSERT_TRUE(XSentinel::windowManagerRoundTrip());
    }
};

TEST_F(BackgroundStartTest, ItDocksInTheTrayWithoutAWindow) {
    ASSERT_NO_FATAL_FAILURE(startInTheBackground());
    EXPECT_EQ(copies.front()->state(), QProcess::Running);
    EXPECT_TRUE(homeWindows().isEmpty());
}

TEST_F(BackgroundStartTest, TheHotKeyCapturesAndTheHomeWindowStaysAway) {
    ASSERT_NO_FATAL_FAILURE(startInTheBackground());
    ASSERT_TRUE(XDo::steps(QStringLiteral("mousemove 960 600|key ctrl+shift+1")));
    QTRY_COMPARE_WITH_TIMEOUT(XDo::visibleWindows(QStringLiteral("Stillmark · LEFT")).size(), 1,
                              15000);
    const QByteArray overlay = XDo::visibleWindows(QStringLiteral("Stillmark · LEFT")).constFirst();
    QTRY_COMPARE_WITH_TIMEOUT(XDo::focusedWindow(), overlay, 10000);
    ASSERT_TRUE(XDo::steps(QStringLiteral("key Escape")));
    QTRY_VERIFY_WITH_TIMEOUT(XDo::visibleWindows(QStringLiteral("Stillmark · LEFT")).isEmpty(),
                             10000);
    ASSERT_NO_FATAL_FAILURE(settled());
    EXPECT_TRUE(homeWindows().isEmpty());
}

// A second background start (a login after a crash of the panel, a second
// autostart entry) leaves the running copy alone; a plain start is the user
// asking for the window.
TEST_F(BackgroundStartTest, ALaterBackgroundStartAsksForNothingAPlainOneForTheWindow) {
    ASSERT_NO_FATAL_FAILURE(startInTheBackground());
    QProcess &first = *copies.front();

    QProcess &again = launch({QStringLiteral("--background")});
    ASSERT_TRUE(ends(again, 15000));
    EXPECT_EQ(again.exitCode(), 0);
    EXPECT_TRUE(again.readAllStandardError().isEmpty());
    ASSERT_NO_FATAL_FAILURE(settled());
    EXPECT_TRUE(homeWindows().isEmpty());

    QProcess &plain = launch({});
    ASSERT_TRUE(ends(plain, 15000));
    EXPECT_EQ(plain.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(homeWindows().size(), 1, 15000);
    EXPECT_EQ(first.state(), QProcess::Running);
}

// At login the panel, and the tray in it, may come up after us: the icon
// docks once the tray is there. On a display of the test's own, where the
// tray starts only when the test says.
TEST_F(BackgroundStartTest, ATrayThatComesLaterStillGetsTheIcon) {
    QProcess &server =
        launchProgram(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                               QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                               QStringLiteral("-screen"), QStringLiteral("0"),
                                               QStringLiteral("1920x1200x24")});
    QTRY_VERIFY_WITH_TIMEOUT(server.canReadLine(), 15000);
    const QString display = QLatin1Char(':') + QString::fromLatin1(server.readLine().trimmed());

    launch({QStringLiteral("--background")}, display);
    // Started, its icon given to a tray that is not there, before the tray comes.
    ASSERT_TRUE(SingleCopyPing::answered(home.path())) << "the copy answers";
    ASSERT_FALSE(docked(display)) << "no tray yet";
    launchProgram(QStringLiteral("trayer"),
                  {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                   QStringLiteral("right"), QStringLiteral("--widthtype"),
                   QStringLiteral("request"), QStringLiteral("--height"), QStringLiteral("24")},
                  display);
    QTRY_VERIFY_WITH_TIMEOUT(docked(display), 15000);
    EXPECT_EQ(copies.at(1)->state(), QProcess::Running);
}

} // namespace
