#include "HomeBlocks.h"

#include "DrawingTool.h"
#include "KeyText.h"
#include "Palette.h"
#include "ToolbarStyle.h"
#include "Typography.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kCapPadding = 13;
constexpr int kCapHeight = 37;
constexpr qreal kCapRadius = 8;
constexpr int kButtonPadding = 17;
constexpr int kButtonHeight = 47;
constexpr qreal kButtonRadius = 10;
constexpr int kButtonSpacing = 8;
constexpr qreal kButtonTextSize = 13;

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
        y += lineHeight + lineGap;
        ++lines;
    }
    layout.endLayout();
    return lines > 0 ? y - lineGap : 0;
}

QHBoxLayout *row(int spacing) {
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QVBoxLayout *column(int spacing) {
    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

namespace HomeLook {

QFont font(qreal points, QFont::Weight weight) {
    return Typography::font(points, weight);
}

QFont mono(qreal points, QFont::Weight weight) {
    QFont result = Typography::font(points, weight);
    result.setFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    result.setStyleHint(QFont::Monospace);
    return result;
}

QLabel *label(const QString &text, const QFont &font, const QColor &color) {
    auto *result = new QLabel(text);
    result->setTextFormat(Qt::PlainText);
    result->setFont(font);
    QPalette palette = result->palette();
    palette.setColor(QPalette::WindowText, color);
    result->setPalette(palette);
    return result;
}

int symbolBox(qreal points) {
    return int(std::lround(points * 4 / 3));
}

QStringList hotKeyCaps() {
    // Where the platform spells the glyphs out, its words are the caps; where
    // it keeps them (the Mac), each cap names its key beside the glyph.
    const QString glyphs = QStringLiteral("⌃⇧1");
    const QString here = KeyText::forPlatform(glyphs);
    if (here == glyphs)
        return {QStringLiteral("control ⌃"), QStringLiteral("shift ⇧"), QStringLiteral("1")};
    return here.split(QLatin1Char('+'));
}

} // namespace HomeLook

namespace Home {

SymbolView::SymbolView(const QString &symbol, int box, const QColor &color, Symbols::Weight weight,
                       QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_color(color), m_weight(weight) {
    setFixedSize(box, box);
}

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
    painter.fillPath(ToolbarStyle::continuousRoundedRect(rect(), m_radius), m_fill);
}

Divider::Divider(const QColor &color, QWidget *parent) : QWidget(parent), m_color(color) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent *) {
    QPainter(this).fillRect(rect(), m_color);
}

KeyCap::KeyCap(const QString &text, QWidget *parent) : QWidget(parent) {
    setAccessibleName(text);
    setFont(HomeLook::mono(14, QFont::Medium));
    const qreal textWidth = QFontMetricsF(font()).horizontalAdvance(text);
    setFixedSize(int(std::ceil(textWidth)) + 2 * kCapPadding, kCapHeight);
}

void KeyCap::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath cap = ToolbarStyle::continuousRoundedRect(
        QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCapRadius);
    painter.fillPath(cap, HomeLook::white(0.07));
    painter.strokePath(cap, QPen(HomeLook::white(0.12), 1));
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, accessibleName());
}

TextBlock::TextBlock(const QString &text, const QFont &font, const QColor &color, qreal lineGap,
                     QWidget *parent)
    : QWidget(parent), m_text(text), m_color(color), m_lineGap(lineGap) {
    setFont(font);
    setAccessibleName(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize TextBlock::sizeHint() const {
    QTextLayout layout;
    layOut(layout, m_text, font(), 1e6, m_lineGap);
    qreal width = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        width = qMax(width, layout.lineAt(i).naturalTextWidth());
    const int whole = int(std::ceil(width));
    return {whole, heightForWidth(whole)};
}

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
    setTextFormat(Qt::PlainText);
}

void ElidedLabel::setFullText(const QString &text) {
    if (text == m_full)
        return;
    m_full = text;
    setToolTip(text);
    setAccessibleDescription(text);
    elide();
    updateGeometry();
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(m_full), metrics.height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QStringLiteral("…")), metrics.height()};
}

void ElidedLabel::resizeEvent(QResizeEvent *event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide() {
    const QString shown = fontMetrics().elidedText(m_full, Qt::ElideMiddle, width());
    if (shown != text())
        setText(shown);
}

CaptureButton::CaptureButton(QWidget *parent) : QAbstractButton(parent) {
    setFont(HomeLook::font(kButtonTextSize, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

QSize CaptureButton::sizeHint() const {
    const int symbol = HomeLook::symbolBox(kButtonTextSize);
    const int title = QFontMetrics(font()).horizontalAdvance(text());
    return {2 * kButtonPadding + 2 * symbol + 2 * kButtonSpacing + title, kButtonHeight};
}

void CaptureButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        painter.setOpacity(0.75);
    painter.fillPath(ToolbarStyle::continuousRoundedRect(rect(), kButtonRadius), Palette::mint);
    const qreal side = HomeLook::symbolBox(kButtonTextSize);
    const qreal top = (height() - side) / 2;
    const QRectF leading(kButtonPadding, top, side, side);
    const QRectF trailing(width() - kButtonPadding - side, top, side, side);
    Symbols::paint(painter, u"viewfinder", leading, Qt::black);
    Symbols::paint(painter, u"arrow.up.right", trailing, Qt::black);
    const QRectF title(leading.right() + kButtonSpacing, 0,
                       trailing.left() - kButtonSpacing - leading.right() - kButtonSpacing,
                       height());
    painter.setPen(Qt::black);
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace Home

namespace HomeBlocks {

using namespace Home;

QLayout *header() {
    QColor tint = Palette::mint;
    tint.setAlphaF(0.1f);
    auto *tile = new Plate(tint, 14);
    tile->setFixedSize(50, 50);
    auto *tileLayout = row(0);
    tileLayout->addWidget(
        new SymbolView(QStringLiteral("viewfinder"), HomeLook::symbolBox(27), Palette::mint), 0,
        Qt::AlignCenter);
    tile->setLayout(tileLayout);

    QFont motto = HomeLook::mono(9, QFont::DemiBold);
    motto.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    auto *names = column(3);
    names->addWidget(
        HomeLook::label(QStringLiteral("Stillmark"), HomeLook::font(21, QFont::Bold), Qt::white));
    names->addWidget(
        HomeLook::label(QStringLiteral("CAPTURE. ANOTE. COLE."), motto, HomeLook::secondary));

    auto *layout = row(11);
    layout->addWidget(tile, 0, Qt::AlignVCenter);
    layout->addLayout(names);
    layout->addStretch(1);
    layout->addWidget(HomeLook::label(QStringLiteral("LOCAL · SEM CONTA"),
                                      HomeLook::mono(9, QFont::Medium), Palette::mint),
                      0, Qt::AlignVCenter);
    return layout;
}

QLayout *headline() {
    QFont title = HomeLook::font(47, QFont::Bold);
    title.setLetterSpacing(QFont::AbsoluteSpacing, -2);
    auto *layout = column(11);
    layout->addWidget(
        new TextBlock(QStringLiteral("Sua tela.\nSeu rabisco."), title, Qt::white, -4));
    layout->addWidget(new TextBlock(QStringLiteral("Congele o momento, destaque o que importa\ne "
                                                   "leve a captura para onde quiser."),
                                    HomeLook::font(14), HomeLook::white(0.55), 4));
    return layout;
}

QLayout *shortcut() {
    auto *layout = row(7);
    for (const QString &cap : HomeLook::hotKeyCaps())
        layout->addWidget(new KeyCap(cap), 0, Qt::AlignVCenter);
    layout->addSpacing(8);
    layout->addWidget(
        HomeLook::label(QStringLiteral("em qualquer app"), HomeLook::font(12), HomeLook::secondary),
        0, Qt::AlignVCenter);
    layout->addStretch(1);
    return layout;
}

QLayout *tools() {
    auto *layout = row(20);
    layout->setContentsMargins(0, 8, 0, 8);
    for (const DrawingTool tool : {DrawingTool::rectangle, DrawingTool::ellipse, DrawingTool::arrow,
                                   DrawingTool::pen, DrawingTool::text, DrawingTool::redact}) {
        auto *toolColumn = column(8);
        toolColumn->addWidget(new SymbolView(symbol(tool), HomeLook::symbolBox(17), Palette::mint),
                              0, Qt::AlignHCenter);
        toolColumn->addWidget(HomeLook::label(label(tool), HomeLook::font(9), HomeLook::secondary),
                              0, Qt::AlignHCenter);
        layout->addLayout(toolColumn);
    }
    layout->addStretch(1);
    return layout;
}

} // namespace HomeBlocks
