#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPalette>
#include <QRectF>

// Our windows are dark whatever the desktop's scheme: the toolbar, its menus,
// the home window and the toast all read their shared look here.
namespace DarkStyle {

// White at `opacity`: the lines and secondary texts on a dark panel.
inline QColor white(qreal opacity) {
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}

// The palette of a dark panel, its menus and pop-up lists included.
QPalette palette();

// A rounded rectangle whose corners ease into the straight edges instead of
// meeting them in a circular arc: the curve starts earlier and bends
// gradually, which reads smoother at large radii.
QPainterPath continuousRoundedRect(const QRectF &rect, qreal radius);

} // namespace DarkStyle
