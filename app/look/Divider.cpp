/*
 * The constructor fixes the thickness by orientation, ignoring the length for a horizontal rule,
 * and painting fills the whole widget with the stored colour.
 */
#include "Divider.h"

#include <QPainter>

Divider::Divider(Qt::Orientation orientation, const QColor &color, int length, QWidget *parent)
    : QWidget(parent), m_color(color) {
    if (orientation == Qt::Vertical) {
        setFixedSize(1, length);
    } else {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
}

void Divider::paintEvent(QPaintEvent *) {
    QPainter(this).fillRect(rect(), m_color);
}
