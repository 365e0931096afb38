/*
 * Tests the encoder's row filtering and its opacity check below the level of a PNG file, with the
 * vector loops and without them. Noise images go through a Filterer, and both runs must give the
 * same bytes and the same Adler-32. The bytes are then undone by a small decoder written here, row
 * after row, and compared with the pixels as Qt converts them. The last test moves a single
 * translucent pixel through each column and looks at the layout that prepare() picks.
 */
#include "PngRowFilters.h"
#include "PngEncoder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using PngEncoder::RowFilter;
using PngEncoder::detail::Filterer;
using PngEncoder::detail::Layout;
using PngEncoder::detail::Simd;
using PngEncoder::detail::Source;
using Bytes = std::vector<std::uint8_t>;

// Random colours; with `translucent` random alpha too, 0 and 255 included.
QImage noise(int width, int height, bool translucent, unsigned seed) {
    // The standard fixes the output of mt19937 for a given seed, so a failure comes back with the
    // same pixels.
    std::mt19937 random(seed);
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t bits = std::uint32_t(random());
            // Clear and opaque columns recur every five pixels, against the four of a vector step,
            // so they fall on each position within a step in turn: columns 0, 5, 10 and 15 are
            // places 0, 1, 2 and 3.
            const int alpha = !translucent ? 255
                              : x % 5 == 0 ? 0
                              : x % 5 == 1 ? 255
                                           : int(bits >> 24);
            image.setPixel(
                x, y,
                qRgba(int(bits & 0xff), int((bits >> 8) & 0xff), int((bits >> 16) & 0xff), alpha));
        }
    return image;
}

// The three values have to agree with each other, because source() passes them on as they are.
struct LayoutCase {
    const char *name;
    Layout layout;
    QImage::Format format;
    int channels;
};

const LayoutCase layouts[] = {
    {"OpaqueRgb", Layout::rgbFromRgb32, QImage::Format_RGB32, 3},
    {"TranslucentRgba", Layout::rgbaFromArgb32, QImage::Format_ARGB32, 4},
    {"PremultipliedRgba", Layout::rgbaFromPremultiplied, QImage::Format_ARGB32_Premultiplied, 4},
};

// Builds the Source by hand instead of through prepare(), so the layout is the one under test
// whatever the pixels hold. The width is also the seed: each width has its own noise, the same on
// every call.
Source source(const LayoutCase &c, int width, int height) {
    return {noise(width, height, c.channels == 4, unsigned(width)).convertToFormat(c.format),
            c.layout, c.channels};
}

// The rows a decoder must end up with: straight R G B (A) bytes of each pixel.
Bytes expectedRow(const Source &source, int y) {
    const QImage straight = source.image.convertToFormat(QImage::Format_ARGB32);
    Bytes row;
    for (int x = 0; x < straight.width(); ++x) {
        const QRgb pixel = straight.pixel(x, y);
        for (int value : {qRed(pixel), qGreen(pixel), qBlue(pixel), qAlpha(pixel)})
            row.push_back(std::uint8_t(value));
        // An RGB row has no alpha byte, so the one just added is taken off again.
        if (source.channels == 3)
            row.pop_back();
    }
    return row;
}

// Undoes one filtered row the way a PNG decoder does; `above` is zeros above the first row.
Bytes unfilter(int type, const std::uint8_t *filtered, const Bytes &above, std::size_t bpp) {
    // The length comes from `above`, so even the first row needs a full row of zeros there.
    Bytes row(above.size());
    for (std::size_t i = 0; i < row.size(); ++i) {
        // Neighbours are taken a whole pixel back, so each channel is predicted from its own kind:
        // with three channels byte 4 looks at byte 1. Left of the first pixel everything counts as
        // zero.
        const int a = i >= bpp ? row[i - bpp] : 0, b = above[i], c = i >= bpp ? above[i - bpp] : 0;
        int predictor = 0;
        switch (type) {
        case 1:
            predictor = a;
            break;
        case 2:
            predictor = b;
            break;
        case 3:
            // The sum is an int and does not wrap: 255 and 254 give 254.
            predictor = (a + b) / 2;
            break;
        case 4: {
            const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b),
                      pc = std::abs(p - c);
            // On a tie the left byte wins over the one above, and that over the corner, as PNG
            // prescribes. With a = 10, b = 20, c = 12, p is 18 and the distances are 8, 2 and 6,
            // so b is chosen.
            predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            break;
        }
        }
        // The cast wraps modulo 256, as the filter did: 250 + 10 gives 4.
        row[i] = std::uint8_t(filtered[i] + predictor);
    }
    return row;
}

// A plain reference that reduces after each byte, so neither sum can overflow. Starting from 1,
// the single byte 97 makes both sums 98 and the result 0x00620062.
std::uint32_t adler32(std::uint32_t adler, const Bytes &bytes) {
    std::uint32_t a = adler & 0xffff, b = adler >> 16;
    for (std::uint8_t byte : bytes) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

struct Filtered {
    Bytes bytes; // exactly the room the encoder gives, so that the sanitizer build sees overruns
    std::uint32_t adler = 1;
};

Filtered filterRows(const Source &source, RowFilter filter, Simd simd, int first, int end) {
    const std::size_t line = std::size_t(source.image.width()) * std::size_t(source.channels) + 1;
    Filtered out;
    // The slack lies behind the last row. The resize below cuts it off, so the size of the result
    // is a whole number of rows.
    out.bytes.assign(std::size_t(end - first) * line + PngEncoder::detail::kRowSlack, 0);
    // A new Filterer for each call, so nothing carries over from the run it is compared with.
    Filterer filterer(source, filter, simd);
    const std::size_t written = filterer.run(first, end, out.bytes.data(), out.adler);
    EXPECT_EQ(written, std::size_t(end - first) * line);
    out.bytes.resize(written);
    return out;
}

const RowFilter filters[] = {RowFilter::none,    RowFilter::sub,   RowFilter::up,
                             RowFilter::average, RowFilter::paeth, RowFilter::adaptive};
// Indexed by the number of the filter, so the order has to follow the enum.
const char *const filterNames[] = {"None", "Sub", "Up", "Average", "Paeth", "Adaptive"};

struct RowCase {
    LayoutCase layout;
    RowFilter filter;
};

std::string name(const RowCase &c) {
    return std::string(c.layout.name) + filterNames[int(c.filter)];
}

void PrintTo(const RowCase &c, std::ostream *os) {
    *os << name(c);
}

// Three layouts times six filters make 18 cases, with names such as OpaqueRgbNone.
std::vector<RowCase> rowCases() {
    std::vector<RowCase> cases;
    for (const LayoutCase &layout : layouts)
        for (RowFilter filter : filters)
            cases.push_back({layout, filter});
    return cases;
}

class RowFiltering : public ::testing::TestWithParam<RowCase> {};

// Widths up to 70 leave every remainder after the vector loops' four pixels; starting at row 1
// is how every slice but the first begins.
TEST_P(RowFiltering, PlainLoopsMatchVectorLoopsAndUndoToThePixels) {
    const auto &[layout, filter] = GetParam();
    constexpr int kRows = 3;
    for (int width = 1; width <= 70; ++width) {
        const Source image = source(layout, width, kRows);
        for (int first : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "width " << width << ", from row " << first);
            const Filtered vector = filterRows(image, filter, Simd::whereSupported, first, kRows);
            const Filtered plain = filterRows(image, filter, Simd::never, first, kRows);
            // Compared inside ASSERT_TRUE so that a failure does not print both arrays.
            ASSERT_TRUE(plain.bytes == vector.bytes);
            EXPECT_EQ(plain.adler, vector.adler);
            // The checksum starts at 1 from whichever row the run begins, so each range has one of
            // its own.
            EXPECT_EQ(plain.adler, adler32(1, plain.bytes));

            const std::size_t line = plain.bytes.size() / std::size_t(kRows - first);
            // When the run starts at row 1, the row above is not in its output and comes from the
            // image instead.
            Bytes above = first > 0 ? expectedRow(image, first - 1) : Bytes(line - 1, 0);
            for (int y = first; y < kRows; ++y) {
                const std::uint8_t *filtered = plain.bytes.data() + std::size_t(y - first) * line;
                const int type = filtered[0];
                if (filter == RowFilter::adaptive)
                    ASSERT_LE(type, 4) << "row " << y;
                else
                    ASSERT_EQ(type, int(filter)) << "row " << y;
                // The undone row serves as `above` for the next one, just as in a decoder.
                above = unfilter(type, filtered + 1, above, std::size_t(layout.channels));
                ASSERT_TRUE(above == expectedRow(image, y)) << "row " << y;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, RowFiltering, ::testing::ValuesIn(rowCases()),
                         [](const auto &info) { return name(info.param); });

// The opacity check reads four pixels at a time too: one translucent pixel anywhere in a row,
// the vector part or the rest, must make the image RGBA.
TEST(PngRowFilters, FindsTheOneTranslucentPixelInAnyColumn) {
    for (Simd simd : {Simd::whereSupported, Simd::never}) {
        for (QImage::Format format : {QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied}) {
            for (int width = 1; width <= 70; ++width) {
                SCOPED_TRACE(testing::Message() << "simd " << int(simd) << ", format " << format
                                                << ", width " << width);
                // The changed pixel goes into the second row, so the check has to get past a fully
                // opaque one first.
                const QImage opaque = noise(width, 2, false, 3).convertToFormat(format);
                const auto rgb = PngEncoder::detail::prepare(opaque, 1, simd);
                ASSERT_TRUE(rgb);
                // Opaque pixels are the same with straight and premultiplied alpha, so both
                // formats share this layout.
                EXPECT_EQ(rgb->layout, Layout::rgbFromRgb32);
                EXPECT_EQ(rgb->channels, 3);
                for (int x = 0; x < width; ++x) {
                    // The copy shares its pixels with `opaque` until setPixel detaches it, so each
                    // round starts from a fully opaque image.
                    QImage image = opaque;
                    image.setPixel(x, 1, qRgba(10, 20, 30, 254));
                    const auto rgba = PngEncoder::detail::prepare(image, 1, simd);
                    ASSERT_TRUE(rgba);
                    EXPECT_EQ(rgba->channels, 4) << "column " << x;
                    // The format has to live on in the layout, because premultiplied colours must
                    // be divided by their alpha before they are written.
                    EXPECT_EQ(rgba->layout, format == QImage::Format_ARGB32
                                                ? Layout::rgbaFromArgb32
                                                : Layout::rgbaFromPremultiplied)
                        << "column " << x;
                }
            }
        }
    }
}

} // namespace
