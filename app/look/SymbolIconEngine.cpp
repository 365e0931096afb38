/*
 * Lets a QIcon draw a named symbol afresh at whatever size is asked, instead of scaling stored
 * pictures. Both paint and the pixmap calls end in Symbols::paint with the colour from colorFor;
 * the logical size serves just as the size reported to Qt.
 */
#include "SymbolIconEngine.h"

#include <QPainter>

SymbolIconEngine::SymbolIconEngine(QString name, QColor color, int logicalSize,
                                   Symbols::Weight weight)
    : m_name(std::move(name)), m_color(color), m_logicalSize(logicalSize), m_weight(weight) {}

QColor SymbolIconEngine::colorFor(QIcon::Mode mode) const {
    QColor color = m_color;
    if (mode == QIcon::Disabled)
        color.setAlphaF(color.alphaF() * 0.35f);
    return color;
}

void SymbolIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) {
    Symbols::paint(*painter, m_name, rect, colorFor(mode), m_weight);
}

QSize SymbolIconEngine::actualSize(const QSize &size, QIcon::Mode, QIcon::State) {
    // Symbols are square, so the shorter side decides: 32 by 20 gives 20 by 20.
    const int side = qMin(size.width(), size.height());
    return {side, side};
}

QPixmap SymbolIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) {
    return scaledPixmap(size, mode, state, 1.0);
}

// Qt hands over the size in device pixels together with the ratio.
QPixmap SymbolIconEngine::scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State,
                                       qreal scale) {
    const int side = qMin(size.width(), size.height());
    if (side <= 0 || scale <= 0)
        return {};
    QPixmap result(side, side);
    result.setDevicePixelRatio(scale);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    // With the ratio set, the painter works in logical units: 64 pixels at scale 2 are drawn as a
    // 32-unit square.
    Symbols::paint(painter, m_name, QRectF(0, 0, side / scale, side / scale), colorFor(mode),
                   m_weight);
    return result;
}

QList<QSize> SymbolIconEngine::availableSizes(QIcon::Mode, QIcon::State) {
    return {QSize(m_logicalSize, m_logicalSize)};
}

QString SymbolIconEngine::key() const {
    return QStringLiteral("stillmark-symbol");
}

QIconEngine *SymbolIconEngine::clone() const {
    // The caller owns the copy.
    return new SymbolIconEngine(*this);
}
