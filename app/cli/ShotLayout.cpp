/*
 * Builds one picture from per-screen still images. compose asks touched for the screens that meet
 * the area, takes the highest density among them, then either cuts from a single image or paints
 * each screen's share onto a black canvas. Geometry stays in desktop points until inPixels
 * converts it, once the rectangle is relative to its picture's origin.
 */
#include "ShotLayout.h"

#include "HugePageImage.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ShotLayout {

namespace {

double density(const Screen &screen) {
    return screen.geometry.width() > 0 ? double(screen.image.width()) / screen.geometry.width()
                                       : 1.0;
}

// `points` (relative to a picture's origin) in the pixels of that picture.
QRect inPixels(const QRect &points, double ratio) {
    // Edges are rounded, not the width, so neighbouring rectangles meet without gap or overlap: at
    // ratio 1.5, points 1 to 2 become pixels 2 to 3, and points 2 to 3 become pixels 3 to 5.
    const int left = int(std::lround(points.left() * ratio));
    const int top = int(std::lround(points.top() * ratio));
    const int right = int(std::lround((points.left() + points.width()) * ratio));
    const int bottom = int(std::lround((points.top() + points.height()) * ratio));
    return QRect(left, top, right - left, bottom - top);
}

} // namespace

QList<int> touched(const QList<Screen> &screens, const QRect &area) {
    QList<int> found;
    for (int i = 0; i < screens.size(); ++i) {
        if (screens[i].geometry.intersects(area))
            found.append(i);
    }
    return found;
}

QImage compose(const QList<Screen> &screens, const QRect &area) {
    const QList<int> parts = touched(screens, area);
    double ratio = 1;
    for (int i : parts)
        ratio = std::max(ratio, density(screens[i]));

    if (parts.size() == 1) {
        const Screen &only = screens[parts.first()];
        // The ratio starts at 1, so a lone screen of density below 1 fails this test and is scaled
        // up by the painting below.
        if (only.geometry.contains(area) && density(only) == ratio) {
            if (area == only.geometry)
                return only.image;
            return HugePageImage::copy(only.image,
                                       inPixels(area.translated(-only.geometry.topLeft()), ratio));
        }
    }

    const QRect whole = inPixels(QRect(QPoint(0, 0), area.size()), ratio);
    QImage picture = HugePageImage::blank(whole.size(), QImage::Format_RGB32);
    // With no screen touched, this fill is the whole result, at one pixel per point.
    picture.fill(Qt::black);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Where geometries overlap, the later screen in the list paints over the earlier.
    for (int i : parts) {
        const Screen &screen = screens[i];
        const QRect shared = screen.geometry.intersected(area);
        const QRect target = inPixels(shared.translated(-area.topLeft()), ratio);
        const QRect source =
            inPixels(shared.translated(-screen.geometry.topLeft()), density(screen));
        painter.drawImage(target, screen.image, source);
    }
    return picture;
}

} // namespace ShotLayout
