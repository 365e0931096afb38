// `stillmark --background`, as the session starts it at login: the real
// binary on the real display, each test with its own settings and runtime
// folder. It docks in the tray and answers the hot key, but opens no window
// until the user asks for one.
#include "XDo.h"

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

class BackgroundStartTest : public ::testing::Test {
public:
    QTemporaryDir home;
    std::vector<std::unique_ptr<QProcess>> copies;

    // On the test's display unless given another.
    QProcess &launch(const QStringList &arguments, const QString &display = {}) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        process->setProcessEnvironment(environment);
        process->start(QStringLiteral(STILLMARK_BINARY), arguments);
        EXPECT_TRUE(process->waitForStarted());
        copies.push_back(std::move(process));
        return *copies.back();
    }

    // Another program, stopped with the test.
    QProcess &launchProgram(const QString &program, const QStringList &arguments,
                            const QString &display = {}) {
        auto process = std::make_unique<QProcess>();
        if (!display.isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("DISPLAY"), display);
            process->setProcessEnvironment(environment);
        }
        process->start(program, arguments);
        EXPECT_TRUE(process->waitForStarted());
        copies.push_back(std::move(process));
        return *copies.back();
    }

    static bool ends(QProcess &process, int msecs) {
        QSignalSpy finished(&process, &QProcess::finished);
        return process.state() == QProcess::NotRunning || finished.wait(msecs);
    }

    // Up in the tray, and given the time a home window would take to follow.
    void startInTheBackground() {
        launch({QStringLiteral("--background")});
        QTRY_VERIFY_WITH_TIMEOUT(docked(), 15000);
        QTest::qWait(1500);
    }

    void TearDown() override {
        // The programs go before the display they are on, in reverse order.
        for (auto process = copies.rbegin(); process != copies.rend(); ++process)
            stop(**process);
    }

    static void stop(QProcess &process) {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000))
                process.kill();
            process.waitForFinished();
        }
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
    QTest::qWait(1000);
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
    QTest::qWait(1500);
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
    QTest::qWait(3000);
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
