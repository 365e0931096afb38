#include "HugePageImage.h"
#include "ProcFs.h"

#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

constexpr quintptr kHugePage = quintptr(2) << 20;

bool systemOffersHugePages() {
    QFile modes(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    const QByteArray line = modes.open(QIODevice::ReadOnly) ? modes.readAll() : QByteArray();
    return line.contains("[always]") || line.contains("[madvise]");
}

// A 5K screen: its own aligned mapping, advised for huge pages, gone with
// the last image that shares it.
TEST(HugePageImage, AScreenHasAMappingOfItsOwnGoneWithTheImage) {
    QImage image = HugePageImage::blank(QSize(5120, 2880), QImage::Format_RGB32);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.bytesPerLine(), 5120 * 4);
    const std::optional<ProcFs::Mapping> mapping = ProcFs::mappingHolding(image.constBits());
    ASSERT_TRUE(mapping);
    EXPECT_EQ(mapping->start, reinterpret_cast<quintptr>(image.constBits()));
    EXPECT_EQ(mapping->start % kHugePage, 0u);
    EXPECT_GE(mapping->end - mapping->start, quintptr(image.sizeInBytes()));
    EXPECT_TRUE(mapping->path.isEmpty()) << mapping->path.toStdString();
    EXPECT_TRUE(mapping->flags.contains("hg"));

    image.fill(Qt::red);
    QImage shared = image; // the mapping goes with the last of them
    image = QImage();
    EXPECT_EQ(shared.pixelColor(5119, 2879), QColor(Qt::red));
    const quintptr start = mapping->start;
    shared = QImage();
    const std::optional<ProcFs::Mapping> after =
        ProcFs::mappingHolding(reinterpret_cast<const void *>(start));
    EXPECT_TRUE(!after || after->start != start || !after->flags.contains("hg"));
}

// Where the system has huge pages, a touched screen sits in them.
TEST(HugePageImage, AScreenIsInHugePagesOnceTouched) {
    if (!systemOffersHugePages())
        GTEST_SKIP() << "transparent huge pages are off here (never)";
    const qint64 before = ProcFs::anonHugePagesKiB(getpid());
    QImage image = HugePageImage::blank(QSize(5120, 2880), QImage::Format_RGB32);
    image.fill(Qt::blue);
    EXPECT_GE(ProcFs::anonHugePagesKiB(getpid()) - before, 2048) << "no huge page at all";
}

// A copy is the same picture, format and all, whether whole or a part.
TEST(HugePageImage, CopiesPixelsFormatAndDensity) {
    QImage source(2500, 1000, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, qRgba(x % 256, y % 256, (x * y) % 256, 255));
    source.setDevicePixelRatio(2);
    const QImage whole = HugePageImage::copy(source);
    EXPECT_EQ(whole, source);
    EXPECT_EQ(whole.devicePixelRatio(), 2);
    EXPECT_NE(whole.constBits(), source.constBits());
    const QRect part(700, 300, 1300, 500);
    EXPECT_EQ(HugePageImage::copy(source, part), source.copy(part));
}

// Below one huge page, and for sizes that are no image, it is Qt's own.
TEST(HugePageImage, SmallAndEmptyImages) {
    const QImage small = HugePageImage::blank(QSize(30, 40), QImage::Format_RGB32);
    ASSERT_EQ(small.size(), QSize(30, 40));
    const std::optional<ProcFs::Mapping> mapping = ProcFs::mappingHolding(small.constBits());
    EXPECT_TRUE(!mapping || !mapping->flags.contains("hg"));
    EXPECT_TRUE(HugePageImage::blank(QSize(0, 10), QImage::Format_RGB32).isNull());
    EXPECT_TRUE(HugePageImage::blank(QSize(10, 10), QImage::Format_Invalid).isNull());
}

} // namespace
