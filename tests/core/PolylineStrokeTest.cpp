#include "Annotation.h"
#include "MarkGeometry.h"
#include "SegmentDistance.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

const QColor kRed(255, 0, 0);
constexpr double kMarkerAlpha = 0.3;

QImage blank(QSize size, double pixelRatio = 1) {
    QImage image(size * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(pixelRatio);
    return image;
}

// What a pen or marker mark was before long strokes were split: the whole
// polyline stroked as one path.
void drawAsOnePath(QPainter &painter, const Annotation &mark) {
    const bool marker = mark.tool == DrawingTool::marker;
    QColor color = mark.color;
    if (marker)
        color.setAlphaF(kMarkerAlpha);
    const double width = marker ? MarkGeometry::markerWidth(mark.width) : mark.width;
    QPainterPath path;
    path.moveTo(mark.points.first());
    for (qsizetype i = 1; i < mark.points.size(); ++i)
        path.lineTo(mark.points[i]);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(path, QPen(QBrush(color), width, Qt::SolidLine,
                                  marker ? Qt::FlatCap : Qt::RoundCap, Qt::RoundJoin));
}

QImage paint(const Annotation &mark, bool asOnePath, QSize size = {300, 300}, double scale = 1) {
    QImage image = blank(size * scale);
    QPainter painter(&image);
    painter.scale(scale, scale);
    if (asOnePath)
        drawAsOnePath(painter, mark);
    else
        mark.draw(painter);
    return image;
}

// A spiral around (150, 150) whose turns stay apart: no part of it overlaps another.
QList<QPointF> spiral(int count, double turns) {
    QList<QPointF> points;
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / (count - 1);
        const double angle = 2 * std::numbers::pi * turns * t;
        const double radius = 20 + 110 * t;
        points << QPointF(150 + radius * std::cos(angle), 150 + radius * std::sin(angle));
    }
    return points;
}

// Round and round a 7-pointed star that turns a little with every point:
// long segments that cross many others.
QList<QPointF> star(int count) {
    QList<QPointF> points;
    for (int i = 0; i < count; ++i) {
        const double angle = 2 * std::numbers::pi * (i * 3 % 7) / 7 + 0.05 * i;
        points << QPointF(150 + 120 * std::cos(angle), 150 + 120 * std::sin(angle));
    }
    return points;
}

struct Difference {
    int pixels = 0;  // pixels that differ at all
    int largest = 0; // largest difference of any channel
    int inBody = 0;  // differing pixels that the one path covers fully, neighbours too
};

bool inBody(const QImage &image, int x, int y, QRgb full) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (!image.valid(x + dx, y + dy) || image.pixel(x + dx, y + dy) != full)
                return false;
    return true;
}

Difference compare(const QImage &actual, const QImage &reference, QRgb full) {
    Difference result;
    for (int y = 0; y < reference.height(); ++y) {
        for (int x = 0; x < reference.width(); ++x) {
            const QRgb a = actual.pixel(x, y);
            const QRgb r = reference.pixel(x, y);
            if (a == r)
                continue;
            ++result.pixels;
            result.largest = std::max(
                {result.largest, std::abs(qRed(a) - qRed(r)), std::abs(qGreen(a) - qGreen(r)),
                 std::abs(qBlue(a) - qBlue(r)), std::abs(qAlpha(a) - qAlpha(r))});
            if (inBody(reference, x, y, full))
                ++result.inBody;
        }
    }
    return result;
}

int count(const QImage &image, QRgb pixel) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == pixel;
    return n;
}

QRgb fullInk(const Annotation &mark) {
    QColor color = mark.color;
    if (mark.tool == DrawingTool::marker)
        color.setAlphaF(kMarkerAlpha);
    QImage one = blank({1, 1});
    one.fill(color);
    return one.pixel(0, 0);
}

TEST(PolylineStroke, OrdinaryStrokesPaintExactlyAsOnePath) {
    struct Row {
        const char *name;
        DrawingTool tool;
        QList<QPointF> points;
        double width;
        double scale;
    };
    QList<QPointF> zigzag;
    for (int i = 0; i < 60; ++i)
        zigzag << QPointF(20 + 4 * i, 100 + (i % 2 ? 10 : 0) + 0.3 * i);
    const Row rows[] = {
        {"pen zigzag", DrawingTool::pen, zigzag, 3, 1},
        {"pen spiral", DrawingTool::pen, spiral(400, 2), 2, 2},
        {"marker zigzag", DrawingTool::marker, zigzag, 1, 1},
        {"marker arc", DrawingTool::marker, spiral(120, 0.6), 4, 2},
        {"pen two points", DrawingTool::pen, {{10, 10}, {290, 200}}, 8, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const Annotation mark(row.tool, row.points, kRed, row.width);
        const QImage reference = paint(mark, true, {300, 300}, row.scale);
        const Difference difference =
            compare(paint(mark, false, {300, 300}, row.scale), reference, fullInk(mark));
        EXPECT_EQ(difference.pixels, 0);
    }
}

// Our rasteriser shades an edge pixel by the distance of its centre to the
// line, Qt by its own estimate of the share of the pixel inside: on straight
// edges the two differ by at most this many steps in any channel of a fully
// opaque colour (a translucent one by its alpha's share of that).
constexpr int kEdgeShades = 34;
// On the nearly level edges of many short segments, as at the top of a
// spiral, Qt shades some pixels whole that the stroke covers by only 62%.
constexpr int kCurvedEdgeShades = 120;

int shades(const Annotation &mark, int opaque) {
    return int(std::ceil(opaque * qAlpha(fullInk(mark)) / 255.0));
}

// Long enough for our own rasteriser: where the stroke does not run over
// itself it is the one path's in every pixel the line covers fully, and
// close to it at its edges.
TEST(PolylineStroke, LongStrokeWithoutOverlapsMatchesOnePath) {
    for (DrawingTool tool : {DrawingTool::pen, DrawingTool::marker}) {
        SCOPED_TRACE(rawValue(tool).toStdString());
        const double width = tool == DrawingTool::pen ? 3 : 1;
        const Annotation mark(tool, spiral(5000, 6), kRed, width);
        const QImage reference = paint(mark, true);
        const QRgb full = fullInk(mark);
        ASSERT_GT(count(reference, full), 1000);
        const Difference difference = compare(paint(mark, false), reference, full);
        EXPECT_EQ(difference.inBody, 0);
        EXPECT_LE(difference.largest, shades(mark, kCurvedEdgeShades));
    }
}

QList<QPointF> straight(QPointF from, QPointF to, int count) {
    QList<QPointF> points;
    for (int i = 0; i < count; ++i)
        points << from + (to - from) * (double(i) / (count - 1));
    return points;
}

// A straight line cut into many segments is the line, however it is cut:
// the same pixels for any number of points, no trace of where segments
// meet, and within a few steps of Qt's stroke of the line as one segment,
// round ends for the pen and square ones for the marker.
TEST(PolylineStroke, LineInManySegmentsIsTheLine) {
    struct Row {
        const char *name;
        QPointF from;
        QPointF to;
    };
    const Row rows[] = {
        {"across", {40, 150.3}, {260, 150.3}}, {"down", {150.5, 30}, {150.5, 270}},
        {"diagonal", {40, 40}, {260, 260}},    {"shallow", {30.2, 200}, {270, 137.6}},
        {"steep", {120, 20}, {190.7, 280}},
    };
    for (DrawingTool tool : {DrawingTool::pen, DrawingTool::marker}) {
        for (const Row &row : rows) {
            SCOPED_TRACE(rawValue(tool).toStdString() + " " + row.name);
            const double width = tool == DrawingTool::pen ? 5 : 2;
            const Annotation twoPoints(tool, {row.from, row.to}, kRed, width);
            const Annotation coarse(tool, straight(row.from, row.to, 1500), kRed, width);
            const Annotation fine(tool, straight(row.from, row.to, 2333), kRed, width);
            const QImage reference = paint(twoPoints, true, {300, 300}, 2);
            const QImage image = paint(coarse, false, {300, 300}, 2);
            EXPECT_EQ(image, paint(fine, false, {300, 300}, 2));
            const Difference difference = compare(image, reference, fullInk(coarse));
            EXPECT_EQ(difference.inBody, 0);
            EXPECT_LE(difference.largest, shades(coarse, kEdgeShades));
        }
    }
}

// The marker's ends are cut square through its end points, the pen's are
// round: a pixel just past the end is empty for one, inked for the other.
TEST(PolylineStroke, MarkerEndsSquarePenEndsRound) {
    for (DrawingTool tool : {DrawingTool::pen, DrawingTool::marker}) {
        SCOPED_TRACE(rawValue(tool).toStdString());
        const bool marker = tool == DrawingTool::marker;
        const Annotation mark(tool, straight({50, 150}, {250, 150}, 1200), kRed, marker ? 2 : 14);
        const QImage image = paint(mark, false);
        const QRgb full = fullInk(mark);
        for (int y = 145; y < 155; ++y) {
            SCOPED_TRACE(y);
            EXPECT_EQ(image.pixel(50, y), full);
            EXPECT_EQ(image.pixel(249, y), full);
            EXPECT_EQ(image.pixel(48, y), marker ? 0 : full);
            EXPECT_EQ(image.pixel(251, y), marker ? 0 : full);
        }
    }
}

// Pixels on the device come out the same whether the rest of the stroke
// lies on the device too or off it, even far off.
TEST(PolylineStroke, StrokePartlyOffTheDeviceKeepsItsPixels) {
    QList<QPointF> points;
    for (const QPointF &point : spiral(3000, 5))
        points << point - QPointF(100, 60);
    points.insert(1500, QPointF(5000, -3000));
    for (DrawingTool tool : {DrawingTool::pen, DrawingTool::marker}) {
        SCOPED_TRACE(rawValue(tool).toStdString());
        const Annotation mark(tool, points, kRed, 3);
        const QImage partly = paint(mark, false);
        QImage whole = blank({600, 600});
        {
            QPainter painter(&whole);
            painter.translate(200, 200);
            mark.draw(painter);
        }
        EXPECT_EQ(partly, whole.copy(200, 200, 300, 300));
        EXPECT_GT(count(partly, fullInk(mark)), 1000);
    }
}

// A stroke with round joins covers what lies within half its width of the
// line and nothing else, however often the line crosses itself: pixels
// well inside are the mark's colour exactly (a marker no darker where it
// crosses or where parts meet), pixels well outside untouched.
TEST(PolylineStroke, CrossingStrokeCoversHalfTheWidthAroundTheLine) {
    for (DrawingTool tool : {DrawingTool::pen, DrawingTool::marker}) {
        SCOPED_TRACE(rawValue(tool).toStdString());
        const bool marker = tool == DrawingTool::marker;
        const Annotation mark(tool, star(60), kRed, marker ? 1 : 6);
        const double half = marker ? MarkGeometry::markerWidth(1) / 2 : 3;
        const QImage image = paint(mark, false);
        const QRgb full = fullInk(mark);
        const double corner = std::sqrt(0.5);
        int inside = 0;
        int outside = 0;
        int wrong = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QPointF centre(x + 0.5, y + 0.5);
                // The marker's ends are cut square: leave them out.
                if (marker &&
                    std::min(distanceToSegment(centre, mark.points.first(), mark.points.first()),
                             distanceToSegment(centre, mark.points.last(), mark.points.last())) <
                        half + 2)
                    continue;
                double nearest = 1e9;
                for (qsizetype i = 1; i < mark.points.size(); ++i)
                    nearest = std::min(
                        nearest, distanceToSegment(centre, mark.points[i - 1], mark.points[i]));
                const QRgb pixel = image.pixel(x, y);
                if (nearest < half - corner - 0.1) {
                    ++inside;
                    wrong += pixel != full;
                } else if (nearest > half + corner + 0.1) {
                    ++outside;
                    wrong += pixel != 0;
                } else {
                    wrong += qAlpha(pixel) > qAlpha(full);
                }
            }
        }
        ASSERT_GT(inside, 5000);
        ASSERT_GT(outside, 5000);
        EXPECT_EQ(wrong, 0);
    }
}

// A marker drawn through its layer lands on the same pixels on a
// double-density canvas under a clip as in the export's scale to pixels.
TEST(PolylineStroke, LayerKeepsToTheDeviceAndTheClip) {
    const Annotation mark(DrawingTool::marker, star(1000), Qt::blue, 2);
    const QImage exported = paint(mark, false, {300, 300}, 2);

    QImage canvas = blank({300, 300}, 2);
    const QRect clip(40, 70, 150, 100);
    {
        QPainter painter(&canvas);
        painter.setClipRegion(QRegion(clip) + QRegion(200, 200, 60, 60));
        mark.draw(painter);
    }
    canvas.setDevicePixelRatio(1);
    int inside = 0;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const QPoint point(x / 2, y / 2);
            const bool clipped = clip.contains(point) || QRect(200, 200, 60, 60).contains(point);
            ASSERT_EQ(canvas.pixel(x, y), clipped ? exported.pixel(x, y) : 0u) << x << "," << y;
            inside += clipped && canvas.pixel(x, y) != 0;
        }
    }
    EXPECT_GT(inside, 1000);
}

// Qt's rasteriser slows down far more than linearly on one long outline, so
// no stroke reaches the device as one path of thousands of points.
class RecordingEngine : public QPaintEngine {
public:
    RecordingEngine() : QPaintEngine(AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { ++drawn; }
    void drawImage(const QRectF &, const QImage &, const QRectF &,
                   Qt::ImageConversionFlags) override {
        ++drawn;
    }
    void drawPath(const QPainterPath &path) override {
        ++drawn;
        longest = std::max(longest, int(path.elementCount()));
    }
    void drawPolygon(const QPointF *, int count, PolygonDrawMode) override {
        ++drawn;
        longest = std::max(longest, count);
    }
    Type type() const override { return User; }

    int drawn = 0;
    int longest = 0;
};

class RecordingDevice : public QPaintDevice {
public:
    QPaintEngine *paintEngine() const override { return &engine; }
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return 300;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }
    mutable RecordingEngine engine;
};

TEST(PolylineStroke, NoLongStrokeReachesTheDeviceAsOnePath) {
    for (DrawingTool tool : {DrawingTool::pen, DrawingTool::marker}) {
        SCOPED_TRACE(rawValue(tool).toStdString());
        RecordingDevice device;
        {
            QPainter painter(&device);
            Annotation(tool, star(5000), kRed, 2).draw(painter);
        }
        EXPECT_GT(device.engine.drawn, 0);
        EXPECT_LE(device.engine.longest, 100);
    }
}

} // namespace
