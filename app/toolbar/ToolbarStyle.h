#pragma once

#include "DarkStyle.h"

#include <QColor>

// The toolbar's own measures on the shared dark look.
namespace ToolbarStyle {

inline const QColor background = QColor::fromRgbF(0.065f, 0.08f, 0.1f, 0.98f);
inline const QColor border = DarkStyle::white(0.15);
inline const QColor divider = DarkStyle::white(0.15);

// Font sizes and the symbols' boxes, in points.
inline constexpr qreal textSize = 13;
inline constexpr qreal toolSymbolBox = 22;   // beside 16-point medium text
inline constexpr qreal headerSymbolBox = 28; // beside 21-point bold text

} // namespace ToolbarStyle
