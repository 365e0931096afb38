/*
 * Derives the sizes of text, badges, markers and arrowheads from a mark's width, as a factor times
 * that width, with a floor for all but markers.
 */
#include "MarkGeometry.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace MarkGeometry {

namespace {

constexpr double kArrowHeadFactor = 4;
constexpr double kArrowHeadFloor = 14;
constexpr double kMarkerWidthFactor = 7;
constexpr double kTextSizeFactor = 6;
constexpr double kTextSizeFloor = 18;
constexpr double kBadgeRadiusFactor = 4;
constexpr double kBadgeRadiusFloor = 15;
constexpr double kBadgeLabelFactor = 1.15;

} // namespace

QFont referenceFont(QFont::Weight weight) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(referencePixels);
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

double textSize(double width) {
    return std::max(kTextSizeFactor * width, kTextSizeFloor);
}

double badgeRadius(double width) {
    return std::max(kBadgeRadiusFactor * width, kBadgeRadiusFloor);
}

double badgeLabelSize(double width) {
    // Follows the radius, floor included: width 2 gives radius 15 and a label size of 17.25.
    return kBadgeLabelFactor * badgeRadius(width);
}

double markerWidth(double width) {
    return kMarkerWidthFactor * width;
}

double arrowHead(QPointF from, QPointF to, double width) {
    const QPointF d = to - from;
    // Half the arrow's length caps even the floor: at width 3 an arrow 20 long gets wings of 10,
    // not 14, and one of no length gets 0.
    return std::min(0.5 * std::hypot(d.x(), d.y()),
                    std::max(kArrowHeadFactor * width, kArrowHeadFloor));
}

} // namespace MarkGeometry
