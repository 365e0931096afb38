#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// View coordinates are logical points with the origin at the top left of a
// screen's canvas; pixel coordinates are pixels of that screen's frozen image.
// The two differ only by a scale per axis, never by a flip.
namespace CaptureGeometry {

// The rectangle spanned by two pointer positions, always of non-negative size.
QRectF rect(QPointF from, QPointF to);

// The whole-pixel rectangle of the frozen image that covers `selection`
// (the whole canvas when absent), cut to the canvas and the image.
// Gives the zero rectangle when nothing of the canvas is selected.
QRectF pixelCrop(std::optional<QRectF> selection, QSizeF size, QSizeF pixels);

} // namespace CaptureGeometry
