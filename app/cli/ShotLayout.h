#pragma once

#include <QImage>
#include <QList>
#include <QRect>

// The picture a scripted capture delivers, made from the still image of
// each screen: any part of the desktop, across screens of different
// densities.
namespace ShotLayout {

struct Screen {
    QRect geometry; // in the desktop's points
    QImage image;   // the screen at its own device pixels
};

// The screens that `area` (desktop points) touches, as indexes into `screens`.
QList<int> touched(const QList<Screen> &screens, const QRect &area);

// `area` at the highest density among the screens it touches: a screen of
// lower density is scaled up smoothly, and what no screen covers is black.
// A whole screen comes back as its own image, a part of one as a copy of
// its pixels.
QImage compose(const QList<Screen> &screens, const QRect &area);

} // namespace ShotLayout
