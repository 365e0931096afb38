#include "HugePageImage.h"

#include <QColorSpace>

#include <cstdint>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace HugePageImage {

namespace {

#if defined(__linux__)

constexpr size_t kHugePage = size_t(2) << 20;

// MADV_POPULATE_WRITE came with Linux 5.14; older headers lack the name.
#if !defined(MADV_POPULATE_WRITE)
constexpr int MADV_POPULATE_WRITE = 23;
#endif

struct Mapping {
    void *start;
    size_t length;
};

void unmap(void *info) {
    auto *mapping = static_cast<Mapping *>(info);
    munmap(mapping->start, mapping->length);
    delete mapping;
}

// A mapping of at least `bytes` that starts on a huge-page boundary: the
// kernel only backs aligned 2 MiB stretches with a huge page, so a start
// in between would leave the first and last ones in small pages.
Mapping *mapAligned(size_t bytes) {
    const size_t length = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    void *wide = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (wide == MAP_FAILED)
        return nullptr;
    const auto first = reinterpret_cast<uintptr_t>(wide);
    const size_t head = ((first + kHugePage - 1) & ~uintptr_t(kHugePage - 1)) - first;
    char *start = static_cast<char *>(wide) + head;
    // The slack on either side goes back at once.
    if (head > 0)
        munmap(wide, head);
    if (const size_t tail = kHugePage - head; tail > 0)
        munmap(start + length, tail);
    return new Mapping{start, length};
}

#endif

} // namespace

QImage blank(QSize size, QImage::Format format, Touch touch) {
    if (size.isEmpty() || format == QImage::Format_Invalid)
        return {};
    const int depth = int(QImage::toPixelFormat(format).bitsPerPixel());
    // QImage's own row alignment, so the image is byte for byte what Qt makes.
    const qsizetype bytesPerLine = ((qsizetype(size.width()) * depth + 31) / 32) * 4;
    const size_t bytes = size_t(bytesPerLine) * size_t(size.height());
#if defined(__linux__)
    if (bytes >= kHugePage) {
        if (Mapping *mapping = mapAligned(bytes)) {
            // Either may fail (no huge pages here, a kernel before 5.14):
            // the mapping then fills in small pages, at the first touch.
            madvise(mapping->start, mapping->length, MADV_HUGEPAGE);
            if (touch == Touch::now)
                madvise(mapping->start, bytes, MADV_POPULATE_WRITE);
            return QImage(static_cast<uchar *>(mapping->start), size.width(), size.height(),
                          bytesPerLine, format, unmap, mapping);
        }
    }
#else
    (void)touch;
    (void)bytes;
#endif
    return QImage(size, format);
}

QImage copy(const QImage &source, QRect area) {
    if (area.isEmpty())
        area = source.rect();
    area = area.intersected(source.rect());
    if (source.depth() < 8)
        return source.copy(area); // bits within a byte: never a screen's
    QImage image = blank(area.size(), source.format());
    if (image.isNull())
        return {};
    const size_t rowBytes = size_t(area.width()) * size_t(source.depth() / 8);
    const size_t offset = size_t(area.x()) * size_t(source.depth() / 8);
    for (int y = 0; y < area.height(); ++y)
        std::memcpy(image.scanLine(y), source.constScanLine(area.y() + y) + offset, rowBytes);
    image.setDevicePixelRatio(source.devicePixelRatio());
    image.setColorTable(source.colorTable());
    image.setColorSpace(source.colorSpace());
    return image;
}

} // namespace HugePageImage
