#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

// zlib's reading of a raw stream (`raw`) or a zlib stream, which must end
// exactly where the bytes do; nothing when zlib finds it broken or when it
// inflates to more than `limit` bytes.
inline std::optional<std::vector<std::uint8_t>>
inflateWithZlib(const std::vector<std::uint8_t> &stream, bool raw,
                std::size_t limit = std::numeric_limits<std::size_t>::max()) {
    z_stream z{};
    if (inflateInit2(&z, raw ? -15 : 15) != Z_OK)
        return std::nullopt;
    std::vector<std::uint8_t> out;
    std::uint8_t chunk[16384];
    z.next_in = const_cast<Bytef *>(stream.data());
    z.avail_in = uInt(stream.size());
    int result = Z_OK;
    while (result == Z_OK && out.size() <= limit) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        result = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
        if (result == Z_BUF_ERROR && z.avail_in == 0)
            break; // the stream never reached its final block
    }
    const bool whole = result == Z_STREAM_END && z.avail_in == 0 && out.size() <= limit;
    inflateEnd(&z);
    return whole ? std::optional<std::vector<std::uint8_t>>(out) : std::nullopt;
}
