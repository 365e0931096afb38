#include "PngRowFilters.h"

#include "Parallel.h"

#include <QtEndian>

#include <libdeflate.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define PNG_ENCODER_X86 1
#endif

// encode() uses the Up filter, so for opaque and straight-alpha images that one runs straight
// from the 32-bit pixels, four at a time with SSSE3, and the rows are never converted to PNG
// order first. The other filters, and premultiplied images, take the plain route through
// RowReader. The vector loops are chosen at run time: the same build runs without SSSE3.

namespace PngEncoder::detail {
namespace {

using std::size_t;
using std::uint32_t;
using std::uint64_t;
using std::uint8_t;

#ifdef PNG_ENCODER_X86
bool hasSsse3() {
    static const bool supported = __builtin_cpu_supports("ssse3");
    return supported;
}
#endif

// SSE2 is part of x86-64 itself, so this vector loop needs no check of the processor.
bool rowIsOpaque(const QRgb *row, int width, Simd simd) {
    QRgb all = ~QRgb(0);
    int x = 0;
#ifdef PNG_ENCODER_X86
    if (simd == Simd::whereSupported) {
        __m128i vector = _mm_set1_epi32(-1);
        for (; x + 4 <= width; x += 4)
            vector =
                _mm_and_si128(vector, _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + x)));
        vector = _mm_and_si128(vector, _mm_shuffle_epi32(vector, _MM_SHUFFLE(1, 0, 3, 2)));
        vector = _mm_and_si128(vector, _mm_shuffle_epi32(vector, _MM_SHUFFLE(2, 3, 0, 1)));
        all = QRgb(_mm_cvtsi128_si32(vector));
    }
#else
    (void)simd;
#endif
    for (; x < width; ++x)
        all &= row[x];
    return qAlpha(all) == 255;
}

// Whether every pixel of a 32-bit image with alpha has alpha 255, checked on all cores.
bool isOpaque(const QImage &image, int threads, Simd simd) {
    constexpr int kBandRows = 64;
    const int bands = (image.height() + kBandRows - 1) / kBandRows;
    std::atomic<int> next = 0;
    std::atomic<bool> translucent = false;
    Parallel::runOnThreads(std::min(threads, bands), [&] {
        for (int band; !translucent && (band = next++) < bands;) {
            const int end = std::min(image.height(), (band + 1) * kBandRows);
            for (int y = band * kBandRows; y < end; ++y) {
                if (!rowIsOpaque(reinterpret_cast<const QRgb *>(image.constScanLine(y)),
                                 image.width(), simd)) {
                    translucent = true;
                    return;
                }
            }
        }
    });
    return !translucent;
}

} // namespace

std::optional<Source> prepare(const QImage &image, int threads, Simd simd) {
    QImage pixels = image;
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        break;
    default:
        pixels = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                               : QImage::Format_RGB32);
        if (pixels.isNull())
            return std::nullopt;
    }
    if (pixels.format() == QImage::Format_RGB32 || isOpaque(pixels, threads, simd))
        return Source{pixels, Layout::rgbFromRgb32, 3};
    if (pixels.format() == QImage::Format_ARGB32)
        return Source{pixels, Layout::rgbaFromArgb32, 4};
    return Source{pixels, Layout::rgbaFromPremultiplied, 4};
}

void RowReader::read(int y, uint8_t *out) {
    const QImage &image = m_source.image;
    const auto *in = reinterpret_cast<const QRgb *>(image.constScanLine(y));
    const int width = image.width();
    switch (m_source.layout) {
    case Layout::rgbFromRgb32:
        for (qsizetype x = 0; x < width; ++x) {
            out[3 * x] = uint8_t(in[x] >> 16);
            out[3 * x + 1] = uint8_t(in[x] >> 8);
            out[3 * x + 2] = uint8_t(in[x]);
        }
        break;
    case Layout::rgbaFromArgb32:
        for (qsizetype x = 0; x < width; ++x) {
            const QRgb p = in[x];
            qToLittleEndian<uint32_t>((p & 0xff00ff00u) | ((p >> 16) & 0xffu) | ((p & 0xffu) << 16),
                                      out + 4 * x);
        }
        break;
    case Layout::rgbaFromPremultiplied:
        // Qt's converter, not qUnpremultiply(): they round some values differently, and the
        // file must decode to exactly what convertToFormat(Format_ARGB32) gives. A few rows
        // at a time, to stay in cache; under 65536 pixels, which Qt would hand to its own
        // thread pool while this thread waits.
        if (m_chunk.isNull() || y < m_chunkY || y >= m_chunkY + m_chunk.height()) {
            const int rows = std::clamp(65535 / width, 1, image.height() - y);
            const QImage view(image.constScanLine(y), width, rows, image.bytesPerLine(),
                              image.format());
            m_chunk = view.convertToFormat(QImage::Format_RGBA8888);
            if (m_chunk.isNull())
                throw std::bad_alloc();
            m_chunkY = y;
        }
        std::memcpy(out, m_chunk.constScanLine(y - m_chunkY), size_t(width) * 4);
        break;
    }
}

namespace {

uint8_t paethPredictor(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return uint8_t(a);
    return uint8_t(pb <= pc ? b : c);
}

// PNG filter types 0 to 4; `prev` is all zeros above the first row.
void applyFilter(int type, const uint8_t *cur, const uint8_t *prev, size_t n, size_t bpp,
                 uint8_t *out) {
    const size_t head = std::min(bpp, n);
    switch (type) {
    case 0:
        std::memcpy(out, cur, n);
        break;
    case 1:
        std::memcpy(out, cur, head);
        for (size_t i = bpp; i < n; ++i)
            out[i] = uint8_t(cur[i] - cur[i - bpp]);
        break;
    case 2:
        for (size_t i = 0; i < n; ++i)
            out[i] = uint8_t(cur[i] - prev[i]);
        break;
    case 3:
        for (size_t i = 0; i < head; ++i)
            out[i] = uint8_t(cur[i] - (prev[i] >> 1));
        for (size_t i = bpp; i < n; ++i)
            out[i] = uint8_t(cur[i] - ((cur[i - bpp] + prev[i]) >> 1));
        break;
    case 4:
        for (size_t i = 0; i < head; ++i)
            out[i] = uint8_t(cur[i] - prev[i]);
        for (size_t i = bpp; i < n; ++i)
            out[i] = uint8_t(cur[i] - paethPredictor(cur[i - bpp], prev[i], prev[i - bpp]));
        break;
    }
}

static_assert(int(RowFilter::none) == 0 && int(RowFilter::sub) == 1 && int(RowFilter::up) == 2 &&
              int(RowFilter::average) == 3 && int(RowFilter::paeth) == 4);

// The usual heuristic: the filtered bytes read as signed values with the smallest sum.
uint64_t filterCost(const uint8_t *row, size_t n) {
    uint64_t sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += uint64_t(std::abs(int(int8_t(row[i]))));
    return sum;
}

#ifdef PNG_ENCODER_X86
// Four pixels at a time; returns how many pixels it did.
__attribute__((target("ssse3"))) int upFromPixelsSsse3(const QRgb *cur, const QRgb *prev, int width,
                                                       bool alpha, uint8_t *out) {
    const __m128i order =
        alpha ? _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15)
              : _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    const int step = alpha ? 16 : 12;
    int x = 0;
    for (; x + 4 <= width; x += 4, out += step) {
        __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i *>(cur + x));
        if (prev)
            pixels =
                _mm_sub_epi8(pixels, _mm_loadu_si128(reinterpret_cast<const __m128i *>(prev + x)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_shuffle_epi8(pixels, order));
    }
    return x;
}
#endif

// The Up filter straight from 32-bit pixels: a byte-wise difference commutes with reordering the
// bytes, so the pixels are subtracted first and put in PNG order after. `prev` is null above the
// first row. May write 4 bytes past the row.
void upFromPixels(const QRgb *cur, const QRgb *prev, int width, bool alpha, uint8_t *out,
                  Simd simd) {
    int x = 0;
#ifdef PNG_ENCODER_X86
    if (simd == Simd::whereSupported && hasSsse3()) {
        x = upFromPixelsSsse3(cur, prev, width, alpha, out);
        out += size_t(x) * (alpha ? 4 : 3);
    }
#else
    (void)simd;
#endif
    for (; x < width; ++x) {
        const QRgb c = cur[x], p = prev ? prev[x] : 0;
        *out++ = uint8_t((c >> 16) - (p >> 16));
        *out++ = uint8_t((c >> 8) - (p >> 8));
        *out++ = uint8_t(c - p);
        if (alpha)
            *out++ = uint8_t((c >> 24) - (p >> 24));
    }
}

} // namespace

Filterer::Filterer(const Source &source, RowFilter filter, Simd simd)
    : m_source(source), m_filter(filter), m_simd(simd), m_reader(source),
      m_rowBytes(size_t(source.image.width()) * size_t(source.channels)), m_rows(m_rowBytes * 3) {}

size_t Filterer::run(int first, int end, uint8_t *out, uint32_t &adler) {
    const size_t lineBytes = m_rowBytes + 1;
    const QImage &image = m_source.image;
    if (m_filter == RowFilter::up && m_source.layout != Layout::rgbaFromPremultiplied) {
        for (int y = first; y < end; ++y, out += lineBytes) {
            const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            const auto *above =
                y > 0 ? reinterpret_cast<const QRgb *>(image.constScanLine(y - 1)) : nullptr;
            out[0] = uint8_t(RowFilter::up);
            upFromPixels(row, above, image.width(), m_source.channels == 4, out + 1, m_simd);
            adler = libdeflate_adler32(adler, out, lineBytes);
        }
        return size_t(end - first) * lineBytes;
    }
    uint8_t *prev = m_rows.data(), *cur = prev + m_rowBytes, *scratch = cur + m_rowBytes;
    if (first > 0)
        m_reader.read(first - 1, prev);
    else
        std::fill_n(prev, m_rowBytes, uint8_t(0));
    for (int y = first; y < end; ++y, out += lineBytes) {
        m_reader.read(y, cur);
        filterRow(cur, prev, out, scratch);
        adler = libdeflate_adler32(adler, out, lineBytes);
        std::swap(prev, cur);
    }
    return size_t(end - first) * lineBytes;
}

void Filterer::filterRow(const uint8_t *cur, const uint8_t *prev, uint8_t *out,
                         uint8_t *scratch) const {
    const size_t bpp = size_t(m_source.channels);
    if (m_filter != RowFilter::adaptive) {
        out[0] = uint8_t(m_filter);
        applyFilter(int(m_filter), cur, prev, m_rowBytes, bpp, out + 1);
        return;
    }
    uint64_t best = UINT64_MAX;
    for (int type = 0; type <= 4; ++type) {
        applyFilter(type, cur, prev, m_rowBytes, bpp, scratch);
        const uint64_t cost = filterCost(scratch, m_rowBytes);
        if (cost < best) {
            best = cost;
            out[0] = uint8_t(type);
            std::memcpy(out + 1, scratch, m_rowBytes);
        }
    }
}

} // namespace PngEncoder::detail
