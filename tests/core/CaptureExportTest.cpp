/*
 * Renders synthetic screens through CaptureExport and compares the pixels that come back with the
 * ones that went in, then checks file names and saving to disk. Because codedScreen computes each
 * colour from the pixel's coordinates, a crop that is shifted or scaled wrongly shows up as a
 * wrong colour. Rendering gives a result that is true on success and carries a failure otherwise,
 * while saving gives a status that is true on failure, so the two are asserted the opposite way
 * round. The saving tests share a fixture with its own temporary folder, whose listing shows what
 * a save left behind.
 */
#include "CaptureExport.h"
#include "CaptureGeometry.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

// A frozen screen whose every pixel tells where it came from.
QImage codedScreen(QSize pixels) {
    QImage image(pixels, QImage::Format_RGB32);
    for (int y = 0; y < pixels.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        // Red and green repeat every 256 pixels, so blue holds the block numbers, x in the high
        // four bits and y in the low four. Pixel (599, 299) gets red 87, green 43 and blue 2 * 16
        // + 1 = 33. Colours stay unique up to 4096 pixels a side; beyond that the block numbers
        // overflow their four bits.
        for (int x = 0; x < pixels.width(); ++x)
            line[x] = qRgb(x % 256, y % 256, (x / 256) * 16 + (y / 256));
    }
    return image;
}

TEST(CaptureExport, SelectionOfADoubleDensityScreen) {
    const QImage screen = codedScreen({2880, 1800});
    const QList<Annotation> marks = {
        Annotation(DrawingTool::redact, {{150, 110}, {170, 130}}, Qt::red, 2),
        Annotation(DrawingTool::line, {{110, 140}, {290, 140}}, QColor(0, 0, 255), 3),
    };
    ExportResult<QImage> result =
        CaptureExport::render(screen, {1440, 900}, marks, QRectF(100, 100, 200, 50));
    ASSERT_TRUE(result);
    const QImage image = result.value();
    // 2880 pixels over 1440 points is a scale of 2, so the 200 × 50 point selection gives 400 ×
    // 100 pixels starting at screen pixel (200, 200). The first and last pixels together pin both
    // the offset and the extent.
    EXPECT_EQ(image.size(), QSize(400, 100));
    EXPECT_EQ(image.pixel(0, 0), screen.pixel(200, 200));
    EXPECT_EQ(image.pixel(399, 99), screen.pixel(599, 299));
    // The redaction box spans (100, 20) to (140, 60) in pixels: twice its points.
    EXPECT_EQ(image.pixel(100, 20), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(139, 59), qRgb(0, 0, 0));
    // These two pixels touch the box's corners from outside, so a box one pixel too large on
    // either side fails here.
    EXPECT_EQ(image.pixel(99, 19), screen.pixel(299, 219));
    EXPECT_EQ(image.pixel(140, 60), screen.pixel(340, 260));
    // A 3-point line is 6 pixels thick around row 80.
    EXPECT_EQ(image.pixel(300, 78), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(300, 82), qRgb(0, 0, 255));
    // The line's y of 140 lies 40 points below the selection's top, hence row 80. Its 6 pixels
    // cover 77 to 83, so rows 76 and 84 must still show the screen.
    EXPECT_EQ(image.pixel(300, 76), screen.pixel(500, 276));
    EXPECT_EQ(image.pixel(300, 84), screen.pixel(500, 284));
}

// Crops of more than 4 MiB are copied in two halves on two threads: every row of both, an odd
// height and a crop that starts off the origin included, must come through exactly.
TEST(CaptureExport, LargeCropsCopyEveryRow) {
    struct Row {
        const char *name;
        QImage::Format format;
        std::optional<QRectF> selection;
    };
    const Row rows[] = {
        {"whole screen", QImage::Format_RGB32, std::nullopt},
        {"crop off the origin", QImage::Format_RGB32, QRectF(3, 5, 1990, 1101)},
        {"crop of an image with alpha", QImage::Format_ARGB32, QRectF(1, 2, 1999, 1195)},
    };
    for (const Row &row : rows) {
        const QImage screen = codedScreen({2001, 1201}).convertToFormat(row.format);
        ExportResult<QImage> result =
            CaptureExport::render(screen, {2001, 1201}, {}, row.selection);
        ASSERT_TRUE(result) << row.name;
        const QRect crop = row.selection ? row.selection->toRect() : screen.rect();
        // Guards the test itself: a smaller crop would stay under the threshold and no longer
        // reach the two-thread copy. The smallest row, 1990 × 1101, takes 8763960 bytes against a
        // limit of 4194304.
        ASSERT_GT(qsizetype(crop.width()) * crop.height() * 4, qsizetype(4) << 20) << row.name;
        // Images of different formats do not compare equal, and a screen with alpha is expected
        // back premultiplied, so the reference is converted before it is cropped.
        const QImage expected = screen.hasAlphaChannel()
                                    ? screen.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                    : screen;
        EXPECT_TRUE(result.value() == expected.copy(crop)) << row.name;
    }
}

TEST(CaptureExport, CropHasThePixelsOfTheFullImage) {
    const QImage screen = codedScreen({300, 200});
    const QList<Annotation> marks = {
        Annotation(DrawingTool::ellipse, {{13.3, 17.7}, {91.1, 60.2}}, QColor(255, 0, 0, 180), 3),
        Annotation(DrawingTool::text, {{20.25, 30.5}}, Qt::yellow, 2, QStringLiteral("Olá")),
        Annotation(DrawingTool::number, {{70.6, 41.2}}, Qt::magenta, 2, QStringLiteral("12")),
        Annotation(DrawingTool::marker, {{5, 5}, {99, 66}}, Qt::green, 2),
    };
    // 150 × 100 points over 300 × 200 pixels, and a 2/3 scale that does not divide evenly.
    for (const QSizeF canvas : {QSizeF(150, 100), QSizeF(200, 133.3)}) {
        ExportResult<QImage> full = CaptureExport::render(screen, canvas, marks);
        ASSERT_TRUE(full);
        EXPECT_EQ(full.value().size(), screen.size());
        // The fractional edges cut through the ellipse and fall inside pixels. At scale 2 the left
        // edge 11.7 becomes 23.4 and the right edge 72.6 becomes 145.2, so the crop takes columns
        // 23 up to, but not including, 146.
        const QRectF selection(11.7, 23.4, 60.9, 31.1);
        ExportResult<QImage> part = CaptureExport::render(screen, canvas, marks, selection);
        ASSERT_TRUE(part);
        const QRect crop =
            CaptureGeometry::pixelCrop(selection, canvas, QSizeF(screen.size())).toRect();
        const QImage expected = full.value().copy(crop);
        // Stops the test on a size mismatch, since the loops below read both images at the same
        // coordinates.
        ASSERT_EQ(part.value().size(), expected.size());
        // Antialiased edges may round one level apart; nothing else may differ.
        int edges = 0;
        for (int y = 0; y < expected.height(); ++y) {
            for (int x = 0; x < expected.width(); ++x) {
                const QRgb got = part.value().pixel(x, y);
                const QRgb want = expected.pixel(x, y);
                if (got == want)
                    continue;
                ++edges;
                EXPECT_LE(std::abs(qRed(got) - qRed(want)), 1) << x << "," << y;
                EXPECT_LE(std::abs(qGreen(got) - qGreen(want)), 1) << x << "," << y;
                EXPECT_LE(std::abs(qBlue(got) - qBlue(want)), 1) << x << "," << y;
            }
        }
        // Even one-level differences are limited to fewer than one pixel in fifty, so a slight
        // shift over the whole picture cannot pass as rounding.
        EXPECT_LT(edges, expected.width() * expected.height() / 50) << canvas.width();
    }
}

TEST(CaptureExport, RenderFailures) {
    const QImage screen = codedScreen({100, 100});
    struct Row {
        const char *name;
        QSizeF size;
        std::optional<QRectF> selection;
        ExportError expected;
    };
    // The canvas rows carry no selection, so their error can come only from the canvas size. The
    // last row has no width at all, unlike a thin selection, which is widened to a pixel instead
    // of refused.
    const Row rows[] = {
        {"zero width canvas", {0, 900}, std::nullopt, ExportError::render},
        {"negative height canvas", {100, -5}, std::nullopt, ExportError::render},
        {"selection outside the canvas",
         {100, 100},
         QRectF(150, 150, 20, 20),
         ExportError::emptySelection},
        {"selection of zero width at the edge",
         {100, 100},
         QRectF(100, 10, 0, 20),
         ExportError::emptySelection},
    };
    for (const Row &row : rows) {
        ExportResult<QImage> result = CaptureExport::render(screen, row.size, {}, row.selection);
        ASSERT_FALSE(result) << row.name;
        EXPECT_EQ(result.failure().error(), row.expected) << row.name;
    }
}

TEST(CaptureExport, ThinSelectionGrowsToOnePixel) {
    const QImage screen = codedScreen({100, 100});
    ExportResult<QImage> result =
        CaptureExport::render(screen, {100, 100}, {}, QRectF(10.3, 20, 0.4, 10));
    ASSERT_TRUE(result);
    // The selection runs from 10.3 to 10.7; rounding outwards gives 10 to 11, one column, where
    // rounding the width of 0.4 to the nearest would give none.
    EXPECT_EQ(result.value().size(), QSize(1, 10));
    EXPECT_EQ(result.value().pixel(0, 0), screen.pixel(10, 20));
}

TEST(CaptureExport, TranslucentScreenKeepsItsAlpha) {
    QImage screen(40, 40, QImage::Format_ARGB32);
    screen.fill(QColor(10, 20, 30, 100));
    ExportResult<QImage> result = CaptureExport::render(screen, {40, 40}, {});
    ASSERT_TRUE(result);
    const QRgb pixel = result.value().convertToFormat(QImage::Format_ARGB32).pixel(5, 5);
    EXPECT_EQ(qAlpha(pixel), 100);
    // Colour may be off by one because premultiplied storage rounds it: 30 * 100 / 255 is stored
    // as 12, which converts back to about 30.6. Alpha is stored as it is and must match exactly.
    EXPECT_NEAR(qBlue(pixel), 30, 1);
}

TEST(CaptureExport, FilenameIsStampedAndUnique) {
    const QDateTime moment(QDate(2025, 3, 7), QTime(14, 5, 9, 42));
    const QString first = CaptureExport::filename(moment);
    const QString second = CaptureExport::filename(moment);
    EXPECT_NE(first, second);
    const QRegularExpression pattern(
        QStringLiteral("^Stillmark 2025-03-07 às 14\\.05\\.09\\.042 "
                       "[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.png$"));
    for (const QString &name : {first, second}) {
        // The parts add up to 77: 10 for the name and its space, 10 for the date, 4 for the word
        // between spaces, 12 for the time, a space, 36 for the identifier and 4 for the extension.
        EXPECT_EQ(name.size(), 77);
        EXPECT_TRUE(pattern.match(name).hasMatch()) << name.toStdString();
    }
}

TEST(CaptureExport, FilenameIsInLocalTime) {
    // In the last millisecond of the year, time zones ahead of UTC are already on 1 January 2026,
    // so a name made from the UTC fields would differ there even in its year.
    const QDateTime utc(QDate(2025, 12, 31), QTime(23, 59, 59, 999), QTimeZone::utc());
    const QString expected =
        utc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd 'às' HH.mm.ss.zzz"));
    EXPECT_TRUE(CaptureExport::filename(utc).startsWith(QStringLiteral("Stillmark ") + expected));
}

class SaveTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QImage image = codedScreen({64, 48});

    QString path(const QString &name) const { return dir.filePath(name); }
    // Hidden files are listed too, so a temporary file with a leading dot cannot go unnoticed.
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
};

TEST_F(SaveTest, WritesAPngThatReadsBack) {
    const QString target = path(QStringLiteral("capture.png"));
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();

    EXPECT_FALSE(CaptureExport::save(image, target));
    QImage loaded(target);
    // The PNG reader picks its own pixel format, so the loaded image is brought to the format of
    // the original before comparing.
    EXPECT_EQ(loaded.convertToFormat(QImage::Format_RGB32), image);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("capture.png")});
}

TEST_F(SaveTest, MissingFolderIsTheSystemsError) {
    const QString target = path(QStringLiteral("missing/capture.png"));
    const ExportStatus failure = CaptureExport::save(image, target);
    ASSERT_TRUE(failure);
    // No ExportError is set here: the failure comes from the system and is told only by its
    // description.
    EXPECT_FALSE(failure->error().has_value());
    EXPECT_FALSE(failure->description().isEmpty());
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_FALSE(QFile::exists(target));
}

// A disk that fills up half-way through the write: the old file must survive
// untouched and no temporary file may be left behind.
TEST_F(SaveTest, FailedWriteLeavesTheTargetAsItWas) {
    const QString target = path(QStringLiteral("capture.png"));
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();

    // Noise does not compress: its PNG is far beyond the limit set below.
    QImage large(512, 512, QImage::Format_RGB32);
    // The fixed seed gives the same noise on every run. The shift by 8 drops the generator's low
    // bits, which repeat soonest, and leaves 24 bits of colour.
    quint32 seed = 1;
    for (int y = 0; y < large.height(); ++y)
        for (int x = 0; x < large.width(); ++x)
            large.setPixel(x, y, (seed = seed * 1664525u + 1013904223u) >> 8);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process when a write passes the limit; ignored, it lets the
    // write fail with an error that save can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const ExportStatus failure = CaptureExport::save(large, target);
    // The limit and the handler apply to the whole process, so both are restored before the first
    // assertion: a failing ASSERT returns at once and would leave them in force for later tests.
    // The limit goes first, so no write can meet it with the default handler back.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->description().isEmpty());
    QFile check(target);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("old contents"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("capture.png")});
}

TEST_F(SaveTest, NullImageIsARenderError) {
    const ExportStatus failure = CaptureExport::save(QImage(), path(QStringLiteral("x.png")));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->error(), ExportError::render);
    // The folder exists and is writable, so an empty listing means that the null image was refused
    // without leaving a file.
    EXPECT_TRUE(entries().isEmpty());
}

} // namespace
