/*
 * Checks DeflateJoin with libdeflate making the input streams and zlib reading the results back.
 * Inputs are generated from a seed, compressed to raw deflate and copied into a buffer with slack
 * and a guard behind them; makeJoinable then edits the stream in place and reports the new size in
 * the Stream it was given. Accepted streams are laid end to end and inflated, while refused ones
 * must keep their bytes and size. Combined Adler-32 values are compared with zlib's over the whole
 * input.
 */
#include "DeflateJoin.h"
#include "ZlibInflate.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// --- Inputs --------------------------------------------------------------------------------

enum class Content { random, zeros, text, mixed };

// Random bytes come out of libdeflate as stored blocks, zeros as one long match, text as
// Huffman-coded blocks of literals and matches, and mixed as all of them in one stream.
Bytes make(Content content, std::size_t size, unsigned seed = 1) {
    std::mt19937 random(seed);
    static const char words[] = "the quick brown fox jumps over the lazy dog; PNG rows ";
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        switch (content) {
        case Content::random:
            bytes[i] = std::uint8_t(random());
            break;
        case Content::zeros:
            bytes[i] = 0;
            break;
        case Content::text:
            // Steps of 7 through the 54 characters would repeat every 54 bytes, so i / 97 shifts
            // the pattern now and then: from i = 96 to 97 the index goes from 24 to 32, a step of
            // 8.
            bytes[i] = std::uint8_t(words[(i * 7 + i / 97) % (sizeof words - 1)]);
            break;
        case Content::mixed:
            // Bands of 4096 bytes take turns: random, words, then runs of 512 equal bytes. The
            // first band of runs starts at i = 8192 with the value 16 and ends with 23.
            bytes[i] = (i / 4096) % 3 == 0   ? std::uint8_t(random())
                       : (i / 4096) % 3 == 1 ? std::uint8_t(words[i % (sizeof words - 1)])
                                             : std::uint8_t(i / 512);
            break;
        }
    }
    return bytes;
}

struct Piece {
    Content content;
    std::size_t size;
};

// A raw deflate stream in a buffer with the room DeflateJoin asks for, then a guard that no one
// may write to.
constexpr std::size_t kGuard = 64;
constexpr std::uint8_t kGuardByte = 0xa5;

// size counts the stream's bytes, not the longer buffer's. makeJoinable updates the size in the
// Stream handed to it, not this one, so a test that goes on with the result copies it back before
// calling bytes().
struct Deflated {
    Bytes buffer;
    std::size_t size = 0;
    std::size_t decodedSize = 0;

    DeflateJoin::Stream stream() { return {buffer.data(), size, decodedSize}; }
    Bytes bytes() const { return Bytes(buffer.begin(), buffer.begin() + std::ptrdiff_t(size)); }
    bool guardIntact() const {
        for (std::size_t i = size + DeflateJoin::kSlack; i < buffer.size(); ++i)
            if (buffer[i] != kGuardByte)
                return false;
        return true;
    }
};

Deflated withRoom(const Bytes &stream, std::size_t decodedSize) {
    Deflated deflated;
    deflated.buffer.assign(stream.size() + DeflateJoin::kSlack + kGuard, kGuardByte);
    std::copy(stream.begin(), stream.end(), deflated.buffer.begin());
    deflated.size = stream.size();
    deflated.decodedSize = decodedSize;
    return deflated;
}

Bytes deflateRaw(const Bytes &input, int level) {
    libdeflate_compressor *compressor = libdeflate_alloc_compressor(level);
    // The bound is the worst case for this input length, so the compressor does not run out of
    // room and return 0; the vector is then cut to what was written.
    Bytes out(libdeflate_deflate_compress_bound(compressor, input.size()));
    out.resize(libdeflate_deflate_compress(compressor, input.data(), input.size(), out.data(),
                                           out.size()));
    libdeflate_free_compressor(compressor);
    return out;
}

std::uint32_t zlibAdler(const Bytes &bytes) {
    // With a null buffer adler32 returns its start value, 1, which is also the result for an empty
    // input.
    return std::uint32_t(adler32(adler32(0, nullptr, 0), bytes.data(), uInt(bytes.size())));
}

// --- Joined streams read back whole ------------------------------------------------------------

struct JoinCase {
    const char *name;
    std::vector<Piece> pieces;
};

void PrintTo(const JoinCase &c, std::ostream *os) {
    *os << c.name;
}

// Empty has pieces of no bytes at the start, in the middle and at the end. Alone has a single
// piece, which reaches zlib without a call to makeJoinable.
const JoinCase joinCases[] = {
    {"Tiny", {{Content::text, 1}, {Content::text, 2}, {Content::random, 3}, {Content::text, 1}}},
    {"Empty", {{Content::text, 0}, {Content::text, 500}, {Content::zeros, 0}, {Content::text, 0}}},
    {"RandomAsStoredBlocks",
     {{Content::random, 1000}, {Content::random, 150000}, {Content::random, 17}}},
    {"Repetitive", {{Content::zeros, 70000}, {Content::zeros, 1}, {Content::text, 300000}}},
    {"Mixed",
     {{Content::mixed, 300000},
      {Content::random, 5000},
      {Content::zeros, 10},
      {Content::mixed, 4096}}},
    {"Alone", {{Content::mixed, 20000}}},
};

class JoinedStream : public ::testing::TestWithParam<std::tuple<JoinCase, int>> {};

// Every piece but the last is made joinable and the pieces are laid end to end: zlib must read
// them as one raw stream, and as one zlib stream whose Adler-32 is put together from theirs.
TEST_P(JoinedStream, InflatesToThePiecesLaidEndToEnd) {
    const auto &[c, level] = GetParam();
    Bytes expected, joined;
    // 1 is the Adler-32 of no bytes, so the first combination yields the first piece's own
    // checksum.
    std::uint32_t adler = 1;
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "piece " << i);
        const Bytes input = make(c.pieces[i].content, c.pieces[i].size, unsigned(i + 1));
        Deflated deflated = withRoom(deflateRaw(input, level), input.size());
        ASSERT_GT(deflated.size, 0u);
        // The last piece stays final. A decoder stops at the first final block, so one left in an
        // earlier piece would hide all that follows.
        if (i + 1 < c.pieces.size()) {
            DeflateJoin::Stream stream = deflated.stream();
            ASSERT_TRUE(DeflateJoin::makeJoinable(stream));
            // Four bytes are the two length fields of an empty stored block whose three header
            // bits fit into the last byte, as when 5 of its bits are used. With 6 used only 2 are
            // left, so the header runs into a new byte and the growth is 5.
            EXPECT_TRUE(stream.size == deflated.size || stream.size == deflated.size + 4 ||
                        stream.size == deflated.size + 5)
                << "grew from " << deflated.size << " to " << stream.size;
            deflated.size = stream.size;
            EXPECT_TRUE(deflated.guardIntact());
        }
        const Bytes bytes = deflated.bytes();
        joined.insert(joined.end(), bytes.begin(), bytes.end());
        adler = DeflateJoin::combineAdler32(adler, zlibAdler(input), input.size());
        expected.insert(expected.end(), input.begin(), input.end());
    }
    const std::optional<Bytes> raw = inflateWithZlib(joined, true);
    ASSERT_TRUE(raw);
    EXPECT_TRUE(*raw == expected) << "inflated " << raw->size() << " of " << expected.size();

    // The two header bytes, read as one big-endian number, are 30721 = 31 * 991; zlib refuses a
    // header that is not a multiple of 31.
    Bytes zlibStream = {0x78, 0x01};
    zlibStream.insert(zlibStream.end(), joined.begin(), joined.end());
    // The trailer is stored most significant byte first, and zlib compares it with its own sum of
    // the output, so a wrong combination fails here even if every block is right.
    for (int shift : {24, 16, 8, 0})
        zlibStream.push_back(std::uint8_t(adler >> shift));
    const std::optional<Bytes> checked = inflateWithZlib(zlibStream, false);
    ASSERT_TRUE(checked) << "zlib refused the stream or its Adler-32";
    EXPECT_TRUE(*checked == expected);
}

INSTANTIATE_TEST_SUITE_P(Levels, JoinedStream,
                         ::testing::Combine(::testing::ValuesIn(joinCases),
                                            ::testing::Values(0, 1, 2, 6, 9, 12)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "Level" +
                                    std::to_string(std::get<1>(info.param));
                         });

// The padding depends on the bit the last block ends at: none on a byte boundary, an empty
// stored block after it, and a zero byte more when its three header bits do not fit.
TEST(DeflateJoin, PadsStreamsEndingAtEveryBitOffset) {
    std::set<std::size_t> growths;
    Bytes joined, expected;
    for (int level : {0, 1, 6}) {
        for (std::size_t size = 1; size <= 40; ++size) {
            const Bytes input = make(Content::text, size * 3, unsigned(size));
            Deflated deflated = withRoom(deflateRaw(input, level), input.size());
            DeflateJoin::Stream stream = deflated.stream();
            ASSERT_TRUE(DeflateJoin::makeJoinable(stream)) << "level " << level << " size " << size;
            growths.insert(stream.size - deflated.size);
            deflated.size = stream.size;
            const Bytes bytes = deflated.bytes();
            joined.insert(joined.end(), bytes.begin(), bytes.end());
            expected.insert(expected.end(), input.begin(), input.end());
        }
    }
    // Each stream so far was made joinable, so none of them ends the data. This empty one brings
    // the final block that zlib waits for.
    const Bytes last = deflateRaw({}, 1);
    joined.insert(joined.end(), last.begin(), last.end());
    // Equal sets mean that no other growth occurred and also that each of the three was reached.
    // Level 0 writes stored blocks, which end on a byte boundary and give the 0.
    EXPECT_EQ(growths, (std::set<std::size_t>{0, 4, 5}));
    const std::optional<Bytes> inflated = inflateWithZlib(joined, true);
    ASSERT_TRUE(inflated);
    EXPECT_TRUE(*inflated == expected);
}

// --- Adler-32 ----------------------------------------------------------------------------------

struct AdlerCase {
    const char *name;
    Bytes first, second;
};

void PrintTo(const AdlerCase &c, std::ostream *os) {
    *os << c.name;
}

Bytes concat(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// 65520 in all, so that the first sum is 0 modulo 65521.
const Bytes kSumOfBaseMinusOne = concat(Bytes(256, 0xff), Bytes{240});

// The bytes of kSumOfBaseMinusOne add up to 256 * 255 + 240 = 65520; Adler's first sum starts at
// 1, which makes 65521, or 0. The lengths 65521 and 65521 * 2 + 7 leave 0 and 7 when reduced by
// the same base. These cases use that constant, so it has to be defined above them.
const AdlerCase adlerCases[] = {
    {"BothEmpty", {}, {}},
    {"FirstEmpty", {}, make(Content::text, 5)},
    {"SecondEmpty", make(Content::text, 5), {}},
    {"SecondOfBaseLength", make(Content::random, 3), make(Content::random, 65521, 2)},
    {"SecondPastBaseLength", make(Content::random, 65521), make(Content::random, 65521 * 2 + 7, 3)},
    {"AllOnes", Bytes(100000, 0xff), Bytes(200000, 0xff)},
    {"FirstSumIsZero", kSumOfBaseMinusOne, make(Content::random, 1000)},
    {"SecondSumIsZero", make(Content::random, 1000), kSumOfBaseMinusOne},
    {"Mixed", make(Content::mixed, 300000), make(Content::mixed, 123457, 4)},
};

class AdlerCombination : public ::testing::TestWithParam<AdlerCase> {};

TEST_P(AdlerCombination, EqualsZlibsOverTheConcatenation) {
    const AdlerCase &c = GetParam();
    // Only the second length is needed: each byte of the second part adds the first part's running
    // sum to the high half once more.
    EXPECT_EQ(DeflateJoin::combineAdler32(zlibAdler(c.first), zlibAdler(c.second), c.second.size()),
              zlibAdler(concat(c.first, c.second)));
}

INSTANTIATE_TEST_SUITE_P(Pieces, AdlerCombination, ::testing::ValuesIn(adlerCases),
                         [](const auto &info) { return std::string(info.param.name); });

// --- Streams the walk must refuse --------------------------------------------------------------

// Writes bits least significant first, as deflate packs them; Huffman codes go in most
// significant bit first.
class BitWriter {
public:
    void bits(std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i)
            push((value >> i) & 1u);
    }
    // code(0x91, 8) writes 1, 0, 0, 1, 0, 0, 0, 1, the fixed code of 'a'.
    void code(std::uint32_t value, int length) {
        for (int i = length - 1; i >= 0; --i)
            push((value >> i) & 1u);
    }
    Bytes take() { return m_bytes; }

private:
    void push(std::uint32_t bit) {
        // A new zero byte is added whenever the bit count is a multiple of 8, so back() exists and
        // the unused high bits of the last byte stay 0.
        if (m_used % 8 == 0)
            m_bytes.push_back(0);
        m_bytes.back() |= std::uint8_t(bit << (m_used % 8));
        ++m_used;
    }
    Bytes m_bytes;
    int m_used = 0;
};

// A final block with fixed codes: a literal 'a', then `symbol` (fixed code 7 bits for 256..279).
Bytes fixedBlock(bool literalFirst, std::uint32_t symbol, int distanceCode) {
    // No extra bits are written, so a valid symbol must be one that has none, such as 257 for a
    // length of 3. The same holds for distances: code 0 is distance 1 and code 1 is distance 2. A
    // symbol below 256 would wrap in the subtraction.
    BitWriter out;
    out.bits(1, 1); // final
    out.bits(1, 2); // fixed codes
    if (literalFirst)
        out.code(0x30 + 'a', 8);
    // Codes of 7 bits count from 0 at symbol 256, so 257 becomes 1; codes of 8 bits count from
    // 0xc0 at 280, so 286 becomes 0xc6.
    if (symbol < 280)
        out.code(symbol - 256, 7);
    else
        out.code(0xc0 + (symbol - 280), 8);
    // A negative code leaves the distance out. Five bits can also hold 30 and 31, which deflate
    // does not allow, so a forbidden distance can be written here.
    if (distanceCode >= 0)
        out.code(std::uint32_t(distanceCode), 5);
    out.code(0, 7); // end of block
    return out.take();
}

struct BrokenCase {
    const char *name;
    Bytes stream;
    std::size_t decodedSize;
};

void PrintTo(const BrokenCase &c, std::ostream *os) {
    *os << c.name;
}

Bytes textStream(int level) {
    return deflateRaw(make(Content::text, 5000), level);
}

Bytes cut(Bytes bytes, std::size_t drop) {
    bytes.resize(bytes.size() - drop);
    return bytes;
}

Bytes withFinalCleared(Bytes bytes) {
    // Bit 0 of the first byte is the first block's final flag. Clearing it leaves the stream
    // without an end only if that block is also the last, as with 5000 bytes at level 0, since a
    // stored block holds up to 65535.
    bytes[0] &= 0xfe;
    return bytes;
}

// 0x07 gives the bits 1, 1, 1: final, then type 3. A stored length is followed by its complement:
// 0x0002 needs 0xfffd but finds 0xfefd, while 0x0010 has its 0xffef but only two bytes after it.
// The two distance cases ask for distance 1 with nothing written and distance 2 after one byte.
const BrokenCase brokenCases[] = {
    {"NoBytes", {}, 0},
    {"ReservedBlockType", {0x07, 0x00, 0x00}, 0},
    {"StoredLengthsDisagree", {0x01, 0x02, 0x00, 0xfd, 0xfe, 'a', 'b'}, 2},
    {"StoredBlockPastTheEnd", {0x01, 0x10, 0x00, 0xef, 0xff, 'a', 'b'}, 16},
    {"DistanceBeforeTheStart", fixedBlock(false, 257, 0), 3},
    {"DistanceFartherThanWritten", fixedBlock(true, 257, 1), 4},
    {"LengthSymbolOutOfRange", fixedBlock(true, 286, 0), 4},
    {"DistanceCodeOutOfRange", fixedBlock(true, 257, 30), 4},
    {"Truncated", cut(textStream(6), 10), 5000},
    {"TruncatedStored", cut(textStream(0), 1), 5000},
    {"TrailingBytes", concat(textStream(6), {0x12, 0x34}), 5000},
    {"DecodedSizeTooLarge", textStream(1), 5001},
    {"DecodedSizeTooSmall", textStream(12), 4999},
    {"NeverFinal", withFinalCleared(textStream(0)), 5000},
};

class BrokenStream : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenStream, IsRefusedAndLeftAsItWas) {
    const BrokenCase &c = GetParam();
    Deflated deflated = withRoom(c.stream, c.decodedSize);
    DeflateJoin::Stream stream = deflated.stream();
    EXPECT_FALSE(DeflateJoin::makeJoinable(stream));
    EXPECT_EQ(stream.size, c.stream.size());
    EXPECT_TRUE(deflated.bytes() == c.stream);
    EXPECT_TRUE(deflated.guardIntact());
}

INSTANTIATE_TEST_SUITE_P(Streams, BrokenStream, ::testing::ValuesIn(brokenCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The hand-made streams above are only broken where they mean to be: with the fault taken out,
// the walk accepts them.
TEST(DeflateJoin, AcceptsTheHandMadeStreamsWhenWellFormed) {
    // The fixed block is 'a' and then 3 bytes copied from distance 1, so 4 in all; the stored one
    // has 0xfffd, the right complement of 2.
    for (const auto &[stream, size] :
         {std::pair{fixedBlock(true, 257, 0), std::size_t(4)},
          std::pair{Bytes{0x01, 0x02, 0x00, 0xfd, 0xff, 'a', 'b'}, std::size_t(2)}}) {
        Deflated deflated = withRoom(stream, size);
        DeflateJoin::Stream joinable = deflated.stream();
        EXPECT_TRUE(DeflateJoin::makeJoinable(joinable));
        // Inflates the untouched stream, not the buffer, where makeJoinable has taken away the
        // final block.
        ASSERT_TRUE(inflateWithZlib(stream, true));
        EXPECT_EQ(inflateWithZlib(stream, true)->size(), size);
    }
}

TEST(DeflateJoin, RefusesRandomBytes) {
    // The fixed seed gives the same 500 buffers on each run. Random bytes can form a valid stream
    // by chance, so another seed could make this test fail.
    std::mt19937 random(7);
    for (int i = 0; i < 500; ++i) {
        Bytes garbage(1 + random() % 300);
        for (std::uint8_t &byte : garbage)
            byte = std::uint8_t(random());
        Deflated deflated = withRoom(garbage, garbage.size() * 3);
        DeflateJoin::Stream stream = deflated.stream();
        EXPECT_FALSE(DeflateJoin::makeJoinable(stream)) << "garbage " << i;
        EXPECT_TRUE(deflated.bytes() == garbage) << "garbage " << i;
        EXPECT_TRUE(deflated.guardIntact()) << "garbage " << i;
    }
}

// Every single flipped bit of real streams: whatever the walk makes of it, it stays inside the
// buffer (the sanitizer build checks the reads) and changes nothing unless it succeeds.
TEST(DeflateJoin, SurvivesEveryFlippedBit) {
    // Small inputs, so that most bits are block headers, code tables and codes.
    for (const auto &[content, level] :
         {std::pair{Content::random, 0}, std::pair{Content::text, 1}, std::pair{Content::text, 12},
          std::pair{Content::zeros, 6}}) {
        const Bytes input = make(content, 1500, unsigned(level));
        const Bytes original = deflateRaw(input, level);
        for (std::size_t bit = 0; bit < original.size() * 8; ++bit) {
            Bytes flipped = original;
            flipped[bit / 8] ^= std::uint8_t(1u << (bit % 8));
            Deflated deflated = withRoom(flipped, input.size());
            DeflateJoin::Stream stream = deflated.stream();
            const bool joined = DeflateJoin::makeJoinable(stream);
            EXPECT_TRUE(deflated.guardIntact()) << "level " << level << " bit " << bit;
            // Success is allowed here: a flip inside stored random bytes changes one value and
            // leaves the blocks valid. Only a refusal has to leave the stream alone.
            if (!joined) {
                EXPECT_TRUE(deflated.bytes() == flipped) << "level " << level << " bit " << bit;
                EXPECT_EQ(stream.size, flipped.size());
            }
        }
    }
}

} // namespace
