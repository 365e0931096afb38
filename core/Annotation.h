#pragma once

#include "DrawingTool.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>

class QPainter;

// The most characters a mark's text holds: what the editor's text field takes
// (a line edit's own limit), and so what a marks file may give.
inline constexpr qsizetype kMaxTextLength = 32767;

// One mark on a capture. Points are in the canvas's view coordinates
// (logical points, origin top left), never in image pixels.
struct Annotation {
    DrawingTool tool = DrawingTool::rectangle;
    QList<QPointF> points;
    QColor color;
    double width = 0;
    QString text;

    Annotation() = default;
    Annotation(DrawingTool tool, QList<QPointF> points, QColor color, double width,
               QString text = {})
        : tool(tool), points(std::move(points)), color(color), width(width), text(std::move(text)) {
    }

    // Paints the mark in view coordinates; the caller's transform maps them to the device.
    // Leaves the painter's pen and brush set to the last colours it used.
    void draw(QPainter &painter) const;

    friend bool operator==(const Annotation &, const Annotation &) = default;
};
