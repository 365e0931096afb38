// Qt's antialiasing rasteriser keeps the cells of each pixel row in a sorted
// list and walks the whole outline again for every band of rows its small
// memory pool holds, so one stroke costs far more than the sum of its parts
// once it is long or crosses itself: a scribble of 100,000 points took
// seconds, a thousand long crossing segments longer still. A long polyline
// is therefore stroked as short runs that share their end points. Runs meet
// on a disc the width of the pen, which is what a round join covers, so an
// opaque stroke looks the same; a translucent one is first drawn opaque into
// a layer of its own and laid on once in its colour, or it would darken
// wherever runs meet or the line crosses itself. A stroke short enough to
// be cheap is still drawn whole, exactly as before.

#include "PolylineStroke.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>

#include <cmath>

namespace {

constexpr double kSinglePointStub = 0.1;

// Up to these, in points and view points, a stroke is one path.
constexpr qsizetype kWholePoints = 1000;
constexpr double kWholeLength = 2000;

// A run ends after this many segments or this length in view points,
// whichever comes first: short enough to keep every row's cell list short.
constexpr qsizetype kRunSegments = 64;
constexpr double kRunLength = 50;

// Indices of the first and last point of a run.
struct Run {
    qsizetype first;
    qsizetype last;
};

double distance(QPointF a, QPointF b) {
    return std::hypot(b.x() - a.x(), b.y() - a.y());
}

double length(const QList<QPointF> &points) {
    double total = 0;
    for (qsizetype i = 1; i < points.size(); ++i)
        total += distance(points[i - 1], points[i]);
    return total;
}

QList<Run> runs(const QList<QPointF> &points) {
    QList<Run> result;
    qsizetype first = 0;
    double covered = 0;
    for (qsizetype i = 1; i < points.size(); ++i) {
        covered += distance(points[i - 1], points[i]);
        if (i == points.size() - 1 || i - first >= kRunSegments || covered >= kRunLength) {
            result.append({first, i});
            first = i;
            covered = 0;
        }
    }
    return result;
}

void strokeWhole(QPainter &painter, const QList<QPointF> &points, const QPen &pen) {
    QPainterPath path;
    path.moveTo(points.first());
    if (points.size() == 1)
        path.lineTo(points.first() + QPointF(kSinglePointStub, 0));
    for (qsizetype i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    painter.strokePath(path, pen);
}

void strokeRuns(QPainter &painter, const QList<QPointF> &points, const QList<Run> &parts,
                const QPen &pen) {
    // Round caps already cover the disc where two runs meet.
    const bool discs = pen.capStyle() != Qt::RoundCap;
    const double radius = pen.widthF() / 2;
    for (const Run &run : parts) {
        QPainterPath path;
        path.moveTo(points[run.first]);
        for (qsizetype i = run.first + 1; i <= run.last; ++i)
            path.lineTo(points[i]);
        painter.strokePath(path, pen);
        if (discs && run.last != points.size() - 1) {
            QPainterPath disc;
            disc.addEllipse(points[run.last], radius, radius);
            painter.fillPath(disc, pen.brush());
        }
    }
}

// The layer covers the whole stroke, whatever the clip: where its edge cut
// the stroke Qt's rasteriser would shade some pixels inside differently, and
// the canvas, which paints under a clip, must match the export, which does
// not. It is laid on with no transform, pixel for pixel on the device.
void strokeThroughLayer(QPainter &painter, const QList<QPointF> &points, const QList<Run> &parts,
                        const QPen &pen) {
    const QTransform toDevice = painter.deviceTransform();
    const double reach = pen.widthF();
    const QRect pixels =
        toDevice.mapRect(QPolygonF(points).boundingRect().adjusted(-reach, -reach, reach, reach))
            .toAlignedRect()
            .adjusted(-1, -1, 1, 1);

    QImage layer(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull()) { // too large to allocate: darker crossings rather than no mark
        strokeRuns(painter, points, parts, pen);
        return;
    }
    layer.fill(Qt::transparent);
    {
        QPainter onLayer(&layer);
        onLayer.setRenderHint(QPainter::Antialiasing);
        onLayer.setTransform(toDevice * QTransform::fromTranslate(-pixels.x(), -pixels.y()));
        QPen opaque = pen;
        opaque.setColor(Qt::black);
        strokeRuns(onLayer, points, parts, opaque);
        onLayer.resetTransform();
        onLayer.setCompositionMode(QPainter::CompositionMode_SourceIn);
        onLayer.fillRect(layer.rect(), pen.color());
    }
    painter.save();
    painter.resetTransform();
    painter.setWorldTransform(painter.deviceTransform().inverted());
    painter.drawImage(pixels.topLeft(), layer);
    painter.restore();
}

} // namespace

namespace PolylineStroke {

void draw(QPainter &painter, const QList<QPointF> &points, const QPen &pen) {
    if (points.isEmpty())
        return;
    if (points.size() <= kWholePoints && length(points) <= kWholeLength) {
        strokeWhole(painter, points, pen);
        return;
    }
    const QList<Run> parts = runs(points);
    const bool opaque = pen.color().alpha() == 255 && painter.opacity() == 1 &&
                        painter.compositionMode() == QPainter::CompositionMode_SourceOver;
    if (opaque)
        strokeRuns(painter, points, parts, pen);
    else
        strokeThroughLayer(painter, points, parts, pen);
}

} // namespace PolylineStroke
