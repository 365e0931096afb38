// The one-shot command as a desktop shortcut runs it in a Wayland session
// (the sway session of scripts/test-wayland.sh): the real binary, the
// pointer and keys from virtual devices, the clipboard read by wl-paste.
#include "SwayTree.h"
#include "WaylandInput.h"
#include "WlClip.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The second output of the session: 1920 × 1080 at scale 1, at 960,0.
const QPointF kSecondOrigin(960, 0);

class CaptureCommandWaylandTest : public ::testing::Test {
public:
    QTemporaryDir home;
    QProcess process;

    void start(const QStringList &arguments = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Its own settings (the destination is the default, the clipboard),
        // and no tray copy to hand the capture to: a runtime folder of its
        // own, with the compositor's socket named by its full path.
        const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
        const QString display = environment.value(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QDir(runtime).filePath(display));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(STILLMARK_BINARY), QStringList{QStringLiteral("capture")} + arguments);
        ASSERT_TRUE(process.waitForStarted());
    }

    // Until both overlays are full screen, each on its output. The
    // compositor shows their titles with the application's name after them.
    static bool fullScreenOn(const QString &output) {
        const auto windows = SwayTree::windows();
        for (auto window = windows.begin(); window != windows.end(); ++window) {
            if (window.key().startsWith(QStringLiteral("Stillmark · ") + output) &&
                window->output == output && window->fullScreen)
                return true;
        }
        return false;
    }

    void waitForOverlays() {
        const bool placed = QTest::qWaitFor(
            [] {
                return fullScreenOn(QStringLiteral("HEADLESS-1")) &&
                       fullScreenOn(QStringLiteral("HEADLESS-2"));
            },
            15000);
        ASSERT_TRUE(placed) << "no overlays; stderr: "
                            << process.readAllStandardError().toStdString();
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

// For scripts, without the editor: the whole layout through the portal, at
// the higher density of the two outputs.
TEST_F(CaptureCommandWaylandTest, TheWholeLayoutToAFile) {
    const QString file = home.filePath(QStringLiteral("shot.png"));
    ASSERT_NO_FATAL_FAILURE(start({QStringLiteral("--full"), QStringLiteral("--output"), file}));
    ASSERT_TRUE(finishes(20000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QImage shot(file);
    ASSERT_EQ(shot.size(), QSize(2880, 1080) * 2);
    EXPECT_EQ(shot.pixelColor(1200, 800), QColor(0xc8, 0x1e, 0x28)) << "the first output";
    EXPECT_EQ(shot.pixelColor(5000, 1800), QColor(0x14, 0x3c, 0xd2)) << "the second, scaled up";
    EXPECT_EQ(shot.pixelColor(1000, 1800), QColor(Qt::black)) << "below the first, no output";
}

TEST_F(CaptureCommandWaylandTest, EscapeEndsWithSuccess) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(waitForOverlays());
    ASSERT_TRUE(WaylandInput::keys({QStringLiteral("-k"), QStringLiteral("Escape")}));
    ASSERT_TRUE(finishes(10000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}

// The image lives in its owner: the process stays until another client
// takes the clipboard, and only then ends, with success.
TEST_F(CaptureCommandWaylandTest, ACopiedImageOutlivesTheWindowsUntilTheClipboardChangesHands) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(waitForOverlays());
    const QPointF from = kSecondOrigin + QPointF(100, 100);
    ASSERT_TRUE(WaylandInput::run({QStringLiteral("move"), QString::number(from.x() - 5),
                                   QString::number(from.y()), QStringLiteral("move"),
                                   QString::number(from.x()), QString::number(from.y())}));
    ASSERT_TRUE(WaylandInput::drag(from, from + QPointF(200, 150)));
    ASSERT_TRUE(WaylandInput::keys({QStringLiteral("-k"), QStringLiteral("Return")}));
    QByteArray said;
    const bool delivered = QTest::qWaitFor(
        [&] { return (said += process.readAllStandardOutput()).contains("Imagem copiada"); },
        10000);
    ASSERT_TRUE(delivered) << "stdout: " << said.toStdString()
                           << "\nstderr: " << process.readAllStandardError().toStdString();
    EXPECT_FALSE(finishes(500)) << "ended while it still owned the clipboard";

    const QImage copied = QImage::fromData(WlClip::read("image/png"), "PNG");
    EXPECT_EQ(copied.size(), QSize(200, 150));

    std::unique_ptr<QProcess> other = WlClip::write("outro programa");
    const bool ended = finishes(10000);
    other->kill();
    other->waitForFinished();
    ASSERT_TRUE(ended) << "still running after another client took the clipboard";
    EXPECT_EQ(process.exitCode(), 0);
}

} // namespace
