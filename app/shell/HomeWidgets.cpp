/*
 * Draws the home window's small custom widgets, which paint themselves with the shared dark style.
 * Text blocks are measured and painted through one common layout function, so the lines on screen
 * match the height reported to the window's layout. The folder label keeps its full text apart
 * from the shortened one it displays and cuts it anew at each resize. The button leaves clicks and
 * state to QAbstractButton and supplies only its size and look.
 */
#include "HomeWidgets.h"

#include "DarkStyle.h"
#include "DrawingTool.h"
#include "HomeLook.h"
#include "KeyText.h"
#include "Palette.h"
#include "Typography.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {

constexpr int kCapPadding = 13;
constexpr int kCapHeight = 37;
constexpr qreal kCapRadius = 8;
constexpr int kButtonPadding = 17;
constexpr int kButtonHeight = 47;
constexpr qreal kButtonRadius = 10;
constexpr int kButtonSpacing = 8;
// Sets both the title's font and the box of the two symbols, so they grow together.
constexpr qreal kButtonTextSize = 13;

// QTextLayout does not break a line at a newline character, but does at the Unicode line
// separator.
QString plainLines(const QString &text) {
    QString lines = text;
    return lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
}

// Lays `text` out within `width`; answers the height of its lines.
qreal layOut(QTextLayout &layout, const QString &text, const QFont &font, qreal width,
             qreal lineGap) {
    layout.setText(plainLines(text));
    layout.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const qreal lineHeight = QFontMetricsF(font).lineSpacing();
    qreal y = 0;
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        // Each line adds its gap, and the last one is taken off again at the end. Two lines of 50
        // with a gap of -4 give y = 92 and a height of 92 + 4 = 96.
        y += lineHeight + lineGap;
        ++lines;
    }
    layout.endLayout();
    return lines > 0 ? y - lineGap : 0;
}

} // namespace

namespace Home {

SymbolView::SymbolView(const QString &symbol, int box, const QColor &color, Symbols::Weight weight,
                       QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_color(color), m_weight(weight) {
    setFixedSize(box, box);
}

// HomeView calls this on every refresh, so an unchanged symbol causes no repaint.
void SymbolView::setSymbol(const QString &symbol, const QColor &color) {
    if (symbol == m_symbol && color == m_color)
        return;
    m_symbol = symbol;
    m_color = color;
    update();
}

void SymbolView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Symbols::paint(painter, m_symbol, rect(), m_color, m_weight);
}

Plate::Plate(const QColor &fill, qreal radius, QWidget *parent)
    : QWidget(parent), m_fill(fill), m_radius(radius) {}

void Plate::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(DarkStyle::continuousRoundedRect(rect(), m_radius), m_fill);
}

// The accessible name is also the only copy of the text, and paintEvent() draws it from there.
KeyCap::KeyCap(const QString &text, QWidget *parent) : QWidget(parent) {
    setAccessibleName(text);
    setFont(Typography::mono(14, QFont::Medium));
    const qreal textWidth = QFontMetricsF(font()).horizontalAdvance(text);
    // Rounded up so the text is never cut: a text 9.3 wide gives 10 + 2 * 13 = 36 pixels.
    setFixedSize(int(std::ceil(textWidth)) + 2 * kCapPadding, kCapHeight);
}

void KeyCap::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline is 1 pixel wide and centred on its path; moving the path in by half a pixel
    // keeps all of it inside the widget.
    const QPainterPath cap =
        DarkStyle::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCapRadius);
    painter.fillPath(cap, DarkStyle::white(0.07));
    painter.strokePath(cap, QPen(DarkStyle::white(0.12), 1));
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, accessibleName());
}

TextBlock::TextBlock(const QString &text, const QFont &font, const QColor &color, qreal lineGap,
                     QWidget *parent)
    : QWidget(parent), m_text(text), m_color(color), m_lineGap(lineGap) {
    setFont(font);
    setAccessibleName(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Lets the layout ask heightForWidth(), since wrapping makes the height depend on the width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize TextBlock::sizeHint() const {
    QTextLayout layout;
    // The width is practically unlimited, so only the text's own line breaks count and the widest
    // line gives the preferred width.
    layOut(layout, m_text, font(), 1e6, m_lineGap);
    qreal width = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        width = qMax(width, layout.lineAt(i).naturalTextWidth());
    const int whole = int(std::ceil(width));
    return {whole, heightForWidth(whole)};
}

// The block may be made narrower than its text, which then wraps; the height here is the one for
// the preferred width.
QSize TextBlock::minimumSizeHint() const {
    return {0, heightForWidth(sizeHint().width())};
}

int TextBlock::heightForWidth(int width) const {
    QTextLayout layout;
    return int(std::ceil(layOut(layout, m_text, font(), width, m_lineGap)));
}

void TextBlock::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(m_color);
    QTextLayout layout;
    layOut(layout, m_text, font(), width(), m_lineGap);
    layout.draw(&painter, QPointF(0, 0));
}

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent) {
    // A path is shown literally, even if it contains characters that look like markup.
    setTextFormat(Qt::PlainText);
}

void ElidedLabel::setFullText(const QString &text) {
    if (text == m_full)
        return;
    m_full = text;
    setToolTip(text);
    setAccessibleDescription(text);
    elide();
    // The size hint follows the full text, so the layout has to ask for it again.
    updateGeometry();
}

// Measured on the full text, not the displayed one; otherwise a shortened label would ask for no
// more than its short width and could not grow back.
QSize ElidedLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(m_full), metrics.height()};
}

// Room for the ellipsis is enough, so a long path cannot force the window's content wider.
QSize ElidedLabel::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QStringLiteral("…")), metrics.height()};
}

void ElidedLabel::resizeEvent(QResizeEvent *event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide() {
    // Cutting in the middle keeps the start of the path and its last folder readable.
    const QString shown = fontMetrics().elidedText(m_full, Qt::ElideMiddle, width());
    // Setting a text can ask for a new layout, so an unchanged one is left alone during resizes.
    if (shown != text())
        setText(shown);
}

CaptureButton::CaptureButton(QWidget *parent) : QAbstractButton(parent) {
    setFont(Typography::font(kButtonTextSize, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

QSize CaptureButton::sizeHint() const {
    const int symbol = HomeLook::symbolBox(kButtonTextSize);
    const int title = QFontMetrics(font()).horizontalAdvance(text());
    // Both sides reserve a symbol and a gap. With a symbol of 16 and a title of 90 this is 34 + 32
    // + 16 + 90 = 172.
    return {2 * kButtonPadding + 2 * symbol + 2 * kButtonSpacing + title, kButtonHeight};
}

void CaptureButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so the background, symbols and title all dim together while
    // pressed.
    if (isDown())
        painter.setOpacity(0.75);
    painter.fillPath(DarkStyle::continuousRoundedRect(rect(), kButtonRadius), Palette::mint);
    const qreal side = HomeLook::symbolBox(kButtonTextSize);
    const qreal top = (height() - side) / 2;
    const QRectF leading(kButtonPadding, top, side, side);
    const QRectF trailing(width() - kButtonPadding - side, top, side, side);
    Symbols::paint(painter, u"viewfinder", leading, Qt::black);
    Symbols::paint(painter, u"arrow.up.right", trailing, Qt::black);
    // The title gets what lies between the symbols. At a width of 456 with symbols of 16, they
    // cover 17 to 33 and 423 to 439, and the title runs from 41 to 415.
    const QRectF title(leading.right() + kButtonSpacing, 0,
                       trailing.left() - kButtonSpacing - leading.right() - kButtonSpacing,
                       height());
    painter.setPen(Qt::black);
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace Home
