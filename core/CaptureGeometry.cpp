/*
 * Turns two pointer positions into a rectangle, and a selection in view points into whole image
 * pixels. The selection is cut to the canvas, scaled per axis, rounded outwards and cut again to
 * the image.
 */
#include "CaptureGeometry.h"

#include <algorithm>
#include <cmath>

namespace CaptureGeometry {

QRectF rect(QPointF from, QPointF to) {
    return QRectF(std::min(from.x(), to.x()), std::min(from.y(), to.y()),
                  std::abs(to.x() - from.x()), std::abs(to.y() - from.y()));
}

namespace {

// Overlap of two standardised rectangles; nullopt when they do not meet.
// Unlike QRectF::intersected, touching edges and zero-size rectangles inside
// the bounds still overlap, as the platform's rectangle intersection has it.
std::optional<QRectF> overlap(const QRectF &a, const QRectF &b) {
    const double left = std::max(a.left(), b.left());
    const double top = std::max(a.top(), b.top());
    const double right = std::min(a.right(), b.right());
    const double bottom = std::min(a.bottom(), b.bottom());
    if (right < left || bottom < top)
        return std::nullopt;
    return QRectF(left, top, right - left, bottom - top);
}

} // namespace

QRectF pixelCrop(std::optional<QRectF> selection, QSizeF size, QSizeF pixels) {
    const QRectF canvas(0, 0, size.width(), size.height());
    const QRectF wanted = selection.value_or(canvas).normalized();
    const std::optional<QRectF> inside = overlap(wanted, canvas);
    // Leaves before the divisions below when the selection misses the canvas or the canvas has no
    // area; written as a negated comparison, the test also catches NaN.
    if (!inside || !(size.width() > 0) || !(size.height() > 0))
        return QRectF();

    const double x = inside->x() * pixels.width() / size.width();
    const double y = inside->y() * pixels.height() / size.height();
    const double w = inside->width() * pixels.width() / size.width();
    const double h = inside->height() * pixels.height() / size.height();

    // Rounding outwards keeps pixels that are only partly selected: at a scale of 1.5, x from 3 to
    // 7 becomes 4.5 to 10.5, hence columns 4 to 11, seven wide.
    const double left = std::floor(x);
    const double top = std::floor(y);
    const double right = std::ceil(x + w);
    const double bottom = std::ceil(y + h);
    // Rounding error in x + w can lift ceil() one pixel past the image, so the result is cut once
    // more.
    const std::optional<QRectF> cropped = overlap(QRectF(left, top, right - left, bottom - top),
                                                  QRectF(0, 0, pixels.width(), pixels.height()));
    return cropped.value_or(QRectF());
}

} // namespace CaptureGeometry
