#include "PixelRects.h"

#include <cmath>

namespace PixelRects {

namespace {

// Mapping view points to pixels leaves rounding dust on whole numbers.
constexpr double kDust = 1e-6;

} // namespace

Coverage coverage(const QRectF &rect, const QTransform &toDevice) {
    const QRectF device = toDevice.mapRect(rect);
    const QRectF whole(
        QPointF(std::ceil(device.left() - kDust), std::ceil(device.top() - kDust)),
        QPointF(std::floor(device.right() + kDust), std::floor(device.bottom() + kDust)));
    const QRectF touched(
        QPointF(std::floor(device.left() + kDust), std::floor(device.top() + kDust)),
        QPointF(std::ceil(device.right() - kDust), std::ceil(device.bottom() - kDust)));
    const QTransform toView = toDevice.inverted();
    return {whole.isValid() ? toView.mapRect(whole) : QRectF(), toView.mapRect(touched)};
}

QList<QRectF> subtract(const QRectF &from, const QRectF &cut) {
    const QRectF overlap = from.intersected(cut);
    if (overlap.isEmpty())
        return from.isEmpty() ? QList<QRectF>() : QList<QRectF>{from};
    QList<QRectF> parts;
    auto add = [&](const QRectF &part) {
        if (!part.isEmpty())
            parts.append(part);
    };
    add(QRectF(QPointF(from.left(), from.top()), QPointF(from.right(), overlap.top())));
    add(QRectF(QPointF(from.left(), overlap.bottom()), QPointF(from.right(), from.bottom())));
    add(QRectF(QPointF(from.left(), overlap.top()), QPointF(overlap.left(), overlap.bottom())));
    add(QRectF(QPointF(overlap.right(), overlap.top()), QPointF(from.right(), overlap.bottom())));
    return parts;
}

} // namespace PixelRects
