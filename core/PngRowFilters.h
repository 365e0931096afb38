#pragma once

#include "PngEncoder.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The image's rows as a PNG holds them: in its byte order, each behind its filter type.
namespace PngEncoder::detail {

// Which loops do the work: the vector ones where the processor has them, or only the plain ones,
// which are all that other processors run and which tests hold the vector ones to.
enum class Simd { whereSupported, never };

enum class Layout { rgbFromRgb32, rgbaFromArgb32, rgbaFromPremultiplied };

struct Source {
    QImage image; // Format_RGB32, Format_ARGB32 or Format_ARGB32_Premultiplied
    Layout layout = Layout::rgbFromRgb32;
    int channels = 3;
};

// The image in one of the three 32-bit formats, laid out as RGB when every pixel is opaque
// (checked on `threads` threads). Nothing when it cannot be converted.
std::optional<Source> prepare(const QImage &image, int threads, Simd simd);

// Room after the filtered rows for vector stores that run past a row's end.
constexpr std::size_t kRowSlack = 16;

// Hands out rows in PNG byte order: R G B or R G B A, straight alpha.
class RowReader {
public:
    explicit RowReader(const Source &source) : m_source(source) {}

    void read(int y, std::uint8_t *out);

private:
    const Source &m_source;
    QImage m_chunk;
    int m_chunkY = 0;
};

// Produces the filtered scanlines of a run of rows.
class Filterer {
public:
    Filterer(const Source &source, RowFilter filter, Simd simd);

    // Writes rows [first, end) to `out`, each as a filter type byte and the filtered bytes, adds
    // them to `adler` and returns the bytes written. `out` needs kRowSlack more bytes of room.
    std::size_t run(int first, int end, std::uint8_t *out, std::uint32_t &adler);

private:
    void filterRow(const std::uint8_t *cur, const std::uint8_t *prev, std::uint8_t *out,
                   std::uint8_t *scratch) const;

    const Source &m_source;
    RowFilter m_filter;
    Simd m_simd;
    RowReader m_reader;
    std::size_t m_rowBytes;
    std::vector<std::uint8_t> m_rows;
};

} // namespace PngEncoder::detail
