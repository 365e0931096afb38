#pragma once

#include <QByteArray>
#include <QImage>

// A PNG writer tuned for screenshots: it is on the path between the user's
// Enter and the image on the clipboard, so it trades a few percent of file
// size for speed. Opaque images are written as RGB, others as RGBA
// (straight alpha); any QImage format is accepted. Big images are filtered
// and compressed on all cores into one standard zlib stream.
namespace PngEncoder {

// The PNG file's bytes, or an empty array when the image is null or cannot be encoded.
QByteArray encode(const QImage &image);

// The choices encode() makes, open so that tests can reach every path and the
// benchmark can compare the alternatives. The defaults are what encode() uses.
enum class RowFilter { none, sub, up, average, paeth, adaptive };

struct Options {
    int level = 1; // libdeflate's scale: 0 stores, 1 fastest, 6 zlib-like, 12 smallest
    RowFilter filter = RowFilter::up;
    int slices = 0; // deflated independently, on all cores; 0 picks about 512 KiB each
};

QByteArray encode(const QImage &image, const Options &options);

} // namespace PngEncoder
