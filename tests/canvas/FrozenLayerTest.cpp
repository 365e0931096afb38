// When the whole screen is selected, a finish takes the frozen layer's image in place of a
// render: whatever edits the canvas synced it through, what it hands over must be exactly what
// CaptureExport::render makes of the same marks, pixel for pixel, blending and text included.
#include "FrozenLayer.h"

#include "CaptureExport.h"
#include "PaintedMarks.h"

#include <QImage>

#include <gtest/gtest.h>

#include <string>

namespace {

using PaintedMarks::canvas;

// Every pixel differs from its neighbours, so a mark drawn one pixel off or blended over the
// wrong colour shows.
QImage pattern(int scale, bool alpha) {
    QImage image(canvas * scale, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] =
                qRgba((x * 7) % 256, (y * 5) % 256, (x + y) % 256, alpha ? 96 + x % 160 : 255);
    }
    return image;
}

// Marks the case's mark is drawn over and under: the highlighter blends over a redaction and a
// thick stroke, and a rectangle and a line cross the case's area afterwards.
const Annotation kRedact(DrawingTool::redact, {{120.5, 90.25}, {260.75, 180.5}}, Qt::black, 3);
const Annotation kWide(DrawingTool::line, {{20, 280}, {380, 20}}, QColor(52, 199, 89), 9);
const Annotation kFrame(DrawingTool::rectangle, {{30.5, 35}, {330, 260.5}}, QColor(10, 132, 255),
                        4);
const Annotation kCross(DrawingTool::arrow, {{390, 290}, {15, 110}}, QColor(175, 82, 222), 5);

// How many pixels differ, and where the first one is.
std::string difference(const QImage &a, const QImage &b) {
    if (a.size() != b.size() || a.format() != b.format())
        return "sizes or formats differ";
    int count = 0;
    QPoint first;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && count++ == 0)
                first = QPoint(x, y);
    return std::to_string(count) + " pixels differ, the first at " + std::to_string(first.x()) +
           "," + std::to_string(first.y());
}

class LayerAsExport : public ::testing::TestWithParam<std::tuple<PaintedMarks::Case, int, bool>> {
protected:
    const Annotation &mark() const { return std::get<0>(GetParam()).mark; }
    int scale() const { return std::get<1>(GetParam()); }
    QImage background() const { return pattern(scale(), std::get<2>(GetParam())); }

    // What the layer hands over for the whole screen, asked for in each of the ways the canvas
    // can ask, against a render; true when it was the layer's own image.
    bool expectRendered(FrozenLayer &layer, const QList<Annotation> &marks) const {
        const ExportResult<QImage> rendered =
            CaptureExport::render(background(), QSizeF(canvas), marks);
        EXPECT_TRUE(rendered);
        if (!rendered)
            return false;
        bool shared = true;
        const std::optional<QRectF> wholes[] = {std::nullopt, QRectF(QPointF(), canvas),
                                                QRectF(-3.5, -2, canvas.width() + 9, 400)};
        for (const std::optional<QRectF> &whole : wholes) {
            const ExportResult<QImage> exported = layer.exported(marks, QSizeF(canvas), whole);
            EXPECT_TRUE(exported);
            if (!exported)
                return false;
            EXPECT_TRUE(exported.value() == rendered.value())
                << difference(exported.value(), rendered.value());
            shared = shared && exported.value().constBits() == layer.image().constBits();
        }
        return shared;
    }
};

TEST_P(LayerAsExport, MarksAddedOneAtATimeAreTheLayersOwnImage) {
    FrozenLayer layer(background());
    QList<Annotation> marks;
    layer.sync(marks, QSizeF(canvas));
    for (const Annotation &next : {kRedact, kWide, mark(), kFrame, kCross}) {
        marks.append(next);
        layer.sync(marks, QSizeF(canvas));
    }
    EXPECT_TRUE(expectRendered(layer, marks)) << "a copy where the layer's image would do";
}

// Text typed just before Enter is committed without a paint: the layer draws it on the way.
TEST_P(LayerAsExport, MarksFoundAtTheFirstSyncOrAddedWithoutOne) {
    FrozenLayer layer(background());
    QList<Annotation> marks{kRedact, kWide, mark()};
    EXPECT_TRUE(expectRendered(layer, marks));
    marks.append(kFrame);
    EXPECT_TRUE(expectRendered(layer, marks));
}

// Undo redraws only the area of what went, under a clip, where edges may round apart from a
// whole render: what is handed over still matches the render, and redone marks too.
TEST_P(LayerAsExport, MarksTakenBackAndRedone) {
    FrozenLayer layer(background());
    const QList<Annotation> all{kRedact, kWide, mark(), kFrame, kCross};
    layer.sync(all, QSizeF(canvas));
    for (qsizetype kept : {4, 2, 0, 3, 5}) {
        const QList<Annotation> marks = all.first(kept);
        layer.sync(marks, QSizeF(canvas));
        SCOPED_TRACE("marks kept: " + std::to_string(kept));
        expectRendered(layer, marks);
    }
}

// Anything less than the whole screen is a render of the crop, as before.
TEST_P(LayerAsExport, PartOfTheScreenIsRendered) {
    FrozenLayer layer(background());
    const QList<Annotation> marks{kRedact, mark(), kCross};
    layer.sync(marks, QSizeF(canvas));
    for (const QRectF &area : {QRectF(0, 0, 399.5, 300), QRectF(30.25, 40.5, 200, 150)}) {
        const ExportResult<QImage> rendered =
            CaptureExport::render(background(), QSizeF(canvas), marks, area);
        const ExportResult<QImage> exported = layer.exported(marks, QSizeF(canvas), area);
        ASSERT_TRUE(rendered && exported);
        EXPECT_TRUE(exported.value() == rendered.value())
            << difference(exported.value(), rendered.value());
    }
}

std::string paramName(const ::testing::TestParamInfo<LayerAsExport::ParamType> &info) {
    return std::string(std::get<0>(info.param).name) + "AtScale" +
           std::to_string(std::get<1>(info.param)) + (std::get<2>(info.param) ? "Translucent" : "");
}

INSTANTIATE_TEST_SUITE_P(Canvas, LayerAsExport,
                         ::testing::Combine(::testing::ValuesIn(PaintedMarks::cases()),
                                            ::testing::Values(1, 2), ::testing::Bool()),
                         paramName);

} // namespace
