// Which display system a process runs on, from the environment it was
// started in.

#include "Platform.h"

#include <gtest/gtest.h>

namespace {

// Starts from an empty environment rather than the process's own, so the desktop the tests run on
// cannot change a result. An entry with "" is inserted too, which lets a case have a variable that
// is set but empty.
QProcessEnvironment environment(std::initializer_list<std::pair<const char *, const char *>> set) {
    QProcessEnvironment result;
    for (const auto &[name, value] : set)
        result.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    return result;
}

// STILLMARK_SESSION outranks the rest. Without it, WAYLAND_DISPLAY or a session type of wayland
// wins even when DISPLAY is set, and DISPLAY alone gives X11.
TEST(Session, WaylandFirstThenX11UnlessForced) {
    const struct {
        const char *name;
        QProcessEnvironment environment;
        const char *backend;
        // Qt's own name for the platform, which differs from the backend's on X11: xcb against
        // x11.
        const char *qtPlatform;
    } cases[] = {
        {"X11 only", environment({{"DISPLAY", ":1"}}), "x11", "xcb"},
        {"Wayland with Xwayland beside it",
         environment({{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-1"}}), "wayland", "wayland"},
        {"Wayland without Xwayland", environment({{"WAYLAND_DISPLAY", "wayland-0"}}), "wayland",
         "wayland"},
        {"a Wayland session by its type",
         environment({{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "wayland"}}), "wayland", "wayland"},
        {"an X11 session by its type",
         environment({{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}}), "x11", "xcb"},
        {"forced onto X11 in a Wayland session",
         environment(
             {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-1"}, {"STILLMARK_SESSION", "x11"}}),
         "x11", "xcb"},
        {"forced onto Wayland with only a DISPLAY",
         environment({{"DISPLAY", ":0"}, {"STILLMARK_SESSION", "wayland"}}), "wayland", "wayland"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto chosen = Platform::chooseSession(c.environment);
        ASSERT_TRUE(std::holds_alternative<Platform::Session>(chosen))
            << std::get<QString>(chosen).toStdString();
        // Must stop the test here, as the next line reads through the pointer.
        ASSERT_NE(std::get<Platform::Session>(chosen).backend, nullptr);
        // Compares the characters; comparing the two pointers would only tell whether they share
        // an address.
        EXPECT_STREQ(std::get<Platform::Session>(chosen).backend->name, c.backend);
        EXPECT_EQ(std::get<Platform::Session>(chosen).qtPlatform, QByteArray(c.qtPlatform));
    }
}

// Variables set to nothing count as missing. A forced session is not swapped for another: x11
// without a DISPLAY fails although WAYLAND_DISPLAY is set, and an unknown value fails although
// DISPLAY is set, with that value quoted back.
TEST(Session, WithoutAnyDisplayTheUserReadsWhatWasLookedFor) {
    const struct {
        const char *name;
        QProcessEnvironment environment;
        QString message;
    } cases[] = {
        {"nothing", environment({}),
         QStringLiteral("nenhuma tela gráfica (DISPLAY e WAYLAND_DISPLAY vazios)")},
        {"empty values", environment({{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}),
         QStringLiteral("nenhuma tela gráfica (DISPLAY e WAYLAND_DISPLAY vazios)")},
        {"forced onto X11 without one",
         environment({{"WAYLAND_DISPLAY", "wayland-0"}, {"STILLMARK_SESSION", "x11"}}),
         QStringLiteral("nenhuma tela X11 (STILLMARK_SESSION=x11, mas DISPLAY vazio)")},
        {"a session nobody knows", environment({{"DISPLAY", ":0"}, {"STILLMARK_SESSION", "mir"}}),
         QStringLiteral("STILLMARK_SESSION deve ser x11 ou wayland, não “mir”")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto chosen = Platform::chooseSession(c.environment);
        ASSERT_TRUE(std::holds_alternative<QString>(chosen));
        // Compared whole, so any change to the wording must be made here too.
        EXPECT_EQ(std::get<QString>(chosen), c.message);
    }
}

} // namespace
