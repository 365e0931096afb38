#pragma once

#include <QColor>
#include <QPainter>
#include <QPainterPath>

#include <span>

// What a symbol's paint function draws with. Every symbol is drawn on a
// 24 x 24 grid that the caller has already mapped onto its box; strokes keep
// their centre lines within 3..21 and fills within 2..22, so even the bold
// stroke leaves no ink outside the box.
struct SymbolInk {
    QPainter &painter;
    QColor color;
    qreal stroke; // in grid units

    // Round caps and joins; `share` thins or thickens this one path.
    void strokePath(const QPainterPath &path, qreal share = 1.0) const;
    void fillPath(const QPainterPath &path) const;
    // Fills `shape` less the area a stroke of `cut` covers. The difference is
    // taken at device resolution, where Qt flattens curves finely enough.
    void fillCutOut(const QPainterPath &shape, const QPainterPath &cut, qreal share = 1.0) const;
};

struct SymbolEntry {
    const char *name;
    void (*paint)(const SymbolInk &ink);
};

// The two families: the tools' symbols and the command and status symbols.
std::span<const SymbolEntry> toolSymbols();
std::span<const SymbolEntry> commandSymbols();
