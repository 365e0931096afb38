/*
 * Gathers one request line from chunks of bytes and keeps the first final verdict.
 */
#include "RequestLine.h"

#include <algorithm>

RequestLine::Verdict RequestLine::feed(const char *bytes, std::size_t size) {
    if (m_verdict != Verdict::needMore || size == 0)
        return m_verdict;
    const char *end = bytes + size;
    const char *newline = std::find(bytes, end, '\n');
    // Without a newline this is the whole chunk; 63 bytes of text still fit, a 64th is refused.
    const auto text = static_cast<std::size_t>(newline - bytes);
    // One byte of the limit is kept for the newline.
    if (text > longestLine - 1 - m_line.size()) {
        m_line.clear();
        return m_verdict = Verdict::refused;
    }
    m_line.append(bytes, text);
    if (newline == end)
        return m_verdict;
    m_verdict = m_line.empty() ? Verdict::refused : Verdict::request;
    return m_verdict;
}
