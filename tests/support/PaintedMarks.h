#pragma once

// Marks of every kind, each painted alone, for the tests that check which
// area holds all the pixels a mark paints: its bounds in core, its repaint
// region on the canvas. Both read one table, so neither misses a kind.

#include "Annotation.h"

#include <QImage>
#include <QPainter>
#include <QRegion>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace PaintedMarks {

inline constexpr QSize canvas(400, 300);
inline constexpr QColor color(255, 214, 10);

struct Case {
    const char *name;
    Annotation mark;
};

inline void PrintTo(const Case &c, std::ostream *out) {
    *out << c.name;
}

// Long, short, slanted, dotted, fractional and many-lined marks of each kind.
inline std::vector<Case> cases() {
    return {
        {"rectangle", {DrawingTool::rectangle, {{40, 50}, {300, 220}}, color, 6}},
        {"ellipse", {DrawingTool::ellipse, {{40, 50}, {300, 220}}, color, 6}},
        {"arrow", {DrawingTool::arrow, {{40, 250}, {330, 30}}, color, 6}},
        {"shortArrow", {DrawingTool::arrow, {{100, 100}, {108, 104}}, color, 2}},
        {"levelArrow", {DrawingTool::arrow, {{40, 150}, {330, 150}}, color, 2}},
        {"line", {DrawingTool::line, {{40, 250}, {330, 30}}, color, 3}},
        {"pen", {DrawingTool::pen, {{40, 40}, {80, 200}, {120, 60}, {300, 250}}, color, 4}},
        {"marker", {DrawingTool::marker, {{60, 60}, {200, 90}, {340, 70}}, color, 6}},
        {"penDot", {DrawingTool::pen, {{200, 150}}, color, 6}},
        {"redact", {DrawingTool::redact, {{40.5, 50.25}, {300.75, 220.5}}, color, 3}},
        {"badge", {DrawingTool::number, {{200, 150}}, color, 3, QStringLiteral("7")}},
        {"wideBadge", {DrawingTool::number, {{200, 150}}, color, 6, QStringLiteral("108")}},
        {"text", {DrawingTool::text, {{30, 40}}, color, 3, QStringLiteral("  Olá, mundo! ")}},
        {"bigText", {DrawingTool::text, {{10, 20}}, color, 6, QStringLiteral("Wj@gy")}},
        {"twoLines", {DrawingTool::text, {{20, 30}}, color, 5, QStringLiteral("jÅ ƒ\nÇjf")}},
    };
}

// A case painted at 1 and 2 device pixels per point.
using Param = std::tuple<Case, int>;

inline auto params() {
    return ::testing::Combine(::testing::ValuesIn(cases()), ::testing::Values(1, 2));
}

inline std::string paramName(const ::testing::TestParamInfo<Param> &info) {
    return std::string(std::get<0>(info.param).name) + "AtScale" +
           std::to_string(std::get<1>(info.param));
}

// The canvas with nothing on it, at `scale` device pixels per point.
inline QImage blank(int scale) {
    QImage image(canvas * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The mark painted alone at `scale` device pixels per point.
inline QImage paintAlone(const Annotation &mark, int scale) {
    QImage image = blank(scale);
    QPainter painter(&image);
    painter.scale(scale, scale);
    mark.draw(painter);
    return image;
}

// Device pixels that differ between two paintings, outside `region`.
inline int strayPixels(const QImage &a, const QImage &b, const QRegion &region, int scale) {
    int stray = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && !region.contains(QPoint(x / scale, y / scale)))
                ++stray;
    return stray;
}

} // namespace PaintedMarks
