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
        // Its arrival then changes nothing: the start was no guess.
        EXPECT_EQ(choice.pointerArrived(2), std::nullopt) << c.name;
    }
}

// A Wayland client knows nothing of the pointer until it enters one of its
// windows: the first screen starts, and the first arrival decides, once.
TEST(ActiveScreenTest, WhereThePointerIsUnknownItsFirstArrivalDecides) {
    for (int arrival = 0; arrival < 3; ++arrival) {
        ActiveScreen choice(threeScreens, std::nullopt);
        EXPECT_EQ(choice.initial(), 0);
        EXPECT_EQ(choice.pointerArrived(arrival), std::optional<int>(arrival));
        EXPECT_EQ(choice.pointerArrived((arrival + 1) % 3), std::nullopt);
        EXPECT_EQ(choice.pointerArrived(arrival), std::nullopt);
    }
}

} // namespace
