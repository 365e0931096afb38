/*
 * Checks, inside one process, that SingleCopy objects sharing a name agree on who is first: a
 * later one passes its request on, and the first emits it as a signal. A file left at the socket
 * path must not block a new start.
 */
#include "SingleCopy.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// A name of its own per test, so no other copy or test answers.
QString freshName() {
    return QStringLiteral("stillmark-test-") + QUuid::createUuid().toString(QUuid::Id128);
}

TEST(SingleCopyTest, TheSecondCopyHandsItsRequestToTheFirst) {
    const QString name = freshName();
    SingleCopy first(name);
    ASSERT_EQ(first.start(QStringLiteral("show")), SingleCopy::Role::first);
    QSignalSpy requested(&first, &SingleCopy::requested);

    SingleCopy second(name);
    EXPECT_EQ(second.start(QStringLiteral("capture")), SingleCopy::Role::other);
    // wait() runs the event loop, so the first copy can emit in this same thread; a signal emitted
    // before this call would not satisfy it.
    ASSERT_TRUE(requested.wait(5000));
    EXPECT_EQ(requested.takeFirst().at(0).toString(), QStringLiteral("capture"));
    EXPECT_TRUE(SingleCopy(name).sendToRunning(QStringLiteral("show")));
    ASSERT_TRUE(requested.wait(5000));
    EXPECT_EQ(requested.takeFirst().at(0).toString(), QStringLiteral("show"));
}

TEST(SingleCopyTest, ADeadCopysSocketDoesNotKeepANewOneOut) {
    const QString name = freshName();
    QString path;
    {
        SingleCopy gone(name);
        ASSERT_EQ(gone.start(QStringLiteral("show")), SingleCopy::Role::first);
        path = gone.socketPath();
    }
    // What a crashed copy leaves behind: a file where the socket was.
    QFile leftover(path);
    // If the destructor already removed the socket file, a plain file takes its place, so the path
    // is occupied either way.
    if (!leftover.exists()) {
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
        leftover.close();
    }
    EXPECT_FALSE(SingleCopy(name).sendToRunning(QStringLiteral("show")));
    SingleCopy next(name);
    EXPECT_EQ(next.start(QStringLiteral("show")), SingleCopy::Role::first);
    QFile::remove(path);
}

} // namespace
