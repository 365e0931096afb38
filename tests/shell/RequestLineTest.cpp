/*
 * Feeds RequestLine bytes in different cuts and checks its verdict: more needed until a newline
 * comes, a request for a line that fits, a refusal for an empty or overlong one. The first final
 * verdict stays, whatever follows. A table covers the cuts and limits; two tests cover empty input
 * and single bytes.
 */
#include "RequestLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Verdict = RequestLine::Verdict;

const std::string kMost(RequestLine::longestLine - 1, 'a'); // the newline makes it the limit

struct Fed {
    const char *what;
    std::vector<std::string> chunks;
    Verdict verdict;
    std::string request; // when the verdict is `request`
};

// GoogleTest finds this by the argument's type and names a failing case by its `what`.
void PrintTo(const Fed &fed, std::ostream *out) {
    *out << fed.what;
}

class RequestLineFed : public ::testing::TestWithParam<Fed> {};

TEST_P(RequestLineFed, GivesOneVerdictForTheWholeLine) {
    const Fed &fed = GetParam();
    RequestLine line;
    // With no chunks the loop does not run, and this start value is compared with that of a fresh
    // line.
    Verdict verdict = Verdict::needMore;
    // Feeding goes on after a final verdict, and the last answer counts: "show\n" followed by 500
    // more bytes must still give the request.
    for (const std::string &chunk : fed.chunks)
        verdict = line.feed(chunk.data(), chunk.size());
    EXPECT_EQ(verdict, fed.verdict);
    EXPECT_EQ(line.verdict(), fed.verdict);
    if (fed.verdict == Verdict::request) {
        EXPECT_EQ(line.request(), fed.request);
    }
}

// The lengths 63 and 100 do not follow longestLine. With a limit of 71 or more, 63 bytes of junk
// and "capture\n" would pass as one line.
INSTANTIATE_TEST_SUITE_P(
    Lines, RequestLineFed,
    ::testing::Values(
        Fed{"capture", {"capture\n"}, Verdict::request, "capture"},
        Fed{"cut anywhere", {"c", "", "aptu", "re", "\n"}, Verdict::request, "capture"},
        Fed{"the most bytes", {kMost + "\n"}, Verdict::request, kMost},
        Fed{"the most bytes, newline apart", {kMost, "\n"}, Verdict::request, kMost},
        Fed{"other bytes are the peer's business", {"a b\r\n"}, Verdict::request, "a b\r"},
        Fed{"only the first line", {"capture\nshow\n"}, Verdict::request, "capture"},
        Fed{"nothing after the verdict",
            {"show\n", std::string(500, 'x')},
            Verdict::request,
            "show"},
        Fed{"nothing yet", {}, Verdict::needMore, ""},
        Fed{"no newline yet", {"capture"}, Verdict::needMore, ""},
        Fed{"the most bytes, no newline yet", {kMost}, Verdict::needMore, ""},
        Fed{"one byte over", {kMost + "b\n"}, Verdict::refused, ""},
        Fed{"one byte over, no newline yet", {kMost + "b"}, Verdict::refused, ""},
        Fed{"one byte over, cut", {kMost, "b"}, Verdict::refused, ""},
        Fed{"junk short of a line, then capture",
            {std::string(63, 'x'), "capture\n"},
            Verdict::refused,
            ""},
        Fed{"a long junk line, then capture",
            {std::string(100, 'x').append("\ncapture\n")},
            Verdict::refused,
            ""},
        Fed{"a refusal stays", {std::string(100, 'x'), "\ncapture\n"}, Verdict::refused, ""},
        Fed{"an empty line", {"\ncapture\n"}, Verdict::refused, ""}));

TEST(RequestLineTest, TakesNoBytesAtAll) {
    RequestLine line;
    EXPECT_EQ(line.feed(nullptr, 0), Verdict::needMore);
    EXPECT_EQ(line.feed("show\n", 5), Verdict::request);
    // An empty feed repeats the verdict already reached.
    EXPECT_EQ(line.feed(nullptr, 0), Verdict::request);
    EXPECT_EQ(line.request(), "show");
}

TEST(RequestLineTest, ReadsALineFedByteByByte) {
    const std::string sent = kMost + "\n";
    RequestLine line;
    // Stops one byte short, before the newline: even a line of the greatest length is not refused
    // early.
    for (std::size_t i = 0; i + 1 < sent.size(); ++i)
        ASSERT_EQ(line.feed(&sent[i], 1), Verdict::needMore) << i;
    EXPECT_EQ(line.feed(&sent.back(), 1), Verdict::request);
    EXPECT_EQ(line.request(), kMost);
}

} // namespace
