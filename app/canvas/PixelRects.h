#pragma once

#include <QList>
#include <QRectF>
#include <QTransform>

// Rectangle arithmetic in view points for splitting a repaint by device
// pixel: which pixels a rectangle covers wholly and which it only touches.
namespace PixelRects {

// The device pixels wholly inside `rect` and those it touches at all, both
// mapped back to view points, for a painter whose device transform is
// `toDevice` (a scale and a translation).
struct Coverage {
    QRectF whole;
    QRectF touched;
};
Coverage coverage(const QRectF &rect, const QTransform &toDevice);

// `from` minus `cut`, as up to four rectangles (above, below, left, right).
QList<QRectF> subtract(const QRectF &from, const QRectF &cut);

} // namespace PixelRects
