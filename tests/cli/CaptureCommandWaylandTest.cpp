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

    // The binary with ARGUMENTS, on `runner`. Its own settings (the
    // destination is the default, the clipboard) and a runtime folder of its
    // own, so that no other copy answers, with the compositor's socket named
    // by its full path.
    void launch(QProcess &runner, const QStringList &arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
        const QString display = environment.value(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QDir(runtime).filePath(display));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        runner.setProcessEnvironment(environment);
        runner.start(QStringLiteral(STILLMARK_BINARY), arguments);
        ASSERT_TRUE(runner.waitForStarted());
    }

    void start(const QStringList &arguments = {}) {
        launch(process, QStringList{QStringLiteral("capture")} + arguments);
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

    // A press, moves and a release from `from` to `to` (the layout's points),
    // the pointer brought there first.
    static void drag(QPointF from, QPointF to) {
        ASSERT_TRUE(WaylandInput::run({QStringLiteral("move"), QString::number(from.x() - 5),
                                       QString::number(from.y()), QStringLiteral("move"),
                                       QString::number(from.x()), QString::number(from.y())}));
        ASSERT_TRUE(WaylandInput::drag(from, to));
    }

    void TearDown() override {
        for (QProcess *running : {&process, &tray}) {
            if (running->state() != QProcess::NotRunning) {
                running->kill();
                running->waitForFinished();
            }
        }
    }

    QProcess tray; // the copy in the tray, where a test starts one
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

// The command ends as soon as the capture is delivered; wl-copy, handed the
// PNG, serves it from then on.
TEST_F(CaptureCommandWaylandTest, EndsAtOnceAndWlCopyServesTheCopiedImage) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(waitForOverlays());
    const QPointF from = kSecondOrigin + QPointF(100, 100);
    ASSERT_NO_FATAL_FAILURE(drag(from, from + QPointF(200, 150)));
    ASSERT_TRUE(WaylandInput::keys({QStringLiteral("-k"), QStringLiteral("Return")}));
    ASSERT_TRUE(finishes(15000)) << "still running after the delivery; stderr: "
                                 << process.readAllStandardError().toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardOutput().contains("Imagem copiada"));

    EXPECT_TRUE(WlClip::types().contains(QStringLiteral("image/png")));
    const QImage copied = QImage::fromData(WlClip::read("image/png"), "PNG");
    EXPECT_EQ(copied.size(), QSize(200, 150));
    EXPECT_EQ(copied.pixelColor(100, 75), QColor(0x14, 0x3c, 0xd2)) << "the second output";
    EXPECT_TRUE(QDir(home.path()).entryList({QStringLiteral("stillmark-*")}, QDir::Dirs).isEmpty())
        << "the handed-over data was left behind";

    // Replaced, wl-copy ends by itself.
    std::unique_ptr<QProcess> other = WlClip::write("outro programa");
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return !WlClip::types().contains(QStringLiteral("image/png")); }, 10000));
    other->kill();
    other->waitForFinished();
}

// The desktop shortcut's path: the command hands the capture to the copy
// in the tray and ends; that copy captures, on the double-density output
// this time, and serves the clipboard.
TEST_F(CaptureCommandWaylandTest, TheCopyInTheTrayCapturesForTheCommand) {
    ASSERT_NO_FATAL_FAILURE(launch(tray, {}));
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return SwayTree::windows().contains(QStringLiteral("Stillmark")); }, 15000))
        << "no home window; stderr: " << tray.readAllStandardError().toStdString();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(finishes(15000));
    EXPECT_EQ(process.exitCode(), 0);
    ASSERT_NO_FATAL_FAILURE(waitForOverlays());

    ASSERT_NO_FATAL_FAILURE(drag({100, 100}, {400, 300}));
    ASSERT_TRUE(WaylandInput::keys({QStringLiteral("r")}));
    ASSERT_NO_FATAL_FAILURE(drag({150, 150}, {300, 250}));
    ASSERT_TRUE(WaylandInput::keys({QStringLiteral("-k"), QStringLiteral("Return")}));
    ASSERT_TRUE(QTest::qWaitFor([] { return !fullScreenOn(QStringLiteral("HEADLESS-1")); }, 10000));

    // The image is on the clipboard before the overlays go.
    const QImage copied = QImage::fromData(WlClip::read("image/png"), "PNG");
    ASSERT_EQ(copied.size(), QSize(600, 400)) << "300 × 200 points at scale 2";
    const QColor background(0xc8, 0x1e, 0x28);
    EXPECT_NE(copied.pixelColor(100, 150), background) << "the rectangle's left side";
    EXPECT_EQ(copied.pixelColor(200, 150), background) << "inside it";
    EXPECT_EQ(copied.pixelColor(590, 390), background) << "the untouched corner";
}

} // namespace
