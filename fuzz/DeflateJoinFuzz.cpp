// The joiner of the PNG writer, two ways. Mostly as the writer uses it: the input is cut into
// slices, each deflated on its own by libdeflate at a level the input picks, every slice but the
// last made joinable; zlib must read the pieces laid end to end as the input, byte for byte, both
// as a raw stream and as a zlib stream with the Adler-32 put together from the slices'. Sometimes
// the input itself is handed to the walk as a stream: whatever it makes of it, it reads nothing
// past its room and, refusing, leaves the bytes alone.
//
// The first byte chooses: its low bit the mode, the rest the level (0-12) and the slice count
// (1-8). The next two bytes per cut place the cuts.
#include "DeflateJoin.h"
#include "ZlibInflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void check(bool condition, const char *what) {
    if (!condition) {
        std::fprintf(stderr, "DeflateJoinFuzz: %s\n", what);
        std::abort();
    }
}

// Exactly the room the joiner asks for, so that AddressSanitizer sees any byte past it.
struct Room {
    explicit Room(std::size_t size) : data(new std::uint8_t[size + DeflateJoin::kSlack]) {}
    std::unique_ptr<std::uint8_t[]> data;
};

Bytes deflateRaw(libdeflate_compressor *compressor, const std::uint8_t *input, std::size_t size) {
    Bytes out(libdeflate_deflate_compress_bound(compressor, size));
    out.resize(libdeflate_deflate_compress(compressor, input, size, out.data(), out.size()));
    return out;
}

std::uint32_t adler(const std::uint8_t *bytes, std::size_t size) {
    return std::uint32_t(adler32(adler32(0, nullptr, 0), bytes, uInt(size)));
}

void joinSlices(int level, int slices, const std::uint8_t *data, std::size_t size) {
    const std::size_t cutCount = std::min(std::size_t(slices - 1), size / 2);
    const std::uint8_t *cutBytes = data;
    data += 2 * cutCount;
    size -= 2 * cutCount;
    std::vector<std::size_t> cuts{0, size};
    for (std::size_t i = 0; i < cutCount; ++i)
        cuts.push_back((std::size_t(cutBytes[2 * i]) << 8 | cutBytes[2 * i + 1]) % (size + 1));
    std::sort(cuts.begin(), cuts.end());

    // One compressor per level for the whole run: making one costs more than most inputs.
    static libdeflate_compressor *compressors[13] = {};
    libdeflate_compressor *&compressor = compressors[level];
    if (!compressor)
        compressor = libdeflate_alloc_compressor(level);
    check(compressor != nullptr, "libdeflate has no compressor");
    Bytes joined;
    std::uint32_t combined = 1;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        const std::uint8_t *piece = data + cuts[i];
        const std::size_t length = cuts[i + 1] - cuts[i];
        const Bytes deflated = deflateRaw(compressor, piece, length);
        check(!deflated.empty(), "libdeflate gave nothing");
        Room room(deflated.size());
        std::memcpy(room.data.get(), deflated.data(), deflated.size());
        DeflateJoin::Stream stream{room.data.get(), deflated.size(), length};
        if (i + 2 < cuts.size()) {
            check(DeflateJoin::makeJoinable(stream), "a stream from libdeflate was refused");
            check(stream.size >= deflated.size() && stream.size <= deflated.size() + 5,
                  "the padding is out of bounds");
        }
        joined.insert(joined.end(), stream.data, stream.data + stream.size);
        combined = DeflateJoin::combineAdler32(combined, adler(piece, length), length);
    }

    const std::optional<Bytes> raw = inflateWithZlib(joined, true, size);
    check(raw.has_value(), "zlib refused the joined raw stream");
    check(raw->size() == size && std::equal(raw->begin(), raw->end(), data),
          "the joined raw stream inflates to other bytes");

    check(combined == adler(data, size), "the combined Adler-32 is wrong");
    Bytes zlibStream = {0x78, 0x01};
    zlibStream.insert(zlibStream.end(), joined.begin(), joined.end());
    for (int shift : {24, 16, 8, 0})
        zlibStream.push_back(std::uint8_t(combined >> shift));
    const std::optional<Bytes> checked = inflateWithZlib(zlibStream, false, size);
    check(checked.has_value() && *checked == *raw, "zlib refused the joined zlib stream");
}

// The input as a stream claimed to inflate to `decodedSize` bytes.
void walkAnything(std::size_t decodedSize, const std::uint8_t *data, std::size_t size) {
    Room room(size);
    std::memcpy(room.data.get(), data, size);
    DeflateJoin::Stream stream{room.data.get(), size, decodedSize};
    if (!DeflateJoin::makeJoinable(stream)) {
        check(stream.size == size && std::memcmp(stream.data, data, size) == 0,
              "a refused stream was changed");
        return;
    }
    check(stream.size >= size && stream.size <= size + 5, "the padding is out of bounds");
    // Where zlib reads the stream as the walk did, the joined form followed by an empty final
    // block must read the same.
    const std::optional<Bytes> original =
        inflateWithZlib(Bytes(data, data + size), true, decodedSize);
    if (!original || original->size() != decodedSize)
        return;
    Bytes joined(stream.data, stream.data + stream.size);
    joined.insert(joined.end(), {0x03, 0x00}); // a final block with fixed codes, nothing in it
    const std::optional<Bytes> again = inflateWithZlib(joined, true, decodedSize);
    check(again.has_value() && *again == *original, "the joined stream reads differently");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::uint8_t choice = data[0];
    ++data;
    --size;
    if (choice & 1) {
        // Up to 64 KiB claimed, in the next two bytes.
        if (size < 2)
            return 0;
        walkAnything(std::size_t(data[0]) << 8 | data[1], data + 2, size - 2);
        return 0;
    }
    joinSlices((choice >> 1) % 13, 1 + (choice >> 5), data, size);
    return 0;
}
