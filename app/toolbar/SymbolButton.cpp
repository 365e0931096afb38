/*
 * Paints one symbol whose ink and plate follow the button's checked, enabled and pressed states;
 * clicks are handled by whoever connects to it.
 */
#include "SymbolButton.h"

#include "Palette.h"
#include "Symbols.h"
#include "ToolbarStyle.h"

#include <QPainter>

namespace {
constexpr qreal kPlateRadius = 8;
} // namespace

SymbolButton::SymbolButton(QString symbol, QSize box, QWidget *parent)
    : QAbstractButton(parent), m_symbol(std::move(symbol)), m_box(box) {
    setFixedSize(box);
    // The canvas keeps the keyboard: Enter, Escape and the tool letters are its.
    setFocusPolicy(Qt::NoFocus);
}

QSize SymbolButton::sizeHint() const {
    return m_box;
}

void SymbolButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ink = isChecked() ? QColor(Qt::black) : DarkStyle::white(0.86);
    if (isChecked())
        painter.fillPath(DarkStyle::continuousRoundedRect(rect(), kPlateRadius), Palette::mint);
    // Disabled wins over pressed and sets a fixed opacity, while a press scales the current one:
    // 0.86 becomes about 0.47, and a checked black symbol 0.55.
    if (!isEnabled())
        ink.setAlphaF(0.28f);
    else if (isDown())
        ink.setAlphaF(ink.alphaF() * 0.55f);
    const qreal side = ToolbarStyle::toolSymbolBox;
    // The symbol keeps its size whatever the button's box: 22 in a 34-wide tool button leaves 6 on
    // each side.
    const QRectF box(QRectF(rect()).center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    Symbols::paint(painter, m_symbol, box, ink, Symbols::Weight::medium);
}
