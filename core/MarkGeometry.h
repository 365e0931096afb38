#pragma once

#include "Annotation.h"

#include <QFont>
#include <QPointF>
#include <QRectF>

// The sizes that decide where a mark paints, in view points. The painter, the
// canvas's repaint regions and its text entry all read them here: a size that
// changed in only one of them would leave stale pixels on screen, or a text
// field typed in another size than the mark it becomes.
namespace MarkGeometry {

// Text is laid out once at this pixel size and then scaled to the wanted
// points, so that no device's DPI enters its size.
inline constexpr int referencePixels = 256;

// The application font at the reference size, unhinted: hinting would fit
// the outlines to a pixel grid that the scaled outline no longer lies on.
QFont referenceFont(QFont::Weight weight);

// Text marks are painted, and typed before they become marks, in this weight.
inline constexpr QFont::Weight textWeight = QFont::DemiBold;

// Font size of a text mark of `width`.
double textSize(double width);

// Radius of the disc of a number mark of `width`.
double badgeRadius(double width);

// Width of the stroke of a marker of `width`.
double markerWidth(double width);

// Length of each wing of an arrow of `width` from `from` to `to`.
double arrowHead(QPointF from, QPointF to, double width);

// How far the mark's stroke reaches from its path, with room for antialiasing.
double strokeReach(const Annotation &mark);

// A rectangle holding every pixel the mark paints, antialiasing included;
// empty for a mark that paints nothing.
QRectF bounds(const Annotation &mark);

} // namespace MarkGeometry
