#include "Annotation.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

const QColor kRed(255, 0, 0);

QImage blank(QSize size, double dpi = 96, double pixelRatio = 1) {
    QImage image(size * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.setDevicePixelRatio(pixelRatio);
    return image;
}

QImage paint(const QList<Annotation> &marks, QSize size = {200, 200}, double dpi = 96) {
    QImage image = blank(size, dpi);
    QPainter painter(&image);
    for (const Annotation &mark : marks)
        mark.draw(painter);
    return image;
}

int alphaAt(const QImage &image, QPointF point) {
    return qAlpha(image.pixel(int(std::floor(point.x())), int(std::floor(point.y()))));
}

// Bounding box of the pixels that satisfy `wanted`.
template <class Pred> QRect inkBox(const QImage &image, Pred wanted) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (wanted(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

QRect opaqueBox(const QImage &image) {
    return inkBox(image, [](QRgb pixel) { return qAlpha(pixel) > 128; });
}

TEST(AnnotationPainting, ArrowWingsAreAChevronOfTheRightLength) {
    struct Row {
        double length;
        double wing; // min(half the shaft, max(4 × width, 14))
    };
    for (const Row row : {Row{100, 14}, Row{20, 10}}) {
        SCOPED_TRACE(row.length);
        const QPointF start(40, 100);
        const QPointF end = start + QPointF(row.length, 0);
        const QImage image = paint({Annotation(DrawingTool::arrow, {start, end}, kRed, 2)});
        const double back = row.wing * std::cos(M_PI / 6);
        const double side = row.wing * std::sin(M_PI / 6);
        // Ink just inside each wing tip, nothing a little beyond it.
        for (double sign : {-1.0, 1.0}) {
            const QPointF tip = end + QPointF(-back, sign * side);
            const QPointF inward = (end - tip) / row.wing;
            EXPECT_GT(alphaAt(image, tip + inward * 0.5), 128);
            EXPECT_EQ(alphaAt(image, tip - inward * 2.5), 0);
        }
        // Open head: between the shaft and a wing stays clear.
        EXPECT_EQ(alphaAt(image, end + QPointF(-back, side * 0.5)), 0);
    }
}

TEST(AnnotationPainting, BadgeRadiusFollowsTheWidth) {
    for (auto [width, radius] : {std::pair{2.0, 15.0}, std::pair{8.0, 32.0}}) {
        SCOPED_TRACE(width);
        const QPointF centre(100, 100);
        const QImage image =
            paint({Annotation(DrawingTool::number, {centre}, kRed, width, QStringLiteral("7"))});
        EXPECT_GT(alphaAt(image, centre + QPointF(radius - 1.5, 0)), 200);
        EXPECT_EQ(alphaAt(image, centre + QPointF(radius + 1.5, 0)), 0);
        EXPECT_EQ(alphaAt(image, centre + QPointF(0, -radius - 1.5)), 0);

        // The label is white and centred on the badge's centre.
        const QRect label = inkBox(image, [](QRgb pixel) {
            return qAlpha(pixel) == 255 && qGreen(pixel) > 200 && qBlue(pixel) > 200;
        });
        ASSERT_FALSE(label.isEmpty());
        EXPECT_NEAR(label.center().x() + 0.5, centre.x(), 2.5);
        EXPECT_NEAR(label.center().y() + 0.5, centre.y(), 2.5);
        // A digit is about 0.7 of the font size (1.15 × radius) tall.
        EXPECT_NEAR(label.height(), 0.72 * 1.15 * radius, 0.15 * 1.15 * radius);
    }
}

TEST(AnnotationPainting, MarkerIsTranslucentWideAndButtEnded) {
    QColor halfRed = kRed;
    halfRed.setAlphaF(0.5); // replaced by the marker's own alpha, not multiplied
    const QImage image =
        paint({Annotation(DrawingTool::marker, {{40, 100}, {120, 100}}, halfRed, 2)});
    const QRgb middle = image.pixel(80, 100 + 5); // 7 × 2 = 14 points wide
    EXPECT_NEAR(qAlpha(middle), 0.3 * 255, 2);
    EXPECT_EQ(qRed(middle), qAlpha(middle));
    EXPECT_EQ(qGreen(middle), 0);
    EXPECT_EQ(alphaAt(image, {80, 100 + 8}), 0);
    EXPECT_EQ(alphaAt(image, {122, 100}), 0); // a round cap would reach 127
}

TEST(AnnotationPainting, SinglePointPenIsARoundDot) {
    const QImage image = paint({Annotation(DrawingTool::pen, {{100, 100}}, kRed, 8)});
    EXPECT_GT(alphaAt(image, {100 - 3, 100}), 128);
    EXPECT_GT(alphaAt(image, {100, 100 + 3}), 128);
    EXPECT_EQ(alphaAt(image, {100 + 3, 100 + 3}), 0);
}

TEST(AnnotationPainting, RedactionIsOpaqueBlackWhateverTheColour) {
    QImage image = blank({200, 200});
    image.fill(Qt::white);
    QPainter painter(&image);
    Annotation(DrawingTool::redact, {{150, 120}, {50, 60}}, QColor(0, 255, 0, 40), 8).draw(painter);
    painter.end();
    EXPECT_EQ(image.pixel(51, 61), qRgba(0, 0, 0, 255));
    EXPECT_EQ(image.pixel(148, 118), qRgba(0, 0, 0, 255));
    EXPECT_EQ(image.pixel(152, 100), qRgba(255, 255, 255, 255));
}

TEST(AnnotationPainting, TextSizeIsSixTimesTheWidthAtLeastEighteen) {
    auto capHeight = [](double width) {
        const QImage image =
            paint({Annotation(DrawingTool::text, {{10, 20}}, kRed, width, QStringLiteral("HH"))},
                  {400, 200});
        return opaqueBox(image);
    };
    const QRect at18 = capHeight(2);
    EXPECT_EQ(capHeight(1), at18);
    EXPECT_EQ(capHeight(3), at18);
    // Capital letters are about 0.73 of the font size.
    EXPECT_NEAR(at18.height(), 0.73 * 18, 2);
    EXPECT_NEAR(capHeight(4).height(), 0.73 * 24, 2);
    EXPECT_NEAR(capHeight(8).height(), 0.73 * 48, 3);
    // Top left at the point: ink starts just right of and below it.
    EXPECT_NEAR(at18.left(), 10, 3);
    EXPECT_GT(at18.top(), 20);
    EXPECT_LT(at18.top(), 20 + 0.4 * 18);
}

TEST(AnnotationPainting, TextHasADarkOutline) {
    QImage image = blank({300, 100});
    image.fill(Qt::white);
    QPainter painter(&image);
    Annotation(DrawingTool::text, {{10, 10}}, QColor(255, 214, 10), 8, QStringLiteral("Il"))
        .draw(painter);
    painter.end();
    const QRect dark = inkBox(image, [](QRgb pixel) { return qGray(pixel) < 150; });
    const QRect yellow = inkBox(image, [](QRgb pixel) {
        return qRed(pixel) > 230 && qGreen(pixel) > 190 && qBlue(pixel) < 60;
    });
    ASSERT_FALSE(yellow.isEmpty());
    ASSERT_FALSE(dark.isEmpty());
    EXPECT_TRUE(dark.contains(yellow)); // the outline surrounds the fill
}

TEST(AnnotationPainting, NoPointsDrawsNothingAndLeavesThePainterAlone) {
    QImage image = blank({50, 50});
    QPainter painter(&image);
    const QPen before(Qt::green, 3);
    painter.setPen(before);
    for (DrawingTool tool : DrawingTools::allCases)
        Annotation(tool, {}, kRed, 5, QStringLiteral("1")).draw(painter);
    EXPECT_EQ(painter.pen(), before);
    painter.end();
    EXPECT_TRUE(opaqueBox(image).isEmpty());
}

// What the canvas shows at any DPI and density must be what the export saves.
TEST(AnnotationPainting, SamePixelsWhateverTheDeviceResolution) {
    const QList<Annotation> marks = {
        Annotation(DrawingTool::text, {{10, 10}}, kRed, 3, QStringLiteral("Olá 12")),
        Annotation(DrawingTool::number, {{150, 60}}, Qt::blue, 2, QStringLiteral("3")),
        Annotation(DrawingTool::arrow, {{20, 150}, {180, 120}}, kRed, 5),
        Annotation(DrawingTool::marker, {{20, 180}, {60, 170}, {90, 185}}, Qt::yellow, 3),
    };
    auto drawnOn = [&](double dpi, double pixelRatio, double painterScale) {
        QImage image = blank({200, 200}, dpi, pixelRatio);
        QPainter painter(&image);
        painter.scale(painterScale, painterScale);
        for (const Annotation &mark : marks)
            mark.draw(painter);
        painter.end();
        image.setDevicePixelRatio(1);
        image.setDotsPerMeterX(0);
        image.setDotsPerMeterY(0);
        return image;
    };
    const QImage reference = drawnOn(96, 1, 1);
    EXPECT_EQ(drawnOn(72, 1, 1), reference);
    EXPECT_EQ(drawnOn(192, 1, 1), reference);

    // A double-density canvas against the export's explicit scale to pixels.
    QImage canvas = blank({200, 200}, 96, 2);
    {
        QPainter painter(&canvas);
        for (const Annotation &mark : marks)
            mark.draw(painter);
    }
    canvas.setDevicePixelRatio(1);
    QImage exported(400, 400, QImage::Format_ARGB32_Premultiplied);
    exported.fill(Qt::transparent);
    {
        QPainter painter(&exported);
        painter.scale(2, 2);
        for (const Annotation &mark : marks)
            mark.draw(painter);
    }
    EXPECT_EQ(canvas.convertToFormat(QImage::Format_ARGB32),
              exported.convertToFormat(QImage::Format_ARGB32));
}

// Qt's rasteriser shades a path's edge a level or three differently when the
// path is moved by the painter or clipped; a glyph missing is a whole level.
constexpr int kRasterNoise = 4;

int largestDifference(const QImage &a, const QImage &b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest =
                std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return largest;
}

// Only what can show of a long text is laid out; what shows is the same as
// when the whole text is, whether the device, the painter's origin or its
// clip decides what can show.
TEST(AnnotationPainting, ALongTextShowsTheSameWhereverItIsCutOff) {
    QString paragraph;
    for (int line = 0; line < 40; ++line)
        paragraph += QStringLiteral("linha %1: ").arg(line) +
                     QStringLiteral("o texto longo segue além da borda ").repeated(3) +
                     QLatin1Char('\n');
    const Annotation mark(DrawingTool::text, {{12, 8}}, kRed, 1, paragraph);

    struct Case {
        double pixelRatio;
        QPointF origin; // of the view, in points
        QRectF clip;    // in the view's points; none when empty
    };
    const Case cases[] = {
        {1, {300, 200}, {}},  {2, {300, 200}, {}},
        {1, {0, 0}, {}},      {1, {250, 500}, {20, 10, 60, 30}},
        {2, {1200, 880}, {}}, // past the end of every line and of the last one
    };
    const QSize view(120, 80);
    for (const Case &test : cases) {
        // Reaching well past the view, so that what it cuts off shows nowhere near it.
        QImage whole =
            blank(view + QSize(int(test.origin.x()), int(test.origin.y())) + QSize(600, 400), 96,
                  test.pixelRatio);
        {
            QPainter painter(&whole);
            mark.draw(painter);
        }
        QImage part = blank(view, 96, test.pixelRatio);
        {
            QPainter painter(&part);
            if (!test.clip.isEmpty())
                painter.setClipRect(test.clip);
            painter.translate(-test.origin);
            mark.draw(painter);
        }
        QRectF shown(test.origin, QSizeF(view));
        if (!test.clip.isEmpty())
            shown = test.clip.translated(test.origin);
        const QRect pixels =
            QRectF(shown.topLeft() * test.pixelRatio, shown.size() * test.pixelRatio).toRect();
        const QImage expected = whole.copy(pixels);
        const QImage got = part.copy(pixels.translated(-(test.origin * test.pixelRatio).toPoint()));
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_LE(largestDifference(got, expected), kRasterNoise)
            << "pixel ratio " << test.pixelRatio << ", view at " << test.origin.x() << ","
            << test.origin.y();
    }
}

} // namespace
