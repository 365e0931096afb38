/*
 * Draws a fixed-size button that shows a line width and pops up a menu of widths just below
 * itself. Picking an item only emits widthChosen; the title stays as it was until setWidthValue is
 * called, so the owner of the width has to pass the new value back.
 */
#include "WidthMenu.h"

#include "Symbols.h"
#include "ToolbarStyle.h"
#include "Typography.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>

#include <cmath>

namespace {
const QSize kSize(60, 26);
constexpr qreal kCorner = 7;
constexpr qreal kPadding = 9;
constexpr qreal kChevron = 9;
} // namespace

WidthMenu::WidthMenu(QWidget *parent) : QAbstractButton(parent), m_menu(new QMenu(this)) {
    setFixedSize(kSize);
    setFocusPolicy(Qt::NoFocus);
    setFont(Typography::font(ToolbarStyle::textSize));
    m_menu->setFont(font());
    // A menu is a window of its own and takes nothing from its parent's palette.
    m_menu->setPalette(DarkStyle::palette());
    for (const int choice : choices) {
        QAction *action = m_menu->addAction(title(choice));
        connect(action, &QAction::triggered, this, [this, choice] { emit widthChosen(choice); });
    }
    connect(this, &QAbstractButton::clicked, this, &WidthMenu::open);
    // The title is shaded while the menu is up.
    connect(m_menu, &QMenu::aboutToShow, this, qOverload<>(&QWidget::update));
    connect(m_menu, &QMenu::aboutToHide, this, qOverload<>(&QWidget::update));
    // Until the first setWidthValue the title reads "3 px"; no signal goes out for it.
    setText(title(3));
}

QString WidthMenu::title(double width) {
    // The cast selects the integer overload, so no decimal point or exponent can get into the
    // title.
    return QString::number(static_cast<long long>(std::trunc(width))) + QStringLiteral(" px");
}

void WidthMenu::setWidthValue(double width) {
    setText(title(width));
    update();
}

QSize WidthMenu::sizeHint() const {
    return kSize;
}

void WidthMenu::open() {
    m_menu->popup(mapToGlobal(QPoint(0, height() + 2)));
}

void WidthMenu::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillPath(DarkStyle::continuousRoundedRect(area, kCorner),
                     DarkStyle::white(isDown() || m_menu->isVisible() ? 0.16 : 0.08));
    const QFontMetricsF metrics(font());
    // Centres the text by its ascent and descent: with 12 and 4 in a height of 26 the baseline
    // falls at 17, leaving 5 above and 5 below.
    const qreal baseline = (height() + metrics.ascent() - metrics.descent()) / 2;
    painter.setPen(Qt::white);
    Typography::drawTabular(painter, QPointF(kPadding, baseline), font(), text());
    const QRectF chevron(width() - kPadding - kChevron, (height() - kChevron) / 2, kChevron,
                         kChevron);
    Symbols::paint(painter, u"chevron.down", chevron, DarkStyle::white(0.7), Symbols::Weight::bold);
}
