#include "MarkGeometry.h"

#include "PaintedMarks.h"

#include <gtest/gtest.h>

namespace {

// The canvas repaints and redraws only within a mark's bounds; a pixel
// outside them would stay on screen after the mark is undone or moved.
class MarkBounds : public ::testing::TestWithParam<PaintedMarks::Param> {};

TEST_P(MarkBounds, HoldEveryPixelTheMarkPaints) {
    const auto &[c, scale] = GetParam();
    const QImage blank = PaintedMarks::blank(scale);
    const QImage painted = PaintedMarks::paintAlone(c.mark, scale);
    ASSERT_NE(painted, blank) << "the mark paints nothing";
    const QRegion bounds(MarkGeometry::bounds(c.mark).toAlignedRect());
    EXPECT_EQ(PaintedMarks::strayPixels(blank, painted, bounds, scale), 0);
}

INSTANTIATE_TEST_SUITE_P(Core, MarkBounds, PaintedMarks::params(), PaintedMarks::paramName);

} // namespace
