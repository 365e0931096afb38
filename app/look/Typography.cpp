/*
 * Makes fonts by logical pixel height and lays out text whose digits all take equal room.
 * tabularWidth() and drawTabular() step through the characters with the same cell and advance, so
 * a width measured with one matches what the other draws in the same font.
 */
#include "Typography.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <cmath>

namespace {

qreal digitCell(const QFontMetricsF &metrics) {
    qreal widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        widest = qMax(widest, metrics.horizontalAdvance(QLatin1Char(digit)));
    return widest;
}

qreal advance(const QFontMetricsF &metrics, qreal cell, QChar c) {
    return c.isDigit() ? cell : metrics.horizontalAdvance(c);
}

} // namespace

namespace Typography {

QFont font(qreal logicalPixels, QFont::Weight weight) {
    QFont result = QGuiApplication::font();
    const qreal whole = std::round(logicalPixels);
    // Pixel sizes are integers in QFont, so only whole heights can go that way; 12.5 at 96 DPI
    // becomes 12.5 * 72 / 96 = 9.375 points.
    if (qFuzzyCompare(whole, logicalPixels)) {
        result.setPixelSize(int(whole));
    } else {
        // A point size that comes out at the wanted height; every screen
        // shares one logical DPI once Qt has scaled for density.
        const QScreen *screen = QGuiApplication::primaryScreen();
        const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
        result.setPointSizeF(logicalPixels * 72.0 / dpi);
    }
    result.setWeight(weight);
    return result;
}

QFont mono(qreal logicalPixels, QFont::Weight weight) {
    QFont result = font(logicalPixels, weight);
    // Only the family is replaced; the size and weight set by font() stay.
    result.setFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    result.setStyleHint(QFont::Monospace);
    return result;
}

qreal tabularWidth(const QFont &font, const QString &text) {
    const QFontMetricsF metrics(font);
    const qreal cell = digitCell(metrics);
    qreal width = 0;
    for (const QChar c : text)
        width += advance(metrics, cell, c);
    return width;
}

void drawTabular(QPainter &painter, const QPointF &origin, const QFont &font, const QString &text) {
    const QFontMetricsF metrics(font);
    const qreal cell = digitCell(metrics);
    painter.save();
    painter.setFont(font);
    qreal x = origin.x();
    for (const QChar c : text) {
        const qreal step = advance(metrics, cell, c);
        // With a cell of 8, a digit 5 wide is shifted by 1.5, yet x still moves on by 8, so the
        // next character keeps its place.
        const qreal centring = c.isDigit() ? (cell - metrics.horizontalAdvance(c)) / 2 : 0;
        painter.drawText(QPointF(x + centring, origin.y()), QString(c));
        x += step;
    }
    painter.restore();
}

} // namespace Typography
