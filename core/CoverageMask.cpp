// Every segment is painted on its own, row by row: in each row the pixels
// that the segment's capsule covers form one run whose middle, where the
// pixel lies wholly inside, is set full at once; only the few pixels at
// either edge of the run need their distance to the segment. The mask is
// cut into bands of rows that the threads take in turn, each band painting
// just the segments that reach it, so no two threads write the same byte.

#include "CoverageMask.h"

#include "Parallel.h"

#include <QPolygonF>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <tuple>
#include <vector>

namespace {

constexpr int kBandRows = 32;
// Rows of a short segment no wider than this are first checked for being
// full already, which a wide stroke that goes over itself often leaves.
constexpr int kCheckedColumns = 256;
constexpr float kFar = 1e30f; // beyond any pixel, yet finite so that far - far is no NaN

// An interval of x in a row; empty when from > to.
struct Span {
    float from;
    float to;
};

constexpr Span kNowhere{kFar, -kFar};

Span meet(Span a, Span b) {
    return {std::max(a.from, b.from), std::min(a.to, b.to)};
}

Span hull(Span a, Span b) {
    if (a.from > a.to)
        return b;
    if (b.from > b.to)
        return a;
    return {std::min(a.from, b.from), std::max(a.to, b.to)};
}

Span disc(float x, float y, float radius, float row) {
    const float dy = row - y;
    const float squared = radius * radius - dy * dy;
    if (radius <= 0 || squared < 0)
        return kNowhere;
    const float half = std::sqrt(squared);
    return {x - half, x + half};
}

// Whether a value is too small to divide by: a segment this close to level
// or upright is taken as exactly so when finding its spans, which moves
// them by no more than a thousandth of a pixel.
bool tiny(float value) {
    return std::abs(value) < 1e-6f;
}

// Coverage at most x * dx + y * dy + c, (dx, dy) from a segment's start: a
// line across which coverage falls from full to none over one pixel.
struct Cut {
    float x, y, c;
};

constexpr Cut kNoCut{0, 0, kFar};

// The line through `end` across `outwards`, for a segment from `start`.
Cut cutAt(QPointF end, QPointF outwards, QPointF start) {
    return {float(-outwards.x()), float(-outwards.y()),
            float(QPointF::dotProduct(end - start, outwards)) + 0.5f};
}

// A segment from (ax, ay) along the unit (ux, uy) for `length`, in pixels of
// the mask. Along it, t runs from 0 at the start to length at the end.
struct Segment {
    float ax, ay, bx, by;
    float ux, uy, length;
    bool roundStart, roundEnd;
    // Whether the disc of a round end is this segment's to paint: where two
    // segments meet, the next one's start paints it.
    bool endDisc;
    // The distance to the segment measures t clamped to [roundFrom, roundTo];
    // a flat end leaves t free there.
    float roundFrom, roundTo;
    // The ranges of t that reach a pixel at all and that cover it fully.
    float outerFrom, outerTo, innerFrom, innerTo;
    // Near a flat end of the stroke the coverage is cut by the end's line.
    bool cut;
    Cut cuts[2];
    // ux / uy, 1 / |uy|, uy / ux and 1 / ux, for the spans of a row.
    float xPerY, overUy, tPerX, overUx;
};

Segment segment(QPointF a, QPointF b, bool roundStart, bool roundEnd) {
    Segment s{};
    s.ax = float(a.x());
    s.ay = float(a.y());
    s.bx = float(b.x());
    s.by = float(b.y());
    s.length = std::hypot(s.bx - s.ax, s.by - s.ay);
    s.ux = s.length > 0 ? (s.bx - s.ax) / s.length : 1;
    s.uy = s.length > 0 ? (s.by - s.ay) / s.length : 0;
    s.roundStart = roundStart;
    s.roundEnd = roundEnd;
    s.endDisc = roundEnd;
    s.roundFrom = roundStart ? 0 : -kFar;
    s.roundTo = roundEnd ? s.length : kFar;
    s.outerFrom = roundStart ? 0 : -0.5f;
    s.outerTo = roundEnd ? s.length : s.length + 0.5f;
    s.innerFrom = roundStart ? 0 : 0.5f;
    s.innerTo = roundEnd ? s.length : s.length - 0.5f;
    s.cut = false;
    s.cuts[0] = s.cuts[1] = kNoCut;
    s.xPerY = tiny(s.uy) ? 0 : s.ux / s.uy;
    s.overUy = tiny(s.uy) ? 0 : 1 / std::abs(s.uy);
    s.tPerX = tiny(s.ux) ? 0 : s.uy / s.ux;
    s.overUx = tiny(s.ux) ? 0 : 1 / s.ux;
    return s;
}

// The x that the segment's shape reaches in the row through `y`: within
// `half` of the line with t in [from, to] or, at a round end whose disc it
// paints, within `half` of that end. Convex, so one span.
inline Span reach(const Segment &s, float half, float from, float to, float y) {
    if (half <= 0)
        return kNowhere;
    const float dy = y - s.ay;
    Span span{-kFar, kFar};
    // across = ux * dy - uy * (x - ax), within [-half, half]
    if (tiny(s.uy)) {
        if (std::abs(dy) > half)
            span = kNowhere;
    } else {
        const float centre = s.ax + dy * s.xPerY;
        const float width = half * s.overUy;
        span = {centre - width, centre + width};
    }
    // t = ux * (x - ax) + uy * dy, within [from, to]
    if (tiny(s.ux)) {
        const float t = dy * s.uy;
        if (t < from || t > to)
            span = kNowhere;
    } else {
        const float base = s.ax - dy * s.tPerX;
        const float a = base + from * s.overUx;
        const float b = base + to * s.overUx;
        span = meet(span, {std::min(a, b), std::max(a, b)});
    }
    if (s.roundStart && std::abs(dy) < half)
        span = hull(span, disc(s.ax, s.ay, half, y));
    if (s.endDisc && std::abs(y - s.by) < half)
        span = hull(span, disc(s.bx, s.by, half, y));
    return span;
}

float share(float cover) {
    return std::min(std::max(cover, 0.0f), 1.0f);
}

// A share as a byte, to the nearest step: a share is never negative, so
// adding a half and truncating rounds, without a call into the C library.
uchar level(float share) {
    return uchar(share * 255 + 0.5f); // NOLINT(bugprone-incorrect-roundings): never negative
}

// Pixels [from, to) of row `y`, each by its distance to the segment; `row`
// starts at column `left`. Where all of them lie beside the segment rather
// than past an end, the distance is the one across it, linear in x.
void paintEdge(const Segment &s, float outer, float y, uchar *row, int left, int from, int to) {
    if (from >= to)
        return;
    const float dy = y - s.ay;
    const float firstT = (float(from) + 0.5f - s.ax) * s.ux + dy * s.uy;
    const float lastT = (float(to) - 0.5f - s.ax) * s.ux + dy * s.uy;
    if (!s.cut && std::min(firstT, lastT) >= s.innerFrom && std::max(firstT, lastT) <= s.innerTo) {
        for (int x = from; x < to; ++x) {
            const float across = dy * s.ux - (float(x) + 0.5f - s.ax) * s.uy;
            const float cover = share(outer - std::abs(across));
            row[x - left] = std::max(row[x - left], level(cover));
        }
        return;
    }
    for (int x = from; x < to; ++x) {
        const float dx = float(x) + 0.5f - s.ax;
        const float t = dx * s.ux + dy * s.uy;
        const float across = dy * s.ux - dx * s.uy;
        const float along = t - std::min(std::max(t, s.roundFrom), s.roundTo);
        const float distance = std::sqrt(along * along + across * across);
        // Across a cut corner the shares multiply, as areas of a square would.
        float cover = share(outer - distance);
        cover *= share(dx * s.cuts[0].x + dy * s.cuts[0].y + s.cuts[0].c);
        cover *= share(dx * s.cuts[1].x + dy * s.cuts[1].y + s.cuts[1].c);
        row[x - left] = std::max(row[x - left], level(cover));
    }
}

// floor() for numbers well within int, without a call into the C library.
int down(float value) {
    const int truncated = int(value);
    return truncated - int(value < float(truncated));
}

// The mask's pixels: column `left` and row `top` of the stroke's own grid
// are its top left.
struct Rows {
    float radius;
    uchar *bits;
    qsizetype stride;
    int left;
    int top;
    int width;
};

// Columns whose pixel centres lie in `span`, as [first, end) within the mask.
inline std::pair<int, int> columns(Span span, const Rows &rows) {
    if (span.from > span.to)
        return {rows.left, rows.left};
    const float left = float(rows.left);
    const float right = float(rows.left + rows.width);
    const int first = -down(-std::clamp(span.from - 0.5f, left, right));
    const int last = down(std::clamp(span.to - 0.5f, left - 1, right - 1));
    return {first, std::max(first, last + 1)};
}

// The spans of a row between the segment's ends that neither end's disc nor
// a cut reaches: the band within `outer` and `inner` of the line, where t
// lies in [0, length].
std::pair<Span, Span> besideSpans(const Segment &s, float outer, float inner, float y) {
    const float dy = y - s.ay;
    const float centre = s.ax + dy * s.xPerY;
    Span outerSpan{centre - outer * s.overUy, centre + outer * s.overUy};
    Span innerSpan{centre - inner * s.overUy, centre + inner * s.overUy};
    if (!tiny(s.ux)) {
        const float start = s.ax - dy * s.tPerX;
        const float end = start + s.length * s.overUx;
        const Span along{std::min(start, end), std::max(start, end)};
        outerSpan = meet(outerSpan, along);
        innerSpan = meet(innerSpan, along);
    }
    return {outerSpan, innerSpan};
}

// The pixels of one row that a segment reaches, as columns of the mask:
// [first, end) in all, of which [fullFirst, fullEnd) lie wholly inside.
struct RowRun {
    int y;
    int first, fullFirst, fullEnd, end;
};

// A segment's rows within one band, whose middles are already set full and
// whose edges are still to paint.
struct PendingEdges {
    const Segment *segment = nullptr;
    int count = 0;
    std::array<RowRun, kBandRows> runs;
};

constexpr std::array<uchar, kCheckedColumns> kFull = [] {
    std::array<uchar, kCheckedColumns> full{};
    for (uchar &value : full)
        value = 255;
    return full;
}();

// Sets the middle of each of the segment's rows in [top, bottom) full and
// notes the edges left to paint in `pending`.
// Per row of a band, columns [from, to) known to be full already: the
// longest run that the middles painted so far have been seen to make.
struct FullRuns {
    std::array<std::pair<int, int>, kBandRows> runs;

    bool holds(int y, int from, int to) const {
        const auto [fullFrom, fullTo] = runs[size_t(y % kBandRows)];
        return fullFrom <= from && to <= fullTo;
    }

    void add(int y, int from, int to) {
        auto &[fullFrom, fullTo] = runs[size_t(y % kBandRows)];
        if (from <= fullTo && to >= fullFrom) {
            fullFrom = std::min(fullFrom, from);
            fullTo = std::max(fullTo, to);
        } else if (to - from > fullTo - fullFrom) {
            fullFrom = from;
            fullTo = to;
        }
    }
};

void paintMiddles(const Segment &s, const Rows &rows, int top, int bottom, PendingEdges &pending,
                  FullRuns &full) {
    const float outer = rows.radius + 0.5f;
    const float inner = rows.radius - 0.5f;
    const bool plain = !s.cut && !tiny(s.uy) && s.roundStart && s.roundEnd;
    pending.segment = &s;
    pending.count = 0;
    // Every pixel the segment reaches lies within `outer` of its line, so
    // in each row within a known span of columns; a couple of pixels are
    // spared for rounding.
    const int leftmost = std::max(down(std::min(s.ax, s.bx) - outer) - 2, rows.left);
    const int rightmost = std::min(down(std::max(s.ax, s.bx) + outer) + 3, rows.left + rows.width);
    // A short segment's rows are all checked across the same columns; a
    // long one's narrow to where its line crosses each row.
    const bool narrow = tiny(s.uy) || rightmost - leftmost <= kCheckedColumns;
    const float across = narrow ? 0 : outer * s.overUy;
    for (int y = top; y < bottom; ++y) {
        const float centre = float(y + rows.top) + 0.5f;
        int reachLeft = leftmost;
        int reachRight = rightmost;
        if (!narrow) {
            const float middle = s.ax + (centre - s.ay) * s.xPerY;
            const float left = std::max(float(leftmost), middle - across);
            const float right = std::min(float(rightmost), middle + across);
            reachLeft = std::max(down(left) - 2, leftmost);
            reachRight = std::min(down(right) + 3, rightmost);
        }
        if (reachLeft >= reachRight || full.holds(y, reachLeft, reachRight))
            continue; // nothing here can be raised
        const int checked = reachRight - reachLeft;
        if (checked <= kCheckedColumns &&
            std::memcmp(rows.bits + y * rows.stride + (reachLeft - rows.left), kFull.data(),
                        size_t(checked)) == 0)
            continue;
        Span outerSpan;
        Span innerSpan;
        const float fromStart = centre - s.ay;
        const float fromEnd = centre - s.by;
        if (plain && (fromStart < 0) != (fromEnd < 0) && std::abs(fromStart) >= outer &&
            std::abs(fromEnd) >= outer) {
            std::tie(outerSpan, innerSpan) = besideSpans(s, outer, inner, centre);
        } else {
            outerSpan = reach(s, outer, s.outerFrom, s.outerTo, centre);
            innerSpan = s.cut ? kNowhere : reach(s, inner, s.innerFrom, s.innerTo, centre);
        }
        const auto [first, end] = columns(outerSpan, rows);
        if (first >= end)
            continue;
        auto [fullFirst, fullEnd] = columns(innerSpan, rows);
        fullFirst = std::clamp(fullFirst, first, end);
        fullEnd = std::clamp(fullEnd, fullFirst, end);
        uchar *row = rows.bits + y * rows.stride;
        std::memset(row + (fullFirst - rows.left), 255, size_t(fullEnd - fullFirst));
        if (fullFirst < fullEnd)
            full.add(y, fullFirst, fullEnd);
        pending.runs[size_t(pending.count++)] = {y, first, fullFirst, fullEnd, end};
    }
}

// Pixels [from, to) of a row, less those at either end already full, which
// nothing can raise.
inline void paintUnfilled(const Segment &s, float outer, float y, uchar *row, int left, int from,
                          int to) {
    while (from < to && row[from - left] == 255)
        ++from;
    while (from < to && row[to - 1 - left] == 255)
        --to;
    paintEdge(s, outer, y, row, left, from, to);
}

// The edges noted by paintMiddles(). Painted once the next segment's middle
// is set too, they skip what either neighbour covers wholly, as much of a
// wide stroke made of short segments is.
void paintEdges(const PendingEdges &pending, const Rows &rows) {
    const float outer = rows.radius + 0.5f;
    for (int i = 0; i < pending.count; ++i) {
        const RowRun &run = pending.runs[size_t(i)];
        const float centre = float(run.y + rows.top) + 0.5f;
        uchar *row = rows.bits + run.y * rows.stride;
        paintUnfilled(*pending.segment, outer, centre, row, rows.left, run.first, run.fullFirst);
        paintUnfilled(*pending.segment, outer, centre, row, rows.left, run.fullEnd, run.end);
    }
}

double lengthBetween(QPointF a, QPointF b) {
    return std::hypot(b.x() - a.x(), b.y() - a.y());
}

QPointF direction(QPointF from, QPointF to) {
    return (to - from) / lengthBetween(from, to);
}

// A flat end is cut square through the end point. Segments a little way in
// are cut there too: a round join's disc around a point close to the end
// would reach past it, where a stroker's join, which only fills the outside
// of the turn, leaves nothing.
void cutEnds(std::vector<Segment> &segments, const CoverageMask::Stroke &stroke, QPointF origin) {
    const QList<QPointF> &points = stroke.points;
    const qsizetype last = points.size() - 1;
    const QPointF backwards = direction(points[1], points[0]);
    const QPointF forwards = direction(points[last - 1], points[last]);
    const double near = stroke.radius + 1;
    double along = 0;
    for (qsizetype i = 0; i < last && along < near; ++i) {
        Segment &s = segments[size_t(i)];
        s.cut = true;
        s.cuts[0] = cutAt(points[0] - origin, backwards, points[i] - origin);
        along += lengthBetween(points[i], points[i + 1]);
    }
    along = 0;
    for (qsizetype i = last - 1; i >= 0 && along < near; --i) {
        Segment &s = segments[size_t(i)];
        s.cut = true;
        s.cuts[1] = cutAt(points[last] - origin, forwards, points[i] - origin);
        along += lengthBetween(points[i], points[i + 1]);
    }
}

} // namespace

namespace CoverageMask {

QImage paint(const Stroke &stroke, QRect area) {
    QImage mask(area.size(), QImage::Format_Alpha8);
    if (mask.isNull())
        return mask;
    mask.fill(0);

    // Segments are placed on a grid of the stroke's own, so that a pixel's
    // coverage is the same to the last bit whatever area is asked for.
    const QRectF bounds = QPolygonF(stroke.points).boundingRect();
    const QPoint anchor(int(std::floor(bounds.left())), int(std::floor(bounds.top())));
    const QPointF origin = anchor;
    const QPoint offset = area.topLeft() - anchor;
    const qsizetype count = stroke.points.size() - 1;
    std::vector<Segment> segments;
    segments.reserve(size_t(count));
    for (qsizetype i = 0; i < count; ++i)
        segments.push_back(segment(stroke.points[i] - origin, stroke.points[i + 1] - origin,
                                   !stroke.flatEnds || i > 0, !stroke.flatEnds || i < count - 1));
    for (size_t i = 0; i + 1 < segments.size(); ++i)
        segments[i].endDisc = false;
    if (stroke.flatEnds)
        cutEnds(segments, stroke, origin);

    // Each band lists the segments whose rows reach it.
    const float reachY = float(stroke.radius) + 1;
    const int bands = (area.height() + kBandRows - 1) / kBandRows;
    auto bandsOf = [&](const Segment &s) {
        const float high = std::min(s.ay, s.by) - reachY - float(offset.y());
        const float low = std::max(s.ay, s.by) + reachY - float(offset.y());
        const float top = std::clamp(high, 0.0f, float(area.height()));
        const float bottom = std::clamp(low, 0.0f, float(area.height() - 1));
        return std::pair(int(top) / kBandRows, int(bottom) / kBandRows);
    };
    std::vector<int> starts(size_t(bands) + 1, 0);
    for (const Segment &s : segments) {
        const auto [firstBand, lastBand] = bandsOf(s);
        for (int band = firstBand; band <= lastBand && band < bands; ++band)
            ++starts[size_t(band) + 1];
    }
    for (int band = 0; band < bands; ++band)
        starts[size_t(band) + 1] += starts[size_t(band)];
    std::vector<int> listed(size_t(starts.back()));
    std::vector<int> filled(starts.begin(), starts.end() - 1);
    for (size_t i = 0; i < segments.size(); ++i) {
        const auto [firstBand, lastBand] = bandsOf(segments[i]);
        for (int band = firstBand; band <= lastBand && band < bands; ++band)
            listed[size_t(filled[size_t(band)]++)] = int(i);
    }

    const Rows rows{float(stroke.radius), mask.bits(), mask.bytesPerLine(),
                    offset.x(),           offset.y(),  area.width()};
    std::atomic<int> next{0};
    Parallel::runOnThreads(std::min(Parallel::hardwareThreads(), bands), [&] {
        for (int band = next++; band < bands; band = next++) {
            const int top = band * kBandRows;
            const int bottom = std::min(top + kBandRows, area.height());
            // Each segment's edges wait until the next one's middle is set.
            std::array<PendingEdges, 2> pending;
            FullRuns full{};
            int current = 0;
            for (int i = starts[size_t(band)]; i < starts[size_t(band) + 1]; ++i) {
                const Segment &s = segments[size_t(listed[size_t(i)])];
                const float from = std::floor(std::min(s.ay, s.by) - reachY) - float(offset.y());
                const float to = std::ceil(std::max(s.ay, s.by) + reachY) - float(offset.y());
                paintMiddles(s, rows, int(std::clamp(from, float(top), float(bottom))),
                             int(std::clamp(to, float(top), float(bottom))),
                             pending[size_t(current)], full);
                current ^= 1;
                paintEdges(pending[size_t(current)], rows);
            }
            paintEdges(pending[size_t(current ^ 1)], rows);
        }
    });
    return mask;
}

} // namespace CoverageMask
