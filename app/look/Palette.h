#pragma once

#include "EditingColors.h"

#include <QColor>

// The fixed colours of our windows, in sRGB as the dark appearance shows
// them. Everything that paints one of them reads it here.
namespace Palette {

// The accent: the same green as the marks' own.
inline const QColor mint = EditingColors::mint;
// Warnings.
inline const QColor orange = QColor(255, 159, 10);

} // namespace Palette
