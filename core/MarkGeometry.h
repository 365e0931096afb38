#pragma once

#include "Annotation.h"

#include <QFont>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>

// Where each kind of mark lies, in view points: its outline, the pixels it
// paints and the points that are on it. The painter (canvas and export
// alike), the canvas's repaint regions, its pointer and its text entry all
// read them here, and MarkKinds.cpp describes every kind once in one table:
// a kind told apart in several places would leave stale pixels on screen,
// or a mark that is hit where it is not painted.
namespace MarkGeometry {

// What a kind's points are, which is how a drag makes them.
enum class Points {
    none,    // no mark: the select tool drags out the capture area
    corners, // two opposite corners of a box, the press and the pointer
    ends,    // the two ends of a segment, the press and the pointer
    trail,   // every place the pointer passed, from the press on
    anchor,  // the one place a click puts it: a text's top left, a badge's centre
};
Points points(DrawingTool tool);

// What a kind's text is.
enum class Label {
    none,
    typed,   // typed by the user before the mark is made
    counted, // its place among the marks of its kind on the screen, from 1
};
Label label(DrawingTool tool);

// The outline of the mark: the line its stroke follows, or the edge of the
// area it covers (a redaction's box, a badge's disc with its label's box,
// the box of a text's lines). Empty for a mark without points.
QPainterPath outline(const Annotation &mark);

// The lines the mark's stroke follows, the outline as polylines; none for a
// mark that covers an area instead.
QList<QPolygonF> strokeLines(const Annotation &mark);

// How far the mark's stroke reaches from its lines, with room for antialiasing.
double strokeReach(const Annotation &mark);

// A rectangle holding every pixel the mark paints, antialiasing included;
// empty for a mark that paints nothing.
QRectF bounds(const Annotation &mark);

// Whether `point` lies on the mark as the user sees it, or within
// `tolerance` of it: on its stroke at the stroke's width, or inside the area
// it covers. The inside of a rectangle or an ellipse is not on it.
bool hits(const Annotation &mark, QPointF point, double tolerance);

// The sizes below are shared with the text entry, which must type in the
// size of the mark it becomes.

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

// Font size and weight of the label of a number mark of `width`.
double badgeLabelSize(double width);
inline constexpr QFont::Weight badgeLabelWeight = QFont::Bold;

// Width of the stroke of a marker of `width`.
double markerWidth(double width);

// Length of each wing of an arrow of `width` from `from` to `to`.
double arrowHead(QPointF from, QPointF to, double width);

} // namespace MarkGeometry
