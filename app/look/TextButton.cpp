/*
 * Draws a button as bare text, sized to that text and dimmed while it is held down.
 */
#include "TextButton.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

TextButton::TextButton(const QString &text, QColor color, const QFont &font, QWidget *parent)
    : QAbstractButton(parent), m_color(color) {
    setText(text);
    setFont(font);
    setFocusPolicy(Qt::NoFocus);
}

QSize TextButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Rounded up, so a text 40.2 wide gets 41 and is not clipped.
    return {int(std::ceil(metrics.horizontalAdvance(text()))), int(std::ceil(metrics.height()))};
}

void TextButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    QColor color = m_color;
    // Scales the colour's own alpha, so a translucent colour dims in proportion.
    if (isDown())
        color.setAlphaF(color.alphaF() * 0.6f);
    painter.setPen(color);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
}
