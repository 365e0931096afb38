// Each kind of mark is described once, in the table below: what its points
// are, its outline, its stroke, its bounds and its painter. Everything else
// is derived from the outline, so what is painted, what is repainted and
// what is hit follow the same lines: a stroke's lines are its outline
// flattened (a trail's are its points, which a long scribble has plenty of),
// and a hit is a point near them, or inside the area a covering kind fills.

#include "MarkKinds.h"

#include "CaptureGeometry.h"

#include <QFontMetricsF>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace MarkKinds {

namespace {

using MarkGeometry::Label;
using MarkGeometry::Points;

constexpr double kArrowWingAngle = std::numbers::pi / 6;
// Room for antialiasing and for rounding points to whole view points.
constexpr double kAntialias = 2;
// How far a text's glyphs may overhang its box, as a share of the font
// size; its outline adds a little more.
constexpr double kGlyphOverhang = 0.25;

QRectF grown(const QRectF &box, double by) {
    return box.adjusted(-by, -by, by, by);
}

QRectF box(const Annotation &mark) {
    return CaptureGeometry::rect(mark.points.first(), mark.points.last());
}

QPainterPath nothing(const Annotation &) {
    return {};
}

QPainterPath rectangle(const Annotation &mark) {
    QPainterPath path;
    path.addRect(box(mark));
    return path;
}

QPainterPath ellipse(const Annotation &mark) {
    QPainterPath path;
    path.addEllipse(box(mark));
    return path;
}

QPainterPath segment(const Annotation &mark) {
    QPainterPath path;
    path.moveTo(mark.points.first());
    path.lineTo(mark.points.last());
    return path;
}

// The shaft and two wings, each its own line.
QPainterPath arrow(const Annotation &mark) {
    QPainterPath path = segment(mark);
    const QPointF first = mark.points.first();
    const QPointF last = mark.points.last();
    const double theta = std::atan2(last.y() - first.y(), last.x() - first.x());
    const double length = MarkGeometry::arrowHead(first, last, mark.width);
    for (double wing : {theta - kArrowWingAngle, theta + kArrowWingAngle}) {
        path.moveTo(last);
        path.lineTo(last.x() - length * std::cos(wing), last.y() - length * std::sin(wing));
    }
    return path;
}

QPainterPath trail(const Annotation &mark) {
    QPainterPath path;
    path.addPolygon(QPolygonF(mark.points));
    return path;
}

// The box of `text`'s lines set at `points` in `weight`: the widest line's
// advance, or its ink where that reaches further, by the lines' height.
QSizeF linesSize(const QString &text, double points, QFont::Weight weight) {
    const QFontMetricsF metrics(MarkGeometry::referenceFont(weight));
    const double scale = points / MarkGeometry::referencePixels;
    double width = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines)
        width = std::max({width, metrics.horizontalAdvance(line) * scale,
                          metrics.boundingRect(line).right() * scale});
    const double height =
        double(lines.size() - 1) * metrics.lineSpacing() * scale + metrics.height() * scale;
    return {width, height};
}

// A text's lines from its top left point.
QRectF linesBox(const Annotation &mark) {
    return {mark.points.first(),
            linesSize(mark.text, MarkGeometry::textSize(mark.width), MarkGeometry::textWeight)};
}

QPainterPath text(const Annotation &mark) {
    QPainterPath path;
    path.addRect(linesBox(mark));
    return path;
}

// The disc and the box of its label, which a long one overhangs.
QPainterPath badge(const Annotation &mark) {
    const QPointF centre = mark.points.first();
    const double radius = MarkGeometry::badgeRadius(mark.width);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addEllipse(centre, radius, radius);
    QRectF label(QPointF(), linesSize(mark.text, MarkGeometry::badgeLabelSize(mark.width),
                                      MarkGeometry::badgeLabelWeight));
    label.moveCenter(centre);
    path.addRect(label);
    return path;
}

double plain(double width) {
    return width;
}

double wide(double width) {
    return MarkGeometry::markerWidth(width);
}

double none(double) {
    return 0;
}

QRectF noBox(const Annotation &) {
    return {};
}

QRectF strokeBox(const Annotation &mark) {
    QRectF lines;
    for (const QPolygonF &line : MarkGeometry::strokeLines(mark))
        lines |= line.boundingRect();
    return grown(lines, MarkGeometry::strokeReach(mark));
}

QRectF areaBox(const Annotation &mark) {
    return grown(of(mark.tool).outline(mark).boundingRect(), kAntialias);
}

QRectF glyphBox(const Annotation &mark) {
    return grown(linesBox(mark), kGlyphOverhang * MarkGeometry::textSize(mark.width) + kAntialias);
}

// Long labels may be wider than the disc.
QRectF badgeBox(const Annotation &mark) {
    const double reach = 2 * MarkGeometry::badgeRadius(mark.width) + kAntialias;
    const QPointF centre = mark.points.first();
    return QRectF(centre.x() - reach, centre.y() - reach, 2 * reach, 2 * reach);
}

// In the order of DrawingTool's declaration: select, rectangle, ellipse,
// arrow, line, pen, marker, text, number, redact. The columns are those of Kind.
constexpr std::array<Kind, 10> kKinds = {{
    // clang-format off
    {Points::none,    Label::none,    false, nothing,   none,  noBox,     MarkPainters::nothing},
    {Points::corners, Label::none,    false, rectangle, plain, strokeBox, MarkPainters::outline},
    {Points::corners, Label::none,    false, ellipse,   plain, strokeBox, MarkPainters::outline},
    {Points::ends,    Label::none,    false, arrow,     plain, strokeBox, MarkPainters::outline},
    {Points::ends,    Label::none,    false, segment,   plain, strokeBox, MarkPainters::outline},
    {Points::trail,   Label::none,    false, trail,     plain, strokeBox, MarkPainters::pen},
    {Points::trail,   Label::none,    false, trail,     wide,  strokeBox, MarkPainters::marker},
    {Points::anchor,  Label::typed,   true,  text,      none,  glyphBox,  MarkPainters::text},
    {Points::anchor,  Label::counted, true,  badge,     none,  badgeBox,  MarkPainters::badge},
    {Points::corners, Label::none,    true,  rectangle, none,  areaBox,   MarkPainters::redaction},
    // clang-format on
}};

static_assert(kKinds.size() == DrawingTools::allCases.size());

} // namespace

const Kind &of(DrawingTool tool) {
    return kKinds[static_cast<size_t>(tool)];
}

} // namespace MarkKinds

namespace MarkGeometry {

namespace {

bool paints(const Annotation &mark) {
    return !mark.points.isEmpty() && points(mark.tool) != Points::none;
}

double distanceToSegment(QPointF p, QPointF a, QPointF b) {
    const QPointF ab = b - a;
    const double squared = QPointF::dotProduct(ab, ab);
    const double t =
        squared > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / squared, 0.0, 1.0) : 0.0;
    const QPointF off = p - (a + t * ab);
    return std::hypot(off.x(), off.y());
}

bool near(const QList<QPolygonF> &lines, QPointF point, double distance) {
    for (const QPolygonF &line : lines) {
        if (line.size() == 1 && distanceToSegment(point, line.first(), line.first()) <= distance)
            return true;
        for (qsizetype i = 1; i < line.size(); ++i)
            if (distanceToSegment(point, line[i - 1], line[i]) <= distance)
                return true;
    }
    return false;
}

} // namespace

Points points(DrawingTool tool) {
    return MarkKinds::of(tool).points;
}

Label label(DrawingTool tool) {
    return MarkKinds::of(tool).label;
}

QPainterPath outline(const Annotation &mark) {
    return paints(mark) ? MarkKinds::of(mark.tool).outline(mark) : QPainterPath();
}

QList<QPolygonF> strokeLines(const Annotation &mark) {
    const MarkKinds::Kind &kind = MarkKinds::of(mark.tool);
    if (!paints(mark) || kind.covers)
        return {};
    if (kind.points == Points::trail)
        return {QPolygonF(mark.points)};
    QList<QPolygonF> lines = kind.outline(mark).toSubpathPolygons();
    // A box of no size may have no outline, but its stroke still makes a dot.
    if (lines.isEmpty())
        lines.append(QPolygonF({mark.points.first()}));
    return lines;
}

double strokeReach(const Annotation &mark) {
    return MarkKinds::of(mark.tool).strokeWidth(mark.width) / 2 + MarkKinds::kAntialias;
}

QRectF bounds(const Annotation &mark) {
    return paints(mark) ? MarkKinds::of(mark.tool).bounds(mark) : QRectF();
}

bool hits(const Annotation &mark, QPointF point, double tolerance) {
    if (!paints(mark))
        return false;
    const MarkKinds::Kind &kind = MarkKinds::of(mark.tool);
    if (!kind.covers)
        return near(strokeLines(mark), point, kind.strokeWidth(mark.width) / 2 + tolerance);
    const QPainterPath area = kind.outline(mark);
    return area.contains(point) || near(area.toSubpathPolygons(), point, tolerance);
}

} // namespace MarkGeometry
