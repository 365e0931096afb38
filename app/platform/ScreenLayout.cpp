#include "ScreenLayout.h"

#include <cmath>
#include <cstdlib>

namespace ScreenLayout {

namespace {

// Rounding in the desktop's own scaling may leave an edge a pixel off.
constexpr int kSlack = 1;

QString misfit() {
    return QStringLiteral("A imagem da tela não corresponde à disposição das telas.");
}

} // namespace

QSize devicePixels(const Place &place) {
    auto pixels = [ratio = place.devicePixelRatio](int points) {
        return int(std::floor(points * ratio + 1e-6));
    };
    return {pixels(place.geometry.width()), pixels(place.geometry.height())};
}

std::variant<QList<QImage>, QString> cut(const QImage &image, const QRect &layout,
                                         const QList<Place> &places) {
    if (image.isNull() || layout.isEmpty())
        return misfit();
    const qreal scaleX = qreal(image.width()) / layout.width();
    const qreal scaleY = qreal(image.height()) / layout.height();
    // One scale for the whole image: its height follows from its width.
    if (std::abs(image.height() - layout.height() * scaleX) > kSlack + scaleX)
        return misfit();

    const QImage opaque = image.convertToFormat(QImage::Format_RGB32);
    QList<QImage> parts;
    for (const Place &place : places) {
        if (!layout.contains(place.geometry))
            return misfit();
        const QRect logical = place.geometry.translated(-layout.topLeft());
        const int left = int(std::lround(logical.left() * scaleX));
        const int top = int(std::lround(logical.top() * scaleY));
        const int right = int(std::lround((logical.left() + logical.width()) * scaleX));
        const int bottom = int(std::lround((logical.top() + logical.height()) * scaleY));
        const QSize wanted = devicePixels(place);
        const QSize found(right - left, bottom - top);
        QImage part;
        if (std::abs(found.width() - wanted.width()) <= kSlack &&
            std::abs(found.height() - wanted.height()) <= kSlack) {
            // Already at the screen's scale: the pixels as they are, the last
            // row or column taken from inside the image where rounding fell short.
            const int x = qBound(0, left, opaque.width() - wanted.width());
            const int y = qBound(0, top, opaque.height() - wanted.height());
            part = opaque.copy(QRect(QPoint(x, y), wanted));
        } else {
            part = opaque.copy(QRect(left, top, found.width(), found.height()))
                       .scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        if (part.size() != wanted)
            return misfit();
        part.setDevicePixelRatio(1);
        parts.append(part);
    }
    return parts;
}

} // namespace ScreenLayout
