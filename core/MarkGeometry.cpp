#include "MarkGeometry.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPolygonF>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace MarkGeometry {

namespace {

constexpr double kArrowHeadFactor = 4;
constexpr double kArrowHeadFloor = 14;
constexpr double kMarkerWidthFactor = 7;
constexpr double kTextSizeFactor = 6;
constexpr double kTextSizeFloor = 18;
constexpr double kBadgeRadiusFactor = 4;
constexpr double kBadgeRadiusFloor = 15;
// Room for antialiasing and for rounding points to whole view points.
constexpr double kAntialias = 2;

QRectF grown(const QRectF &box, double by) {
    return box.adjusted(-by, -by, by, by);
}

QRectF textBounds(const Annotation &mark) {
    const double points = textSize(mark.width);
    const QFontMetricsF metrics(referenceFont(textWeight));
    const double scale = points / referencePixels;
    double width = 0;
    const QStringList lines = mark.text.split(QLatin1Char('\n'));
    for (const QString &line : lines)
        width = std::max({width, metrics.horizontalAdvance(line) * scale,
                          metrics.boundingRect(line).right() * scale});
    const double height =
        double(lines.size() - 1) * metrics.lineSpacing() * scale + metrics.height() * scale;
    // Glyphs may overhang their advance; the outline adds a little more.
    const double slack = 0.25 * points + kAntialias;
    return grown(QRectF(mark.points.first(), QSizeF(width, height)), slack);
}

} // namespace

QFont referenceFont(QFont::Weight weight) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(referencePixels);
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

double textSize(double width) {
    return std::max(kTextSizeFactor * width, kTextSizeFloor);
}

double badgeRadius(double width) {
    return std::max(kBadgeRadiusFactor * width, kBadgeRadiusFloor);
}

double markerWidth(double width) {
    return kMarkerWidthFactor * width;
}

double arrowHead(QPointF from, QPointF to, double width) {
    const QPointF d = to - from;
    return std::min(0.5 * std::hypot(d.x(), d.y()),
                    std::max(kArrowHeadFactor * width, kArrowHeadFloor));
}

double strokeReach(const Annotation &mark) {
    const double width = mark.tool == DrawingTool::marker ? markerWidth(mark.width) : mark.width;
    return width / 2 + kAntialias;
}

QRectF bounds(const Annotation &mark) {
    if (mark.points.isEmpty() || mark.tool == DrawingTool::select)
        return {};
    const QPointF first = mark.points.first();
    switch (mark.tool) {
    case DrawingTool::number: {
        // Long labels may be wider than the disc.
        const double reach = 2 * badgeRadius(mark.width) + kAntialias;
        return QRectF(first.x() - reach, first.y() - reach, 2 * reach, 2 * reach);
    }
    case DrawingTool::text:
        return textBounds(mark);
    default:
        break;
    }
    double reach = strokeReach(mark);
    if (mark.tool == DrawingTool::arrow)
        reach += arrowHead(first, mark.points.last(), mark.width);
    return grown(QPolygonF(mark.points).boundingRect(), reach);
}

} // namespace MarkGeometry
