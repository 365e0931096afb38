/*
 * Paints symbols into transparent images and judges them by their pixels: where the ink falls, its
 * colour and opacity, and whether two symbols differ. Most tests loop over the names that Symbols
 * itself reports, so a symbol added there is covered without a change here. Pixmaps and icons are
 * held to the same painting, at one and two pixels per unit.
 */
#include "Symbols.h"
#include "DrawingTool.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Written out by hand, so that a name dropped from Symbols fails here; a loop over
// Symbols::names() could not notice the loss.
const char *const kNames[] = {
    "viewfinder",
    "rectangle",
    "circle",
    "arrow.up.right",
    "line.diagonal",
    "pencil.tip",
    "highlighter",
    "textformat",
    "number.circle",
    "rectangle.fill",
    "arrow.uturn.backward",
    "arrow.uturn.forward",
    "xmark",
    "checkmark.circle.fill",
    "lock.shield",
    "exclamationmark.triangle",
};

// A QImage made from a size alone has undefined pixels, so without the fill countInk would take
// leftovers for ink.
QImage blank(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage painted(const QString &name, QSize size, const QRectF &box, const QColor &color,
               Symbols::Weight weight = Symbols::Weight::medium) {
    QImage image = blank(size);
    QPainter painter(&image);
    Symbols::paint(painter, name, box, color, weight);
    return image;
}

struct InkCount {
    int inside = 0;
    int outside = 0;
};

// Any alpha above zero is ink, so even the faintest smoothed edge that strays over the box's
// border counts as outside.
InkCount countInk(const QImage &image, const QRect &box) {
    InkCount count;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) == 0)
                continue;
            (box.contains(x, y) ? count.inside : count.outside)++;
        }
    }
    return count;
}

TEST(Symbols, EveryNameTheProgramUsesIsKnown) {
    for (const char *name : kNames) {
        EXPECT_TRUE(Symbols::has(QString::fromLatin1(name))) << name;
        EXPECT_TRUE(Symbols::names().contains(QLatin1StringView(name))) << name;
    }
    // Asks each tool for its symbol, so a tool added to allCases is checked even if kNames is not
    // updated.
    for (const DrawingTool tool : DrawingTools::allCases)
        EXPECT_TRUE(Symbols::has(symbol(tool))) << qPrintable(symbol(tool));
}

TEST(Symbols, UnknownNamesAreReportedAndPaintNothing) {
    // Near misses of known names: another case, a trailing space, and the beginning of
    // "arrow.up.right". The lookup has to match the whole name exactly.
    for (const char *name : {"", "Viewfinder", "viewfinder ", "arrow.up", "star.fill"}) {
        SCOPED_TRACE(name);
        const QString unknown = QString::fromLatin1(name);
        EXPECT_FALSE(Symbols::has(unknown));
        QImage image = blank({32, 32});
        QPainter painter(&image);
        EXPECT_FALSE(Symbols::paint(painter, unknown, QRectF(0, 0, 32, 32), Qt::white));
        // The painter is still in scope here, so it is ended by hand to finish painting before the
        // pixels are read.
        painter.end();
        EXPECT_EQ(countInk(image, image.rect()).inside, 0);
        EXPECT_TRUE(Symbols::pixmap(unknown, Qt::white, 24, 2).isNull());
        EXPECT_TRUE(Symbols::icon(unknown, Qt::white, 24).isNull());
    }
}

// Square and oblong boxes, small and large, off the image's origin; the
// heaviest weight reaches farthest.
TEST(Symbols, EachLeavesInkInsideItsBoxAndNoneOutside) {
    // Each box must leave a margin on all sides of the 72 by 72 image, or ink past that edge would
    // be clipped and go uncounted. The widest covers x from 5 to 64.
    const QRect boxes[] = {QRect(9, 11, 24, 24), QRect(5, 20, 60, 30), QRect(30, 4, 14, 40),
                           QRect(3, 3, 11, 11)};
    for (const QString &name : Symbols::names()) {
        for (const QRect &box : boxes) {
            for (const auto weight : {Symbols::Weight::regular, Symbols::Weight::bold}) {
                SCOPED_TRACE(qPrintable(name));
                const QImage image = painted(name, {72, 72}, box, Qt::white, weight);
                const InkCount ink = countInk(image, box);
                EXPECT_GT(ink.inside, 0) << box.width() << "x" << box.height();
                EXPECT_EQ(ink.outside, 0) << box.width() << "x" << box.height();
            }
        }
    }
}

TEST(Symbols, InkIsTheColourAskedFor) {
    for (const QColor &color :
         {QColor(255, 71, 87), QColor(102, 212, 207), QColor(Qt::black), QColor(20, 40, 250)}) {
        for (const QString &name : Symbols::names()) {
            SCOPED_TRACE(qPrintable(name + u' ' + color.name()));
            const QImage image = painted(name, {64, 64}, QRectF(0, 0, 64, 64), color);
            int solid = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb pixel = image.pixel(x, y);
                    // Premultiplied storage rounds the colour of translucent pixels, so only fully
                    // opaque ones can be compared exactly.
                    if (qAlpha(pixel) != 255)
                        continue;
                    ++solid;
                    ASSERT_EQ(QColor(pixel), color) << x << "," << y;
                }
            }
            // Without this a symbol with no opaque pixel would pass, as nothing would have been
            // compared.
            EXPECT_GT(solid, 20);
        }
    }
}

TEST(Symbols, TranslucentColourStaysTranslucent) {
    const QColor faint = QColor::fromRgbF(1, 1, 1, 0.5f);
    const QImage image =
        painted(QStringLiteral("rectangle.fill"), {48, 48}, QRectF(0, 0, 48, 48), faint);
    // Half of 255 is 127.5, rounded to 128. Paint laid twice over the centre would show as about
    // 192.
    EXPECT_EQ(qAlpha(image.pixel(24, 24)), 128);
}

TEST(Symbols, NoTwoLookAlike) {
    const QStringList names = Symbols::names();
    QList<QImage> images;
    for (const QString &name : names)
        images.append(painted(name, {48, 48}, QRectF(0, 0, 48, 48), Qt::white));
    for (qsizetype i = 0; i < images.size(); ++i) {
        // Starting at i + 1 compares each pair once and never an image with itself.
        for (qsizetype j = i + 1; j < images.size(); ++j)
            EXPECT_NE(images[i], images[j]) << qPrintable(names[i] + u' ' + names[j]);
    }
}

// At ratio 2 a symbol is drawn anew at twice the pixels, not enlarged: the
// same pixels as the symbol painted twice as large.
TEST(Symbols, DoubleDensityPixmapIsPaintedAtItsPixels) {
    for (const QString &name : Symbols::names()) {
        SCOPED_TRACE(qPrintable(name));
        const QPixmap sharp = Symbols::pixmap(name, Qt::white, 24, 2.0);
        EXPECT_EQ(sharp.size(), QSize(48, 48));
        EXPECT_EQ(sharp.devicePixelRatio(), 2.0);
        EXPECT_EQ(sharp.deviceIndependentSize(), QSizeF(24, 24));
        const QPixmap large = Symbols::pixmap(name, Qt::white, 48, 1.0);
        // Both sides are brought to one format because images of different formats do not compare
        // equal. Their ratios, 2 and 1, play no part in the comparison.
        EXPECT_EQ(sharp.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  large.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
}

TEST(Symbols, IconPaintsAtTheRatioAskedFor) {
    const QIcon icon = Symbols::icon(QStringLiteral("xmark"), Qt::white, 16);
    ASSERT_FALSE(icon.isNull());
    // The size listed is in logical units; the 32 pixels below come from 16 units at ratio 2.
    EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(16, 16)});
    const QPixmap sharp = icon.pixmap(QSize(16, 16), 2.0);
    EXPECT_EQ(sharp.size(), QSize(32, 32));
    EXPECT_EQ(sharp.devicePixelRatio(), 2.0);
    EXPECT_EQ(sharp.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              Symbols::pixmap(QStringLiteral("xmark"), Qt::white, 32, 1.0)
                  .toImage()
                  .convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

TEST(Symbols, DisabledIconFades) {
    const QIcon icon = Symbols::icon(QStringLiteral("rectangle.fill"), Qt::white, 16);
    // Asks for twice the icon's nominal 16, so that pixel (16, 16) is at the centre of the filled
    // shape; in a 16 by 16 image it would be out of range.
    const QImage normal = icon.pixmap(QSize(32, 32), 1.0, QIcon::Normal).toImage();
    const QImage disabled = icon.pixmap(QSize(32, 32), 1.0, QIcon::Disabled).toImage();
    EXPECT_EQ(qAlpha(normal.pixel(16, 16)), 255);
    // The two bounds together ask for less than half opacity, yet something still visible.
    EXPECT_LT(qAlpha(disabled.pixel(16, 16)), 128);
    EXPECT_GT(qAlpha(disabled.pixel(16, 16)), 0);
}

} // namespace
