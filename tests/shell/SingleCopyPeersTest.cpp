#include "RequestLine.h"
#include "SingleCopy.h"

#include <QByteArray>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

// Peers that do not behave like `stillmark capture`: they talk to a real
// server over a real socket, on the real event loop.

namespace {

constexpr int kGenerousMs = 10'000;

QString freshName() {
    return QStringLiteral("stillmark-peers-") + QUuid::createUuid().toString(QUuid::Id128);
}

class SingleCopyPeersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(server.start(QStringLiteral("show")), SingleCopy::Role::first);
    }

    std::unique_ptr<QLocalSocket> connectPeer() const {
        auto peer = std::make_unique<QLocalSocket>();
        peer->connectToServer(server.socketPath());
        EXPECT_TRUE(peer->waitForConnected(kGenerousMs));
        return peer;
    }

    // Waits, generously, for the server to close `peer`.
    static bool closed(QLocalSocket &peer) {
        return QTest::qWaitFor([&peer] { return peer.state() == QLocalSocket::UnconnectedState; },
                               kGenerousMs);
    }

    static void say(QLocalSocket &peer, const QByteArray &bytes) {
        peer.write(bytes);
        EXPECT_TRUE(peer.waitForBytesWritten(kGenerousMs));
    }

    // Everything the server acted on, up to a request sent the ordinary way
    // after every earlier peer was closed: whatever they caused comes first.
    QStringList requestsSoFar() {
        EXPECT_TRUE(SingleCopy(name).sendToRunning(QStringLiteral("show")));
        EXPECT_TRUE(QTest::qWaitFor(
            [this] {
                return !requested.isEmpty() &&
                       requested.last().at(0).toString() == QStringLiteral("show");
            },
            kGenerousMs));
        QStringList requests;
        for (const QList<QVariant> &arguments : requested)
            requests << arguments.at(0).toString();
        if (!requests.isEmpty())
            requests.removeLast();
        return requests;
    }

    const QString name = freshName();
    SingleCopy server{name};
    QSignalSpy requested{&server, &SingleCopy::requested};
};

struct Said {
    const char *what;
    QByteArray bytes;
    QStringList acted; // what the server acts on; nothing when it refuses
};

void PrintTo(const Said &said, std::ostream *out) {
    *out << said.what;
}

class SingleCopySays : public SingleCopyPeersTest, public ::testing::WithParamInterface<Said> {};

TEST_P(SingleCopySays, OneWholeLineOrNothingAndTheConnectionCloses) {
    const Said &said = GetParam();
    const auto peer = connectPeer();
    say(*peer, said.bytes);
    EXPECT_TRUE(closed(*peer));
    EXPECT_EQ(requestsSoFar(), said.acted);
}

// The longest line: the most bytes, its newline included.
const QByteArray kLongest = QByteArray(RequestLine::longestLine - 1, 'a');

INSTANTIATE_TEST_SUITE_P(
    Lines, SingleCopySays,
    ::testing::Values(
        Said{"capture", "capture\n", {QStringLiteral("capture")}},
        Said{"a line of the most bytes", kLongest + '\n', {QString::fromLatin1(kLongest)}},
        Said{"only the first line counts", "capture\nshow\n", {QStringLiteral("capture")}},
        Said{"one byte over", kLongest + "b\n", {}},
        Said{"junk just short of a line, then capture", QByteArray(63, 'x') + "capture\n", {}},
        Said{"a long junk line, then capture", QByteArray(100, 'x') + "\ncapture\n", {}},
        Said{"junk with no end, then capture", QByteArray(500, 'x') + "capture\n", {}}));

TEST_F(SingleCopyPeersTest, APeerThatNeverEndsItsLineIsClosed) {
    for (const QByteArray &bytes : {QByteArray(), QByteArray("captur")}) {
        const auto peer = connectPeer();
        if (!bytes.isEmpty())
            say(*peer, bytes);
        EXPECT_TRUE(closed(*peer)) << bytes.size() << " bytes";
    }
    EXPECT_EQ(requestsSoFar(), QStringList());
}

TEST_F(SingleCopyPeersTest, PeersBeyondTheMostAreClosedAtOnce) {
    constexpr int kPeers = 3 * SingleCopy::mostConnections;
    std::vector<int> closed; // outlives the peers, which may still close as they go
    std::vector<std::unique_ptr<QLocalSocket>> peers;
    for (int i = 0; i < kPeers; ++i) {
        peers.push_back(connectPeer());
        QObject::connect(peers.back().get(), &QLocalSocket::disconnected,
                         [&closed, i] { closed.push_back(i); });
    }
    // The first ones are held until they have waited too long; all later
    // ones are closed as they come, so they are closed before any held one.
    ASSERT_TRUE(
        QTest::qWaitFor([&closed] { return closed.size() == std::size_t(kPeers); }, kGenerousMs))
        << closed.size() << " closed";
    const auto held = closed.end() - SingleCopy::mostConnections;
    std::sort(closed.begin(), held);
    std::sort(held, closed.end());
    std::vector<int> inOrder(kPeers);
    std::iota(inOrder.begin(), inOrder.end(), 0);
    std::rotate(inOrder.begin(), inOrder.begin() + SingleCopy::mostConnections, inOrder.end());
    EXPECT_EQ(closed, inOrder);

    EXPECT_TRUE(SingleCopy(name).sendToRunning(QStringLiteral("capture")));
    ASSERT_TRUE(requested.wait(kGenerousMs));
    EXPECT_EQ(requested.takeFirst().at(0).toString(), QStringLiteral("capture"));
}

} // namespace
