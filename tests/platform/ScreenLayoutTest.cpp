// Cutting one picture of the whole screen layout into one image per screen,
// from plain geometry: each part at its screen's own device pixels.

#include "ScreenLayout.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

using ScreenLayout::Place;

// A picture of `layout` at `scale`, each place's area filled with its colour
// and its top-left quarter with `mark`, so a part taken from the wrong spot
// or turned shows.
QImage layoutPicture(const QRect &layout, qreal scale, const QList<Place> &places,
                     const QList<QColor> &colours, const QColor &mark) {
    // The picture covers the whole layout at one scale: 350 × 100 points at 2 make 700 × 200
    // pixels, whatever the density of each screen in it.
    QImage image((QSizeF(layout.size()) * scale).toSize(), QImage::Format_ARGB32);
    // Black is in none of the places, so a part cut partly from a gap between screens fails the
    // colour checks.
    image.fill(Qt::black);
    QPainter painter(&image);
    for (qsizetype i = 0; i < places.size(); ++i) {
        // Taking off the layout's corner first brings negative coordinates into the picture: with
        // the layout at x -160 and scale 2, the place at (0, 120) is painted from pixel (320,
        // 240).
        const QRectF area(QPointF(places[i].geometry.topLeft() - layout.topLeft()) * scale,
                          QSizeF(places[i].geometry.size()) * scale);
        painter.fillRect(area, colours[i]);
        // Painted after the colour, so it covers that quarter.
        painter.fillRect(QRectF(area.topLeft(), area.size() / 2), mark);
    }
    return image;
}

// Each part must measure its place's geometry times that place's own ratio, not the picture's
// scale: a 150 × 100 place of ratio 1 fills 300 × 200 pixels of a 2x picture and comes out as 150
// × 100.
TEST(ScreenLayout, EachScreenComesOutAtItsOwnDevicePixels) {
    const QColor red(200, 30, 30), blue(30, 60, 200), green(20, 180, 40);
    const struct {
        const char *name;
        QRect layout;
        qreal scale; // of the picture the desktop gave
        QList<Place> places;
        // Expected part sizes, in the order of `places`.
        QList<QSize> sizes;
    } cases[] = {
        {"one screen, as it is", {0, 0, 300, 200}, 1, {{{0, 0, 300, 200}, 1}}, {{300, 200}}},
        {"double density next to single, picture at 2x: the single one shrinks",
         {0, 0, 350, 100},
         2,
         {{{0, 0, 200, 100}, 2}, {{200, 0, 150, 100}, 1}},
         {{400, 200}, {150, 100}}},
        {"picture at 1x: the double-density screen grows to its pixels",
         {0, 0, 350, 100},
         1,
         {{{0, 0, 200, 100}, 2}, {{200, 0, 150, 100}, 1}},
         {{400, 200}, {150, 100}}},
        {"left of the origin and stacked with a gap in the box",
         {-160, 0, 360, 220},
         2,
         {{{-160, 0, 160, 100}, 2}, {{0, 120, 200, 100}, 2}},
         {{320, 200}, {400, 200}}},
        {"only the second screen asked for",
         {0, 0, 350, 100},
         2,
         {{{200, 0, 150, 100}, 1}},
         {{150, 100}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Matched to places by index, so a case can have two places at most.
        const QList<QColor> colours{red, blue};
        const QImage picture = layoutPicture(c.layout, c.scale, c.places, colours, green);
        const auto cut = ScreenLayout::cut(picture, c.layout, c.places);
        ASSERT_TRUE(std::holds_alternative<QList<QImage>>(cut))
            << std::get<QString>(cut).toStdString();
        const QList<QImage> &parts = std::get<QList<QImage>>(cut);
        // Stops the case on a mismatch, since the loop below indexes the sizes and colours by
        // part.
        ASSERT_EQ(parts.size(), c.places.size());
        for (qsizetype i = 0; i < parts.size(); ++i) {
            SCOPED_TRACE(i);
            const QImage &part = parts[i];
            EXPECT_EQ(part.size(), c.sizes[i]);
            EXPECT_EQ(part.devicePixelRatio(), 1.0);
            const int w = part.width(), h = part.height();
            // Away from the edges, where smoothing mixes neighbours.
            EXPECT_EQ(part.pixelColor(w / 8, h / 8), green);
            // On a 400 × 200 part the four samples are (50, 25) in the mark, then (300, 150),
            // (398, 198) and (300, 25) in the place's colour; a mirrored or half-turned part
            // misses at least one.
            EXPECT_EQ(part.pixelColor(w * 3 / 4, h * 3 / 4), colours[i]);
            EXPECT_EQ(part.pixelColor(w - 2, h - 2), colours[i]);
            EXPECT_EQ(part.pixelColor(w * 3 / 4, h / 8), colours[i]);
        }
    }
}

// The layout is four times as wide as high. The last two pictures are only twice as wide as high,
// so no single scale fits both sides, and the cut gives the message instead of images.
TEST(ScreenLayout, APictureOfAnotherShapeIsNotCut) {
    const QList<Place> places{{{0, 0, 200, 100}, 1}, {{200, 0, 200, 100}, 1}};
    const struct {
        const char *name;
        QImage picture;
    } cases[] = {
        {"no picture", QImage()},
        {"one screen's worth", QImage(200, 100, QImage::Format_RGB32)},
        {"twice as high", QImage(400, 200, QImage::Format_RGB32)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto cut = ScreenLayout::cut(c.picture, {0, 0, 400, 100}, places);
        ASSERT_TRUE(std::holds_alternative<QString>(cut));
        EXPECT_EQ(std::get<QString>(cut),
                  QStringLiteral("A imagem da tela não corresponde à disposição das telas."));
    }
}

// Fractions are dropped, not rounded up: 1707 × 1.5 = 2560.5 gives 2560 and 333 × 0.3 = 99.9 gives
// 99, while 100 × 0.3 must still give 30 and not 29.
TEST(ScreenLayout, DevicePixelsKeepAWholeProductWhole) {
    EXPECT_EQ(ScreenLayout::devicePixels({{0, 0, 1512, 982}, 2}), QSize(3024, 1964));
    EXPECT_EQ(ScreenLayout::devicePixels({{0, 0, 1707, 1067}, 1.5}), QSize(2560, 1600));
    EXPECT_EQ(ScreenLayout::devicePixels({{0, 0, 333, 100}, 0.3}), QSize(99, 30));
}

} // namespace
