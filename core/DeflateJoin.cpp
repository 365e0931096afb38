#include "DeflateJoin.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

// Joining needs only where the last block starts and where the stream ends, so the walk reads
// the codes of each block and counts the bytes they stand for without producing them: no output
// buffer, and nothing touched but the compressed bytes, which are still in cache. Anything that
// does not add up (a reserved block type, lengths that make no prefix code, a distance reaching
// before the start, an end anywhere but where the size says) fails the walk, and the caller does
// without joining rather than risk a broken stream.

namespace DeflateJoin {
namespace {

using std::size_t;
using std::uint16_t;
using std::uint32_t;
using std::uint64_t;
using std::uint8_t;

// Reads least significant bit first. Loads 8 bytes at a time and may read up to 16 bytes past
// the end of the data, which the caller must provide (as zeros).
class BitReader {
public:
    static constexpr size_t kReadAhead = 16;

    BitReader(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    // Makes at least 56 bits available; false once the reader is far past the end. Forced
    // inline: where GCC is left to choose, a whole PNG encode runs about 1% more instructions.
    __attribute__((always_inline)) bool refill() {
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

static_assert(kSlack == 5 + BitReader::kReadAhead);

// Once walked: the final block becomes an ordinary one, and an empty stored block (three zero
// bits, padding, LEN 0, NLEN 0xffff) brings the stream to a byte boundary.
void join(Stream &stream, const StreamWalk &walk) {
    uint8_t *data = stream.data;
    data[walk.finalBlockBit() >> 3] &= uint8_t(~(1u << (walk.finalBlockBit() & 7)));
    const unsigned used = unsigned(walk.endBit() & 7);
    if (used == 0)
        return;
    data[stream.size - 1] &= uint8_t((1u << used) - 1);
    if (8 - used < 3)
        data[stream.size++] = 0;
    for (uint8_t byte : {0x00, 0x00, 0xff, 0xff})
        data[stream.size++] = byte;
}

} // namespace

bool makeJoinable(Stream &stream) {
    std::fill_n(stream.data + stream.size, kSlack, uint8_t(0));
    auto walk = std::make_unique<StreamWalk>(stream.data, stream.size, stream.decodedSize);
    walk->finish();
    if (!walk->succeeded())
        return false;
    join(stream, *walk);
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

} // namespace DeflateJoin
