#pragma once

#include <cstddef>
#include <cstdint>

// Lays raw deflate streams that were compressed independently end to end as one stream, so that
// a PNG's single zlib stream can be deflated on all cores. Every stream but the last is walked
// block by block to clear its final-block flag and padded to a byte boundary; the Adler-32 of
// the whole is put together from the pieces' own.
namespace DeflateJoin {

// Bytes a stream's buffer needs past the stream: room for the padding, then the zeros that the
// walk reads ahead into. What they hold beforehand does not matter.
constexpr std::size_t kSlack = 5 + 16;

struct Stream {
    std::uint8_t *data;      // followed by kSlack bytes of room
    std::size_t size;        // grows by the padding
    std::size_t decodedSize; // what the stream inflates to
};

// Lets another raw stream follow this one. False when the stream cannot be walked to an end that
// matches its size and decodedSize; its `size` bytes are then left as they were.
bool makeJoinable(Stream &stream);

// The Adler-32 of two pieces laid end to end, from each one's Adler-32 and the second's length.
std::uint32_t combineAdler32(std::uint32_t first, std::uint32_t second, std::size_t secondLength);

} // namespace DeflateJoin
