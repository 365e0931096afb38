#include "DeflateJoin.h"
#include "PngEncoder.h"
#include "PngEncoderDetail.h"

#include <QImage>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <random>
#include <string>

// The whole encoder with its internal switches turned: without the vector loops, and with a
// joiner that fails so that the encoder has to fall back to a single slice.

namespace {

using PngEncoder::RowFilter;

// Colours that differ from pixel to pixel and, with `translucent`, alpha of every value.
QImage pattern(QSize size, bool translucent) {
    QImage image(size, QImage::Format_ARGB32);
    std::mt19937 random(11);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y,
                           qRgba((x * 3 + y) & 0xff, (y * 5) & 0xff, int(random() & 0x3f),
                                 translucent ? int(random() & 0xff) : 255));
    return image;
}

// What a processor without SSSE3 writes: the very same file.
TEST(PngEncoderPaths, FileIsTheSameWithoutVectorLoops) {
    PngEncoder::detail::Internals plain;
    plain.simd = PngEncoder::detail::Simd::never;
    const QImage images[] = {
        pattern({67, 41}, false).convertToFormat(QImage::Format_RGB32),
        pattern({67, 41}, true),
        pattern({67, 41}, true).convertToFormat(QImage::Format_ARGB32_Premultiplied),
    };
    for (const QImage &image : images) {
        for (RowFilter filter : {RowFilter::none, RowFilter::sub, RowFilter::up, RowFilter::average,
                                 RowFilter::paeth, RowFilter::adaptive}) {
            for (int slices : {0, 3}) {
                SCOPED_TRACE(testing::Message() << "format " << image.format() << ", filter "
                                                << int(filter) << ", slices " << slices);
                PngEncoder::Options options;
                options.filter = filter;
                options.slices = slices;
                const QByteArray png = PngEncoder::detail::encode(image, options, plain);
                ASSERT_FALSE(png.isEmpty());
                EXPECT_TRUE(png == PngEncoder::encode(image, options));
                QImage decoded;
                ASSERT_TRUE(decoded.loadFromData(png, "PNG"));
                EXPECT_EQ(decoded.convertToFormat(QImage::Format_ARGB32),
                          image.convertToFormat(QImage::Format_ARGB32));
            }
        }
    }
}

QStringList warnings;

void recordWarning(QtMsgType type, const QMessageLogContext &, const QString &message) {
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings << message;
}

// Breaks the block header so that the real walk fails on it; lets the first `joinsLeft` through.
std::atomic<int> joinsLeft = 0;

bool breakingJoin(DeflateJoin::Stream &stream) {
    if (joinsLeft-- <= 0)
        stream.data[0] |= 0x06; // reserved block type
    return DeflateJoin::makeJoinable(stream);
}

struct FallbackCase {
    const char *name;
    QSize size;
    bool translucent;
    PngEncoder::Options options;
    int joinsLeft;
};

void PrintTo(const FallbackCase &c, std::ostream *os) {
    *os << c.name;
}

PngEncoder::Options slices(int count, RowFilter filter = RowFilter::up) {
    PngEncoder::Options options;
    options.slices = count;
    options.filter = filter;
    return options;
}

const FallbackCase fallbackCases[] = {
    {"FirstSlice", {301, 97}, false, slices(4), 0},
    {"ThirdSlice", {301, 97}, true, slices(6), 2},
    {"Adaptive", {61, 47}, true, slices(3, RowFilter::adaptive), 0},
    {"DefaultSlicing", {1200, 700}, false, slices(0), 1},
};

class EncoderFallback : public ::testing::TestWithParam<FallbackCase> {};

// The file is then the one a single slice gives, and says so once on the log.
TEST_P(EncoderFallback, WritesTheFileInOneSlice) {
    const FallbackCase &c = GetParam();
    const QImage image = pattern(c.size, c.translucent);
    PngEncoder::detail::Internals internals;
    internals.makeJoinable = breakingJoin;
    joinsLeft = c.joinsLeft;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
    const QByteArray png = PngEncoder::detail::encode(image, c.options, internals);
    qInstallMessageHandler(previous);

    ASSERT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
    EXPECT_TRUE(warnings[0].contains("could not walk")) << warnings[0].toStdString();
    PngEncoder::Options whole = c.options;
    whole.slices = 1;
    EXPECT_TRUE(png == PngEncoder::encode(image, whole));
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(png, "PNG"));
    EXPECT_EQ(decoded.convertToFormat(QImage::Format_ARGB32), image);
}

INSTANTIATE_TEST_SUITE_P(Slices, EncoderFallback, ::testing::ValuesIn(fallbackCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
