// The picture of a part of the desktop made from each screen's still image,
// on two screens side by side: a double-density one (400 × 200 points, blue)
// and a normal one to its right (300 × 200 points, green).
#include "ShotCommand.h"
#include "ShotLayout.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// Checks how ShotLayout::compose cuts and joins screen images held in memory, then how
// ShotCommand::parse reads its arguments. The layout tests start from twoScreens, ask for a
// rectangle in points and look at the size and chosen pixels of the result. A screen's density is
// its image's width over its geometry's: 800 / 400 = 2 on the left, 300 / 300 = 1 on the right.
const QColor kLeft(0x20, 0x40, 0xc0), kRight(0x30, 0xa0, 0x50);

QImage filled(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QList<ShotLayout::Screen> twoScreens() {
    QImage left = filled({800, 400}, kLeft);
    // A mark in the left screen's top-left device pixel and its last one.
    left.setPixelColor(0, 0, Qt::white);
    // The very last pixel, so that a cut ending one pixel too early or too late misses it.
    left.setPixelColor(799, 399, Qt::white);
    return {{QRect(0, 0, 400, 200), left}, {QRect(400, 0, 300, 200), filled({300, 200}, kRight)}};
}

TEST(ShotLayout, AWholeScreenIsItsOwnImage) {
    const QList<ShotLayout::Screen> screens = twoScreens();
    const QImage picture = ShotLayout::compose(screens, QRect(0, 0, 400, 200));
    // Equal cache keys mean the two QImages share the same data; a repainted or converted picture
    // would have a key of its own.
    EXPECT_EQ(picture.cacheKey(), screens[0].image.cacheKey()) << "copied needlessly";
}

TEST(ShotLayout, APartOfOneScreenKeepsItsPixels) {
    // At density 2 this is pixels 600 to 799 by 300 to 399 of the left image, so the picture's
    // last pixel is the white mark at (799, 399).
    const QImage picture = ShotLayout::compose(twoScreens(), QRect(300, 150, 100, 50));
    ASSERT_EQ(picture.size(), QSize(200, 100));
    EXPECT_EQ(picture.pixelColor(199, 99), QColor(Qt::white));
    EXPECT_EQ(picture.pixelColor(0, 0), kLeft);
}

TEST(ShotLayout, AcrossScreensTheHigherDensityWins) {
    // Fifty points from each screen, at 2 pixels a point: columns 0 to 99 come from the left one,
    // 100 to 199 from the right one's 50 pixels stretched to 100.
    const QImage picture = ShotLayout::compose(twoScreens(), QRect(350, 0, 100, 200));
    ASSERT_EQ(picture.size(), QSize(200, 400));
    EXPECT_EQ(picture.pixelColor(10, 200), kLeft);
    EXPECT_EQ(picture.pixelColor(150, 200), kRight) << "the normal screen, scaled up";
    EXPECT_EQ(picture.pixelColor(199, 399), kRight);
}

TEST(ShotLayout, WhatNoScreenCoversIsBlack) {
    QList<ShotLayout::Screen> screens = twoScreens();
    screens[1].geometry.moveTop(100); // the right screen lower: a hole above it
    const QImage picture = ShotLayout::compose(screens, QRect(0, 0, 700, 300));
    ASSERT_EQ(picture.size(), QSize(1400, 600));
    // Pixel (1000, 50) is point (500, 25), above the lowered screen; (100, 500) is point (50,
    // 250), below the left one.
    EXPECT_EQ(picture.pixelColor(1000, 50), QColor(Qt::black));
    EXPECT_EQ(picture.pixelColor(100, 500), QColor(Qt::black));
    EXPECT_EQ(picture.pixelColor(1000, 300), kRight);
    EXPECT_EQ(ShotLayout::touched(screens, QRect(500, 0, 10, 50)), QList<int>{});
}

TEST(ShotCommandOptions, EachMistakeIsNamed) {
    const struct {
        QStringList arguments;
        const char *error; // empty when the arguments are good
    } cases[] = {
        {{"--full", "--output", "a.png"}, ""},
        {{"--screen", "2", "--delay", "1.5", "--output", "a.png"}, ""},
        {{"--region", "10,20,30,40", "--annotations", "-", "--output", "a.png"}, ""},
        {{"--full"}, "falta --output"},
        {{"--output", "a.png"}, "escolha uma área"},
        {{"--full", "--screen", "1", "--output", "a.png"}, "escolha uma área"},
        {{"--screen", "0", "--output", "a.png"}, "--screen 0"},
        {{"--screen", "--output", "a.png"}, "falta o valor de --screen"},
        {{"--region", "1,2,0,4", "--output", "a.png"}, "--region 1,2,0,4"},
        {{"--region", "1,2,3", "--output", "a.png"}, "--region 1,2,3"},
        {{"--full", "--delay", "-1", "--output", "a.png"}, "--delay -1"},
        {{"--full", "--delay", "nan", "--output", "a.png"}, "--delay nan"},
        {{"--full", "--output", "a.png", "extra"}, "extra: argumento inesperado"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ShotCommand::Parsed parsed = ShotCommand::parse(c.arguments);
        // Good arguments need an exact comparison, since any string contains the empty one.
        if (*c.error == '\0')
            EXPECT_EQ(parsed.error.toStdString(), "");
        else
            EXPECT_TRUE(parsed.error.contains(QString::fromUtf8(c.error))) << parsed.error.toStdString();
    }
    const ShotCommand::Options region =
        ShotCommand::parse({"--region", "10,20,30,40", "--output", "-"}).options;
    // The numbers are x, y, width and height, not two corners.
    EXPECT_EQ(region.region, QRect(10, 20, 30, 40));
    EXPECT_EQ(region.output, QStringLiteral("-"));
}

} // namespace
