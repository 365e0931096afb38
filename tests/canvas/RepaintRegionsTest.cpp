#include "RepaintRegions.h"

#include "PaintedMarks.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

using PaintedMarks::paintAlone;
using PaintedMarks::strayPixels;

constexpr QColor kColor = PaintedMarks::color;

// Bounds hold the same pixels: see tests/core/MarkGeometryTest.cpp.
class MarkRegion : public ::testing::TestWithParam<PaintedMarks::Param> {};

TEST_P(MarkRegion, HoldsEveryPixelTheMarkPaints) {
    const auto &[c, scale] = GetParam();
    const QImage blank = PaintedMarks::blank(scale);
    const QImage painted = paintAlone(c.mark, scale);
    ASSERT_NE(painted, blank) << "the mark paints nothing";
    EXPECT_EQ(strayPixels(blank, painted, RepaintRegions::mark(c.mark), scale), 0);
}

INSTANTIATE_TEST_SUITE_P(Canvas, MarkRegion, PaintedMarks::params(), PaintedMarks::paramName);

TEST(MarkChange, GrowingStrokeRepaintsItsNewEndOnly) {
    for (const DrawingTool tool : {DrawingTool::pen, DrawingTool::marker}) {
        const Annotation before(tool, {{40, 40}, {80, 200}, {120, 60}}, kColor, 5);
        Annotation after = before;
        after.points.append(QPointF(200, 90));
        const QRegion change = RepaintRegions::markChange(before, after);
        for (const int scale : {1, 2})
            EXPECT_EQ(
                strayPixels(paintAlone(before, scale), paintAlone(after, scale), change, scale), 0)
                << rawValue(tool).toStdString() << " at scale " << scale;
        // The old part of the stroke is left alone.
        EXPECT_FALSE(change.contains(QPoint(80, 190)));
    }
}

TEST(MarkChange, ReshapedMarkRepaintsOldAndNew) {
    const Annotation before(DrawingTool::ellipse, {{40, 40}, {200, 150}}, kColor, 4);
    const Annotation after(DrawingTool::ellipse, {{40, 40}, {260, 190}}, kColor, 4);
    const QRegion change = RepaintRegions::markChange(before, after);
    EXPECT_EQ(strayPixels(paintAlone(before, 2), paintAlone(after, 2), change, 2), 0);
    // The middle of the ellipses is not repainted.
    EXPECT_FALSE(change.contains(QPoint(130, 100)));
}

TEST(SelectionChange, CoversTheOldAndNewEdgesOnly) {
    const QRect bounds(0, 0, 1000, 800);
    const QRegion change = RepaintRegions::selectionChange(QRectF(100, 100, 300, 200),
                                                           QRectF(100, 100, 320, 190), bounds);
    EXPECT_TRUE(change.contains(QPoint(410, 200)));  // newly inside
    EXPECT_TRUE(change.contains(QPoint(250, 295)));  // newly outside
    EXPECT_TRUE(change.contains(QPoint(97, 97)));    // corner mark
    EXPECT_FALSE(change.contains(QPoint(250, 200))); // inside both
    EXPECT_FALSE(change.contains(QPoint(700, 600))); // outside both
    // Dimming that appears or goes away covers the whole screen.
    EXPECT_EQ(RepaintRegions::selectionChange(std::nullopt, QRectF(10, 10, 5, 5), bounds),
              QRegion(bounds));
    EXPECT_EQ(RepaintRegions::selectionChange(QRectF(10, 10, 5, 5), QRectF(10, 10, 1, 5), bounds),
              QRegion(bounds));
    EXPECT_TRUE(
        RepaintRegions::selectionChange(std::nullopt, QRectF(10, 10, 1, 5), bounds).isEmpty());
}

} // namespace
