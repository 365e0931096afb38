/*
 * Paints a colour dot inside a ring and leaves the checked state to the base button, which
 * repaints when it changes. The click handler and the button group that allows one checked swatch
 * belong to the toolbar.
 */
#include "SwatchButton.h"

#include "ToolbarStyle.h"

#include <QPainter>

namespace {
const QSize kBox(25, 27);
constexpr qreal kDotDiameter = 17;
constexpr qreal kRingDiameter = 23;
constexpr qreal kRingWidth = 2;
} // namespace

SwatchButton::SwatchButton(QString name, QColor color, QWidget *parent)
    : QAbstractButton(parent), m_name(std::move(name)), m_color(color) {
    setFixedSize(kBox);
    // Checkable, so that assistive technology tells which colour is on.
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(m_name);
    setAccessibleName(m_name);
}

QSize SwatchButton::sizeHint() const {
    return kBox;
}

void SwatchButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(centre, kDotDiameter / 2, kDotDiameter / 2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(DarkStyle::white(isChecked() ? 1.0 : 0.15), kRingWidth));
    // The pen straddles the 23-wide circle, so the ring covers 21 to 25: it just fits the box's
    // width and leaves a gap of 2 around the 17-wide dot.
    painter.drawEllipse(centre, kRingDiameter / 2, kRingDiameter / 2);
}
