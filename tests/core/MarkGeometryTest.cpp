/*
 * Checks MarkGeometry's bounds and hits, first against painted pixels and then against chosen
 * points. PaintedMarks paints its sample marks alone; no changed pixel may lie outside the bounds,
 * and each clearly visible one must count as a hit. These checks catch geometry smaller than the
 * painting, while the table of points also holds misses, which catch hit areas that are too large.
 */
#include "MarkGeometry.h"

#include "PaintedMarks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace {

// The canvas repaints and redraws only within a mark's bounds; a pixel
// outside them would stay on screen after the mark is undone or moved.
class MarkBounds : public ::testing::TestWithParam<PaintedMarks::Param> {};

TEST_P(MarkBounds, HoldEveryPixelTheMarkPaints) {
    const auto &[c, scale] = GetParam();
    const QImage blank = PaintedMarks::blank(scale);
    const QImage painted = PaintedMarks::paintAlone(c.mark, scale);
    // A mark that painted nothing would have no stray pixels and pass the check below without
    // testing anything.
    ASSERT_NE(painted, blank) << "the mark paints nothing";
    // toAlignedRect rounds outwards to whole pixels, so a pixel that the bounds cover only in part
    // counts as inside.
    const QRegion bounds(MarkGeometry::bounds(c.mark).toAlignedRect());
    EXPECT_EQ(PaintedMarks::strayPixels(blank, painted, bounds, scale), 0);
}

INSTANTIATE_TEST_SUITE_P(Core, MarkBounds, PaintedMarks::params(), PaintedMarks::paramName);

// What the user sees of a mark is where a click finds it: every pixel it
// paints a quarter opaque or more (a marker paints at 0.3) lies on it, give
// or take the pixel itself.
class MarkHits : public ::testing::TestWithParam<PaintedMarks::Case> {};

TEST_P(MarkHits, EveryPixelTheMarkPaintsIsOnIt) {
    const Annotation &mark = GetParam().mark;
    const QImage painted = PaintedMarks::paintAlone(mark, 1);
    int seen = 0;
    int missed = 0;
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x) {
            // 64 of 255 is about a quarter. A marker's 0.3 is about 76 and stays in, while the
            // faintest antialiased edges are left out.
            if (qAlpha(painted.pixel(x, y)) < 64)
                continue;
            ++seen;
            // Tests the pixel's centre; at scale 1, pixel and mark coordinates are the same.
            if (!MarkGeometry::hits(mark, QPointF(x + 0.5, y + 0.5), 1))
                ++missed;
        }
    ASSERT_GT(seen, 0);
    EXPECT_EQ(missed, 0);
}

INSTANTIATE_TEST_SUITE_P(Core, MarkHits, ::testing::ValuesIn(PaintedMarks::cases()),
                         [](const ::testing::TestParamInfo<PaintedMarks::Case> &info) {
                             return std::string(info.param.name);
                         });

struct HitCase {
    const char *name;
    Annotation mark;
    QPointF point;
    double tolerance;
    bool hit;
};

void PrintTo(const HitCase &c, std::ostream *out) {
    *out << c.name;
}

const QColor kColor = PaintedMarks::color;
// The wing tips of an arrow of width 2 from (40, 150) to (240, 150): 14 long, 30° off the shaft.
const double kWingBack = 240 - 14 * std::cos(M_PI / 6);

std::vector<HitCase> hitCases() {
    // The corners are given bottom right first, so the order of the points must not matter. Point
    // (36, 46) is about 5.66 from the corner and misses the limit of 5, though it is only 4 away
    // along each axis.
    const Annotation rectangle(DrawingTool::rectangle, {{300, 220}, {40, 50}}, kColor, 4);
    // The centre is (170, 135) and the radii are 130 and 85; the slope case takes the point at 45
    // degrees.
    const Annotation ellipse(DrawingTool::ellipse, {{40, 50}, {300, 220}}, kColor, 4);
    const Annotation line(DrawingTool::line, {{40, 250}, {340, 250}}, kColor, 4);
    // The wings end 14 * sin 30° = 7 above and below the shaft, at y = 143 and 157. The gap
    // between shaft and wing is no part of the mark.
    const Annotation arrow(DrawingTool::arrow, {{40, 150}, {240, 150}}, kColor, 2);
    // The strokes form an open V, and (80, 100) between its arms must miss: the path is neither
    // closed nor filled.
    const Annotation pen(DrawingTool::pen, {{40, 40}, {80, 200}, {120, 60}}, kColor, 4);
    const Annotation dot(DrawingTool::pen, {{200, 150}}, kColor, 6);
    const Annotation marker(DrawingTool::marker, {{60, 60}, {200, 60}}, kColor, 2);
    // A redaction is hit anywhere inside, unlike a rectangle, and its stroke width adds nothing:
    // the limit is 300 + 3 = 303.
    const Annotation redact(DrawingTool::redact, {{40, 50}, {300, 220}}, kColor, 4);
    // The badge is round: (212, 162) is about 17 from the centre and misses, though it would lie
    // within a square around the circle.
    const Annotation badge(DrawingTool::number, {{200, 150}}, kColor, 3, QStringLiteral("7"));
    // A long label widens the badge sideways only, so 19 to the right hits and 19 below misses.
    const Annotation wideBadge(DrawingTool::number, {{200, 150}}, kColor, 2,
                               QStringLiteral("1088"));
    const Annotation text(DrawingTool::text, {{30, 40}}, kColor, 3, QStringLiteral("  Olá"));
    // The hit area is as wide as the longest line, so a point beside the short "a" still counts.
    const Annotation lines(DrawingTool::text, {{30, 40}}, kColor, 3, QStringLiteral("a\nlonger"));
    // Stroke half widths: 2 for width 4, 1 for width 2, 7 for a marker of 2.
    return {
        {"rectangleEdge", rectangle, {40, 120}, 0, true},
        {"rectangleCorner", rectangle, {301.4, 221.4}, 0, true},
        {"rectangleNearEdge", rectangle, {35.5, 120}, 3, true},
        {"rectangleBeyondTolerance", rectangle, {34.5, 120}, 3, false},
        {"rectangleOutsideCorner", rectangle, {36, 46}, 3, false},
        {"rectangleInside", rectangle, {170, 135}, 3, false},
        {"ellipseRight", ellipse, {300, 135}, 0, true},
        {"ellipseTop", ellipse, {170, 50}, 0, true},
        {"ellipseSlope", ellipse, {170 + 130 * M_SQRT1_2, 135 + 85 * M_SQRT1_2}, 0, true},
        {"ellipseNear", ellipse, {304.5, 135}, 3, true},
        {"ellipseBeyondTolerance", ellipse, {305.5, 135}, 3, false},
        {"ellipseBoxCorner", ellipse, {42, 52}, 3, false},
        {"ellipseInside", ellipse, {170, 135}, 3, false},
        {"lineMiddle", line, {190, 251.5}, 0, true},
        {"lineBeside", line, {190, 254.5}, 3, true},
        {"lineBesideBeyondTolerance", line, {190, 255.5}, 3, false},
        {"linePastItsEnd", line, {344.5, 250}, 3, true},
        {"linePastItsEndBeyondTolerance", line, {345.5, 250}, 3, false},
        {"arrowShaft", arrow, {100, 150.5}, 0, true},
        {"arrowWingTip", arrow, {kWingBack, 143}, 0, true},
        {"arrowOtherWingTip", arrow, {kWingBack, 157}, 0, true},
        {"arrowBetweenShaftAndWing", arrow, {230, 147.5}, 0, false},
        {"arrowBeyondWingTip", arrow, {kWingBack - 2, 138}, 1, false},
        {"penCorner", pen, {80, 201.5}, 0, true},
        {"penSecondSegment", pen, {100, 130}, 0, true},
        {"penBetweenSegments", pen, {80, 100}, 3, false},
        {"penDot", dot, {200, 153}, 0, true},
        {"penDotNear", dot, {200, 155.5}, 3, true},
        {"penDotBeyondTolerance", dot, {200, 156.5}, 3, false},
        {"markerEdge", marker, {130, 66.5}, 0, true},
        {"markerNear", marker, {130, 69.5}, 3, true},
        {"markerBeyondTolerance", marker, {130, 70.5}, 3, false},
        {"redactInside", redact, {170, 135}, 0, true},
        {"redactNear", redact, {302.5, 135}, 3, true},
        {"redactBeyondTolerance", redact, {303.5, 135}, 3, false},
        {"badgeCentre", badge, {200, 150}, 0, true},
        {"badgeRim", badge, {214.5, 150}, 0, true},
        {"badgeNear", badge, {200, 132.5}, 3, true},
        {"badgeBeyondTolerance", badge, {200, 131.5}, 3, false},
        {"badgeSquaresCorner", badge, {212, 162}, 1, false},
        {"badgeLongLabel", wideBadge, {200 + 15 + 4, 150}, 0, true},
        {"badgeBesideLongLabel", wideBadge, {200, 150 + 15 + 4}, 0, false},
        {"textLeadingSpace", text, {31, 41}, 0, true},
        {"textBeforeItsPoint", text, {27.5, 50}, 3, true},
        {"textBeforeBeyondTolerance", text, {26.5, 50}, 3, false},
        {"textAboveBeyondTolerance", text, {40, 36.5}, 3, false},
        {"textFarRight", text, {130, 50}, 3, false},
        {"textSecondLine", lines, {60, 70}, 0, true},
        {"textBesideShortFirstLine", lines, {60, 50}, 0, true},
        {"textBelowItsLines", lines, {40, 100}, 3, false},
        {"select", {DrawingTool::select, {{40, 50}, {300, 220}}, kColor, 4}, {40, 120}, 3, false},
        {"noPoints", {DrawingTool::redact, {}, kColor, 4}, {0, 0}, 3, false},
    };
}

class MarkHit : public ::testing::TestWithParam<HitCase> {};

TEST_P(MarkHit, FindsThePointOnTheMarkWithinTheTolerance) {
    const HitCase &c = GetParam();
    // The last rows of the table expect false for a select mark even on its edge, and for a mark
    // with no points, where there is no first point to read.
    EXPECT_EQ(MarkGeometry::hits(c.mark, c.point, c.tolerance), c.hit);
}

INSTANTIATE_TEST_SUITE_P(Core, MarkHit, ::testing::ValuesIn(hitCases()),
                         [](const ::testing::TestParamInfo<HitCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
