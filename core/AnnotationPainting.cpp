// Every size here is in view points. The canvas paints in logical pixels and
// the export through a scale to image pixels, and the two must agree. A QFont
// in points depends on the DPI that Qt assumes for a device (and a glyph path
// on the primary screen's), so text is laid out once at a fixed pixel size and
// its outline scaled to the wanted number of points instead.

#include "Annotation.h"
#include "MarkGeometry.h"
#include "MarkKinds.h"
#include "PolylineStroke.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>

namespace {

constexpr double kMarkerAlpha = 0.3;
constexpr double kTextOutlineAlpha = 0.65;
constexpr double kTextOutlinePercent = 2;
constexpr double kEverywhere = 1e12;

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

// What `painter` can still change, in its logical coordinates: its window
// through the world transform, within its clip; everything when that cannot be told.
QRectF reachable(const QPainter &painter) {
    bool invertible = false;
    const QTransform back = painter.worldTransform().inverted(&invertible);
    if (!invertible)
        return {QPointF(-kEverywhere, -kEverywhere), QPointF(kEverywhere, kEverywhere)};
    QRectF area = back.mapRect(QRectF(painter.window()));
    if (painter.hasClipping())
        area &= painter.clipBoundingRect();
    return area;
}

// The glyph outlines of those of `text`'s lines that can show in `visible`
// (in points, from the text's top left), each cut a little past its right
// edge. A long text costs its outline's size, so what cannot show is never
// made: paragraphs below the screen, the end of a line that runs off it.
QPainterPath visibleGlyphs(const QString &text, double points, QFont::Weight weight,
                           const QRectF &visible) {
    const QFont font = MarkGeometry::referenceFont(weight);
    const QFontMetricsF metrics(font);
    const double scale = points / MarkGeometry::referencePixels;
    // In reference pixels, with an em to spare for outlines and overhangs.
    const QRectF wanted =
        QRectF(visible.topLeft() / scale, visible.size() / scale)
            .adjusted(-metrics.height(), -metrics.height(), metrics.height(), metrics.height());

    QPainterPath path;
    qsizetype start = 0;
    for (int i = 0; start <= text.size(); ++i) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        const double top = double(i) * metrics.lineSpacing();
        if (top > wanted.bottom())
            break;
        if (top + metrics.height() >= wanted.top() && wanted.right() >= 0) {
            QString line = text.mid(start, end - start);
            if (metrics.horizontalAdvance(line) > wanted.right()) {
                // The shortest start of the line that reaches past the edge.
                qsizetype low = 0;
                qsizetype high = line.size();
                while (low < high) {
                    const qsizetype middle = (low + high) / 2;
                    if (metrics.horizontalAdvance(line.left(middle)) > wanted.right())
                        high = middle;
                    else
                        low = middle + 1;
                }
                line.truncate(low);
            }
            path.addText(0, metrics.ascent() + top, font, line);
        }
        start = end + 1;
    }
    return QTransform::fromScale(scale, scale).map(path);
}

QPen strokePen(const QColor &color, double width, Qt::PenCapStyle cap) {
    return QPen(QBrush(color), width, Qt::SolidLine, cap, Qt::RoundJoin);
}

} // namespace

namespace MarkPainters {

void nothing(QPainter &, const Annotation &) {}

void outline(QPainter &painter, const Annotation &mark) {
    painter.strokePath(MarkGeometry::outline(mark), painter.pen());
}

void pen(QPainter &painter, const Annotation &mark) {
    PolylineStroke::draw(painter, mark.points, painter.pen());
}

void marker(QPainter &painter, const Annotation &mark) {
    QColor translucent = mark.color;
    translucent.setAlphaF(kMarkerAlpha);
    painter.setPen(strokePen(translucent, MarkGeometry::markerWidth(mark.width), Qt::FlatCap));
    PolylineStroke::draw(painter, mark.points, painter.pen());
}

// Filled in the mark's colour and outlined in translucent black, the way
// the system draws stroked text; the outline is a share of the font size.
void text(QPainter &painter, const Annotation &mark) {
    const double points = MarkGeometry::textSize(mark.width);
    const QPointF origin = mark.points.first();
    const QPainterPath glyphs = visibleGlyphs(mark.text, points, MarkGeometry::textWeight,
                                              reachable(painter).translated(-origin))
                                    .translated(origin);
    const QColor edge(0, 0, 0, qRound(kTextOutlineAlpha * 255));
    painter.strokePath(glyphs, strokePen(edge, points * kTextOutlinePercent / 100, Qt::RoundCap));
    painter.fillPath(glyphs, mark.color);
}

void badge(QPainter &painter, const Annotation &mark) {
    const QPointF centre = mark.points.first();
    const double radius = MarkGeometry::badgeRadius(mark.width);
    QPainterPath disc;
    disc.addEllipse(centre, radius, radius);
    painter.fillPath(disc, mark.color);

    const TextShape label = textShape(mark.text, MarkGeometry::badgeLabelSize(mark.width),
                                      MarkGeometry::badgeLabelWeight);
    painter.fillPath(
        label.path.translated(centre.x() - label.width / 2, centre.y() - label.height / 2),
        Qt::white);
}

void redaction(QPainter &painter, const Annotation &mark) {
    painter.setBrush(Qt::black);
    painter.fillRect(MarkGeometry::outline(mark).boundingRect(), Qt::black);
}

} // namespace MarkPainters

void Annotation::draw(QPainter &painter) const {
    if (points.isEmpty())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(strokePen(color, width, Qt::RoundCap));
    painter.setBrush(color);
    MarkKinds::of(tool).paint(painter, *this);
}
