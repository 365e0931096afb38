#pragma once

#include "Annotation.h"
#include "MarkGeometry.h"

#include <QPainterPath>
#include <QRectF>

class QPainter;

// One row per kind of mark, read through MarkGeometry and Annotation::draw:
// adding a kind is adding a row, and nothing else asks which kind a mark is.
namespace MarkKinds {

struct Kind {
    MarkGeometry::Points points;
    MarkGeometry::Label label;
    // The mark is the area inside its outline, not a stroke along it.
    bool covers;
    QPainterPath (*outline)(const Annotation &mark);
    // Width of the stroke along the outline, from the mark's width.
    double (*strokeWidth)(double width);
    QRectF (*bounds)(const Annotation &mark);
    // Paints the mark on a painter whose antialiasing, pen (the mark's
    // colour and width, round caps) and brush (its colour) are set.
    void (*paint)(QPainter &painter, const Annotation &mark);
};

const Kind &of(DrawingTool tool);

} // namespace MarkKinds

// The painters the rows name, in AnnotationPainting.cpp.
namespace MarkPainters {

void nothing(QPainter &painter, const Annotation &mark);
// Strokes the outline with the painter's pen.
void outline(QPainter &painter, const Annotation &mark);
void pen(QPainter &painter, const Annotation &mark);
void marker(QPainter &painter, const Annotation &mark);
void text(QPainter &painter, const Annotation &mark);
void badge(QPainter &painter, const Annotation &mark);
void redaction(QPainter &painter, const Annotation &mark);

} // namespace MarkPainters
