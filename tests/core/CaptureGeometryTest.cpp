/*
 * Checks with tables of inputs how CaptureGeometry turns a drag into a rectangle and a selection
 * in canvas points into whole image pixels. The expected values fix the steps of the crop: the
 * selection is standardised, cut to the canvas, scaled on each axis and rounded outwards. A
 * selection wholly outside, or a canvas without a positive size, gives the empty rectangle at the
 * origin.
 */
#include "CaptureGeometry.h"

#include <gtest/gtest.h>

namespace {

TEST(CaptureGeometry, RectIsTheSameWhicheverCornerTheDragStartsFrom) {
    struct Row {
        QPointF from, to;
        QRectF expected;
    };
    const Row rows[] = {
        {{30, 40}, {10, 100}, {10, 40, 20, 60}}, {{10, 100}, {30, 40}, {10, 40, 20, 60}},
        {{10, 40}, {30, 100}, {10, 40, 20, 60}}, {{30, 100}, {10, 40}, {10, 40, 20, 60}},
        {{7, 8}, {7, 8}, {7, 8, 0, 0}},          {{-5, 3}, {5, -3}, {-5, -3, 10, 6}},
    };
    for (const Row &row : rows) {
        const QRectF rect = CaptureGeometry::rect(row.from, row.to);
        EXPECT_EQ(rect, row.expected) << row.from.x() << "," << row.from.y();
        EXPECT_GE(rect.width(), 0);
        EXPECT_GE(rect.height(), 0);
    }
}

TEST(CaptureGeometry, PixelCropCases) {
    struct Row {
        const char *name;
        std::optional<QRectF> selection;
        QSizeF size, pixels;
        QRectF expected;
    };
    // In the first row the scale is 2: the left edge 10.25 becomes 20.5 and rounds down to 20, the
    // right edge 110.25 becomes 220.5 and rounds up to 221, hence a width of 201.
    const Row rows[] = {
        {"grows outwards to whole pixels",
         QRectF(10.25, 20.5, 100, 50),
         {1440, 900},
         {2880, 1800},
         {20, 41, 201, 100}},
        {"no selection is the whole image",
         std::nullopt,
         {1440, 900},
         {2880, 1800},
         {0, 0, 2880, 1800}},
        {"cut to the canvas first",
         QRectF(-50, -50, 200, 200),
         {100, 100},
         {200, 200},
         {0, 0, 200, 200}},
        {"negative size is standardised",
         QRectF(60, 40, -20, -10),
         {100, 100},
         {100, 100},
         {40, 30, 20, 10}},
        {"scaled per axis", QRectF(10, 10, 10, 10), {100, 100}, {300, 200}, {30, 20, 30, 20}},
        {"thin selection keeps one pixel",
         QRectF(10.3, 5, 0.4, 5),
         {100, 100},
         {100, 100},
         {10, 5, 1, 5}},
        {"wholly outside", QRectF(200, 200, 10, 10), {100, 100}, {200, 200}, {0, 0, 0, 0}},
        {"zero canvas width", QRectF(0, 0, 10, 10), {0, 100}, {200, 200}, {0, 0, 0, 0}},
        {"negative canvas height", std::nullopt, {100, -1}, {200, 200}, {0, 0, 0, 0}},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(CaptureGeometry::pixelCrop(row.selection, row.size, row.pixels), row.expected)
            << row.name;
    }
}

TEST(CaptureGeometry, PixelCropNeverLeavesTheImage) {
    // A canvas whose point size does not divide the pixels evenly.
    const QRectF crop =
        CaptureGeometry::pixelCrop(QRectF(0.3, 0.3, 99.9, 99.9), {100, 100}, {333, 333});
    // The scale is 3.33, so 0.3 becomes 0.999 and rounds down to 0. The right edge, 100.2, must be
    // cut to 100 before scaling: uncut it would reach 333.67 and round up to 334, one pixel past
    // the image.
    EXPECT_EQ(crop, QRectF(0, 0, 333, 333));
}

} // namespace
