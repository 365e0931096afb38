#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QStringList>
#include <QStringView>

class QPainter;

// Our own vector symbols, looked up by the symbol names the tools and the
// toolbar use ("viewfinder", "arrow.up.right", ...). They are painted, never
// stored as bitmaps, so they are sharp at any size, in any colour and at any
// device-pixel ratio.
namespace Symbols {

// Line weight of the strokes, matching the weight of the text beside them.
enum class Weight { regular, medium, bold };

// Every name that can be painted.
QStringList names();
bool has(QStringView name);

// Paints the symbol centred in the largest square inside `box`, leaving no ink
// outside it. An unknown name paints nothing and answers false.
bool paint(QPainter &painter, QStringView name, const QRectF &box, const QColor &color,
           Weight weight = Weight::medium);

// A transparent pixmap `logicalSize` points square at `dpr` device pixels per
// point; null for an unknown name.
QPixmap pixmap(QStringView name, const QColor &color, int logicalSize, qreal dpr,
               Weight weight = Weight::medium);

// An icon that paints itself at whatever size and ratio it is asked for;
// disabled, it fades. Null for an unknown name. `logicalSize` is its natural size.
QIcon icon(QStringView name, const QColor &color, int logicalSize, Weight weight = Weight::medium);

} // namespace Symbols
