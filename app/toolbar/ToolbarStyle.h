#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPalette>
#include <QRectF>

// The toolbar's fixed look: it is dark whatever the desktop's scheme.
namespace ToolbarStyle {

inline const QColor background = QColor::fromRgbF(0.065f, 0.08f, 0.1f, 0.98f);

inline QColor white(qreal opacity) {
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}

inline const QColor border = white(0.15);
inline const QColor divider = white(0.15);

// Font sizes and the symbols' boxes, in points.
inline constexpr qreal textSize = 13;
inline constexpr qreal toolSymbolBox = 22;   // beside 16-point medium text
inline constexpr qreal headerSymbolBox = 28; // beside 21-point bold text

// The palette of every part of the toolbar, its menus and pop-up lists included.
QPalette darkPalette();

// A rounded rectangle whose corners ease into the straight edges instead of
// meeting them in a circular arc: the curve starts earlier and bends
// gradually, which reads smoother at large radii.
QPainterPath continuousRoundedRect(const QRectF &rect, qreal radius);

} // namespace ToolbarStyle
