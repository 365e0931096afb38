/*
 * Two display widgets that handle no input and paint themselves. The symbol's size is fixed when
 * it is made, while the text label's hint follows its text, so a new text must reach the layout as
 * well as the screen.
 */
#include "ToolbarLabels.h"

#include "Symbols.h"
#include "ToolbarStyle.h"
#include "Typography.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

SymbolLabel::SymbolLabel(QString symbol, QColor color, qreal box, qreal margin, QWidget *parent)
    : QWidget(parent), m_symbol(std::move(symbol)), m_color(color), m_box(box) {
    // The margin widens the label only sideways: a box of 28 with margin 5 makes it 38 by 28.
    setFixedSize(int(std::ceil(box + 2 * margin)), int(std::ceil(box)));
}

void SymbolLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QRectF box(QRectF(rect()).center() - QPointF(m_box / 2, m_box / 2), QSizeF(m_box, m_box));
    Symbols::paint(painter, m_symbol, box, m_color, Symbols::Weight::bold);
}

TabularLabel::TabularLabel(QColor color, const QFont &font, QWidget *parent)
    : QWidget(parent), m_color(color) {
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TabularLabel::setText(const QString &text) {
    // The toolbar sets the text on every refresh, so an unchanged one costs no new layout.
    if (m_text == text)
        return;
    m_text = text;
    updateGeometry();
    // Still needed when the width stays the same, as the layout then has no reason to repaint the
    // label.
    update();
}

QSize TabularLabel::sizeHint() const {
    return {int(std::ceil(Typography::tabularWidth(font(), m_text))),
            int(std::ceil(QFontMetricsF(font()).height()))};
}

void TabularLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(m_color);
    const QFontMetricsF metrics(font());
    const qreal baseline = (height() + metrics.ascent() - metrics.descent()) / 2;
    Typography::drawTabular(painter, QPointF(0, baseline), font(), m_text);
}
