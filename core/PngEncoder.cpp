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
// more than walking the blocks.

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
            // Qt's own unpremultiply, so that the file decodes to exactly what
            // convertToFormat(Format_ARGB32) gives; it runs a few rows at a time to stay in cache.
            if (m_chunk.isNull() || y < m_chunkY || y >= m_chunkY + m_chunk.height()) {
                constexpr int kChunkRows = 16;
                const QImage view(image.constScanLine(y), width,
                                  std::min(kChunkRows, image.height() - y),
                                  int(image.bytesPerLine()), image.format());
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

    BitReader(const uint8_t *data, size_t size) : m_begin(data), m_next(data), m_end(data + size) {}

    // Makes at least 56 bits available; false once the reader is far past the end.
    bool refill() {
        if (m_next > m_end + 8) {
            m_count |= 56; // nothing more to read: go on with whatever is there, never past it
            return false;
        }
        uint64_t word;
        std::memcpy(&word, m_next, 8);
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
    size_t position() const { return size_t(m_next - m_begin) * 8 - m_count; }

private:
    const uint8_t *m_begin;
    const uint8_t *m_next;
    const uint8_t *m_end;
    uint64_t m_bits = 0;
    unsigned m_count = 0;
};

// Decodes canonical Huffman codes. Each code decodes to an entry: its length in the low 4 bits
// and, above them, whatever the caller stored for its symbol. 0 means no code.
class Huffman {
public:
    static constexpr uint32_t kLengthMask = 15;

    // False for lengths that describe no prefix code.
    template <class Info> bool build(const uint8_t *lengths, int count, Info info) {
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

        // Codes of up to kTableBits bits decode with one look-up, indexed by the stream's
        // bits, which hold each code most significant bit first.
        m_table.fill(0);
        unsigned code = 0;
        int index = 0;
        for (int len = 1; len <= kMaxBits; ++len, code <<= 1) {
            for (int k = 0; k < m_counts[len]; ++k, ++code, ++index) {
                const uint32_t entry = info(m_symbols[index]) | uint32_t(len);
                m_entries[index] = entry;
                if (len > kTableBits)
                    continue;
                unsigned reversed = 0;
                for (int bit = 0; bit < len; ++bit)
                    reversed |= ((code >> bit) & 1u) << (len - 1 - bit);
                for (unsigned i = reversed; i < m_table.size(); i += 1u << len)
                    m_table[i] = entry;
            }
        }
        return true;
    }

    uint32_t decode(uint64_t bits) const {
        const uint32_t entry = m_table[bits & (m_table.size() - 1)];
        return entry ? entry : decodeLong(bits);
    }

private:
    uint32_t decodeLong(uint64_t bits) const {
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= kMaxBits; ++len) {
            code |= int((bits >> (len - 1)) & 1);
            const int count = m_counts[len];
            if (code - first < count)
                return m_entries[index + code - first];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return 0;
    }

    static constexpr int kMaxBits = 15;
    static constexpr int kTableBits = 11;
    std::array<uint16_t, kMaxBits + 1> m_counts{};
    std::array<uint16_t, 288> m_symbols{};
    std::array<uint32_t, 288> m_entries{}; // in code order, like m_symbols
    std::array<uint32_t, 1 << kTableBits> m_table{};
};

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                        33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                        1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Literal/length entries: extra bits at 4, flags at 8, bytes produced (1 for a literal) at 16.
// Distance entries: extra bits at 4, flags at 8, distance base at 16.
constexpr uint32_t kMatch = 1u << 8;
constexpr uint32_t kEndOfBlock = 1u << 9;
constexpr uint32_t kInvalid = 1u << 10;

uint32_t literalInfo(int symbol) {
    if (symbol < 256)
        return 1u << 16;
    if (symbol == 256)
        return kEndOfBlock;
    if (symbol > 285)
        return kInvalid;
    return uint32_t(kLengthBase[symbol - 257]) << 16 | kMatch |
           uint32_t(kLengthExtra[symbol - 257]) << 4;
}

uint32_t distanceInfo(int symbol) {
    if (symbol >= 30)
        return kInvalid;
    return uint32_t(kDistanceBase[symbol]) << 16 | uint32_t(kDistanceExtra[symbol]) << 4;
}

bool buildCodes(const uint8_t *lengths, int literalCount, int distanceCount, Huffman &literals,
                Huffman &distances) {
    return literals.build(lengths, literalCount, literalInfo) &&
           distances.build(lengths + literalCount, distanceCount, distanceInfo);
}

bool readDynamicCodes(BitReader &in, Huffman &literals, Huffman &distances) {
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
    Huffman lengthCodes;
    if (!lengthCodes.build(lengthCodeLengths, 19, [](int symbol) { return uint32_t(symbol) << 16; }))
        return false;

    uint8_t lengths[286 + 30];
    const int total = literalCount + distanceCount;
    for (int i = 0; i < total;) {
        in.refill();
        const uint32_t entry = lengthCodes.decode(in.bits());
        if (!entry)
            return false;
        in.consume(entry & Huffman::kLengthMask);
        const uint32_t symbol = entry >> 16;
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
    return lengths[256] != 0 && buildCodes(lengths, literalCount, distanceCount, literals, distances);
}

void useFixedCodes(Huffman &literals, Huffman &distances) {
    uint8_t lengths[288 + 30];
    std::fill_n(lengths, 144, uint8_t(8));
    std::fill_n(lengths + 144, 112, uint8_t(9));
    std::fill_n(lengths + 256, 24, uint8_t(7));
    std::fill_n(lengths + 280, 8, uint8_t(8));
    std::fill_n(lengths + 288, 30, uint8_t(5));
    buildCodes(lengths, 288, 30, literals, distances);
}

// Follows one Huffman-coded block to its end-of-block code, counting the bytes it stands for.
// Literals and matches take the same branch-free path: which one comes next is unpredictable.
bool skipCodedBlock(BitReader &reader, const Huffman &literals, const Huffman &distances,
                    size_t &produced) {
    BitReader in = reader; // a local copy stays in registers
    size_t count = produced;
    uint32_t invalid = 0;
    for (;;) {
        if (!in.refill())
            return false;
        // A length, its extra bits, a distance code and its extra bits: 48 bits at most.
        uint64_t bits = in.bits();
        const uint32_t entry = literals.decode(bits);
        if (entry & (kEndOfBlock | kInvalid) || !entry) {
            if (!(entry & kEndOfBlock))
                return false;
            in.consume(entry & Huffman::kLengthMask);
            break;
        }
        const uint32_t match = (entry >> 8) & 1;
        const unsigned length = entry & Huffman::kLengthMask;
        const unsigned lengthExtra = (entry >> 4) & 15;
        bits >>= length;
        const size_t bytes = (entry >> 16) + (bits & ((1u << lengthExtra) - 1));
        bits >>= lengthExtra;
        // For a literal this reads whatever follows; `match` drops it.
        const uint32_t distance = distances.decode(bits);
        const unsigned distanceLength = distance & Huffman::kLengthMask;
        const unsigned distanceExtra = (distance >> 4) & 15;
        const size_t offset =
            (distance >> 16) + ((bits >> distanceLength) & ((1u << distanceExtra) - 1));
        invalid |= match & (uint32_t(distance == 0 || (distance & kInvalid)) | uint32_t(offset > count));
        in.consume(length + match * (lengthExtra + distanceLength + distanceExtra));
        count += bytes;
    }
    if (invalid)
        return false;
    reader = in;
    produced = count;
    return true;
}

struct StreamEnds {
    size_t finalBlockBit; // the final block's BFINAL bit
    size_t endBit;        // one past the end-of-block code of the final block
};

// Where the last block of a raw deflate stream of `decodedSize` bytes starts and where the stream
// ends. Only the codes are read, to find the block edges; nothing is decoded into memory.
// `data` needs BitReader::kReadAhead zero bytes after its end.
std::optional<StreamEnds> findStreamEnds(const uint8_t *data, size_t size, size_t decodedSize) {
    BitReader in(data, size);
    Huffman literals, distances;
    size_t produced = 0;
    for (;;) {
        const size_t blockBit = in.position();
        if (blockBit >= size * 8)
            return std::nullopt;
        const uint32_t header = in.take(3);
        const uint32_t type = header >> 1;
        if (type == 0) {
            in.alignToByte();
            const uint32_t length = in.take(16);
            if ((length ^ 0xffffu) != in.take(16))
                return std::nullopt;
            in.skipBytes(length);
            produced += length;
        } else if (type == 1) {
            useFixedCodes(literals, distances);
            if (!skipCodedBlock(in, literals, distances, produced))
                return std::nullopt;
        } else if (type != 2 || !readDynamicCodes(in, literals, distances) ||
                   !skipCodedBlock(in, literals, distances, produced)) {
            return std::nullopt;
        }
        if (header & 1) {
            const size_t end = in.position();
            if (produced != decodedSize || end > size * 8 || (end + 7) / 8 != size)
                return std::nullopt;
            return StreamEnds{blockBit, end};
        }
    }
}

// Lets another raw stream follow this one: its final block becomes an ordinary one, and an empty
// stored block (three zero bits, padding, LEN 0, NLEN 0xffff) brings it to a byte boundary.
// Needs room for 5 more bytes, and BitReader::kReadAhead zero bytes after the data.
bool makeJoinable(uint8_t *data, size_t &size, size_t decodedSize) {
    const std::optional<StreamEnds> ends = findStreamEnds(data, size, decodedSize);
    if (!ends)
        return false;
    data[ends->finalBlockBit >> 3] &= uint8_t(~(1u << (ends->finalBlockBit & 7)));
    const unsigned used = unsigned(ends->endBit & 7);
    if (used == 0)
        return true;
    data[size - 1] &= uint8_t((1u << used) - 1);
    if (8 - used < 3)
        data[size++] = 0;
    for (uint8_t byte : {0x00, 0x00, 0xff, 0xff})
        data[size++] = byte;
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
        // One core gains nothing from slices and would only pay for the walks.
        const size_t rowsPerSlice = std::max<size_t>(1, kSliceBytes / lineBytes);
        sliceCount = threads > 1 ? int((size_t(height) + rowsPerSlice - 1) / rowsPerSlice) : 1;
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
            const Buffer deflated = allocate(bound + BitReader::kReadAhead);
            for (int i; !failed && (i = next++) < sliceCount;) {
                Slice &slice = slices[size_t(i)];
                const size_t length =
                    filterer.run(slice.firstRow, slice.endRow, filtered.get(), slice.adler);
                size_t size = libdeflate_deflate_compress(compressor.handle, filtered.get(), length,
                                                          deflated.get(), bound);
                if (size == 0) {
                    failed = true;
                    return;
                }
                if (i + 1 < sliceCount) {
                    std::fill_n(deflated.get() + size, BitReader::kReadAhead, uint8_t(0));
                    if (!makeJoinable(deflated.get(), size, length)) {
                        unjoinable = failed = true;
                        return;
                    }
                }
                slice.deflated.assign(deflated.get(), deflated.get() + size);
            }
        } catch (...) {
            failed = true;
        }
    };
    runOnThreads(std::min(threads, sliceCount), work);
    if (unjoinable) {
        // Only a libdeflate writing something this walk does not know could get here; a single
        // slice needs no walk.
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
