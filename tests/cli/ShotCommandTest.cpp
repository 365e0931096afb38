// The screens taken for a script: the real binary on the real display,
// whose root window is painted one colour, its PNG read back.
#include "FileBytes.h"
#include "HostilePlace.h"
#include "RunStillmark.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the binary's capture verb as a child process and checks its exit status, its messages and
// the picture it makes. The root window is first painted in kRoot, so a pixel of that colour in a
// picture shows that it came from the display. The tests start the child through shoot, except the
// last, which runs it as another user with an environment built by hand. Where a picture is
// expected, its size is held against the geometry QGuiApplication reports to this process.
const QColor kRoot(0x5a, 0x2d, 0x82);

class ShotCommandTest : public ::testing::Test {
public:
    // Declared before output, whose initialiser calls dir.filePath: members are initialised in
    // this order.
    QTemporaryDir dir;
    QString output = dir.filePath(QStringLiteral("shot.png"));

    // Runs once, before the first test, and the colour then stays on the display for the others.
    // name() gives it as #5a2d82.
    static void SetUpTestSuite() {
        ASSERT_EQ(
            QProcess::execute(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), kRoot.name()}),
            0);
    }

    // XDG_RUNTIME_DIR points into the test's temporary folder, so what the child leaves there goes
    // away with the fixture.
    Outcome shoot(const QStringList &arguments, const QByteArray &input = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        return runProgram(QStringLiteral(STILLMARK_BINARY),
                          QStringList{QStringLiteral("capture")} + arguments, environment, input);
    }
};

TEST_F(ShotCommandTest, TheWholeDesktopAtItsPixels) {
    const Outcome done = shoot({QStringLiteral("--full"), QStringLiteral("--output"), output});
    ASSERT_EQ(done.status, 0) << done.err.toStdString();
    EXPECT_TRUE(done.err.isEmpty()) << done.err.toStdString();
    QRect desktop;
    for (const QScreen *screen : QGuiApplication::screens())
        desktop |= screen->geometry();
    const QImage shot(output);
    // Geometry is in device-independent pixels and the PNG in real ones, so the two sizes agree
    // only at a pixel ratio of 1.
    ASSERT_EQ(shot.size(), desktop.size());
    EXPECT_EQ(shot.pixelColor(shot.width() / 4, shot.height() / 2), kRoot);
    EXPECT_EQ(shot.pixelColor(shot.width() * 3 / 4, shot.height() / 2), kRoot);
}

TEST_F(ShotCommandTest, OneScreenAfterADelay) {
    // The verb counts screens from 1 and this list from 0. value() gives a null pointer when there
    // is no second screen.
    const QScreen *second = QGuiApplication::screens().value(1);
    ASSERT_TRUE(second) << "needs the two monitors of scripts/test-display.sh";
    const Outcome done =
        shoot({QStringLiteral("--screen"), QStringLiteral("2"), QStringLiteral("--delay"),
               QStringLiteral("0.2"), QStringLiteral("--output"), output});
    ASSERT_EQ(done.status, 0) << done.err.toStdString();
    EXPECT_EQ(QImage(output).size(), second->geometry().size());
}

// Across the two monitors, marks from standard input, the PNG to standard output.
TEST_F(ShotCommandTest, ARegionWithMarksGoesThroughPipes) {
    const QRect first = QGuiApplication::screens().value(0)->geometry();
    // QRect::right() is the last column inside, so a first screen of columns 0 to 999 gives x =
    // 900: the picture's columns 0 to 99 come from it and 100 to 199 from its neighbour.
    const QRect region(first.right() - 99, 100, 200, 150);
    const QByteArray marks =
        R"([{"tool": "rectangle", "points": [[20, 20], [120, 100]], "color": "#FF0000", "width": 4}])";
    const Outcome done = shoot({QStringLiteral("--region"),
                                QStringLiteral("%1,%2,%3,%4")
                                    .arg(region.x())
                                    .arg(region.y())
                                    .arg(region.width())
                                    .arg(region.height()),
                                QStringLiteral("--annotations"), QStringLiteral("-"),
                                QStringLiteral("--output"), QStringLiteral("-")},
                               marks);
    ASSERT_EQ(done.status, 0) << done.err.toStdString();
    const QImage shot = QImage::fromData(done.out, "PNG");
    ASSERT_EQ(shot.size(), region.size());
    // Marks are placed from the region's corner, not the desktop's: a stroke 4 wide centred on x =
    // 20 covers this pixel.
    EXPECT_EQ(shot.pixelColor(20, 60), QColor(Qt::red)) << "the rectangle's left side";
    EXPECT_EQ(shot.pixelColor(70, 60), kRoot) << "inside it";
    EXPECT_EQ(shot.pixelColor(190, 140), kRoot) << "the second monitor's part";
}

TEST_F(ShotCommandTest, FailuresSayWhyInOneLine) {
    const QString missing = dir.filePath(QStringLiteral("none.json"));
    // Status 2 goes with a request that cannot be met, 1 with a picture that cannot be written:
    // /dev/full opens, but a write to it fails for lack of space.
    const struct {
        QStringList arguments;
        int status;
        const char *said;
    } cases[] = {
        {{"--screen", "3", "--output", output}, 2, "--screen 3: há 2 tela(s)"},
        {{"--region", "-500,0,100,100", "--output", output}, 2, "fora das telas"},
        {{"--full", "--annotations", missing, "--output", output}, 2, "none.json"},
        {{"--full", "--output", "/dev/full"}, 1, "/dev/full: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Outcome done = shoot(c.arguments);
        EXPECT_EQ(done.status, c.status);
        EXPECT_TRUE(done.err.startsWith("stillmark capture: ")) << done.err.toStdString();
        EXPECT_TRUE(done.err.contains(c.said)) << done.err.toStdString();
        EXPECT_EQ(done.err.count('\n'), 1) << done.err.toStdString();
        EXPECT_TRUE(done.out.isEmpty());
    }
    // One check after the loop is enough: nothing in between deletes the file, so one left by an
    // earlier case would still be here.
    EXPECT_FALSE(QFile::exists(output));
}

// The same refusals as for render, taken from the display by an ordinary
// user, who gets a copy of the display's key and a runtime folder of its own.
TEST_F(ShotCommandTest, NothingThatIsNotOursIsFollowedOrReplaced) {
    const std::optional<LocalUser> user = ordinaryUser();
    if (!user)
        GTEST_SKIP() << kNeedsLocalUsers;
    const QString key = dir.filePath(QStringLiteral("Xauthority"));
    const QString runtime = dir.filePath(QStringLiteral("runtime"));
    // A copy, so that the change of owner below does not touch the key this process uses.
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("XAUTHORITY"), key));
    ASSERT_TRUE(QDir().mkdir(runtime));
    ASSERT_TRUE(
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(giveTo(key, *user) && giveTo(runtime, *user));
    // QTemporaryDir makes its folder for the owner alone. The execute bit for others lets the user
    // pass through to the key and the runtime folder without listing what is here.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                      QFile::ExeOwner | QFile::ExeOther));
    // shoot does not serve here: it runs the binary as the current user and sets the runtime
    // folder to dir itself.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XAUTHORITY"), key);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    QRect desktop;
    for (const QScreen *screen : QGuiApplication::screens())
        desktop |= screen->geometry();

    throughHostilePlaces([&](const HostilePlace &place, const LocalUser &writer) {
        const QStringList command = asUser(writer, QStringLiteral(STILLMARK_BINARY),
                                           {QStringLiteral("capture"), QStringLiteral("--full"),
                                            QStringLiteral("--output"), place.target()});
        const Outcome done = runProgram(command.first(), command.mid(1), environment);
        expectVerbAnswer(place, done.status, done.err,
                         "stillmark capture: " + place.target() + ": " + place.refusal());
        // An empty refusal marks a place where the write must succeed, so the picture is read back
        // from where it landed.
        if (place.refusal().isEmpty()) {
            EXPECT_EQ(QImage::fromData(contents(place.landing())).size(), desktop.size());
        }
    });
}

} // namespace
