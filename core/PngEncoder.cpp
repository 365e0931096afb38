#include "PngEncoder.h"

#include "DeflateJoin.h"
#include "Parallel.h"
#include "PngEncoderDetail.h"
#include "PngRowFilters.h"

#include <QtEndian>

#include <libdeflate.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <vector>

// The PNG is one zlib stream, but one core deflates too slowly for a 5K screen. The filtered
// rows are cut into slices that are deflated independently on all cores and then joined into one
// stream (DeflateJoin.h). Slices are small so that each core reuses one cache-sized buffer:
// touching fresh memory costs more than walking the blocks (for a 5K screen, 335 ms of CPU in
// one slice against 280 ms in 85 slices, walks included).

namespace PngEncoder::detail {
namespace {

using std::size_t;
using std::uint32_t;
using std::uint8_t;

using Buffer = std::unique_ptr<uint8_t[]>;

// Deliberately not zero-filled: every byte is written before it is read.
Buffer allocate(size_t size) {
    return Buffer(new uint8_t[std::max<size_t>(size, 1)]);
}

// Filtered bytes per slice. Each slice boundary costs a few hundred bytes of output (matches
// cannot reach back into the previous slice) and each slice but the last one walk.
constexpr size_t kSliceBytes = size_t(512) << 10;

// ---------------------------------------------------------------------------------------------
// Deflating the rows in slices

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

// How the rows are cut: slices of whole rows, in order, none empty.
struct Plan {
    size_t lineBytes = 0;     // a filter type byte and the row's bytes
    size_t maxSliceBytes = 0; // the filtered bytes of the tallest slice
    std::vector<Slice> slices;
};

Plan planSlices(const Source &source, int requested) {
    const int height = source.image.height();
    Plan plan;
    plan.lineBytes = size_t(source.image.width()) * size_t(source.channels) + 1;
    int count = requested;
    if (count <= 0) {
        // Even on one core: the walks cost less than filtering into fresh memory out of cache.
        const size_t rowsPerSlice = std::max<size_t>(1, kSliceBytes / plan.lineBytes);
        count = int((size_t(height) + rowsPerSlice - 1) / rowsPerSlice);
    }
    count = std::clamp(count, 1, height);
    plan.slices.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        plan.slices[size_t(i)].firstRow = int(int64_t(height) * i / count);
        plan.slices[size_t(i)].endRow = int(int64_t(height) * (i + 1) / count);
    }
    plan.maxSliceBytes = size_t((height + count - 1) / count) * plan.lineBytes;
    return plan;
}

enum class Outcome { done, failed, unjoinable };

// One thread's share of the work: its compressor and buffers serve every slice it takes.
class SliceCompressor {
public:
    SliceCompressor(const Source &source, const Options &options, const Internals &internals,
                    size_t maxSliceBytes)
        : m_compressor(options.level), m_filterer(source, options.filter, internals.simd),
          m_makeJoinable(internals.makeJoinable), m_filtered(allocate(maxSliceBytes + kRowSlack)),
          m_bound(libdeflate_deflate_compress_bound(m_compressor.handle, maxSliceBytes)),
          m_deflated(allocate(m_bound + DeflateJoin::kSlack)) {}

    // Filters and deflates the slice's rows. Every slice but the last is made joinable; the last
    // one keeps its final block.
    Outcome compress(Slice &slice, bool last) {
        const size_t length =
            m_filterer.run(slice.firstRow, slice.endRow, m_filtered.get(), slice.adler);
        DeflateJoin::Stream stream{m_deflated.get(), 0, length};
        stream.size = libdeflate_deflate_compress(m_compressor.handle, m_filtered.get(), length,
                                                  stream.data, m_bound);
        if (stream.size == 0)
            return Outcome::failed;
        if (!last && !m_makeJoinable(stream))
            return Outcome::unjoinable;
        slice.deflated.assign(stream.data, stream.data + stream.size);
        return Outcome::done;
    }

private:
    Compressor m_compressor;
    Filterer m_filterer;
    bool (*m_makeJoinable)(DeflateJoin::Stream &);
    Buffer m_filtered;
    size_t m_bound;
    Buffer m_deflated;
};

Outcome compressSlices(const Source &source, const Options &options, const Internals &internals,
                       int threads, Plan &plan) {
    const int count = int(plan.slices.size());
    std::atomic<int> next = 0;
    std::atomic<bool> failed = false;
    std::atomic<bool> unjoinable = false;
    Parallel::runOnThreads(std::min(threads, count), [&] {
        try {
            SliceCompressor compressor(source, options, internals, plan.maxSliceBytes);
            for (int i; !failed && (i = next++) < count;) {
                const Outcome outcome = compressor.compress(plan.slices[size_t(i)], i + 1 == count);
                if (outcome == Outcome::done)
                    continue;
                if (outcome == Outcome::unjoinable)
                    unjoinable = true;
                failed = true;
                return;
            }
        } catch (...) {
            failed = true;
        }
    });
    if (unjoinable)
        return Outcome::unjoinable;
    return failed ? Outcome::failed : Outcome::done;
}

// ---------------------------------------------------------------------------------------------
// Writing the file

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

// The file around the deflated slices: the zlib stream's header and Adler-32 go around them, and
// the stream is laid out in IDAT chunks.
QByteArray assemble(const Source &source, int level, const Plan &plan) {
    const QImage &image = source.image;
    uint8_t header[13];
    qToBigEndian(uint32_t(image.width()), header);
    qToBigEndian(uint32_t(image.height()), header + 4);
    header[8] = 8;                            // bits per channel
    header[9] = source.channels == 4 ? 6 : 2; // RGBA : RGB
    header[10] = header[11] = header[12] = 0; // deflate, adaptive filtering, not interlaced

    const uint8_t zlibHeader[2] = {0x78, zlibLevelFlag(level)};
    const std::vector<Slice> &slices = plan.slices;
    uint32_t adler = slices[0].adler;
    size_t streamSize = 2 + 4;
    std::vector<Piece> pieces{{zlibHeader, 2}};
    for (size_t i = 0; i < slices.size(); ++i) {
        if (i > 0) {
            const size_t length = size_t(slices[i].endRow - slices[i].firstRow) * plan.lineBytes;
            adler = DeflateJoin::combineAdler32(adler, slices[i].adler, length);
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

QByteArray encodeSource(const Source &source, const Options &options, const Internals &internals,
                        int threads) {
    Plan plan = planSlices(source, options.slices);
    switch (compressSlices(source, options, internals, threads, plan)) {
    case Outcome::done:
        return assemble(source, options.level, plan);
    case Outcome::failed:
        return {};
    case Outcome::unjoinable:
        break;
    }
    // Only a libdeflate writing something this walk does not know could get here; a single
    // slice needs no walk.
    qWarning("PngEncoder: could not walk a deflated slice; encoding in one piece");
    Options whole = options;
    whole.slices = 1;
    return encodeSource(source, whole, internals, 1);
}

} // namespace

QByteArray encode(const QImage &image, const Options &options, const Internals &internals) {
    if (image.isNull() || options.level < 0 || options.level > 12)
        return {};
    try {
        const int threads = Parallel::hardwareThreads();
        const std::optional<Source> source = prepare(image, threads, internals.simd);
        if (!source)
            return {};
        return encodeSource(*source, options, internals, threads);
    } catch (const std::bad_alloc &) {
        return {};
    }
}

} // namespace PngEncoder::detail

namespace PngEncoder {

QByteArray encode(const QImage &image, const Options &options) {
    return detail::encode(image, options, detail::Internals{});
}

QByteArray encode(const QImage &image) {
    return encode(image, Options{});
}

} // namespace PngEncoder
