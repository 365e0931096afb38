// The picker on the test display: X11 unless told otherwise, and, for a
// display system we have nothing for, services that fail cleanly instead of
// reaching for X behind the user's back.

#include "Platform.h"
#include "CaptureController.h"
#include "CaptureSettings.h"
#include "OtherClient.h"
#include "ScriptedDialogs.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Checks which backend Platform::backend() reports and how the services built on it behave under
// each name. A ForcedPlatform sets STILLMARK_PLATFORM for the length of a scope, and a test
// creates its grabber, shortcut or controller inside that scope. Its destructor unsets the
// variable instead of putting an earlier value back, so scopes must follow one another and not
// nest. Where no key may be held, OtherClient tries the grabs itself and 0 is expected.
class ForcedPlatform {
public:
    explicit ForcedPlatform(const char *name) { qputenv("STILLMARK_PLATFORM", name); }
    ~ForcedPlatform() { qunsetenv("STILLMARK_PLATFORM"); }
};

TEST(Platform, FollowsQtsPlatformUnlessForced) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    EXPECT_STREQ(Platform::backend().name, "x11");
    {
        // The choice has to be read anew on each call: an answer kept from the check above would
        // still be "x11" here.
        const ForcedPlatform none("none");
        EXPECT_STREQ(Platform::backend().name, "none");
    }
    const ForcedPlatform x11("x11");
    EXPECT_STREQ(Platform::backend().name, "x11");
}

TEST(Platform, OnWaylandNothingXSpecificIsAskedFor) {
    // Only the name changes. Qt still runs on the X display, so a key grab made by mistake would
    // really take hold and show up in OtherClient.
    const ForcedPlatform wayland("wayland");
    EXPECT_STREQ(Platform::backend().name, "wayland");
    EXPECT_FALSE(Platform::noticeWindowFlags().testFlag(Qt::X11BypassWindowManagerHint));
    EXPECT_FALSE(WindowFocus::create()->activeWindow().has_value());
    EXPECT_NE(Platform::desktopNotice(), nullptr) << "no window of ours can be placed there";
    OtherClient other;
    ASSERT_TRUE(other.isUsable());
    GlobalShortcut shortcut;
    shortcut.registerShortcut();
    EXPECT_EQ(other.grabAllLocks(), 0) << "no X key grab made in a Wayland session";
}

TEST(Platform, OnX11TheToastIsAWindowOfOurs) {
    EXPECT_EQ(Platform::desktopNotice(), nullptr);
    EXPECT_TRUE(Platform::noticeWindowFlags().testFlag(Qt::X11BypassWindowManagerHint));
}

TEST(Platform, WithoutAnImplementationTheGrabFailsLaterWithAMessage) {
    const ForcedPlatform none("none");
    std::unique_ptr<ScreenGrabber> grabber = ScreenGrabber::create();
    EXPECT_TRUE(grabber->hasPermission());
    std::optional<ScreenGrabber::Result> result;
    grabber->grab(QGuiApplication::screens(), [&](ScreenGrabber::Result r) { result = r; });
    EXPECT_FALSE(result.has_value()) << "answered before the caller got back to its loop";
    // The callback is delivered from the event loop, which this macro spins until the answer is
    // in.
    QTRY_VERIFY(result.has_value());
    // get_if gives nullptr when the result holds shots or a refusal, so the assertion must come
    // before the message is read.
    const QString *message = std::get_if<QString>(&*result);
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->startsWith(QStringLiteral("O Stillmark não sabe capturar a tela")))
        << message->toStdString();
}

TEST(Platform, WithoutAnImplementationTheCaptureEndsInOneAlert) {
    const ForcedPlatform none("none");
    QTemporaryDir dir;
    CaptureSettings settings(dir.filePath(QStringLiteral("Stillmark.ini")));
    ScriptedDialogs dialogs;
    CaptureController controller(settings, dialogs);
    QSignalSpy ended(&controller, &CaptureController::ended);
    controller.capture();
    // The wait ends at the first ended signal; the exact alert count below then rules out a second
    // message for the same failure.
    QTRY_COMPARE(ended.count(), 1);
    EXPECT_FALSE(controller.isOpen());
    EXPECT_FALSE(controller.busy());
    ASSERT_EQ(dialogs.alerts.size(), 1);
    EXPECT_TRUE(dialogs.alerts[0].startsWith(
        QStringLiteral("Não foi possível capturar a tela | O Stillmark não sabe")))
        << dialogs.alerts[0].toStdString();
}

TEST(Platform, WithoutAnImplementationTheHotKeyIsUnavailableAndNothingIsHeld) {
    const ForcedPlatform none("none");
    GlobalShortcut shortcut;
    const GlobalShortcut::Registration registration = shortcut.registerShortcut();
    EXPECT_EQ(registration.state, GlobalShortcut::Registration::State::unavailable);
    EXPECT_TRUE(registration.failed());
    EXPECT_FALSE(registration.reason.isEmpty());
    EXPECT_FALSE(shortcut.isRegistered());
    OtherClient other;
    ASSERT_TRUE(other.isUsable());
    EXPECT_EQ(other.grabAllLocks(), 0);
}

TEST(Platform, WithoutAnImplementationNoWindowIsRemembered) {
    const ForcedPlatform none("none");
    EXPECT_FALSE(WindowFocus::create()->activeWindow().has_value());
}

} // namespace
