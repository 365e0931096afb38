/*
 * Finds a symbol by name in the two families' tables and runs its paint function on a painter
 * already mapped to the 24 x 24 grid. paint() does the drawing; pixmap() runs it on a transparent
 * pixmap, and icon() hands the same choices to an icon engine. The SymbolInk methods are the way
 * back: paint functions call them to stroke or fill in the colour and width settled here.
 */
#include "Symbols.h"

#include "SymbolIconEngine.h"
#include "SymbolInk.h"

#include <QPainterPathStroker>

namespace {

const SymbolEntry *find(QStringView name) {
    // Tool symbols are searched first, so a name held by both families would give the tool's.
    for (const auto family : {toolSymbols(), commandSymbols()}) {
        for (const SymbolEntry &entry : family) {
            if (name == QLatin1StringView(entry.name))
                return &entry;
        }
    }
    return nullptr;
}

// Stroke widths in grid units, chosen to sit beside text of the same weight.
qreal strokeWidth(Symbols::Weight weight) {
    switch (weight) {
    case Symbols::Weight::regular:
        return 1.5;
    case Symbols::Weight::medium:
        return 1.8;
    case Symbols::Weight::bold:
        return 2.3;
    }
    return 1.8;
}

QPen roundPen(const QColor &color, qreal width) {
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

} // namespace

void SymbolInk::strokePath(const QPainterPath &path, qreal share) const {
    painter.strokePath(path, roundPen(color, stroke * share));
}

void SymbolInk::fillPath(const QPainterPath &path) const {
    painter.fillPath(path, color);
}

void SymbolInk::fillCutOut(const QPainterPath &shape, const QPainterPath &cut, qreal share) const {
    QPainterPathStroker stroker(roundPen(color, stroke * share));
    // The world transform stops at logical units, so the device-pixel ratio is multiplied in to
    // reach real pixels.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QTransform toDevice = painter.worldTransform() * QTransform::fromScale(dpr, dpr);
    const QPainterPath area =
        toDevice.map(shape).subtracted(toDevice.map(stroker.createStroke(cut)));
    painter.save();
    // The area is already in device pixels, and this scale cancels the ratio the painter applies
    // itself: at ratio 2, pixel 24 is drawn at logical 12.
    painter.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
    painter.fillPath(area, color);
    painter.restore();
}

namespace Symbols {

QStringList names() {
    QStringList list;
    for (const auto family : {toolSymbols(), commandSymbols()}) {
        for (const SymbolEntry &entry : family)
            list.append(QLatin1StringView(entry.name));
    }
    return list;
}

bool has(QStringView name) {
    return find(name) != nullptr;
}

bool paint(QPainter &painter, QStringView name, const QRectF &box, const QColor &color,
           Weight weight) {
    const SymbolEntry *entry = find(name);
    if (!entry || box.isEmpty())
        return false;
    const qreal side = qMin(box.width(), box.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Moves before scaling, so the offset is in the box's own units: a 40 x 20 box at the origin
    // gives side 20 and an offset of (10, 0).
    painter.translate(box.center() - QPointF(side / 2, side / 2));
    painter.scale(side / 24, side / 24);
    entry->paint(SymbolInk{painter, color, strokeWidth(weight)});
    painter.restore();
    return true;
}

QPixmap pixmap(QStringView name, const QColor &color, int logicalSize, qreal dpr, Weight weight) {
    if (!has(name) || logicalSize <= 0 || dpr <= 0)
        return {};
    const int devicePixels = qRound(logicalSize * dpr);
    QPixmap result(devicePixels, devicePixels);
    result.setDevicePixelRatio(dpr);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    // The box comes from the rounded pixel count, not from logicalSize: 17 points at 1.25 make 21
    // pixels, so the box is 16.8 points and ends at the pixmap's edge.
    paint(painter, name, QRectF(0, 0, devicePixels / dpr, devicePixels / dpr), color, weight);
    return result;
}

QIcon icon(QStringView name, const QColor &color, int logicalSize, Weight weight) {
    if (!has(name))
        return {};
    // The QIcon takes ownership of the engine.
    return QIcon(new SymbolIconEngine(name.toString(), color, logicalSize, weight));
}

} // namespace Symbols
