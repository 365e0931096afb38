#include "CoverageMask.h"
#include "SegmentDistance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr QRect kArea(0, 0, 200, 200);

class Random {
public:
    double next() { // in [0, 1)
        m_seed = m_seed * 6364136223846793005ull + 1442695040888963407ull;
        return double(m_seed >> 11) / double(1ull << 53);
    }

private:
    std::uint64_t m_seed = 42;
};

// A hand's loops, a point every one to three pixels, going over itself many
// times around (100, 100).
QList<QPointF> loops(int count) {
    Random random;
    QList<QPointF> points;
    QPointF at(100, 100);
    double heading = 0;
    for (int i = 0; i < count; ++i) {
        points << at;
        heading += 0.15 + 0.1 * random.next();
        if (std::hypot(at.x() - 100, at.y() - 100) > 50)
            heading = std::atan2(100 - at.y(), 100 - at.x());
        const double step = 1 + 2 * random.next();
        at += QPointF(step * std::cos(heading), step * std::sin(heading));
    }
    return points;
}

// Long segments between far points of the middle, crossing one another.
QList<QPointF> jumps(int count) {
    Random random;
    QList<QPointF> points;
    for (int i = 0; i < count; ++i)
        points << QPointF(40 + 120 * random.next(), 40 + 120 * random.next());
    return points;
}

// Back and forth along rows and columns, each pass over the last one.
QList<QPointF> zigzag(int count) {
    QList<QPointF> points;
    for (int i = 0; i < count; ++i) {
        const double shift = 0.37 * (i % 7);
        points << (i % 4 < 2 ? QPointF(i % 2 ? 160 : 40, 90 + shift)
                             : QPointF(90 + shift, i % 2 ? 160 : 40));
    }
    return points;
}

// The coverage of a pixel by the union of round-ended segments, to a byte.
int expectedLevel(const QList<QPointF> &points, double radius, QPointF centre) {
    double nearest = 1e9;
    for (qsizetype i = 1; i < points.size(); ++i)
        nearest = std::min(nearest, distanceToSegment(centre, points[i - 1], points[i]));
    return int(std::lround(255 * std::clamp(radius + 0.5 - nearest, 0.0, 1.0)));
}

// Wide strokes that go over themselves again and again, of short segments
// and of long ones: each pixel is the coverage of the nearest part of the
// line, never less where later segments fall on pixels already painted.
TEST(CoverageMask, StrokeOverItselfCoversByTheNearestPart) {
    struct Case {
        const char *name;
        QList<QPointF> points;
        double radius;
    };
    const Case cases[] = {
        {"wide loops", loops(1500), 14}, {"thin loops", loops(1500), 2.5},
        {"wide jumps", jumps(300), 12},  {"thin jumps", jumps(300), 3},
        {"zigzag", zigzag(200), 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CoverageMask::Stroke stroke;
        stroke.points = c.points;
        stroke.radius = c.radius;
        const QImage mask = CoverageMask::paint(stroke, kArea);
        ASSERT_FALSE(mask.isNull());
        int full = 0;
        int partial = 0;
        int wrong = 0;
        for (int y = 0; y < kArea.height(); ++y) {
            const uchar *row = mask.constScanLine(y);
            for (int x = 0; x < kArea.width(); ++x) {
                const int expected = expectedLevel(c.points, c.radius, QPointF(x + 0.5, y + 0.5));
                full += expected == 255;
                partial += expected > 0 && expected < 255;
                wrong += std::abs(int(row[x]) - expected) > 1;
            }
        }
        EXPECT_GT(full, 1000);
        EXPECT_GT(partial, 100);
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
