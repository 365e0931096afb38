// The single-copy socket's request reader, fed whatever a peer may send, cut
// into pieces however the socket hands them over. Whatever the cuts, it must
// reach the verdict that the whole input calls for at once: the first line,
// if it ends within the limit and is not empty, and nothing else.
#include "RequestLine.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void check(bool condition, const char *what) {
    if (!condition) {
        std::fprintf(stderr, "RequestLineFuzz: %s\n", what);
        std::abort();
    }
}

struct Expected {
    RequestLine::Verdict verdict;
    std::string request;
};

Expected expected(const char *bytes, std::size_t size) {
    const char *end = bytes + size;
    const char *newline = std::find(bytes, end, '\n');
    const auto text = static_cast<std::size_t>(newline - bytes);
    if (text + 1 > RequestLine::longestLine)
        return {RequestLine::Verdict::refused, {}};
    if (newline == end)
        return {RequestLine::Verdict::needMore, {}};
    if (text == 0)
        return {RequestLine::Verdict::refused, {}};
    return {RequestLine::Verdict::request, std::string(bytes, text)};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte seeds the sizes of the pieces; the rest is what the peer sent.
    unsigned cuts = data[0] | 1U;
    const auto *bytes = reinterpret_cast<const char *>(data + 1);
    const std::size_t length = size - 1;

    RequestLine reader;
    std::size_t at = 0;
    while (at < length) {
        cuts = cuts * 1103515245U + 12345U;
        const std::size_t piece = std::min<std::size_t>(length - at, 1 + (cuts >> 16) % 80);
        const RequestLine::Verdict before = reader.verdict();
        const RequestLine::Verdict now = reader.feed(bytes + at, piece);
        check(now == reader.verdict(), "feed and verdict disagree");
        check(before == RequestLine::Verdict::needMore || now == before,
              "a verdict changed after it was given");
        at += piece;
    }
    check(reader.feed(nullptr, 0) == reader.verdict(), "feeding nothing changed the verdict");

    const Expected whole = expected(bytes, length);
    check(reader.verdict() == whole.verdict, "the pieces led to another verdict than the whole");
    if (whole.verdict == RequestLine::Verdict::request)
        check(reader.request() == whole.request, "the request is not the first line");
    return 0;
}
