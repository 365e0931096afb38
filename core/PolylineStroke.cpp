// Qt's antialiasing rasteriser keeps the cells of each pixel row in a sorted
// list and walks the whole outline again for every band of rows its small
// memory pool holds, so one stroke costs far more than the sum of its parts
// once it is long or crosses itself: a scribble of 100,000 points took
// seconds. A stroke short enough to be cheap is still Qt's one path, exactly
// as before. A longer one is rasterised here: each segment is laid into a
// coverage mask in device pixels, where a pixel keeps the largest coverage
// any segment gives it, and the mask is laid on once in the pen's colour.
// That costs in proportion to the pixels the segments cover, leaves a
// translucent marker no darker where the line crosses itself, and shades
// edge pixels within a few steps of Qt. Should the mask not fit in memory,
// the stroke goes to Qt as short runs that share their end points (runs meet
// on a disc the width of the pen, which a round join covers), darker where a
// translucent one crosses itself but still there. A transform that rotates
// or stretches, which nothing here sets, gets Qt's one path.

#include "PolylineStroke.h"

#include "CoverageMask.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>

#include <cmath>

namespace {

constexpr double kSinglePointStub = 0.1;

// Device points closer than this are one.
constexpr double kSamePixel = 1e-3;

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

// The stroke's pixels on the device: its reach, within the device and the
// clip. Coverage is found per pixel, so a pixel comes out the same whatever
// part of the stroke the rectangle cuts off.
QRect maskArea(const QPainter &painter, const QList<QPointF> &pixels, double radius) {
    const double reach = radius + 1;
    QRect area =
        QPolygonF(pixels).boundingRect().adjusted(-reach, -reach, reach, reach).toAlignedRect();
    const QPaintDevice *device = painter.device();
    const double ratio = device->devicePixelRatio();
    area &= QRect(0, 0, int(std::ceil(device->width() * ratio)),
                  int(std::ceil(device->height() * ratio)));
    if (painter.hasClipping())
        area &= painter.deviceTransform()
                    .mapRect(painter.clipBoundingRect())
                    .toAlignedRect()
                    .adjusted(-1, -1, 1, 1);
    return area;
}

// The points in device pixels, neighbours that coincide taken as one; a
// stroke that never moves is a stub, as Qt strokes it.
QList<QPointF> devicePoints(const QTransform &toDevice, const QList<QPointF> &points) {
    QList<QPointF> pixels;
    pixels.reserve(points.size());
    for (QPointF point : points) {
        const QPointF pixel = toDevice.map(point);
        if (pixels.isEmpty() || distance(pixels.last(), pixel) > kSamePixel)
            pixels.append(pixel);
    }
    if (pixels.size() == 1)
        pixels.append(toDevice.map(points.first() + QPointF(kSinglePointStub, 0)));
    return pixels;
}

// The pen's colour on every pixel in the share of it that the stroke covers.
QImage tint(const QImage &mask, const QColor &color) {
    QImage image(mask.size(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    const QRgb ink = qPremultiply(color.rgba());
    QRgb shades[256];
    for (int cover = 0; cover < 256; ++cover)
        shades[cover] = qRgba(qRed(ink) * cover / 255, qGreen(ink) * cover / 255,
                              qBlue(ink) * cover / 255, qAlpha(ink) * cover / 255);
    for (int y = 0; y < mask.height(); ++y) {
        const uchar *cover = mask.constScanLine(y);
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < mask.width(); ++x)
            row[x] = shades[cover[x]];
    }
    return image;
}

// Laid on with no transform, pixel for pixel on the device, under the
// painter's clip, opacity and composition.
void strokeThroughMask(QPainter &painter, const QList<QPointF> &points, const QPen &pen) {
    const QTransform toDevice = painter.deviceTransform();
    const double scale = std::abs(toDevice.m11());
    CoverageMask::Stroke stroke;
    stroke.points = devicePoints(toDevice, points);
    stroke.radius = pen.widthF() / 2 * scale;
    stroke.flatEnds = pen.capStyle() == Qt::FlatCap;
    const QRect area = maskArea(painter, stroke.points, stroke.radius);
    if (area.isEmpty())
        return;
    const QImage image = tint(CoverageMask::paint(stroke, area), pen.color());
    if (image.isNull()) { // too large to allocate: darker crossings rather than no mark
        strokeRuns(painter, points, runs(points), pen);
        return;
    }
    painter.save();
    painter.resetTransform();
    painter.setWorldTransform(painter.deviceTransform().inverted());
    painter.drawImage(area.topLeft(), image);
    painter.restore();
}

// Only a transform that scales both ways alike keeps a round pen round in
// device pixels; the mask knows no other.
bool scalesEvenly(const QTransform &toDevice) {
    const double sx = std::abs(toDevice.m11());
    const double sy = std::abs(toDevice.m22());
    return toDevice.type() <= QTransform::TxScale && sx > 0 && std::abs(sx - sy) <= 1e-9 * sx;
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
    if (scalesEvenly(painter.deviceTransform()) && pen.capStyle() != Qt::SquareCap)
        strokeThroughMask(painter, points, pen);
    else
        strokeWhole(painter, points, pen); // slow, but no cheaper way is right here
}

} // namespace PolylineStroke
