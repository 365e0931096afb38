/*
 * Encodes generated images with PngEncoder::encode and judges the bytes from outside, using Qt's
 * PNG reader, a small chunk parser and an inflate step, plus Qt's own writer and zlib as
 * yardsticks for size. Tables of cases feed the parameterised suites: pattern() paints the image,
 * encodeChecked() encodes it, and the result is compared pixel by pixel or taken apart into chunks
 * and filtered rows. A message handler collects what the encoder logs in one shared list, which is
 * emptied before each checked encode. The last test pins down the generated screenshot that the
 * size test depends on.
 */
#include "PngEncoder.h"
#include "Screenshot.h"

#include <QBuffer>
#include <QImageWriter>
#include <QSet>
#include <QStringList>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using PngEncoder::Options;
using PngEncoder::RowFilter;

// Mixes the coordinates into a value without any generator state, so a pixel's noise depends on
// its place alone and repeats on each run. The unsigned products wrap by design.
std::uint32_t hash(std::uint32_t x, std::uint32_t y) {
    std::uint32_t h = x * 0x9e3779b1u ^ (y + 0x632be5abu) * 0x85ebca6bu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    return h;
}

// Noise, flat runs and gradients in bands of rows, so that every filter and every kind of
// deflate block gets used. With `translucent` the alpha covers 0, 1, 128, 254, 255 and more.
QImage pattern(QSize size, QImage::Format format, bool translucent) {
    QImage image(size, QImage::Format_ARGB32);
    // Opaque stands twice among the eight entries, so about a quarter of the translucent pixels
    // stay solid.
    static const int alphas[] = {0, 1, 128, 254, 255, 255, 37, 200};
    for (int y = 0; y < size.height(); ++y) {
        // Writing whole QRgb values into the row relies on the 32-bit format chosen above; the
        // requested format comes in only with the conversion at the end.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const std::uint32_t h = hash(std::uint32_t(x), std::uint32_t(y));
            QRgb rgb = 0;
            // Bands are three rows high and repeat after nine: rows 0 to 2 are noise, 3 to 5 two
            // flat halves, 6 to 8 gradients, and row 9 is noise again.
            switch ((y / 3) % 3) {
            case 0:
                rgb = h;
                break;
            case 1:
                rgb = x < size.width() / 2 ? 0x20406080u : 0xfff0e0d0u;
                break;
            default:
                rgb = qRgb((x * 7 + y) & 0xff, (y * 5) & 0xff, (x * y) & 0xff);
            }
            // The alpha byte already in rgb is dropped here. The noise and the flat colour
            // 0x20406080 carry one that is not 255, which would otherwise make an opaque pattern
            // translucent.
            const int alpha = translucent ? alphas[(h >> 8) % 8] : 255;
            line[x] = qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), alpha);
        }
    }
    // Formats such as RGB16 or Mono lose colour at this point, so tests take their expected pixels
    // from the returned image.
    return image.convertToFormat(format);
}

// A Qt message handler is a plain function with no room for state, hence a variable outside it.
QStringList warnings;

void recordWarning(QtMsgType type, const QMessageLogContext &, const QString &message) {
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings << message;
}

// Fails the test when the encoder warns: its fallback to a single slice would otherwise hide a
// walk that went wrong behind a valid file.
QByteArray encodeChecked(const QImage &image, const Options &options = Options{}) {
    warnings.clear();
    // The handler counts for the whole process, so it is swapped in just around the encode. What
    // Qt logs while decoding later is not held against the encoder.
    const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
    QByteArray png = PngEncoder::encode(image, options);
    qInstallMessageHandler(previous);
    // An EXPECT because GoogleTest's ASSERT macros need a function that returns void. The bytes
    // still go back to the caller, which carries on with its own checks.
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    return png;
}

// A file that cannot be read gives a null image, which difference() then reports as a wrong size.
QImage decode(const QByteArray &png) {
    QImage image;
    if (!image.loadFromData(png, "PNG"))
        return {};
    return image.convertToFormat(QImage::Format_ARGB32);
}

// "" when the two hold the same straight ARGB pixels, else where and how they first differ.
std::string difference(const QImage &expected, const QImage &actual) {
    // Comes first because the loops below read both images at the coordinates of `expected`.
    if (actual.size() != expected.size())
        return "size differs";
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (expected.pixel(x, y) != actual.pixel(x, y))
                return QStringLiteral("pixel (%1, %2) is %3, not %4")
                    .arg(x)
                    .arg(y)
                    .arg(actual.pixel(x, y), 8, 16, QChar('0'))
                    .arg(expected.pixel(x, y), 8, 16, QChar('0'))
                    .toStdString();
    return {};
}

// The CRC-32 that PNG uses, worked out bit by bit and apart from the encoder's own: it starts with
// all bits set and is inverted at the end. The four bytes IEND alone give 0xae426082.
std::uint32_t crc32(const QByteArray &bytes) {
    std::uint32_t crc = 0xffffffffu;
    for (char c : bytes) {
        // The cast keeps a signed char from spreading its sign: 0x80 would otherwise flip the
        // upper 24 bits as well.
        crc ^= std::uint8_t(c);
        // 0 - (crc & 1) is all ones when the lowest bit is set and zero when it is not, so the
        // polynomial is mixed in without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// `crc` is the value stored in the file. Parsing does not verify it; the stream test compares it
// with crc32().
struct Chunk {
    QByteArray type;
    QByteArray data;
    std::uint32_t crc = 0;
};

// The chunks of a PNG file, or nothing when the signature is wrong or a chunk overruns the file.
std::optional<std::vector<Chunk>> parseChunks(const QByteArray &png) {
    if (!png.startsWith("\x89PNG\r\n\x1a\n"))
        return std::nullopt;
    std::vector<Chunk> chunks;
    qsizetype at = 8;
    const auto *bytes = reinterpret_cast<const uchar *>(png.constData());
    while (at < png.size()) {
        // A chunk takes at least 12 bytes: four each for length, type and CRC. Testing this first
        // keeps the read of the length inside the file.
        if (png.size() - at < 12)
            return std::nullopt;
        const qsizetype length = qFromBigEndian<std::uint32_t>(bytes + at);
        // Compares the data length with what is left after the 12 fixed bytes. For an empty IEND
        // at the end of the file that is 0 < 0, so the chunk is accepted.
        if (png.size() - at - 12 < length)
            return std::nullopt;
        chunks.push_back({png.mid(at + 4, 4), png.mid(at + 8, length),
                          qFromBigEndian<std::uint32_t>(bytes + at + 8 + length)});
        // The 13-byte IHDR at offset 8 moves this to 33, where the next chunk starts. A file that
        // is nothing but the signature yields an empty list rather than nullopt.
        at += 12 + length;
    }
    return chunks;
}

// Zero is the right value for the last three fields, so they start at -1: a header that could not
// be read must not pass for a good one.
struct Header {
    std::uint32_t width = 0, height = 0;
    int bitDepth = 0, colourType = 0, compression = -1, filter = -1, interlace = -1;
};

// Reads fixed offsets and takes the first chunk to be IHDR without looking at its name. Its data
// starts at 16, after the 8-byte signature, the length and the type; with 13 bytes of data and the
// CRC it ends at 33.
Header readHeader(const QByteArray &png) {
    const auto *bytes = reinterpret_cast<const uchar *>(png.constData()) + 16;
    if (png.size() < 33)
        return {};
    return {qFromBigEndian<std::uint32_t>(bytes),
            qFromBigEndian<std::uint32_t>(bytes + 4),
            bytes[8],
            bytes[9],
            bytes[10],
            bytes[11],
            bytes[12]};
}

// The filtered scanlines inside the IDAT chunks. zlib checks the stream and its Adler-32.
QByteArray inflateImageData(const std::vector<Chunk> &chunks, qsizetype expectedSize) {
    // qUncompress wants the expected size as four big-endian bytes in front of the zlib stream.
    // The IDAT chunks are joined first because together they hold one stream, which may be cut at
    // any byte. A damaged stream comes back empty, so callers check the size of the result.
    QByteArray stream(4, '\0');
    qToBigEndian(std::uint32_t(expectedSize), stream.data());
    for (const Chunk &chunk : chunks)
        if (chunk.type == "IDAT")
            stream += chunk.data;
    return qUncompress(stream);
}

// The yardstick for file size: Qt's writer with its default settings, or no bytes when writing
// fails.
QByteArray qtPng(const QImage &image) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    return writer.write(image) ? buffer.data() : QByteArray();
}

// --- Round trips ---------------------------------------------------------------------------

struct RoundTrip {
    // Becomes part of the test's name, so it has to be unique within its table and made of
    // letters, digits or underscores.
    const char *name;
    QImage::Format format;
    QSize size;
    // Left false for formats without an alpha channel, where pattern() could not keep the alpha
    // anyway.
    bool translucent = false;
    Options options = {};
};

// GoogleTest finds this by the argument's type and prints the name in place of the struct's raw
// bytes.
void PrintTo(const RoundTrip &c, std::ostream *os) {
    *os << c.name;
}

// Level and filter are fixed here, so a case that names just a slice count does not change along
// with the defaults in Options.
Options sliced(int slices, int level = 1, RowFilter filter = RowFilter::up) {
    Options options;
    options.slices = slices;
    options.level = level;
    options.filter = filter;
    return options;
}

// The first rows vary the pixel format, the next ones the shape down to a single pixel, column or
// row, and the rest slices, level and filter. MoreSlicesThanRows asks for 16 slices of an image
// with 3 rows, so not every slice can have one.
const RoundTrip roundTrips[] = {
    {"Rgb32", QImage::Format_RGB32, {61, 47}},
    {"Argb32", QImage::Format_ARGB32, {61, 47}, true},
    {"Argb32Opaque", QImage::Format_ARGB32, {61, 47}},
    {"Premultiplied", QImage::Format_ARGB32_Premultiplied, {61, 47}, true},
    {"PremultipliedOpaque", QImage::Format_ARGB32_Premultiplied, {61, 47}},
    {"Rgba8888", QImage::Format_RGBA8888, {61, 47}, true},
    {"Rgba8888Premultiplied", QImage::Format_RGBA8888_Premultiplied, {61, 47}, true},
    {"Rgb888", QImage::Format_RGB888, {61, 47}},
    {"Grayscale8", QImage::Format_Grayscale8, {61, 47}},
    {"Rgb16", QImage::Format_RGB16, {61, 47}},
    {"Rgba64", QImage::Format_RGBA64, {61, 47}, true},
    {"Mono", QImage::Format_Mono, {13, 9}},
    {"Indexed8", QImage::Format_Indexed8, {23, 19}},
    {"OnePixel", QImage::Format_RGB32, {1, 1}},
    {"OneTranslucentPixel", QImage::Format_ARGB32, {1, 1}, true},
    {"ThreeBySeven", QImage::Format_ARGB32_Premultiplied, {3, 7}, true},
    {"OneColumn", QImage::Format_RGB32, {1, 1000}},
    {"OneRow", QImage::Format_ARGB32, {1000, 1}, true},
    {"OddWidth", QImage::Format_RGB32, {1021, 13}},
    {"OneColumnInEightSlices", QImage::Format_ARGB32, {1, 1000}, true, sliced(8)},
    {"MoreSlicesThanRows", QImage::Format_RGB32, {9, 3}, false, sliced(16)},
    {"TwoSlices", QImage::Format_RGB32, {257, 129}, false, sliced(2)},
    {"SevenSlicesPremultiplied", QImage::Format_ARGB32_Premultiplied, {301, 97}, true, sliced(7)},
    {"StoredSlices", QImage::Format_ARGB32, {300, 221}, true, sliced(5, 0)},
    {"SmallestSlices", QImage::Format_RGB32, {300, 221}, false, sliced(5, 12)},
    {"ZlibLevelSlices", QImage::Format_RGB32, {300, 221}, false, sliced(3, 6)},
    {"NoFilter", QImage::Format_RGB32, {37, 29}, false, sliced(2, 1, RowFilter::none)},
    {"SubFilter", QImage::Format_ARGB32, {37, 29}, true, sliced(2, 1, RowFilter::sub)},
    {"AverageFilter", QImage::Format_ARGB32, {37, 29}, true, sliced(2, 1, RowFilter::average)},
    {"PaethFilter", QImage::Format_RGB32, {37, 29}, false, sliced(2, 1, RowFilter::paeth)},
    {"AdaptiveFilter", QImage::Format_ARGB32, {37, 29}, true, sliced(2, 1, RowFilter::adaptive)},
};

class PngRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(PngRoundTrip, DecodesToTheSamePixels) {
    const RoundTrip &c = GetParam();
    const QImage image = pattern(c.size, c.format, c.translucent);
    // Makes sure the conversion in pattern() really delivered the format the case is named for.
    ASSERT_EQ(image.format(), c.format);
    const QByteArray png = encodeChecked(image, c.options);
    ASSERT_FALSE(png.isEmpty());
    const QImage decoded = decode(png);
    ASSERT_FALSE(decoded.isNull());
    // For premultiplied images the encoder has to round exactly as Qt does when it turns them into
    // straight alpha; not one step of difference is allowed.
    EXPECT_EQ(difference(image.convertToFormat(QImage::Format_ARGB32), decoded), "");
}

INSTANTIATE_TEST_SUITE_P(Formats, PngRoundTrip, ::testing::ValuesIn(roundTrips),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PngEncoder, ScreenshotsRoundTripThroughEverySlicing) {
    for (bool alpha : {false, true}) {
        const QImage shot = makeScreenshot({1280, 800}, alpha);
        const QImage expected = shot.convertToFormat(QImage::Format_ARGB32);
        for (int slices : {0, 1, 2, 5}) {
            SCOPED_TRACE(testing::Message() << "alpha " << alpha << ", slices " << slices);
            EXPECT_EQ(difference(expected, decode(encodeChecked(shot, sliced(slices)))), "");
        }
    }
}

// --- What is written -----------------------------------------------------------------------

TEST(PngEncoder, KeepsStraightAlphaExactly) {
    // Straight alpha must not take a detour through premultiplied pixels. At alpha 0 the colour
    // 0x123456 would turn black, and at alpha 1 a channel of 0x80 could come back only as 0 or
    // 255.
    QImage image(5, 2, QImage::Format_ARGB32);
    const QRgb pixels[] = {qRgba(0x12, 0x34, 0x56, 0), qRgba(0xff, 0x80, 0x01, 1),
                           qRgba(0x00, 0xff, 0x7f, 128), qRgba(0x9a, 0xbc, 0xde, 254),
                           qRgba(0xff, 0xff, 0xff, 255)};
    for (int x = 0; x < 5; ++x) {
        image.setPixel(x, 0, pixels[x]);
        // The second row is the first one reversed, so column 0 goes from alpha 0 to alpha 255.
        image.setPixel(4 - x, 1, pixels[x]);
    }
    const QImage decoded = decode(encodeChecked(image));
    ASSERT_EQ(decoded.size(), image.size());
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(decoded.pixel(x, 0), pixels[x]) << "alpha " << qAlpha(pixels[x]);
        EXPECT_EQ(decoded.pixel(4 - x, 1), pixels[x]) << "alpha " << qAlpha(pixels[x]);
    }
}

// `colourType` is the number in the PNG header: 2 for RGB, 6 for RGB with alpha.
struct ColourCase {
    const char *name;
    QImage::Format format;
    QPoint translucentPixel; // (-1, -1): none
    int colourType;
};

void PrintTo(const ColourCase &c, std::ostream *os) {
    *os << c.name;
}

// The image is 7 by 200, so (6, 199) is its very last pixel and a scan that stops early would miss
// it. Grayscale8 is expected as RGB too, not as a grey PNG.
const ColourCase colourCases[] = {
    {"Rgb32", QImage::Format_RGB32, {-1, -1}, 2},
    {"OpaqueArgb32", QImage::Format_ARGB32, {-1, -1}, 2},
    {"OpaquePremultiplied", QImage::Format_ARGB32_Premultiplied, {-1, -1}, 2},
    {"OpaqueRgba8888", QImage::Format_RGBA8888, {-1, -1}, 2},
    {"Grayscale8", QImage::Format_Grayscale8, {-1, -1}, 2},
    {"Rgb888", QImage::Format_RGB888, {-1, -1}, 2},
    {"Argb32FirstPixel", QImage::Format_ARGB32, {0, 0}, 6},
    {"Argb32LastPixel", QImage::Format_ARGB32, {6, 199}, 6},
    {"PremultipliedLastPixel", QImage::Format_ARGB32_Premultiplied, {6, 199}, 6},
    {"PremultipliedMiddle", QImage::Format_ARGB32_Premultiplied, {3, 100}, 6},
    {"Rgba8888LastPixel", QImage::Format_RGBA8888, {6, 199}, 6},
};

class PngColourType : public ::testing::TestWithParam<ColourCase> {};

TEST_P(PngColourType, IsRgbOnlyWhenEveryPixelIsOpaque) {
    const ColourCase &c = GetParam();
    QImage image = pattern({7, 200}, QImage::Format_ARGB32, false);
    // Alpha 254 is the smallest step away from opaque. It is set before the conversion, so each
    // format receives the pixel through Qt.
    if (c.translucentPixel.x() >= 0)
        image.setPixel(c.translucentPixel, qRgba(10, 20, 30, 254));
    image = image.convertToFormat(c.format);
    const QByteArray png = encodeChecked(image);
    const Header header = readHeader(png);
    EXPECT_EQ(header.colourType, c.colourType);
    EXPECT_EQ(header.bitDepth, 8);
    EXPECT_EQ(header.width, 7u);
    EXPECT_EQ(header.height, 200u);
    EXPECT_EQ(difference(image.convertToFormat(QImage::Format_ARGB32), decode(png)), "");
}

INSTANTIATE_TEST_SUITE_P(Images, PngColourType, ::testing::ValuesIn(colourCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PngEncoder, NullImageOrUnknownLevelGivesNoBytes) {
    EXPECT_TRUE(PngEncoder::encode(QImage()).isEmpty());
    EXPECT_TRUE(PngEncoder::encode(QImage(), Options{}).isEmpty());
    const QImage image = pattern({4, 4}, QImage::Format_RGB32, false);
    // The values just outside the range 0 to 12, whose two ends the other tables use. This test
    // calls encode() directly, so a warning in the log would not fail it.
    for (int level : {-1, 13}) {
        Options options;
        options.level = level;
        EXPECT_TRUE(PngEncoder::encode(image, options).isEmpty()) << "level " << level;
    }
}

struct StreamCase {
    const char *name;
    Options options;
    bool translucent;
};

void PrintTo(const StreamCase &c, std::ostream *os) {
    *os << c.name;
}

const StreamCase streamCases[] = {
    {"Default", {}, false},
    {"DefaultTranslucent", {}, true},
    {"StoredInFourSlices", sliced(4, 0), true},
    {"FastestInFourSlices", sliced(4, 1), false},
    {"ZlibLevelInThreeSlices", sliced(3, 6), true},
    {"SmallestInSixSlices", sliced(6, 12), false},
    {"AdaptiveInTwoSlices", sliced(2, 1, RowFilter::adaptive), true},
    {"PaethInTwoSlices", sliced(2, 1, RowFilter::paeth), false},
};

class PngStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(PngStream, IsWellFormed) {
    const StreamCase &c = GetParam();
    // Both sides are prime, so no slicing in the table divides the rows evenly.
    const QSize size(311, 263);
    const QByteArray png =
        encodeChecked(pattern(size, QImage::Format_ARGB32, c.translucent), c.options);
    const std::optional<std::vector<Chunk>> chunks = parseChunks(png);
    ASSERT_TRUE(chunks);
    // IHDR, at least one IDAT and IEND. The checks of the first and last chunk below need a list
    // that is not empty.
    ASSERT_GE(chunks->size(), 3u);
    EXPECT_EQ(chunks->front().type, "IHDR");
    EXPECT_EQ(chunks->front().data.size(), 13);
    EXPECT_EQ(chunks->back().type, "IEND");
    EXPECT_TRUE(chunks->back().data.isEmpty());
    // Nothing but IDAT may stand between the two ends, which also keeps the image data in
    // consecutive chunks as PNG demands.
    for (size_t i = 1; i + 1 < chunks->size(); ++i)
        EXPECT_EQ((*chunks)[i].type, "IDAT") << "chunk " << i;
    // The CRC covers type and data but not the length field.
    for (const Chunk &chunk : *chunks)
        EXPECT_EQ(chunk.crc, crc32(chunk.type + chunk.data)) << chunk.type.constData();

    const Header header = readHeader(png);
    EXPECT_EQ(header.width, std::uint32_t(size.width()));
    EXPECT_EQ(header.height, std::uint32_t(size.height()));
    EXPECT_EQ(header.bitDepth, 8);
    EXPECT_EQ(header.colourType, c.translucent ? 6 : 2);
    EXPECT_EQ(header.compression, 0);
    EXPECT_EQ(header.filter, 0);
    EXPECT_EQ(header.interlace, 0);

    // One byte for the filter type and then the pixels: 1 + 311 * 4 = 1245 bytes for a translucent
    // row, 934 for an opaque one.
    const qsizetype line = 1 + size.width() * (c.translucent ? 4 : 3);
    const QByteArray rows = inflateImageData(*chunks, line * size.height());
    ASSERT_EQ(rows.size(), line * size.height());
    for (int y = 0; y < size.height(); ++y) {
        const int type = rows[y * line];
        // The adaptive filter may choose any of the five PNG types for each row. Otherwise the
        // byte must equal the enum's number, so none to paeth have to keep the values 0 to 4.
        if (c.options.filter == RowFilter::adaptive)
            EXPECT_LE(type, 4) << "row " << y;
        else
            EXPECT_EQ(type, int(c.options.filter)) << "row " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Options, PngStream, ::testing::ValuesIn(streamCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Speed may cost a little size, but not more than a tenth against zlib's default level: both
// Qt's writer (libpng, adaptive filters) and zlib over our own filtered rows.
TEST(PngEncoder, ScreenshotSizeIsCloseToZlibDefault) {
    for (bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "translucent" : "opaque");
        const QImage shot = makeScreenshot({2560, 1440}, alpha);
        const QByteArray png = encodeChecked(shot);
        ASSERT_FALSE(png.isEmpty());
        const QByteArray reference = qtPng(shot);
        ASSERT_FALSE(reference.isEmpty());
        EXPECT_LE(png.size(), reference.size() * 11 / 10);

        const std::optional<std::vector<Chunk>> chunks = parseChunks(png);
        ASSERT_TRUE(chunks);
        const qsizetype line = 1 + shot.width() * (alpha ? 4 : 3);
        const QByteArray rows = inflateImageData(*chunks, line * shot.height());
        ASSERT_EQ(rows.size(), line * shot.height());
        // Counts the compressed data alone, without the 12 bytes around each chunk, as zlib's
        // output below has none either.
        qsizetype stream = 0;
        for (const Chunk &chunk : *chunks)
            if (chunk.type == "IDAT")
                stream += chunk.data.size();
        // qCompress puts four bytes of length before its stream, which are taken off; -1 selects
        // zlib's default level.
        EXPECT_LE(stream, (qCompress(rows, -1).size() - 4) * 11 / 10);
    }
}

// --- The screenshot the size test and the benchmark stand on ---------------------------------

TEST(Screenshot, IsTheSameEveryTimeAndLooksLikeAGrab) {
    const QImage opaque = makeScreenshot({800, 500});
    EXPECT_EQ(opaque, makeScreenshot({800, 500}));
    EXPECT_EQ(opaque.format(), QImage::Format_RGB32);
    // Every second pixel in both directions is enough: 400 * 250 = 100,000 samples.
    QSet<QRgb> colours;
    for (int y = 0; y < opaque.height(); y += 2)
        for (int x = 0; x < opaque.width(); x += 2)
            colours.insert(opaque.pixel(x, y));
    // Anti-aliased text, gradients and a photo: far more than a few flat colours.
    EXPECT_GT(colours.size(), 5000);

    const QImage translucent = makeScreenshot({800, 500}, true);
    EXPECT_EQ(translucent.format(), QImage::Format_ARGB32_Premultiplied);
    int clear = 0, partial = 0, solid = 0;
    for (int y = 0; y < translucent.height(); ++y)
        for (int x = 0; x < translucent.width(); ++x) {
            const int alpha = qAlpha(translucent.pixel(x, y));
            (alpha == 0 ? clear : alpha == 255 ? solid : partial) += 1;
        }
    // The encoder meets all three kinds of alpha in this picture, with more than half of its
    // 400,000 pixels solid.
    EXPECT_GT(clear, 0);
    EXPECT_GT(partial, 1000);
    EXPECT_GT(solid, translucent.width() * translucent.height() / 2);
}

} // namespace
