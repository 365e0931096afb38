#pragma once

#include <QFont>
#include <QString>

class QPainter;
class QPointF;

// Text sizes in the toolbar are given in points of the screen, that is in
// logical pixels. Qt's point sizes follow the screen's DPI (at 96 DPI a point is
// 1.333 logical pixels), so fonts are made here by their logical height.
namespace Typography {

// The application's font family at `logicalPixels` on every screen.
QFont font(qreal logicalPixels, QFont::Weight weight = QFont::Normal);
// The system's monospaced family at `logicalPixels`.
QFont mono(qreal logicalPixels, QFont::Weight weight = QFont::Normal);

// Read-outs that change while the user watches (sizes, widths) keep their
// place: every digit takes the advance of the widest one. Qt 6.4 cannot ask
// the font for its tabular figures, so the cells are laid out here.
qreal tabularWidth(const QFont &font, const QString &text);
// Draws `text` from the baseline point `origin`, each digit centred in its cell.
void drawTabular(QPainter &painter, const QPointF &origin, const QFont &font, const QString &text);

} // namespace Typography
