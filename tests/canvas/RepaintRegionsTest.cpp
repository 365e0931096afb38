#include "RepaintRegions.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <ostream>

namespace {

constexpr QSize kCanvas(400, 300);

// The mark painted alone at `scale` device pixels per point.
QImage paintAlone(const Annotation &mark, int scale) {
    QImage image(kCanvas * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(scale, scale);
    mark.draw(painter);
    return image;
}

// Device pixels that differ between two paintings, outside `region`.
int strayPixels(const QImage &a, const QImage &b, const QRegion &region, int scale) {
    int stray = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && !region.contains(QPoint(x / scale, y / scale)))
                ++stray;
    return stray;
}

struct MarkCase {
    const char *name;
    Annotation mark;
};

void PrintTo(const MarkCase &c, std::ostream *out) {
    *out << c.name;
}

class MarkRegion : public ::testing::TestWithParam<std::tuple<MarkCase, int>> {};

TEST_P(MarkRegion, HoldsEveryPixelTheMarkPaints) {
    const auto &[c, scale] = GetParam();
    QImage blank(kCanvas * scale, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    const QImage painted = paintAlone(c.mark, scale);
    ASSERT_NE(painted, blank) << "the mark paints nothing";
    EXPECT_EQ(strayPixels(blank, painted, RepaintRegions::mark(c.mark), scale), 0);
    EXPECT_EQ(strayPixels(blank, painted,
                          QRegion(RepaintRegions::markBounds(c.mark).toAlignedRect()), scale),
              0);
}

const QColor kColor(255, 214, 10);

INSTANTIATE_TEST_SUITE_P(
    Canvas, MarkRegion,
    ::testing::Combine(
        ::testing::Values(
            MarkCase{"rectangle", {DrawingTool::rectangle, {{40, 50}, {300, 220}}, kColor, 6}},
            MarkCase{"ellipse", {DrawingTool::ellipse, {{40, 50}, {300, 220}}, kColor, 6}},
            MarkCase{"arrow", {DrawingTool::arrow, {{40, 250}, {330, 30}}, kColor, 6}},
            MarkCase{"shortArrow", {DrawingTool::arrow, {{100, 100}, {108, 104}}, kColor, 2}},
            MarkCase{"line", {DrawingTool::line, {{40, 250}, {330, 30}}, kColor, 3}},
            MarkCase{"pen",
                     {DrawingTool::pen, {{40, 40}, {80, 200}, {120, 60}, {300, 250}}, kColor, 4}},
            MarkCase{"marker", {DrawingTool::marker, {{60, 60}, {200, 90}, {340, 70}}, kColor, 6}},
            MarkCase{"penDot", {DrawingTool::pen, {{200, 150}}, kColor, 6}},
            MarkCase{"redact", {DrawingTool::redact, {{40.5, 50.25}, {300.75, 220.5}}, kColor, 3}},
            MarkCase{"badge", {DrawingTool::number, {{200, 150}}, kColor, 3, QStringLiteral("7")}},
            MarkCase{"wideBadge",
                     {DrawingTool::number, {{200, 150}}, kColor, 6, QStringLiteral("108")}},
            MarkCase{"text",
                     {DrawingTool::text, {{30, 40}}, kColor, 3, QStringLiteral("  Olá, mundo! ")}},
            MarkCase{"bigText",
                     {DrawingTool::text, {{10, 20}}, kColor, 6, QStringLiteral("Wj@gy")}}),
        ::testing::Values(1, 2)),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).name) + "AtScale" +
               std::to_string(std::get<1>(info.param));
    });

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
