#include "PngEncoder.h"

#include <QtEndian>

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define PNG_ENCODER_X86 1
#endif

// The PNG is one zlib stream, but one core deflates too slowly for a 5K screen. The filtered
// rows are cut into slices that are deflated independently on all cores; every slice but the last
// is then walked block by block to clear its final-block flag and padded to a byte boundary with
// an empty stored block, which makes the raw streams one valid stream when laid end to end.
// Slices are small so that each core reuses one cache-sized buffer: touching fresh memory costs
// more than walking the blocks (for a 5K screen, 335 ms of CPU in one slice against 280 ms in 85
// slices, walks included).

namespace PngEncoder {
namespace {

using std::size_t;
using std::uint16_t;
using std::uint32_t;
using std::uint64_t;
using std::uint8_t;

using Buffer = std::unique_ptr<uint8_t[]>;

// Deliberately not zero-filled: every byte is written before it is read.
Buffer allocate(size_t size) {
    return Buffer(new uint8_t[std::max<size_t>(size, 1)]);
}

// Filtered bytes per slice. Each slice boundary costs a few hundred bytes of output (matches
// cannot reach back into the previous slice) and each slice but the last one walk.
constexpr size_t kSliceBytes = size_t(512) << 10;
// Room after the filtered rows for vector stores that run past a row's end.
constexpr size_t kRowSlack = 16;

int hardwareThreads() {
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 64u));
}

// Runs `work` on `threads` threads, the caller's included. If the system refuses more threads,
// the ones that did start share the work.
template <class Work> void runOnThreads(int threads, Work &&work) {
    std::vector<std::thread> helpers;
    for (int i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error &) {
            break;
        }
    }
    work();
    for (std::thread &helper : helpers)
        helper.join();
}

#ifdef PNG_ENCODER_X86
bool hasSsse3() {
    static const bool supported = __builtin_cpu_supports("ssse3");
    return supported;
}
#endif

// ---------------------------------------------------------------------------------------------
// Pixels in PNG order

enum class Layout { rgbFromRgb32, rgbaFromArgb32, rgbaFromPremultiplied };

struct Source {
    QImage image; // Format_RGB32, Format_ARGB32 or Format_ARGB32_Premultiplied
    Layout layout = Layout::rgbFromRgb32;
    int channels = 3;
};

bool rowIsOpaque(const QRgb *row, int width) {
    QRgb all = ~QRgb(0);
    int x = 0;
#ifdef PNG_ENCODER_X86
    __m128i vector = _mm_set1_epi32(-1);
    for (; x + 4 <= width; x += 4)
        vector = _mm_and_si128(vector, _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + x)));
    vector = _mm_and_si128(vector, _mm_shuffle_epi32(vector, _MM_SHUFFLE(1, 0, 3, 2)));
    vector = _mm_and_si128(vector, _mm_shuffle_epi32(vector, _MM_SHUFFLE(2, 3, 0, 1)));
    all = QRgb(_mm_cvtsi128_si32(vector));
#endif
    for (; x < width; ++x)
        all &= row[x];
    return qAlpha(all) == 255;
}

// Whether every pixel of a 32-bit image with alpha has alpha 255, checked on all cores.
bool isOpaque(const QImage &image, int threads) {
    constexpr int kBandRows = 64;
    const int bands = (image.height() + kBandRows - 1) / kBandRows;
    std::atomic<int> next = 0;
    std::atomic<bool> translucent = false;
    runOnThreads(std::min(threads, bands), [&] {
        for (int band; !translucent && (band = next++) < bands;) {
            const int end = std::min(image.height(), (band + 1) * kBandRows);
            for (int y = band * kBandRows; y < end; ++y) {
                if (!rowIsOpaque(reinterpret_cast<const QRgb *>(image.constScanLine(y)),
                                 image.width())) {
                    translucent = true;
                    return;
                }
            }
        }
    });
    return !translucent;
}

std::optional<Source> prepare(const QImage &image, int threads) {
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
    if (pixels.format() == QImage::Format_RGB32 || isOpaque(pixels, threads))
        return Source{pixels, Layout::rgbFromRgb32, 3};
    if (pixels.format() == QImage::Format_ARGB32)
        return Source{pixels, Layout::rgbaFromArgb32, 4};
    return Source{pixels, Layout::rgbaFromPremultiplied, 4};
}

// Hands out rows in PNG byte order: R G B or R G B A, straight alpha.
class RowReader {
public:
    explicit RowReader(const Source &source) : m_source(source) {}

    void read(int y, uint8_t *out) {
        const QImage &image = m_source.image;
        const auto *in = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        const int width = image.width();
        switch (m_source.layout) {
        case Layout::rgbFromRgb32:
            for (int x = 0; x < width; ++x) {
                out[3 * x] = uint8_t(in[x] >> 16);
                out[3 * x + 1] = uint8_t(in[x] >> 8);
                out[3 * x + 2] = uint8_t(in[x]);
            }
            break;
        case Layout::rgbaFromArgb32:
            for (int x = 0; x < width; ++x) {
                const QRgb p = in[x];
                qToLittleEndian<uint32_t>(
                    (p & 0xff00ff00u) | ((p >> 16) & 0xffu) | ((p & 0xffu) << 16), out + 4 * x);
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

private:
    const Source &m_source;
    QImage m_chunk;
    int m_chunkY = 0;
};

// ---------------------------------------------------------------------------------------------
// Row filters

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
void upFromPixels(const QRgb *cur, const QRgb *prev, int width, bool alpha, uint8_t *out) {
    int x = 0;
#ifdef PNG_ENCODER_X86
    if (hasSsse3()) {
        x = upFromPixelsSsse3(cur, prev, width, alpha, out);
        out += size_t(x) * (alpha ? 4 : 3);
    }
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

// Produces the filtered scanlines of a run of rows.
class Filterer {
public:
    Filterer(const Source &source, RowFilter filter)
        : m_source(source), m_filter(filter), m_reader(source),
          m_rowBytes(size_t(source.image.width()) * size_t(source.channels)),
          m_rows(m_rowBytes * 3) {}

    // Writes rows [first, end) to `out`, each as a filter type byte and the filtered bytes, adds
    // them to `adler` and returns the bytes written. `out` needs kRowSlack more bytes of room.
    size_t run(int first, int end, uint8_t *out, uint32_t &adler) {
        const size_t lineBytes = m_rowBytes + 1;
        const QImage &image = m_source.image;
        if (m_filter == RowFilter::up && m_source.layout != Layout::rgbaFromPremultiplied) {
            for (int y = first; y < end; ++y, out += lineBytes) {
                const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
                const auto *above =
                    y > 0 ? reinterpret_cast<const QRgb *>(image.constScanLine(y - 1)) : nullptr;
                out[0] = uint8_t(RowFilter::up);
                upFromPixels(row, above, image.width(), m_source.channels == 4, out + 1);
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

private:
    void filterRow(const uint8_t *cur, const uint8_t *prev, uint8_t *out, uint8_t *scratch) const {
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

    const Source &m_source;
    RowFilter m_filter;
    RowReader m_reader;
    size_t m_rowBytes;
    std::vector<uint8_t> m_rows;
};

// ---------------------------------------------------------------------------------------------
// Walking a raw deflate stream's blocks without producing its output

// Reads least significant bit first. Loads 8 bytes at a time and may read up to 16 bytes past
// the end of the data, which the caller must provide (as zeros).
class BitReader {
public:
    static constexpr size_t kReadAhead = 16;

    BitReader(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    // Makes at least 56 bits available; false once the reader is far past the end.
    bool refill() {
        if (m_next > m_size + 8) {
            m_count |= 56; // nothing more to read: go on with whatever is there, never past it
            return false;
        }
        uint64_t word;
        std::memcpy(&word, m_data + m_next, 8);
        m_bits |= qFromLittleEndian(word) << m_count;
        m_next += (63 - m_count) >> 3;
        m_count |= 56;
        return true;
    }
    uint64_t bits() const { return m_bits; }
    void consume(unsigned count) {
        m_bits >>= count;
        m_count -= count;
    }
    uint32_t take(unsigned count) {
        refill();
        const uint32_t value = uint32_t(m_bits & ((uint64_t(1) << count) - 1));
        consume(count);
        return value;
    }
    void alignToByte() { consume(m_count & 7); }
    void skipBytes(size_t count) {
        if (count * 8 <= m_count) {
            consume(unsigned(count * 8));
            return;
        }
        m_next += count - m_count / 8;
        m_bits = 0;
        m_count = 0;
    }
    size_t position() const { return m_next * 8 - m_count; }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_next = 0; // the next byte to load
    uint64_t m_bits = 0;
    unsigned m_count = 0;
};

// Decodes canonical Huffman codes to entries of (symbol << 4 | code length). Codes of up to
// TableBits bits take one look-up, indexed by the stream's bits, which hold each code most
// significant bit first; longer ones take a search.
template <int TableBits, int MaxSymbols> class Huffman {
public:
    static constexpr uint16_t kBad = 0x1ff0; // symbol 511, which no alphabet has

    // False for lengths that describe no prefix code. Unused lengths of an incomplete code
    // decode to kBad.
    bool build(const uint8_t *lengths, int count) {
        m_counts.fill(0);
        for (int i = 0; i < count; ++i)
            ++m_counts[lengths[i]];
        m_counts[0] = 0;
        int left = 1;
        for (int len = 1; len <= kMaxBits; ++len) {
            left = left * 2 - m_counts[len];
            if (left < 0)
                return false;
        }
        std::array<uint16_t, kMaxBits + 2> offsets{};
        for (int len = 1; len <= kMaxBits; ++len)
            offsets[len + 1] = uint16_t(offsets[len] + m_counts[len]);
        for (int symbol = 0; symbol < count; ++symbol)
            if (lengths[symbol])
                m_symbols[offsets[lengths[symbol]]++] = uint16_t(symbol);

        m_table.fill(kBad);
        unsigned code = 0;
        int index = 0;
        for (int len = 1; len <= kMaxBits; ++len, code <<= 1) {
            for (int k = 0; k < m_counts[len]; ++k, ++code, ++index) {
                if (len > TableBits) {
                    // The code's first TableBits bits send the look-up to the search.
                    m_table[reversed(code >> (len - TableBits), TableBits)] = 0;
                    continue;
                }
                const uint16_t entry = uint16_t(m_symbols[index] << 4 | len);
                for (unsigned i = reversed(code, len); i < m_table.size(); i += 1u << len)
                    m_table[i] = entry;
            }
        }
        return true;
    }

    uint16_t decode(uint64_t bits) const {
        const uint16_t entry = m_table[bits & (m_table.size() - 1)];
        return entry ? entry : decodeLong(bits);
    }

private:
    static constexpr int kMaxBits = 15;

    static unsigned reversed(unsigned code, int length) {
        static constexpr auto kBytes = [] {
            std::array<uint8_t, 256> bytes{};
            for (unsigned i = 0; i < 256; ++i)
                for (unsigned bit = 0; bit < 8; ++bit)
                    bytes[i] |= uint8_t(((i >> bit) & 1u) << (7 - bit));
            return bytes;
        }();
        return (unsigned(kBytes[code & 0xff]) << 8 | kBytes[(code >> 8) & 0xff]) >> (16 - length);
    }

    uint16_t decodeLong(uint64_t bits) const {
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= kMaxBits; ++len) {
            code |= int((bits >> (len - 1)) & 1);
            const int count = m_counts[len];
            if (code - first < count) {
                const size_t at = size_t(index + code - first);
                return at < m_symbols.size() ? uint16_t(m_symbols[at] << 4 | len) : kBad;
            }
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return kBad;
    }

    std::array<uint16_t, kMaxBits + 1> m_counts;
    std::array<uint16_t, MaxSymbols> m_symbols; // ordered by code
    std::array<uint16_t, 1 << TableBits> m_table;
};

using LiteralCodes = Huffman<11, 288>;
using DistanceCodes = Huffman<10, 30>;
using LengthCodes = Huffman<7, 19>;

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                      15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                      67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistanceBase[30] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

struct BlockCodes {
    LiteralCodes literals;
    DistanceCodes distances;
    LengthCodes lengths;
};

bool readDynamicCodes(BitReader &in, BlockCodes &codes) {
    const int literalCount = int(in.take(5)) + 257;
    const int distanceCount = int(in.take(5)) + 1;
    const int lengthCodeCount = int(in.take(4)) + 4;
    if (literalCount > 286 || distanceCount > 30)
        return false;
    static constexpr uint8_t kOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                           11, 4,  12, 3, 13, 2, 14, 1, 15};
    uint8_t lengthCodeLengths[19] = {};
    for (int i = 0; i < lengthCodeCount; ++i)
        lengthCodeLengths[kOrder[i]] = uint8_t(in.take(3));
    if (!codes.lengths.build(lengthCodeLengths, 19))
        return false;

    uint8_t lengths[286 + 30];
    const int total = literalCount + distanceCount;
    for (int i = 0; i < total;) {
        in.refill();
        const uint16_t entry = codes.lengths.decode(in.bits());
        const int symbol = entry >> 4;
        if (symbol > 18)
            return false;
        in.consume(entry & 15u);
        if (symbol < 16) {
            lengths[i++] = uint8_t(symbol);
            continue;
        }
        uint8_t value = 0;
        int repeat = 0;
        if (symbol == 16) {
            if (i == 0)
                return false;
            value = lengths[i - 1];
            repeat = 3 + int(in.take(2));
        } else if (symbol == 17) {
            repeat = 3 + int(in.take(3));
        } else {
            repeat = 11 + int(in.take(7));
        }
        if (i + repeat > total)
            return false;
        std::fill_n(lengths + i, repeat, value);
        i += repeat;
    }
    return lengths[256] != 0 && codes.literals.build(lengths, literalCount) &&
           codes.distances.build(lengths + literalCount, distanceCount);
}

void useFixedCodes(BlockCodes &codes) {
    uint8_t lengths[288 + 30];
    std::fill_n(lengths, 144, uint8_t(8));
    std::fill_n(lengths + 144, 112, uint8_t(9));
    std::fill_n(lengths + 256, 24, uint8_t(7));
    std::fill_n(lengths + 280, 8, uint8_t(8));
    std::fill_n(lengths + 288, 30, uint8_t(5));
    codes.literals.build(lengths, 288);
    codes.distances.build(lengths + 288, 30);
}

enum class Step { more, blockEnd, error };

// Reads one code of a Huffman-coded block (a few when they are literals) and counts the bytes
// it stands for.
inline Step step(BitReader &in, const BlockCodes &codes, size_t &count) {
    if (!in.refill())
        return Step::error;
    uint64_t bits = in.bits();
    uint16_t entry = codes.literals.decode(bits);
    if (entry < 256 << 4) {
        in.consume(entry & 15u);
        ++count;
        // Literals come in runs; the 41 bits left hold two more.
        for (int more = 0; more < 2; ++more) {
            entry = codes.literals.decode(in.bits());
            if (entry >= 256 << 4)
                break;
            in.consume(entry & 15u);
            ++count;
        }
        return Step::more;
    }
    const int symbol = (entry >> 4) - 257;
    if (symbol < 0) {
        in.consume(entry & 15u);
        return Step::blockEnd;
    }
    if (symbol >= 29)
        return Step::error;
    // A length, its extra bits, a distance code and its extra bits: 48 bits at most.
    const unsigned length = entry & 15u;
    const unsigned lengthExtra = kLengthExtra[symbol];
    bits >>= length;
    const size_t bytes = kLengthBase[symbol] + (bits & ((1u << lengthExtra) - 1));
    bits >>= lengthExtra;
    const uint16_t distance = codes.distances.decode(bits);
    const int code = distance >> 4;
    if (code >= 30)
        return Step::error;
    const unsigned distanceLength = distance & 15u;
    const unsigned distanceExtra = kDistanceExtra[code];
    const size_t offset =
        kDistanceBase[code] + ((bits >> distanceLength) & ((1u << distanceExtra) - 1));
    if (offset > count)
        return Step::error;
    in.consume(length + lengthExtra + distanceLength + distanceExtra);
    count += bytes;
    return Step::more;
}

// Follows a raw deflate stream block by block to find where its last block starts and where it
// ends. Only the codes are read; nothing is decoded into memory.
class StreamWalk {
public:
    // `data` needs BitReader::kReadAhead zero bytes after its end.
    StreamWalk(const uint8_t *data, size_t size, size_t decodedSize)
        : m_in(data, size), m_size(size), m_decodedSize(decodedSize) {}

    // Reads block headers, passing over stored blocks, until inside a Huffman-coded block or
    // at the end of the stream.
    void enterBlock() {
        while (m_state == State::between) {
            m_blockBit = m_in.position();
            if (m_blockBit >= m_size * 8) {
                m_state = State::failed;
                return;
            }
            const uint32_t header = m_in.take(3);
            m_final = header & 1;
            const uint32_t type = header >> 1;
            if (type == 0) {
                m_in.alignToByte();
                const uint32_t length = m_in.take(16);
                if ((length ^ 0xffffu) != m_in.take(16)) {
                    m_state = State::failed;
                    return;
                }
                m_in.skipBytes(length);
                m_produced += length;
                endBlock();
            } else if (type == 1) {
                useFixedCodes(m_codes);
                m_state = State::coded;
            } else if (type == 2 && readDynamicCodes(m_in, m_codes)) {
                m_state = State::coded;
            } else {
                m_state = State::failed;
            }
        }
    }

    // Goes on to the end of the stream.
    void finish() {
        for (enterBlock(); m_state == State::coded; enterBlock()) {
            BitReader in = m_in; // a local copy stays in registers
            size_t count = m_produced;
            Step result;
            while ((result = step(in, m_codes, count)) == Step::more) {
            }
            m_in = in;
            m_produced = count;
            stepped(result);
        }
    }

    bool succeeded() const { return m_state == State::done; }
    size_t finalBlockBit() const { return m_blockBit; }
    size_t endBit() const { return m_in.position(); }

private:
    enum class State { between, coded, done, failed };

    void stepped(Step result) {
        if (result == Step::error)
            m_state = State::failed;
        else if (result == Step::blockEnd)
            endBlock();
    }

    void endBlock() {
        if (!m_final) {
            m_state = State::between;
            return;
        }
        const size_t end = m_in.position();
        const bool whole =
            m_produced == m_decodedSize && end <= m_size * 8 && (end + 7) / 8 == m_size;
        m_state = whole ? State::done : State::failed;
    }

    BitReader m_in;
    size_t m_size;
    size_t m_decodedSize;
    size_t m_produced = 0;
    size_t m_blockBit = 0;
    bool m_final = false;
    State m_state = State::between;
    BlockCodes m_codes;
};

// A raw deflate stream that another one will follow.
struct Joint {
    uint8_t *data; // followed by room for 5 more bytes, then kReadAhead zero bytes
    size_t size;   // grows by the padding
    size_t decodedSize;
};

// Once walked: the final block becomes an ordinary one, and an empty stored block (three zero
// bits, padding, LEN 0, NLEN 0xffff) brings the stream to a byte boundary.
void join(Joint &joint, const StreamWalk &walk) {
    uint8_t *data = joint.data;
    data[walk.finalBlockBit() >> 3] &= uint8_t(~(1u << (walk.finalBlockBit() & 7)));
    const unsigned used = unsigned(walk.endBit() & 7);
    if (used == 0)
        return;
    data[joint.size - 1] &= uint8_t((1u << used) - 1);
    if (8 - used < 3)
        data[joint.size++] = 0;
    for (uint8_t byte : {0x00, 0x00, 0xff, 0xff})
        data[joint.size++] = byte;
}

// Lets another raw stream follow this one. False if it could not be walked.
bool makeJoinable(Joint &joint) {
    auto walk = std::make_unique<StreamWalk>(joint.data, joint.size, joint.decodedSize);
    walk->finish();
    if (!walk->succeeded())
        return false;
    join(joint, *walk);
    return true;
}

uint32_t combineAdler32(uint32_t first, uint32_t second, size_t secondLength) {
    constexpr uint64_t kBase = 65521;
    const uint64_t a1 = first & 0xffff, b1 = first >> 16;
    const uint64_t a2 = second & 0xffff, b2 = second >> 16;
    const uint64_t a = (a1 + a2 + kBase - 1) % kBase;
    const uint64_t b = (b1 + b2 + (secondLength % kBase) * ((a1 + kBase - 1) % kBase)) % kBase;
    return uint32_t(b << 16 | a);
}

// ---------------------------------------------------------------------------------------------
// Writing the file

struct Compressor {
    explicit Compressor(int level) : handle(libdeflate_alloc_compressor(level)) {
        if (!handle)
            throw std::bad_alloc();
    }
    ~Compressor() { libdeflate_free_compressor(handle); }
    Compressor(const Compressor &) = delete;
    Compressor &operator=(const Compressor &) = delete;
    libdeflate_compressor *handle;
};

struct Slice {
    int firstRow = 0;
    int endRow = 0;
    std::vector<uint8_t> deflated;
    uint32_t adler = 1;
};

class PngWriter {
public:
    explicit PngWriter(qsizetype capacity) {
        m_out.reserve(capacity);
        m_out.append("\x89PNG\r\n\x1a\n", 8);
    }

    void chunk(const char *type, const uint8_t *data, uint32_t size) {
        begin(type, size);
        write(data, size);
        end();
    }

    void begin(const char *type, uint32_t size) {
        uint8_t length[4];
        qToBigEndian(size, length);
        m_out.append(reinterpret_cast<const char *>(length), 4);
        m_crc = 0;
        write(reinterpret_cast<const uint8_t *>(type), 4);
    }
    void write(const uint8_t *data, size_t size) {
        if (size == 0)
            return; // libdeflate_crc32() restarts at 0 for a null buffer
        m_out.append(reinterpret_cast<const char *>(data), qsizetype(size));
        m_crc = libdeflate_crc32(m_crc, data, size);
    }
    void end() {
        uint8_t crc[4];
        qToBigEndian(m_crc, crc);
        m_out.append(reinterpret_cast<const char *>(crc), 4);
    }

    QByteArray take() { return std::move(m_out); }

private:
    QByteArray m_out;
    uint32_t m_crc = 0;
};

struct Piece {
    const uint8_t *data;
    size_t size;
};

constexpr size_t kMaxChunk = 0x7fffffff;

// Lays the zlib stream out in IDAT chunks no longer than a chunk may be.
void writeImageData(PngWriter &png, const std::vector<Piece> &pieces) {
    size_t left = 0;
    for (const Piece &piece : pieces)
        left += piece.size;
    size_t room = 0;
    for (Piece piece : pieces) {
        while (piece.size > 0) {
            if (room == 0) {
                room = std::min(left, kMaxChunk);
                png.begin("IDAT", uint32_t(room));
            }
            const size_t part = std::min(room, piece.size);
            png.write(piece.data, part);
            piece.data += part;
            piece.size -= part;
            left -= part;
            room -= part;
            if (room == 0)
                png.end();
        }
    }
}

uint8_t zlibLevelFlag(int level) {
    // FLEVEL is informative only; FCHECK makes the header a multiple of 31.
    if (level < 2)
        return 0x01;
    if (level < 6)
        return 0x5e;
    return level == 6 ? 0x9c : 0xda;
}

QByteArray encodeSource(const Source &source, const Options &options, int threads) {
    const QImage &image = source.image;
    const size_t lineBytes = size_t(image.width()) * size_t(source.channels) + 1;
    const int height = image.height();

    int sliceCount = options.slices;
    if (sliceCount <= 0) {
        // Even on one core: the walks cost less than filtering into fresh memory out of cache.
        const size_t rowsPerSlice = std::max<size_t>(1, kSliceBytes / lineBytes);
        sliceCount = int((size_t(height) + rowsPerSlice - 1) / rowsPerSlice);
    }
    sliceCount = std::clamp(sliceCount, 1, height);
    std::vector<Slice> slices(static_cast<size_t>(sliceCount));
    for (int i = 0; i < sliceCount; ++i) {
        slices[size_t(i)].firstRow = int(int64_t(height) * i / sliceCount);
        slices[size_t(i)].endRow = int(int64_t(height) * (i + 1) / sliceCount);
    }
    const size_t maxSliceBytes = size_t((height + sliceCount - 1) / sliceCount) * lineBytes;

    std::atomic<int> next = 0;
    std::atomic<bool> failed = false;
    std::atomic<bool> unjoinable = false;
    auto work = [&] {
        try {
            Compressor compressor(options.level);
            Filterer filterer(source, options.filter);
            const Buffer filtered = allocate(maxSliceBytes + kRowSlack);
            const size_t bound =
                libdeflate_deflate_compress_bound(compressor.handle, maxSliceBytes);
            const Buffer deflated = allocate(bound + 5 + BitReader::kReadAhead);
            for (int i; !failed && (i = next++) < sliceCount;) {
                Slice &slice = slices[size_t(i)];
                const size_t length =
                    filterer.run(slice.firstRow, slice.endRow, filtered.get(), slice.adler);
                Joint joint{deflated.get(), 0, length};
                joint.size = libdeflate_deflate_compress(compressor.handle, filtered.get(), length,
                                                         joint.data, bound);
                if (joint.size == 0) {
                    failed = true;
                    return;
                }
                if (i + 1 < sliceCount) { // the last slice stays final
                    std::fill_n(joint.data + joint.size, 5 + BitReader::kReadAhead, uint8_t(0));
                    if (!makeJoinable(joint)) {
                        unjoinable = failed = true;
                        return;
                    }
                }
                slice.deflated.assign(joint.data, joint.data + joint.size);
            }
        } catch (...) {
            failed = true;
        }
    };
    runOnThreads(std::min(threads, sliceCount), work);
    if (unjoinable) {
        // Only a libdeflate writing something this walk does not know could get here; a single
        // slice needs no walk.
        qWarning("PngEncoder: could not walk a deflated slice; encoding in one piece");
        Options whole = options;
        whole.slices = 1;
        return encodeSource(source, whole, 1);
    }
    if (failed)
        return {};

    uint8_t header[13];
    qToBigEndian(uint32_t(image.width()), header);
    qToBigEndian(uint32_t(height), header + 4);
    header[8] = 8;                            // bits per channel
    header[9] = source.channels == 4 ? 6 : 2; // RGBA : RGB
    header[10] = header[11] = header[12] = 0; // deflate, adaptive filtering, not interlaced

    const uint8_t zlibHeader[2] = {0x78, zlibLevelFlag(options.level)};
    uint32_t adler = slices[0].adler;
    size_t streamSize = 2 + 4;
    std::vector<Piece> pieces{{zlibHeader, 2}};
    for (size_t i = 0; i < slices.size(); ++i) {
        if (i > 0) {
            const size_t length = size_t(slices[i].endRow - slices[i].firstRow) * lineBytes;
            adler = combineAdler32(adler, slices[i].adler, length);
        }
        pieces.push_back({slices[i].deflated.data(), slices[i].deflated.size()});
        streamSize += slices[i].deflated.size();
    }
    uint8_t trailer[4];
    qToBigEndian(adler, trailer);
    pieces.push_back({trailer, 4});

    const size_t chunks = (streamSize + kMaxChunk - 1) / kMaxChunk;
    PngWriter png(qsizetype(8 + 25 + streamSize + chunks * 12 + 12));
    png.chunk("IHDR", header, 13);
    writeImageData(png, pieces);
    png.chunk("IEND", nullptr, 0);
    return png.take();
}

} // namespace

QByteArray encode(const QImage &image, const Options &options) {
    if (image.isNull() || options.level < 0 || options.level > 12)
        return {};
    try {
        const int threads = hardwareThreads();
        const std::optional<Source> source = prepare(image, threads);
        if (!source)
            return {};
        return encodeSource(*source, options, threads);
    } catch (const std::bad_alloc &) {
        return {};
    }
}

QByteArray encode(const QImage &image) {
    return encode(image, Options{});
}

} // namespace PngEncoder
