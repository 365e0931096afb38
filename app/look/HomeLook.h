#pragma once

#include "DarkStyle.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QStringList>

// The look of the home window on the shared dark style.
namespace HomeLook {

inline const QColor background = QColor::fromRgbF(0.045f, 0.06f, 0.075f, 1.0f);

// The dimmed foreground of secondary texts on a dark background.
inline const QColor secondary = DarkStyle::white(0.55);

QLabel *label(const QString &text, const QFont &font, const QColor &color);

// A symbol stands as tall as the capitals and descenders of the text of the
// same size, so its box is a third larger than the text.
int symbolBox(qreal points);

// The hot key's caps as this platform's keyboard names them.
QStringList hotKeyCaps();

} // namespace HomeLook
