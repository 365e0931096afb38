// The frozen image of `stillmark render`, read by the same function as there from bytes in memory
// instead of a .png file. Qt's PNG reader and libpng are the system's and not instrumented, so
// coverage guides the search only through what follows: a small image that was read goes on
// through what the verb does next with no marks (the crop into the export's format and our own
// PNG writer), and that PNG must read back as exactly the pixels it was made from.
//
// libpng refuses a chunk whose checksum is wrong, and nearly every change to a PNG makes it wrong:
// the mutator puts each chunk's CRC right after libFuzzer's change, so that changes reach the
// header, the palette and the image data instead of stopping at the checksum.
//
// A chunk that claims far more bytes than the file has left is passed over unread: libpng
// allocates and clears the whole claimed length (up to 2 GiB) before it finds the file short,
// which takes seconds under AddressSanitizer and ends in libFuzzer's memory limit. That is the
// system's libpng; `stillmark render` turns such a file away with its usual message. Chunks cut
// short by less than kMaxOverrun are read as usual.
#include "CaptureExport.h"
#include "RenderCommand.h"

#include <QBuffer>
#include <QImageReader>
#include <QLoggingCategory>

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool condition, const char *what) {
    if (!condition) {
        std::fprintf(stderr, "RenderImageFuzz: %s\n", what);
        std::abort();
    }
}

// Large images would only slow the search down: the writer's paths are the same.
constexpr qint64 kMaxRoundTripPixels = qint64(256) * 256;

constexpr std::size_t kMaxOverrun = std::size_t(1) << 20;

std::uint32_t bigEndian(const std::uint8_t *bytes) {
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
           std::uint32_t(bytes[2]) << 8 | bytes[3];
}

// Rewrites the CRC of every whole chunk after the signature.
void fixChecksums(std::uint8_t *data, std::size_t size) {
    std::size_t at = 8;
    while (at + 12 <= size) {
        const std::size_t length = bigEndian(data + at);
        if (length > size - at - 12)
            return;
        const std::uint32_t crc = std::uint32_t(crc32(0, data + at + 4, uInt(length + 4)));
        std::uint8_t *field = data + at + 8 + length;
        for (int i = 0; i < 4; ++i)
            field[i] = std::uint8_t(crc >> (24 - 8 * i));
        at += length + 12;
    }
}

bool chunksFit(const std::uint8_t *data, std::size_t size) {
    for (std::size_t at = 8; at + 8 <= size;) {
        const std::size_t length = bigEndian(data + at);
        if (length > size - at - 8 + kMaxOverrun)
            return false;
        at += length + 12;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/) {
    // libpng's complaint about each broken file comes through Qt's messages: a line per input.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio=false"));
    return 0;
}

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t *data, std::size_t size, std::size_t maxSize);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t *data, std::size_t size,
                                               std::size_t maxSize, unsigned int /*seed*/) {
    size = LLVMFuzzerMutate(data, size, maxSize);
    fixChecksums(data, size);
    return size;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (!chunksFit(data, size))
        return 0;
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The format a .png file name gives the reader.
    QImageReader reader(&buffer, "png");
    const QImage image = RenderCommand::readImage(reader);
    if (image.isNull())
        return 0;
    check(image.devicePixelRatio() == 1, "the image keeps a device-pixel ratio");
    if (qint64(image.width()) * image.height() > kMaxRoundTripPixels)
        return 0;

    const ExportResult<QImage> rendered =
        CaptureExport::render(image, QSizeF(image.size()), {}, std::nullopt);
    check(bool(rendered), "a readable image could not be rendered");
    check(rendered.value().size() == image.size(), "the render changed the size");
    const ExportResult<QByteArray> png = CaptureExport::png(rendered.value());
    check(bool(png), "the render could not be encoded");
    const QImage back = QImage::fromData(png.value(), "png");
    check(!back.isNull(), "our PNG does not read back");
    check(back.convertToFormat(rendered.value().format()) == rendered.value(),
          "our PNG reads back as other pixels");
    return 0;
}
