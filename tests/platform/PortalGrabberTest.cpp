// The Wayland grabber against stand-ins for the desktop portal and the
// permission store on a private bus, on two offscreen screens (LEFT 200x100
// at double density, RIGHT 150x100 beside it; TwoScreens.json).

#include "Backends.h"
#include "CaptureController.h"
#include "CaptureSettings.h"
#include "FakeDesktop.h"
#include "PrivateBus.h"
#include "ScriptedDialogs.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace std::chrono_literals;

// Drives the grabber that WaylandPlatform::screenGrabber() builds, from the request on the bus to
// the shots, refusal or message it answers with. Each test has a fresh fixture with its own bus,
// directory and picture path. A fake portal or permission store joins that bus on its own
// connection, writeLayout() puts the picture where portal.file points, and grabNow() asks and
// spins the event loop until the answer arrives. A successful grab removes the picture, so it has
// to be written before each one. The last test goes through CaptureController and watches its
// alerts and permission callback.
const QString kNoAnswer = QStringLiteral("O serviço de captura de tela do sistema não respondeu.");

// Flat colours survive PNG unchanged, so pixels can be compared exactly. The samples keep clear of
// the marks' edges, where scaling could blend two colours.
const QColor kLeft(200, 30, 30), kLeftMark(20, 180, 40), kRight(30, 60, 200),
    kRightMark(230, 200, 20);

class PortalGrabberTest : public ::testing::Test {
public:
    PrivateBus bus;
    QTemporaryDir dir;
    QList<QScreen *> screens = QGuiApplication::screens();
    // Initialised from dir, so it must stay declared after it.
    QString file = dir.filePath(QStringLiteral("screenshot.png"));

    // The pixel coordinates in the tests rest on this layout; with other screens they would point
    // at the wrong colours.
    void SetUp() override {
        ASSERT_TRUE(bus.isUp()) << "dbus-daemon did not start";
        ASSERT_EQ(screens.size(), 2);
        ASSERT_EQ(screens[0]->geometry(), QRect(0, 0, 200, 100));
        ASSERT_EQ(screens[0]->devicePixelRatio(), 2.0);
        ASSERT_EQ(screens[1]->geometry(), QRect(200, 0, 150, 100));
        ASSERT_EQ(screens[1]->devicePixelRatio(), 1.0);
    }

    // The timeout has to stay well below the 20 seconds grabNow() waits, so that the grabber's own
    // answer ends a silent request and not the test's limit.
    std::unique_ptr<ScreenGrabber> grabber(std::chrono::milliseconds timeout = 5s) {
        return WaylandPlatform::screenGrabber(bus.connect(), ScreenGrabber::OwnWindows::leftUp,
                                              timeout);
    }

    // The whole layout at twice its size, as a desktop with one
    // double-density screen gives it: LEFT red with a green top-left
    // corner, RIGHT blue with a yellow bottom-right corner.
    void writeLayout() const {
        // The layout is 200 + 150 = 350 wide and 100 high, which doubled gives 700x200. RIGHT
        // therefore starts at x = 400 and takes 300 pixels.
        QImage image(700, 200, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.fillRect(0, 0, 400, 200, kLeft);
        painter.fillRect(0, 0, 40, 40, kLeftMark);
        painter.fillRect(400, 0, 300, 200, kRight);
        painter.fillRect(640, 140, 60, 60, kRightMark);
        painter.end();
        // A failed assertion here leaves only this function; the calling test goes on.
        ASSERT_TRUE(image.save(file, "PNG"));
    }

    // The function returns a value, so it can't use ASSERT macros. Without an answer it returns an
    // empty message, which matches neither the shots nor kNoAnswer that callers look for.
    static ScreenGrabber::Result grabNow(ScreenGrabber &grabber, const QList<QScreen *> &screens) {
        std::optional<ScreenGrabber::Result> result;
        grabber.grab(screens, [&](ScreenGrabber::Result r) { result = std::move(r); });
        EXPECT_FALSE(result) << "answered before the caller got back to its loop";
        EXPECT_TRUE(QTest::qWaitFor([&result] { return result.has_value(); }, 20000))
            << "no answer at all";
        return result ? *result : ScreenGrabber::Result(QString());
    }
};

TEST_F(PortalGrabberTest, TheLayoutIsCutIntoEachScreensPixelsAndTheFileGoes) {
    FakeScreenshotPortal portal(bus.connect());
    portal.file = file;
    writeLayout();
    auto grab = grabber();

    const ScreenGrabber::Result result = grabNow(*grab, screens);
    ASSERT_TRUE(std::holds_alternative<QList<ScreenGrabber::Shot>>(result));
    const auto &shots = std::get<QList<ScreenGrabber::Shot>>(result);
    ASSERT_EQ(shots.size(), 2);
    EXPECT_FALSE(QFile::exists(file)) << "the shared file must not outlive the grab";

    ASSERT_EQ(portal.requests.size(), 1);
    EXPECT_EQ(portal.requests[0].value(QStringLiteral("interactive")), QVariant(false));
    // The token becomes part of the request's object path, which lets a caller listen for the
    // Response before it sends the call.
    EXPECT_FALSE(portal.requests[0].value(QStringLiteral("handle_token")).toString().isEmpty());

    const QImage &left = shots[0].image;
    EXPECT_EQ(shots[0].screen, screens[0]);
    ASSERT_EQ(left.size(), QSize(400, 200));
    EXPECT_EQ(left.pixelColor(5, 5), kLeftMark);
    // The mark covers 0 to 39, so 45 lies just outside it. The last pixel, 399,199, would turn
    // blue if the cut were shifted right.
    EXPECT_EQ(left.pixelColor(45, 45), kLeft);
    EXPECT_EQ(left.pixelColor(399, 199), kLeft);

    // RIGHT came at twice its pixels and is brought down to them.
    const QImage &right = shots[1].image;
    EXPECT_EQ(shots[1].screen, screens[1]);
    ASSERT_EQ(right.size(), QSize(150, 100));
    EXPECT_EQ(right.pixelColor(2, 2), kRight);
    EXPECT_EQ(right.pixelColor(100, 50), kRight);
    // 140,90 on RIGHT comes from 400 + 280, 180 in the picture, that is 680,180, inside the mark
    // that starts at 640,140.
    EXPECT_EQ(right.pixelColor(140, 90), kRightMark);
}

TEST_F(PortalGrabberTest, OneScreenAskedForIsCutFromTheWholeLayout) {
    FakeScreenshotPortal portal(bus.connect());
    portal.file = file;
    writeLayout();
    auto grab = grabber();
    const ScreenGrabber::Result result = grabNow(*grab, {screens[1]});
    ASSERT_TRUE(std::holds_alternative<QList<ScreenGrabber::Shot>>(result));
    const auto &shots = std::get<QList<ScreenGrabber::Shot>>(result);
    ASSERT_EQ(shots.size(), 1);
    EXPECT_EQ(shots[0].screen, screens[1]);
    EXPECT_EQ(shots[0].image.size(), QSize(150, 100));
    // The picture still holds both screens. A cut that began at its origin would read 280,180 here
    // and find LEFT's red.
    EXPECT_EQ(shots[0].image.pixelColor(140, 90), kRightMark);
}

TEST_F(PortalGrabberTest, RefusalsSilenceAndAbsenceEachEndTheirOwnWay) {
    enum class Expect { refused, noAnswer };
    const struct {
        const char *name;
        bool portalThere;
        // The code the portal answers with; nullopt keeps it silent. The row without a portal
        // doesn't use its value.
        std::optional<uint> code;
        Expect expect;
    } cases[] = {
        {"dismissed by the user", true, 1u, Expect::refused},
        {"turned down", true, 2u, Expect::refused},
        {"the Response never comes", true, std::nullopt, Expect::noAnswer},
        {"no portal on the bus", false, 0u, Expect::noAnswer},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one round only, so the row without a portal doesn't meet the one from the
        // round before.
        std::optional<FakeScreenshotPortal> portal;
        if (c.portalThere) {
            portal.emplace(bus.connect());
            portal->code = c.code;
            portal->file = file;
        }
        writeLayout();
        auto grab = grabber(300ms);
        const ScreenGrabber::Result result = grabNow(*grab, screens);
        if (c.expect == Expect::refused) {
            EXPECT_TRUE(std::holds_alternative<ScreenGrabber::Refused>(result));
            EXPECT_FALSE(grab->hasPermission()) << "a refusal holds until asked again";
            // Asking again clears the remembered refusal, and hasPermission() turns true before
            // another grab is made.
            grab->requestPermission();
            EXPECT_TRUE(grab->hasPermission());
        } else {
            ASSERT_TRUE(std::holds_alternative<QString>(result));
            EXPECT_EQ(std::get<QString>(result), kNoAnswer);
            EXPECT_TRUE(grab->hasPermission());
        }
        if (portal) {
            // One request for each grab: neither a refusal nor silence may lead to a second try.
            EXPECT_EQ(portal->requests.size(), 1);
        }
        // The portal's late word on a request given up on changes nothing.
        QTest::qWait(50);
    }
}

TEST_F(PortalGrabberTest, ThePermissionStoresNoIsHeardWithoutWaitingForIt) {
    // The store's entries are keyed by this name. It is global to the process, hence the reset at
    // the end of the test.
    QGuiApplication::setDesktopFileName(QStringLiteral("stillmark"));
    auto grab = grabber();
    EXPECT_TRUE(grab->hasPermission()) << "no store: the portal will ask";
    {
        FakePermissionStore store(bus.connect());
        // The "yes" for another application must not count for this one.
        store.entries = {{QStringLiteral("stillmark"), {QStringLiteral("no")}},
                         {QStringLiteral("other"), {QStringLiteral("yes")}}};
        // hasPermission() answers at once from what it knows so far, so a change in the store
        // shows only in a later call. The macro keeps calling and runs the event loop between
        // calls.
        QTRY_VERIFY(!grab->hasPermission());
        store.entries = {{QStringLiteral("stillmark"), {QStringLiteral("yes")}}};
        QTRY_VERIFY(grab->hasPermission());
        store.entries = {{QStringLiteral("stillmark"), {QStringLiteral("no")}}};
        QTRY_VERIFY(!grab->hasPermission());
        store.entries.clear(); // NotFound: nobody decided yet
        QTRY_VERIFY(grab->hasPermission());
        // Ends on "no" so that the store's departure has something to change: the answer must go
        // back to true.
        store.entries = {{QStringLiteral("stillmark"), {QStringLiteral("no")}}};
        QTRY_VERIFY(!grab->hasPermission());
    }
    QTRY_VERIFY(grab->hasPermission()); // the store went away: the portal will ask
    QGuiApplication::setDesktopFileName(QString());
}

// What the user sees of it, through the capture controller.
TEST_F(PortalGrabberTest, TheCaptureShowsTheSilentPortalAndTellsTheShellOfARefusal) {
    QTemporaryDir settingsDir;
    CaptureSettings settings(settingsDir.filePath(QStringLiteral("Stillmark.ini")));
    ScriptedDialogs dialogs;
    CaptureController controller(settings, dialogs, grabber(300ms));
    int permissionRequired = 0;
    controller.onPermissionRequired = [&permissionRequired] {
        ++permissionRequired;
    };
    QSignalSpy ended(&controller, &CaptureController::ended);

    controller.capture(); // no portal on the bus
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
    // Comparing the whole list also proves that there was just one alert.
    EXPECT_EQ(dialogs.alerts,
              QStringList{QStringLiteral("Não foi possível capturar a tela | ") + kNoAnswer});
    EXPECT_FALSE(controller.isOpen());
    EXPECT_EQ(permissionRequired, 0);

    // Joins the bus after the first capture failed, so the same controller and grabber must find a
    // portal that appears later.
    FakeScreenshotPortal portal(bus.connect());
    // No picture is set, since a refusal never gets as far as reading one.
    portal.code = 1;
    dialogs.alerts.clear();
    controller.capture();
    // The spy counts both captures, so the second one ends at 2.
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 2, 20000);
    // A refusal reaches the shell through the callback alone; the alerts, cleared before this
    // capture, must stay empty.
    EXPECT_EQ(permissionRequired, 1);
    EXPECT_TRUE(dialogs.alerts.isEmpty());
    EXPECT_FALSE(controller.isOpen());
    EXPECT_FALSE(controller.busy());
}

} // namespace
