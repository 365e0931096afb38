#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <variant>

// Some desktops hand over the whole screen layout as one image: the bounding
// box of every screen, at one scale for all of them. A capture wants one
// image per screen at that screen's own device pixels, so the layout image is
// cut up here, from plain values, without asking any screen.
namespace ScreenLayout {

// One screen: where it sits in the layout, in logical units, and how many of
// its device pixels make one of those units.
struct Place {
    QRect geometry;
    qreal devicePixelRatio = 1;
};

// The screen's full size in device pixels. A product meant to be whole may
// come out a hair below it; that hair is not a pixel less.
QSize devicePixels(const Place &place);

// The part of `image` (which covers `layout`, the logical bounding box of
// every screen) under each of `places`, in that order, each at its screen's
// device-pixel size: a part that came at another scale than the screen's own
// is scaled smoothly to it. An image that does not have the layout's shape
// gives the reason instead.
std::variant<QList<QImage>, QString> cut(const QImage &image, const QRect &layout,
                                         const QList<Place> &places);

} // namespace ScreenLayout
