#pragma once

#include <cstddef>
#include <string>

// Reads the one request a peer of the single-copy socket may send: a line of
// at most `longestLine` bytes, its newline included, so "capture\n" is 8.
// It is fed bytes as they arrive, however they are cut, and keeps no more
// than one line's worth. A line that would grow past the limit is refused
// whole, so no part of it is ever taken for a request; so is an empty line,
// which no copy sends. Only the first line counts: once it has a verdict,
// further bytes change nothing. Plain bytes in and out, nothing else, so it
// can be fed anything a peer might send.
class RequestLine {
public:
    static constexpr std::size_t longestLine = 64;

    enum class Verdict { needMore, request, refused };

    // `bytes` may be null when `size` is 0.
    Verdict feed(const char *bytes, std::size_t size);

    Verdict verdict() const { return m_verdict; }

    // The line without its newline, once the verdict is `request`.
    const std::string &request() const { return m_line; }

private:
    std::string m_line;
    Verdict m_verdict = Verdict::needMore;
};
