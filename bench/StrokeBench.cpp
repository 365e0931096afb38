// Painting one long freehand mark, as the export does on a 5K screen (2560 x
// 1440 points at scale 2). "Crossing" marks jump between far points of a
// 300 x 300 point square, so every segment is long and crosses many others;
// "scribble" marks are what a hand draws, a point every one or two points
// along loops and curves. Painting time should grow with the number of
// points, not with its square.

#include "Annotation.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace {

constexpr QSize kPixels(5120, 2880);
constexpr double kScale = 2;

class Random {
public:
    double next() { // in [0, 1)
        m_seed = m_seed * 6364136223846793005ull + 1442695040888963407ull;
        return double(m_seed >> 11) / double(1ull << 53);
    }

private:
    std::uint64_t m_seed = 20240601;
};

QList<QPointF> crossing(int count) {
    Random random;
    QList<QPointF> points;
    points.reserve(count);
    for (int i = 0; i < count; ++i)
        points << QPointF(200 + 300 * random.next(), 200 + 300 * random.next());
    return points;
}

// A pen wandering over the area in loops: the heading turns smoothly, the
// speed varies, and the pen is pulled back towards the middle near the edges.
QList<QPointF> scribble(int count) {
    Random random;
    QList<QPointF> points;
    points.reserve(count);
    QPointF at(1280, 720);
    double heading = 0;
    double turn = 0.05;
    for (int i = 0; i < count; ++i) {
        points << at;
        turn = std::clamp(turn + 0.02 * (random.next() - 0.5), -0.15, 0.15);
        heading += turn;
        const QPointF toCentre = QPointF(1280, 720) - at;
        if (std::hypot(toCentre.x(), toCentre.y()) > 500)
            heading = std::atan2(toCentre.y(), toCentre.x());
        const double step = 1 + random.next();
        at += QPointF(step * std::cos(heading), step * std::sin(heading));
    }
    return points;
}

void paintMark(benchmark::State &state, DrawingTool tool, QList<QPointF> (*shape)(int)) {
    const Annotation mark(tool, shape(int(state.range(0))), QColor(0xff, 0x3b, 0x30), 4);
    QImage image(kPixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.scale(kScale, kScale);
        mark.draw(painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

} // namespace

void registerBenchmarks() {
    struct Case {
        const char *name;
        DrawingTool tool;
        QList<QPointF> (*shape)(int);
    };
    const Case cases[] = {
        {"Pen/crossing", DrawingTool::pen, crossing},
        {"Marker/crossing", DrawingTool::marker, crossing},
        {"Pen/scribble", DrawingTool::pen, scribble},
        {"Marker/scribble", DrawingTool::marker, scribble},
    };
    for (const Case &c : cases) {
        benchmark::RegisterBenchmark(c.name, paintMark, c.tool, c.shape)
            ->Arg(1000)
            ->Arg(10000)
            ->Arg(100000)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}
