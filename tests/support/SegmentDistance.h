#pragma once

#include <QPointF>

#include <algorithm>
#include <cmath>

// How far `p` lies from the segment from `a` to `b`: the yardstick the stroke
// tests hold painted coverage against.
inline double distanceToSegment(QPointF p, QPointF a, QPointF b) {
    const QPointF ab = b - a;
    const double squared = QPointF::dotProduct(ab, ab);
    const double t =
        squared > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / squared, 0.0, 1.0) : 0.0;
    const QPointF nearest = a + t * ab;
    return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}
