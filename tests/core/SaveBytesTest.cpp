// Writing a capture's bytes where the file system says no: on a disk that is
// full or fills up half-way, onto a folder, through a link, onto a device, a
// pipe or a socket, or where another user has been first.
#include "CaptureExport.h"
#include "FileBytes.h"
#include "FileKinds.h"
#include "FullDisk.h"
#include "HostilePlace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include <sys/stat.h>

namespace {

// Every name in the folder, hidden ones, devices, pipes and sockets too.
std::string entries(const QString &folder) {
    return QDir(folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        .join(QStringLiteral(", "))
        .toStdString();
}

// Bytes that no file system could squeeze below their size.
QByteArray noise(qsizetype size) {
    QByteArray bytes(size, '\0');
    quint32 seed = 7;
    for (char &byte : bytes)
        byte = char((seed = seed * 1664525u + 1013904223u) >> 24);
    return bytes;
}

// A small file fits in any write buffer, so its failure shows only when the
// buffer is flushed; a large one fails half-way through the writes.
TEST(SaveBytes, AFullDiskIsTheSystemsErrorAndLeavesNoFile) {
    struct Row {
        const char *name;
        qint64 room;
        qsizetype size;
        bool replacing;
    };
    const Row rows[] = {
        {"small file, no room", 0, 300, false},
        {"large file, room for part of it", 8192, 64 * 1024, false},
        {"small file replacing another", 0, 300, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FullDisk disk;
        if (!disk.ready())
            GTEST_SKIP() << disk.why().toStdString();
        const QString target = QDir(disk.folder()).filePath(QStringLiteral("capture.png"));
        if (row.replacing)
            writeFile(target, "old contents");
        ASSERT_TRUE(disk.fill(row.room)) << disk.why().toStdString();

        const ExportStatus failure = CaptureExport::saveBytes(noise(row.size), target);
        const std::string said = failure ? failure->description().toStdString() : "saved";
        EXPECT_EQ(said, std::strerror(ENOSPC));
        if (row.replacing) {
            EXPECT_EQ(entries(disk.folder()), "capture.png");
            EXPECT_EQ(contents(target), QByteArray("old contents"));
        } else {
            EXPECT_EQ(entries(disk.folder()), "");
        }
    }
}

TEST(SaveBytes, AFolderInTheTargetsPlaceStaysAndNothingIsLeft) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("capture.png"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("capture.png")));
    const ExportStatus failure = CaptureExport::saveBytes("png", target);
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->description().isEmpty());
    EXPECT_TRUE(QFileInfo(target).isDir());
    EXPECT_EQ(entries(dir.path()), "capture.png");
}

// Replacing a file keeps what the user set on it: its permissions, and the
// link through which it was named.
TEST(SaveBytes, ReplacingKeepsPermissionsAndLinks) {
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.png"));
    const QString link = dir.filePath(QStringLiteral("link.png"));
    writeFile(real, "old contents");
    ASSERT_EQ(chmod(QFile::encodeName(real).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(real, link));

    ASSERT_FALSE(CaptureExport::saveBytes("new contents", link));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contents(real), QByteArray("new contents"));
    struct stat status {};
    ASSERT_EQ(stat(QFile::encodeName(real).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(dir.path()), "link.png, real.png");
}

// A target that is not a regular file is never renamed over: a device or a
// pipe takes the bytes as it is, as with any command-line tool (a full device
// says so), and a folder or a socket is refused in words. Either way it is
// still there, of its kind, and nothing is left beside it. Devices are made
// in the test's folder, so that a broken writer cannot replace the machine's.
TEST(SaveBytes, ATargetThatIsNotARegularFileKeepsItsKind) {
    struct Row {
        const char *name;
        const char *kind;
        const char *outcome; // "saved", or the failure's text
    };
    const Row rows[] = {
        {"null device", "character device", "saved"},
        {"link to a null device", "link", "saved"},
        {"full device", "character device", "full"},
        {"named pipe", "pipe", "saved"},
        {"folder", "folder", "é uma pasta, não um arquivo"},
        {"socket", "socket", "é um socket, não um arquivo"},
    };
    QStringList unavailable;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("capture.png"));
        const QString kind = QString::fromUtf8(row.kind);
        std::optional<PipeReader> pipe;
        std::optional<BoundSocket> socket;
        QString why;
        QString expectedEntries = QStringLiteral("capture.png");
        if (kind == QStringLiteral("pipe")) {
            why = pipe.emplace(target).why();
        } else if (kind == QStringLiteral("socket")) {
            why = socket.emplace(target).why();
        } else if (kind == QStringLiteral("folder")) {
            QDir(dir.path()).mkdir(QStringLiteral("capture.png"));
        } else if (kind == QStringLiteral("link")) {
            const QString device = dir.filePath(QStringLiteral("device"));
            why = makeDevice(device, 1, 3);
            QFile::link(device, target);
            expectedEntries = QStringLiteral("capture.png, device");
        } else {
            why = makeDevice(target, 1, std::strcmp(row.outcome, "full") == 0 ? 7 : 3);
        }
        if (!why.isEmpty()) {
            unavailable.append(QString::fromUtf8(row.name) + QStringLiteral(" (") + why + u')');
            continue;
        }

        const ExportStatus failure = CaptureExport::saveBytes("png bytes", target);
        const std::string said = failure ? failure->description().toStdString() : "saved";
        EXPECT_EQ(said, std::strcmp(row.outcome, "full") == 0 ? std::strerror(ENOSPC)
                                                              : std::string(row.outcome));
        EXPECT_EQ(kindOf(target).toStdString(), row.kind);
        if (kind == QStringLiteral("link")) {
            EXPECT_EQ(kindOf(dir.filePath(QStringLiteral("device"))).toStdString(),
                      "character device");
        }
        if (pipe) {
            EXPECT_EQ(pipe->drain(), QByteArray("png bytes"));
        }
        EXPECT_EQ(entries(dir.path()), expectedEntries.toStdString());
    }
    if (!unavailable.isEmpty())
        GTEST_SKIP() << "not tried: " << unavailable.join(QStringLiteral(", ")).toStdString();
}

// Nothing someone else planted or owns is followed or replaced: each case
// written by an ordinary user (root may write any file in place), here in
// the test's own process acting as that user.
TEST(SaveBytes, NothingThatIsNotOursIsFollowedOrReplaced) {
    throughHostilePlaces([](const HostilePlace &place, const LocalUser &writer) {
        ExportStatus failure;
        {
            const ActingAs acting(writer);
            ASSERT_TRUE(acting.acting());
            failure = CaptureExport::saveBytes("png bytes", place.target());
        }
        EXPECT_EQ(failure ? failure->description().toStdString() : "",
                  place.refusal().toStdString());
        if (place.refusal().isEmpty()) {
            EXPECT_EQ(contents(place.landing()), QByteArray("png bytes"));
        }
    });
}

} // namespace
