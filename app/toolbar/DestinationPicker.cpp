/*
 * A combo box whose item positions stand for the destinations. A choice travels from the index
 * change to destinationPicked, which the toolbar passes to the editor; the editor's value comes
 * back through showDestination, which stays silent. Both ways rest on the same order, so the
 * enum's values must count from 0 as allCases lists them.
 */
#include "DestinationPicker.h"

#include "Symbols.h"
#include "ToolbarStyle.h"
#include "Typography.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QPainter>
#include <QSignalBlocker>

namespace {
constexpr int kWidth = 187;
constexpr int kHeight = 26;
constexpr qreal kCorner = 7;
constexpr qreal kPadding = 10;
constexpr qreal kChevrons = 12;
} // namespace

DestinationPicker::DestinationPicker(QWidget *parent) : QComboBox(parent) {
    setFixedSize(kWidth, kHeight);
    setFocusPolicy(Qt::NoFocus);
    setFont(Typography::font(ToolbarStyle::textSize));
    for (const ExportDestination destination : ExportDestinations::allCases)
        addItem(label(destination));
    // The list is a window of its own and takes nothing from its parent's palette.
    view()->window()->setPalette(DarkStyle::palette());
    view()->setPalette(DarkStyle::palette());
    view()->setFont(font());
    // Connected only after the items are in, because adding the first one makes it current and
    // would otherwise announce a pick.
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            emit destinationPicked(ExportDestinations::allCases[size_t(index)]);
    });
}

ExportDestination DestinationPicker::destination() const {
    // With no current item the index is -1, which is read as the first destination.
    return ExportDestinations::allCases[size_t(qMax(0, currentIndex()))];
}

void DestinationPicker::showDestination(ExportDestination destination) {
    // Without this, showing the editor's value would come back as a pick and be stored again.
    const QSignalBlocker quiet(this);
    setCurrentIndex(int(destination));
}

void DestinationPicker::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the one-wide border within the widget, on whole pixels.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath plate = DarkStyle::continuousRoundedRect(area, kCorner);
    painter.fillPath(plate, DarkStyle::white(0.08));
    painter.strokePath(plate, QPen(DarkStyle::white(0.1), 1));
    const QRectF chevrons(width() - kPadding - kChevrons, (height() - kChevrons) / 2, kChevrons,
                          kChevrons);
    Symbols::paint(painter, u"chevron.up.chevron.down", chevrons, DarkStyle::white(0.7),
                   Symbols::Weight::bold);
    const QFontMetricsF metrics(font());
    // The chevrons start at 187 - 10 - 12 = 165, so the text gets 165 - 20 + 4 = 149 and ends at
    // 159, six short of them; longer labels are elided.
    const QRectF textArea(kPadding, 0, chevrons.left() - 2 * kPadding + 4, height());
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(currentText(), Qt::ElideRight, textArea.width()));
}
