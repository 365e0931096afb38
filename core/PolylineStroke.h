#pragma once

#include <QList>
#include <QPointF>

class QPainter;
class QPen;

namespace PolylineStroke {

// Strokes the polyline through `points` with `pen`, whose joins must be round,
// in a time that grows with the number of points. One point is a dot.
void draw(QPainter &painter, const QList<QPointF> &points, const QPen &pen);

} // namespace PolylineStroke
