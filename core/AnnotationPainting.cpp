// Every size here is in view points. The canvas paints in logical pixels and
// the export through a scale to image pixels, and the two must agree. A QFont
// in points depends on the DPI that Qt assumes for a device (and a glyph path
// on the primary screen's), so text is laid out once at a fixed pixel size and
// its outline scaled to the wanted number of points instead.

#include "Annotation.h"
#include "CaptureGeometry.h"
#include "MarkGeometry.h"
#include "PolylineStroke.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kArrowWingAngle = std::numbers::pi / 6;
constexpr double kMarkerAlpha = 0.3;
constexpr double kTextOutlineAlpha = 0.65;
constexpr double kTextOutlinePercent = 2;
constexpr double kBadgeLabelFactor = 1.15;

// Glyph outlines of `text` with their top left at (0, 0), in points.
struct TextShape {
    QPainterPath path;
    double width = 0;
    double height = 0;
};

TextShape textShape(const QString &text, double points, QFont::Weight weight) {
    const QFont font = MarkGeometry::referenceFont(weight);
    const QFontMetricsF metrics(font);

    TextShape shape;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        shape.path.addText(0, metrics.ascent() + double(i) * metrics.lineSpacing(), font, lines[i]);
        shape.width = std::max(shape.width, metrics.horizontalAdvance(lines[i]));
    }
    shape.height = double(lines.size() - 1) * metrics.lineSpacing() + metrics.height();

    const double scale = points / MarkGeometry::referencePixels;
    shape.path = QTransform::fromScale(scale, scale).map(shape.path);
    shape.width *= scale;
    shape.height *= scale;
    return shape;
}

QPen strokePen(const QColor &color, double width, Qt::PenCapStyle cap) {
    return QPen(QBrush(color), width, Qt::SolidLine, cap, Qt::RoundJoin);
}

void addArrowHead(QPainterPath &path, QPointF first, QPointF last, double width) {
    const double theta = std::atan2(last.y() - first.y(), last.x() - first.x());
    const double length = MarkGeometry::arrowHead(first, last, width);
    for (double wing : {theta - kArrowWingAngle, theta + kArrowWingAngle}) {
        path.moveTo(last);
        path.lineTo(last.x() - length * std::cos(wing), last.y() - length * std::sin(wing));
    }
}

// Filled in the mark's colour and outlined in translucent black, the way
// the system draws stroked text; the outline is a share of the font size.
void drawText(QPainter &painter, const Annotation &mark) {
    const double points = MarkGeometry::textSize(mark.width);
    const QPainterPath glyphs =
        textShape(mark.text, points, MarkGeometry::textWeight).path.translated(mark.points.first());
    const QColor outline(0, 0, 0, qRound(kTextOutlineAlpha * 255));
    painter.strokePath(glyphs,
                       strokePen(outline, points * kTextOutlinePercent / 100, Qt::RoundCap));
    painter.fillPath(glyphs, mark.color);
}

void drawBadge(QPainter &painter, const Annotation &mark) {
    const QPointF centre = mark.points.first();
    const double radius = MarkGeometry::badgeRadius(mark.width);
    QPainterPath disc;
    disc.addEllipse(centre, radius, radius);
    painter.fillPath(disc, mark.color);

    const TextShape label = textShape(mark.text, kBadgeLabelFactor * radius, QFont::Bold);
    painter.fillPath(
        label.path.translated(centre.x() - label.width / 2, centre.y() - label.height / 2),
        Qt::white);
}

} // namespace

void Annotation::draw(QPainter &painter) const {
    if (points.isEmpty())
        return;
    const QPointF first = points.first();
    const QPointF last = points.last();
    const QRectF box = CaptureGeometry::rect(first, last);

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(strokePen(color, width, Qt::RoundCap));
    painter.setBrush(color);

    QPainterPath path;
    switch (tool) {
    case DrawingTool::select:
        return;
    case DrawingTool::rectangle:
        path.addRect(box);
        break;
    case DrawingTool::ellipse:
        path.addEllipse(box);
        break;
    case DrawingTool::line:
    case DrawingTool::arrow:
        path.moveTo(first);
        path.lineTo(last);
        if (tool == DrawingTool::arrow)
            addArrowHead(path, first, last, width);
        break;
    case DrawingTool::pen:
        PolylineStroke::draw(painter, points, painter.pen());
        return;
    case DrawingTool::marker: {
        QColor translucent = color;
        translucent.setAlphaF(kMarkerAlpha);
        painter.setPen(strokePen(translucent, MarkGeometry::markerWidth(width), Qt::FlatCap));
        PolylineStroke::draw(painter, points, painter.pen());
        return;
    }
    case DrawingTool::text:
        drawText(painter, *this);
        return;
    case DrawingTool::number:
        drawBadge(painter, *this);
        return;
    case DrawingTool::redact:
        painter.setBrush(Qt::black);
        painter.fillRect(box, Qt::black);
        return;
    }
    painter.strokePath(path, painter.pen());
}
