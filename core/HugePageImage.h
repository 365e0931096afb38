#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

// Screen-sized images in memory of their own, asked of the kernel in
// transparent huge pages. Fresh memory is paid for at its first touch, one
// fault per page: 14,400 faults for a 5K screen in 4 KiB pages, 28 in 2 MiB
// ones. Each image gets its own 2 MiB-aligned anonymous mapping, advised
// for huge pages, and gives it back to the system whole when the last
// QImage sharing it goes. Where the system has no huge pages the mapping
// simply comes in small ones; images below one huge page come from the
// allocator as usual.
namespace HugePageImage {

enum class Touch {
    now,  // every page faulted in by one call, before the image is returned
    later // by whoever writes it first (threads that fill halves in parallel)
};

// An image of `size` in `format` whose pixels are undefined (zero where
// fresh from the kernel). Null where the memory cannot be had.
QImage blank(QSize size, QImage::Format format, Touch touch = Touch::now);

// `area` of `source` (all of it when empty), in memory of its own.
QImage copy(const QImage &source, QRect area = {});

} // namespace HugePageImage
