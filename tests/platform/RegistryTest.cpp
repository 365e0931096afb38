// The registry of back ends: which one a process gets, the fallback with its
// message, and each descriptor's facts as the rest of the program reads them.

#include "Platform.h"

#include <QGuiApplication>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Sets STILLMARK_PLATFORM for as long as the object lives, so a test that returns early through an
// ASSERT still leaves it unset for the next one. The destructor unsets the variable instead of
// bringing back an earlier value, so two of these must not overlap: the end of one would undo the
// other. A copy would do the same, so copying is off.
class ForcedPlatform {
public:
    explicit ForcedPlatform(const char *name) { qputenv("STILLMARK_PLATFORM", name); }
    ~ForcedPlatform() { qunsetenv("STILLMARK_PLATFORM"); }
    ForcedPlatform(const ForcedPlatform &) = delete;
    ForcedPlatform &operator=(const ForcedPlatform &) = delete;
};

// One process walks through all the names, so the choice has to follow the variable as it stands
// at each call. An empty value leaves the choice to the display. Case matters: "x11" gives x11,
// while "X11" gives none, just as "mir" does.
TEST(Registry, TheForcedNameWinsAndAnUnknownOneFallsBack) {
    const struct {
        const char *forced;
        const char *chosen;
    } cases[] = {
        {"", "x11"}, // the test display runs on xcb
        {"x11", "x11"}, {"wayland", "wayland"}, {"none", "none"}, {"mir", "none"}, {"X11", "none"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.forced);
        const ForcedPlatform forced(c.forced);
        EXPECT_STREQ(Platform::backend().name, c.chosen);
    }
}

TEST(Registry, EveryBackEndBuiltHereOffersEveryService) {
    ASSERT_FALSE(Platform::backends().empty());
    for (const Platform::Backend *backend : Platform::backends()) {
        SCOPED_TRACE(backend->name);
        // The lookup must hand back the very descriptor in the list, not an equal copy: pointers
        // are compared here.
        EXPECT_EQ(Platform::builtBackend(QLatin1String(backend->name)), backend);
        EXPECT_STRNE(backend->qtPlatform, "");
        EXPECT_NE(backend->screenGrabber, nullptr);
        EXPECT_NE(backend->windowFocus, nullptr);
        EXPECT_NE(backend->grabHotKey, nullptr);
    }
    EXPECT_EQ(Platform::builtBackend(QStringLiteral("none")), nullptr)
        << "the fallback is never chosen by name from the list";
}

TEST(Registry, AnUnknownPlatformGetsTheFallbackWithItsMessages) {
    // Qt itself stays on xcb whatever name is forced, which is why both messages below name xcb
    // and not mir.
    const ForcedPlatform forced("mir");
    std::optional<ScreenGrabber::Result> result;
    const std::unique_ptr<ScreenGrabber> grabber = ScreenGrabber::create();
    grabber->grab(QGuiApplication::screens(), [&](const ScreenGrabber::Result &r) { result = r; });
    // The answer may come after grab() has returned, so the event loop runs until it is in. A
    // QString in the result is the failure message; shots would mean success.
    QTRY_VERIFY(result.has_value());
    const QString *message = std::get_if<QString>(&*result);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(*message,
              QStringLiteral("O Stillmark não sabe capturar a tela nesta sessão gráfica (xcb)."));

    // No callback for later news is given: the refusal is read straight from the returned
    // registration.
    const GlobalShortcut::Grabbed grabbed = Platform::grabHotKey([] {}, {});
    EXPECT_EQ(grabbed.grab, nullptr);
    EXPECT_EQ(grabbed.registration.reason,
              QStringLiteral("O atalho global não está disponível nesta sessão gráfica (xcb)."));
}

// Each back end's facts, read through the functions the rest of the program calls.
TEST(Registry, EachBackEndsFacts) {
    const struct {
        const char *name;
        bool placesOwnWindows;
        bool pointerKnownBeforeEnter;
        bool bypassesWindowManager;
        bool desktopNotice;
        bool remembersWindow;
    } cases[] = {
        {"x11", true, true, true, false, true},
        {"wayland", false, false, false, true, false},
        {"none", true, true, false, false, false},
    };
    // A window the window manager made active, for the focus to remember.
    QWidget active;
    active.setWindowTitle(QStringLiteral("Registry"));
    active.show();
    active.activateWindow();
    QTRY_VERIFY(active.isActiveWindow());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ForcedPlatform forced(c.name);
        ASSERT_STREQ(Platform::backend().name, c.name);
        EXPECT_EQ(Platform::placesOwnWindows(), c.placesOwnWindows);
        EXPECT_EQ(Platform::pointerKnownBeforeEnter(), c.pointerKnownBeforeEnter);
        const Qt::WindowFlags flags = Platform::noticeWindowFlags();
        EXPECT_EQ(flags.testFlag(Qt::X11BypassWindowManagerHint), c.bypassesWindowManager);
        for (const Qt::WindowType always :
             {Qt::Tool, Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint,
              Qt::WindowDoesNotAcceptFocus, Qt::WindowTransparentForInput})
            EXPECT_TRUE(flags.testFlag(always)) << always;
        EXPECT_EQ(Platform::desktopNotice() != nullptr, c.desktopNotice);
        const std::unique_ptr<WindowFocus> focus = Platform::windowFocus();
        // Qt and the back end need not learn of the active window at the same moment, so the
        // comparison is retried. A back end that remembers no window must give an empty optional
        // even while this one is active.
        if (c.remembersWindow)
            QTRY_COMPARE(focus->activeWindow(), std::optional<WindowFocus::Handle>(active.winId()));
        else
            EXPECT_FALSE(focus->activeWindow().has_value());
        EXPECT_EQ(Platform::topInset(*QGuiApplication::primaryScreen()), 0);
    }
}

// Who serves the clipboard after a command ends: a copy of this binary on
// X11, wl-copy on Wayland where it is installed, no one without a back end.
TEST(Registry, EachBackEndsClipboardHandover) {
    {
        // Each of the first two forcings has a block of its own, so its destructor has unset the
        // variable before the next one sets it.
        const ForcedPlatform forced("x11");
        EXPECT_NE(Platform::clipboardHandover(), nullptr);
    }
    {
        const ForcedPlatform forced("none");
        EXPECT_EQ(Platform::clipboardHandover(), nullptr);
    }
    const ForcedPlatform forced("wayland");
    // The expectation is worked out from this machine, so the test holds with or without wl-copy
    // installed.
    const bool wlCopy = !QStandardPaths::findExecutable(QStringLiteral("wl-copy")).isEmpty();
    EXPECT_EQ(Platform::clipboardHandover() != nullptr, wlCopy);
}

} // namespace
