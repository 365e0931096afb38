#include "ActiveScreen.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

const QList<QRect> threeScreens{{0, 0, 1920, 1200}, {1920, 0, 1920, 1200}, {3840, 0, 1280, 800}};

TEST(ActiveScreenTest, WhereThePointerIsKnownTheScreenUnderItStarts) {
    const struct {
        const char *name;
        QPoint pointer;
        int initial;
    } cases[] = {
        {"on the first", {10, 10}, 0},
        {"on the second", {2000, 600}, 1},
        {"on the third", {5000, 10}, 2},
        {"on none", {-50, -50}, 0},
        {"below the third, beside the others", {4000, 1000}, 0},
    };
    for (const auto &c : cases) {
        ActiveScreen choice(threeScreens, c.pointer);
        EXPECT_EQ(choice.initial(), c.initial) << c.name;
        // Where the pointer goes then changes nothing: the start was no guess.
        EXPECT_EQ(choice.pointerAt(2, false), std::nullopt) << c.name;
        EXPECT_EQ(choice.pointerAt(2, true), std::nullopt) << c.name;
    }
}

// A Wayland client knows nothing of the pointer until it enters one of its
// windows: the first screen starts, the overlay under the pointer takes
// over wherever it goes, and the first press settles it.
TEST(ActiveScreenTest, WhereThePointerIsUnknownItIsFollowedUntilAPress) {
    for (int pressedOn = 0; pressedOn < 3; ++pressedOn) {
        ActiveScreen choice(threeScreens, std::nullopt);
        EXPECT_EQ(choice.initial(), 0);
        EXPECT_EQ(choice.pointerAt(2, false), std::optional<int>(2));
        EXPECT_EQ(choice.pointerAt(1, false), std::optional<int>(1));
        EXPECT_EQ(choice.pointerAt(pressedOn, true), std::optional<int>(pressedOn));
        EXPECT_EQ(choice.pointerAt((pressedOn + 1) % 3, false), std::nullopt);
        EXPECT_EQ(choice.pointerAt((pressedOn + 1) % 3, true), std::nullopt);
    }
}

} // namespace
