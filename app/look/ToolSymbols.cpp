// The symbols of the ten drawing tools, on the 24-unit grid of SymbolInk.h.

#include "SymbolInk.h"

#include <QTransform>

#include <array>

namespace {

// Maps x to 24 - x, so a point at 3 lands on 21 and the grid's margins stay equal.
QPainterPath mirroredX(const QPainterPath &path) {
    return QTransform(-1, 0, 0, 1, 24, 0).map(path);
}

QPainterPath mirroredY(const QPainterPath &path) {
    return QTransform(1, 0, 0, -1, 0, 24).map(path);
}

void viewfinder(const SymbolInk &ink) {
    QPainterPath corner;
    corner.moveTo(3, 8.5);
    corner.lineTo(3, 6);
    // Starts at the left of the circle, (3, 6), and turns clockwise to its top, (6, 3), where the
    // next line carries on.
    corner.arcTo(QRectF(3, 3, 6, 6), 180, -90);
    corner.lineTo(8.5, 3);
    QPainterPath corners = corner;
    corners.addPath(mirroredX(corner));
    corners.addPath(mirroredY(corner));
    // Mirroring both ways gives the corner diagonally opposite; all four go into one path and are
    // stroked together.
    corners.addPath(mirroredX(mirroredY(corner)));
    ink.strokePath(corners);
    QPainterPath centre;
    centre.addEllipse(QPointF(12, 12), 1.6, 1.6);
    ink.fillPath(centre);
}

void rectangle(const SymbolInk &ink) {
    QPainterPath path;
    path.addRoundedRect(QRectF(3, 5.5, 18, 13), 2.5, 2.5);
    ink.strokePath(path);
}

void circle(const SymbolInk &ink) {
    QPainterPath path;
    path.addEllipse(QPointF(12, 12), 9, 9);
    ink.strokePath(path);
}

void arrowUpRight(const SymbolInk &ink) {
    QPainterPath path;
    path.moveTo(5.5, 18.5);
    path.lineTo(18, 6);
    // A new subpath for the head, whose corner at (18, 6) is where the shaft ends.
    path.moveTo(8.5, 6);
    path.lineTo(18, 6);
    path.lineTo(18, 15.5);
    ink.strokePath(path);
}

void lineDiagonal(const SymbolInk &ink) {
    QPainterPath path;
    path.moveTo(5, 19);
    path.lineTo(19, 5);
    ink.strokePath(path);
}

// A sharpened pencil seen point down: the stub of its body, the cone and its lead.
void pencilTip(const SymbolInk &ink) {
    QPainterPath body;
    body.moveTo(8, 11);
    body.lineTo(8, 3.5);
    body.lineTo(16, 3.5);
    body.lineTo(16, 11);
    body.lineTo(12, 21);
    body.closeSubpath();
    // The outline is closed by now; this separate line marks where the body meets the cone.
    body.moveTo(8, 11);
    body.lineTo(16, 11);
    ink.strokePath(body);
    QPainterPath lead;
    // These points lie on the cone's edges: at y 17 the edge from (8, 11) to (12, 21) has covered
    // 6 of 10 units, so x is 8 + 4 * 0.6 = 10.4, and 13.6 on the other side. Moving the cone means
    // working them out again.
    lead.moveTo(10.4, 17);
    lead.lineTo(13.6, 17);
    lead.lineTo(12, 21);
    lead.closeSubpath();
    ink.fillPath(lead);
}

// A chisel-tipped marker standing over the stroke it leaves.
void highlighter(const SymbolInk &ink) {
    QPainterPath body;
    body.addRoundedRect(QRectF(8.5, 3, 7, 7.5), 1.5, 1.5);
    // Picks up at the lower edge of the rounded body, 3 + 7.5, and narrows by one unit on each
    // side.
    body.moveTo(8.5, 10.5);
    body.lineTo(9.5, 13.5);
    body.lineTo(14.5, 13.5);
    body.lineTo(15.5, 10.5);
    ink.strokePath(body, 0.85);
    QPainterPath tip;
    tip.moveTo(10.3, 13.5);
    tip.lineTo(13.7, 13.5);
    tip.lineTo(13.7, 15.6);
    tip.lineTo(10.3, 17.4);
    tip.closeSubpath();
    ink.fillPath(tip);
    QPainterPath trace;
    trace.moveTo(4.5, 20.5);
    trace.lineTo(19.5, 20.5);
    ink.strokePath(trace);
}

// A capital and a small letter a, drawn as strokes so no font is involved.
void textformat(const SymbolInk &ink) {
    QPainterPath capital;
    capital.moveTo(3, 19);
    capital.lineTo(8.25, 5);
    capital.lineTo(13.5, 19);
    // The bar stops just inside the legs' centre lines, which at y 14 are at about 4.9 and 11.6,
    // so its round ends vanish into their strokes.
    capital.moveTo(5.1, 14);
    capital.lineTo(11.4, 14);
    ink.strokePath(capital);
    QPainterPath small;
    small.addEllipse(QPointF(17.9, 16.1), 2.9, 2.9);
    // The stem stands on the bowl's right edge, 17.9 + 2.9 = 20.8, and ends at 19, the capital's
    // baseline.
    small.moveTo(20.8, 12.3);
    small.lineTo(20.8, 19);
    ink.strokePath(small, 0.9);
}

void numberCircle(const SymbolInk &ink) {
    QPainterPath ring;
    ring.addEllipse(QPointF(12, 12), 9, 9);
    ink.strokePath(ring);
    QPainterPath sign;
    sign.moveTo(10.6, 7.6);
    sign.lineTo(9.6, 16.4);
    sign.moveTo(14.4, 7.6);
    sign.lineTo(13.4, 16.4);
    sign.moveTo(7.8, 10.4);
    sign.lineTo(16.4, 10.4);
    sign.moveTo(7.6, 13.6);
    sign.lineTo(16.2, 13.6);
    // Thinner than the ring to keep the gaps between the crossing strokes open: at medium weight
    // 1.8 * 0.75 = 1.35.
    ink.strokePath(sign, 0.75);
}

// Filled to the outer edge of the stroked rectangle, so the two line up.
void rectangleFill(const SymbolInk &ink) {
    QPainterPath path;
    // The left edge is 0.8 outside the centre line rectangle() strokes at 3. The stroke width is
    // not used, so the shape is the same at every weight.
    path.addRoundedRect(QRectF(2.2, 4.7, 19.6, 14.6), 3, 3);
    ink.fillPath(path);
}

// These names are what lookups compare, letter for letter. The size must match the rows: one row
// fewer still compiles and leaves an entry with a null name and a null paint function.
constexpr std::array<SymbolEntry, 10> kToolSymbols = {{
    {"viewfinder", viewfinder},
    {"rectangle", rectangle},
    {"circle", circle},
    {"arrow.up.right", arrowUpRight},
    {"line.diagonal", lineDiagonal},
    {"pencil.tip", pencilTip},
    {"highlighter", highlighter},
    {"textformat", textformat},
    {"number.circle", numberCircle},
    {"rectangle.fill", rectangleFill},
}};

} // namespace

std::span<const SymbolEntry> toolSymbols() {
    // The span points into a static array, so it stays valid for the whole run.
    return kToolSymbols;
}
