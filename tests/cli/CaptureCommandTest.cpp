// The one-shot command as a user's desktop shortcut runs it: the real
// binary on the real display, driven by xdotool, its clipboard read by xclip.
#include "XClip.h"

#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

int xdotool(const QStringList &arguments) {
    return QProcess::execute(QStringLiteral("xdotool"), arguments);
}

class CaptureCommandTest : public ::testing::Test {
public:
    QTemporaryDir home;
    QProcess process;

    void start(const QStringList &arguments = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Its own settings: the destination is the default, the clipboard.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           home.filePath(QStringLiteral("config")));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(STILLMARK_BINARY),
                      QStringList{QStringLiteral("capture")} + arguments);
        ASSERT_TRUE(process.waitForStarted());
    }

    // Waits until the overlay over the second monitor is up and has the keyboard.
    void waitForOverlay() {
        ASSERT_EQ(
            xdotool({QStringLiteral("mousemove"), QStringLiteral("2880"), QStringLiteral("600")}),
            0);
        QProcess search;
        search.start(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--sync"),
                      QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                      QStringLiteral("^Stillmark · RIGHT$")});
        ASSERT_TRUE(search.waitForFinished(15000)) << "no overlay appeared";
        const QByteArray window = search.readAllStandardOutput().trimmed();
        ASSERT_FALSE(window.isEmpty()) << search.readAllStandardError().toStdString();
        QTRY_COMPARE_WITH_TIMEOUT(
            [] {
                QProcess focus;
                focus.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")});
                focus.waitForFinished();
                return focus.readAllStandardOutput().trimmed();
            }(),
            window, 5000);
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
    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}), 0);
    ASSERT_TRUE(finishes(10000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}

// The image lives in its owner: the process stays until another program
// takes the clipboard, and only then ends, with success.
TEST_F(CaptureCommandTest, ACopiedImageOutlivesTheWindowsUntilTheClipboardChangesHands) {
    start();
    waitForOverlay();
    ASSERT_EQ(
        xdotool({QStringLiteral("mousemove"), QStringLiteral("2100"), QStringLiteral("100"),
                 QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
                 QStringLiteral("2200"), QStringLiteral("200"), QStringLiteral("mousemove"),
                 QStringLiteral("2300"), QStringLiteral("250"), QStringLiteral("mouseup"),
                 QStringLiteral("1"), QStringLiteral("key"), QStringLiteral("Return")}),
        0);
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += process.readAllStandardOutput()).contains("Imagem copiada"),
                             10000);
    EXPECT_FALSE(finishes(500)) << "ended while it still owned the clipboard";

    const QImage copied = QImage::fromData(XClip::read("image/png"), "PNG");
    EXPECT_EQ(copied.size(), QSize(200, 150));

    XClip::write("outro programa");
    ASSERT_TRUE(finishes(10000));
    EXPECT_EQ(process.exitCode(), 0);
}

} // namespace
