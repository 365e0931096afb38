// The one-shot command as a user's desktop shortcut runs it: the real
// binary on the real display, driven by xdotool, its clipboard read by xclip.
#include "XClip.h"
#include "XDo.h"

#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class CaptureCommandTest : public ::testing::Test {
public:
    QTemporaryDir home;
    QProcess process;

    void start(const QStringList &arguments = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Its own settings (the destination is the default, the clipboard) and
        // no tray copy to hand the capture to.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(STILLMARK_BINARY),
                      QStringList{QStringLiteral("capture")} + arguments);
        ASSERT_TRUE(process.waitForStarted());
    }

    // Waits until the overlay over the second monitor is up and has the keyboard.
    void waitForOverlay() {
        ASSERT_TRUE(XDo::steps(QStringLiteral("mousemove 2880 600")));
        QByteArray window;
        ASSERT_TRUE(QTest::qWaitFor(
            [&window] {
                const QList<QByteArray> found =
                    XDo::visibleWindows(QStringLiteral("Stillmark · RIGHT"));
                window = found.isEmpty() ? QByteArray() : found.constFirst();
                return !window.isEmpty();
            },
            15000))
            << "no overlay appeared";
        ASSERT_TRUE(QTest::qWaitFor([&window] { return XDo::focusedWindow() == window; }, 10000))
            << "the overlay has no keyboard focus";
    }

    bool finishes(int msecs) {
        QSignalSpy finished(&process, &QProcess::finished);
        return process.state() == QProcess::NotRunning || finished.wait(msecs);
    }

    void TearDown() override {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
};

TEST_F(CaptureCommandTest, UnexpectedArgumentsPrintTheUsage) {
    start({QStringLiteral("--agora")});
    ASSERT_TRUE(finishes(10000));
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_TRUE(process.readAllStandardError().contains("uso: stillmark capture"));
}

TEST_F(CaptureCommandTest, EscapeEndsWithSuccess) {
    start();
    waitForOverlay();
    ASSERT_TRUE(XDo::steps(QStringLiteral("key Escape")));
    ASSERT_TRUE(finishes(10000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}

// The image lives in its owner: the process stays until another program
// takes the clipboard, and only then ends, with success.
TEST_F(CaptureCommandTest, ACopiedImageOutlivesTheWindowsUntilTheClipboardChangesHands) {
    start();
    waitForOverlay();
    ASSERT_TRUE(XDo::steps(QStringLiteral("mousemove 2100 100|mousedown 1|mousemove 2200 "
                                          "200|mousemove 2300 250|mouseup 1|key Return")));
    QByteArray said;
    const bool delivered = QTest::qWaitFor(
        [&] { return (said += process.readAllStandardOutput()).contains("Imagem copiada"); },
        10000);
    ASSERT_TRUE(delivered) << "stdout: " << said.toStdString()
                           << "\nstderr: " << process.readAllStandardError().toStdString();
    EXPECT_FALSE(finishes(500)) << "ended while it still owned the clipboard";

    const QImage copied = QImage::fromData(XClip::read("image/png"), "PNG");
    EXPECT_EQ(copied.size(), QSize(200, 150));

    XClip::write("outro programa");
    ASSERT_TRUE(finishes(10000));
    EXPECT_EQ(process.exitCode(), 0);
}

} // namespace
