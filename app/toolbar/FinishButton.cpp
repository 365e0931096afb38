/*
 * Draws a plate with a title and a return glyph side by side, each in its own font. The fixed
 * width is measured once from both texts, and painting lays them out with the same margin and gap.
 * A change to one of the two sums must be made in the other, or the glyph sits off its margin.
 */
#include "FinishButton.h"

#include "Palette.h"
#include "ToolbarStyle.h"
#include "Typography.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {
constexpr int kHeight = 31;
constexpr qreal kMargin = 13;
constexpr qreal kGap = 9;
constexpr qreal kCorner = 7;
constexpr qreal kGlyphSize = 17;
} // namespace

FinishButton::FinishButton(QWidget *parent)
    : QAbstractButton(parent), m_glyphFont(Typography::font(kGlyphSize)) {
    setText(QStringLiteral("Concluir"));
    setFont(Typography::font(ToolbarStyle::textSize, QFont::DemiBold));
    setFocusPolicy(Qt::NoFocus);
    // Must follow the text and font, which the size is measured from.
    setFixedSize(FinishButton::sizeHint());
}

QSize FinishButton::sizeHint() const {
    const qreal content = QFontMetricsF(font()).horizontalAdvance(text()) + kGap +
                          QFontMetricsF(m_glyphFont).horizontalAdvance(returnGlyph);
    return {int(std::ceil(content + 2 * kMargin)), kHeight};
}

void FinishButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor plate = Palette::mint;
    // A factor of 118 divides the plate's brightness by 1.18 while the button is held.
    if (isDown())
        plate = plate.darker(118);
    painter.fillPath(DarkStyle::continuousRoundedRect(rect(), kCorner), plate);
    painter.setPen(Qt::black);
    const QFontMetricsF titleMetrics(font());
    const QFontMetricsF glyphMetrics(m_glyphFont);
    // Both texts share the button's vertical centre rather than one baseline.
    const auto baseline = [this](const QFontMetricsF &metrics) {
        // For height 31, ascent 12 and descent 4 this gives 19.5: the text spans 7.5 to 23.5,
        // centred on 15.5.
        return (height() + metrics.ascent() - metrics.descent()) / 2;
    };
    painter.setFont(font());
    painter.drawText(QPointF(kMargin, baseline(titleMetrics)), text());
    painter.setFont(m_glyphFont);
    const qreal glyphX = kMargin + titleMetrics.horizontalAdvance(text()) + kGap;
    painter.drawText(QPointF(glyphX, baseline(glyphMetrics)), returnGlyph);
}
