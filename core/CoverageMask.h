#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRect>

// How much of each device pixel a polyline stroked with round joins covers,
// found segment by segment without a path: each segment is a capsule and the
// stroke is their union, so a pixel takes the largest coverage of any
// segment and nothing grows darker where the line meets or crosses itself.
namespace CoverageMask {

struct Stroke {
    QList<QPointF> points; // device pixels; two or more, no two neighbours equal
    double radius = 0;     // half the pen's width in device pixels
    bool flatEnds = false; // the first and last point cut square rather than round
};

// The coverage of `area` (device pixels) as a Format_Alpha8 image whose top
// left pixel is area.topLeft(), or a null image if it cannot be allocated.
// A pixel's coverage falls from full to none as its centre goes from half a
// pixel inside the stroke's edge to half a pixel outside.
QImage paint(const Stroke &stroke, QRect area);

} // namespace CoverageMask
