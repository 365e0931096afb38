#include "RepaintRegions.h"

#include "CaptureGeometry.h"
#include "MarkGeometry.h"

#include <QList>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace RepaintRegions {

namespace {

// Room around a selection's edges: corner marks reach 3 points out, the
// outline 0.75, plus antialiasing.
constexpr int kSelectionBand = 5;
// Longest stretch of a slanted segment covered by one rectangle.
constexpr double kPiece = 16;

QRectF grown(const QRectF &box, double by) {
    return box.adjusted(-by, -by, by, by);
}

QRectF around(QPointF point, double by) {
    return QRectF(point.x() - by, point.y() - by, 2 * by, 2 * by);
}

// Union of many rectangles, merged in pairs so the cost stays near n log n.
QRegion unite(QList<QRegion> parts) {
    if (parts.isEmpty())
        return {};
    while (parts.size() > 1) {
        QList<QRegion> merged;
        merged.reserve(parts.size() / 2 + 1);
        for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
            merged.append(parts[i].united(parts[i + 1]));
        if (parts.size() % 2)
            merged.append(parts.last());
        parts = std::move(merged);
    }
    return parts.first();
}

void addSegment(QList<QRegion> &parts, QPointF a, QPointF b, double reach) {
    const double slant = std::min(std::abs(b.x() - a.x()), std::abs(b.y() - a.y()));
    const int pieces = std::max(1, int(std::ceil(slant / kPiece)));
    QPointF from = a;
    for (int i = 1; i <= pieces; ++i) {
        const QPointF to = i == pieces ? b : a + (b - a) * (double(i) / pieces);
        parts.append(QRegion(grown(CaptureGeometry::rect(from, to), reach).toAlignedRect()));
        from = to;
    }
}

void addPolyline(QList<QRegion> &parts, const QPolygonF &points, double reach, qsizetype from = 0) {
    if (points.size() == 1 || from == points.size() - 1) {
        parts.append(QRegion(around(points.last(), reach).toAlignedRect()));
        return;
    }
    for (qsizetype i = std::max<qsizetype>(from, 0); i + 1 < points.size(); ++i)
        addSegment(parts, points[i], points[i + 1], reach);
}

} // namespace

bool isDimmed(const std::optional<QRectF> &selection) {
    return selection && selection->width() > 1 && selection->height() > 1;
}

// A stroke costs rectangles along its lines; a mark that covers an area, its bounds.
QRegion mark(const Annotation &mark) {
    const QList<QPolygonF> lines = MarkGeometry::strokeLines(mark);
    if (lines.isEmpty())
        return QRegion(MarkGeometry::bounds(mark).toAlignedRect());
    const double reach = MarkGeometry::strokeReach(mark);
    QList<QRegion> parts;
    for (const QPolygonF &line : lines)
        addPolyline(parts, line, reach);
    return unite(std::move(parts));
}

QRegion markChange(const std::optional<Annotation> &before,
                   const std::optional<Annotation> &after) {
    if (!before && !after)
        return {};
    if (!before || !after)
        return mark(before ? *before : *after);
    if (*before == *after)
        return {};
    const bool grows =
        MarkGeometry::points(after->tool) == MarkGeometry::Points::trail &&
        before->tool == after->tool && before->color == after->color &&
        before->width == after->width && !before->points.isEmpty() &&
        before->points.size() <= after->points.size() &&
        std::equal(before->points.cbegin(), before->points.cend(), after->points.cbegin());
    if (grows) {
        // Earlier segments stay as they were; the old end turns from a cap
        // into a join, which lies within the first new segment's reach.
        QList<QRegion> parts;
        addPolyline(parts, QPolygonF(after->points), MarkGeometry::strokeReach(*after),
                    before->points.size() - 1);
        return unite(std::move(parts));
    }
    return mark(*before).united(mark(*after));
}

qsizetype sharedPrefix(const QList<Annotation> &before, const QList<Annotation> &after) {
    if (before.size() == after.size() && before.constData() == after.constData())
        return before.size();
    qsizetype same = 0;
    while (same < before.size() && same < after.size() && before[same] == after[same])
        ++same;
    return same;
}

QRegion marksChange(const QList<Annotation> &before, const QList<Annotation> &after) {
    const qsizetype same = sharedPrefix(before, after);
    QList<QRegion> parts;
    for (qsizetype i = same; i < before.size(); ++i)
        parts.append(QRegion(MarkGeometry::bounds(before[i]).toAlignedRect()));
    for (qsizetype i = same; i < after.size(); ++i)
        parts.append(QRegion(MarkGeometry::bounds(after[i]).toAlignedRect()));
    return unite(std::move(parts));
}

QRegion selectionChange(const std::optional<QRectF> &before, const std::optional<QRectF> &after,
                        const QRect &bounds) {
    const bool dimmedBefore = isDimmed(before);
    const bool dimmedAfter = isDimmed(after);
    if (dimmedBefore != dimmedAfter)
        return QRegion(bounds);
    if (!dimmedBefore || *before == *after)
        return {};
    auto band = [](const QRect &r) {
        const int m = kSelectionBand;
        return QRegion(r.adjusted(-m, -m, m, m)).subtracted(QRegion(r.adjusted(m, m, -m, -m)));
    };
    const QRect a = before->toAlignedRect();
    const QRect b = after->toAlignedRect();
    return QRegion(a).xored(QRegion(b)).united(band(a)).united(band(b)).intersected(bounds);
}

} // namespace RepaintRegions
