// The symbols of commands and notices, on the 24-unit grid of SymbolInk.h.

#include "SymbolInk.h"

#include <QTransform>

#include <array>

namespace {

// Maps x to 24 - x and leaves y alone, so the arrow tip at (4, 9) lands at (20, 9).
QPainterPath mirroredX(const QPainterPath &path) {
    return QTransform(-1, 0, 0, 1, 24, 0).map(path);
}

// Draws the head first, then starts again at its tip for the shaft. The forward arrow mirrors this
// same path, so a change here alters both symbols.
QPainterPath uturnBackward() {
    QPainterPath path;
    path.moveTo(8, 5);
    path.lineTo(4, 9);
    path.lineTo(8, 13);
    path.moveTo(4, 9);
    path.lineTo(15, 9);
    // Starts at the top of the circle, (15, 9), where the line ended, and sweeps clockwise to (15,
    // 19); the negative angle is what makes it bulge right.
    path.arcTo(QRectF(10, 9, 10, 10), 90, -180);
    path.lineTo(9, 19);
    return path;
}

void arrowUturnBackward(const SymbolInk &ink) {
    ink.strokePath(uturnBackward());
}

void arrowUturnForward(const SymbolInk &ink) {
    ink.strokePath(mirroredX(uturnBackward()));
}

void xmark(const SymbolInk &ink) {
    QPainterPath path;
    path.moveTo(6, 6);
    path.lineTo(18, 18);
    path.moveTo(18, 6);
    path.lineTo(6, 18);
    ink.strokePath(path);
}

// The tick is cut out of the disc, so whatever lies beneath shows through it.
void checkmarkCircleFill(const SymbolInk &ink) {
    QPainterPath disc;
    disc.addEllipse(QPointF(12, 12), 10, 10);
    QPainterPath tick;
    tick.moveTo(7.5, 12.3);
    tick.lineTo(10.6, 15.4);
    tick.lineTo(16.5, 8.8);
    ink.fillCutOut(disc, tick, 1.1);
}

void lockShield(const SymbolInk &ink) {
    QPainterPath shield;
    shield.moveTo(12, 3);
    shield.lineTo(20, 6);
    shield.lineTo(20, 11.5);
    // The two curves mirror each other about x = 12 and meet at the bottom point (12, 21).
    shield.cubicTo(20, 16.2, 16.6, 19.4, 12, 21);
    shield.cubicTo(7.4, 19.4, 4, 16.2, 4, 11.5);
    shield.lineTo(4, 6);
    shield.closeSubpath();
    ink.strokePath(shield);
    QPainterPath shackle;
    shackle.moveTo(10.2, 11);
    shackle.lineTo(10.2, 9.6);
    // Runs clockwise over the top from (10.2, 9.6) to (13.8, 9.6); both legs then end at y = 11,
    // the top edge of the body.
    shackle.arcTo(QRectF(10.2, 7.8, 3.6, 3.6), 180, -180);
    shackle.lineTo(13.8, 11);
    ink.strokePath(shackle, 0.7);
    QPainterPath body;
    body.addRoundedRect(QRectF(8.8, 11, 6.4, 4.8), 1, 1);
    ink.fillPath(body);
}

void exclamationmarkTriangle(const SymbolInk &ink) {
    QPainterPath triangle;
    triangle.moveTo(12, 3.5);
    triangle.lineTo(21, 19.5);
    triangle.lineTo(3, 19.5);
    triangle.closeSubpath();
    ink.strokePath(triangle);
    QPainterPath bar;
    bar.moveTo(12, 9);
    bar.lineTo(12, 13.2);
    ink.strokePath(bar);
    // The dot spans y 15.25 to 17.55, clear of the bar's end at 13.2.
    QPainterPath dot;
    dot.addEllipse(QPointF(12, 16.4), 1.15, 1.15);
    ink.fillPath(dot);
}

void chevronDown(const SymbolInk &ink) {
    QPainterPath path;
    path.moveTo(5, 9);
    path.lineTo(12, 16);
    path.lineTo(19, 9);
    ink.strokePath(path);
}

// The halves mirror each other about y = 12: 9 pairs with 15, and 4 with 20.
void chevronUpChevronDown(const SymbolInk &ink) {
    QPainterPath path;
    path.moveTo(7, 9);
    path.lineTo(12, 4);
    path.lineTo(17, 9);
    path.moveTo(7, 15);
    path.lineTo(12, 20);
    path.lineTo(17, 15);
    ink.strokePath(path);
}

// Pairs each name with its drawing function. The array size must follow the number of rows: a
// surplus row does not compile, while a missing one leaves an empty entry.
constexpr std::array<SymbolEntry, 8> kCommandSymbols = {{
    {"arrow.uturn.backward", arrowUturnBackward},
    {"arrow.uturn.forward", arrowUturnForward},
    {"xmark", xmark},
    {"checkmark.circle.fill", checkmarkCircleFill},
    {"lock.shield", lockShield},
    {"exclamationmark.triangle", exclamationmarkTriangle},
    {"chevron.down", chevronDown},
    {"chevron.up.chevron.down", chevronUpChevronDown},
}};

} // namespace

// The span points into a constant array of static lifetime, so callers may keep it.
std::span<const SymbolEntry> commandSymbols() {
    return kCommandSymbols;
}
