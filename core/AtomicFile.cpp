// Plain POSIX calls, because every one of them can fail and each failure
// matters: a write into a full disk may be accepted into a buffer and refused
// only when the buffer is flushed, or accepted into the page cache and
// refused only by fsync. QSaveFile (Qt 6.4) drops a failed flush, renames the
// empty file into place and reports success, and leaves fsync's result
// unread. Here the bytes go to a hidden temporary file next to the target,
// which is synced, closed and renamed over the target, or removed.

#include "AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile {

namespace {

ExportFailure systemFailure(int error) {
    return ExportFailure::system(QString::fromLocal8Bit(std::generic_category().message(error)));
}

// The file a chain of links ends at, so that the link stays a link.
QString followLinks(const QString &filePath) {
    QFileInfo info(filePath);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.filePath();
}

// A fresh name in the target's folder: the rename must not cross file systems.
int createTemporary(const QString &target, QByteArray &name) {
    const QString folder = QFileInfo(target).path();
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString candidate =
            QStringLiteral("%1/.stillmark-%2.part")
                .arg(folder)
                .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        name = QFile::encodeName(candidate);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

int writeAll(int fd, const QByteArray &bytes) {
    const char *next = bytes.constData();
    size_t left = size_t(bytes.size());
    while (left > 0) {
        const ssize_t written = ::write(fd, next, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : EIO;
        next += written;
        left -= size_t(written);
    }
    return 0;
}

// Zero, or the error of the first step that failed.
int fillAndClose(int fd, const QByteArray &target, const QByteArray &bytes) {
    int error = 0;
    struct stat existing {};
    if (::stat(target.constData(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        ::fchmod(fd, existing.st_mode & 07777) != 0)
        error = errno;
    if (!error)
        error = writeAll(fd, bytes);
    if (!error && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && !error)
        error = errno;
    return error;
}

} // namespace

// The folder is not synced after the rename: a crash before it reaches the
// disk leaves the old file, which is whole, and a failure there could no
// longer be undone.
ExportStatus write(const QString &filePath, const QByteArray &bytes) {
    const QString resolved = followLinks(filePath);
    QByteArray temporary;
    const int fd = createTemporary(resolved, temporary);
    if (fd < 0)
        return systemFailure(errno);
    const QByteArray target = QFile::encodeName(resolved);
    int error = fillAndClose(fd, target, bytes);
    if (!error && ::rename(temporary.constData(), target.constData()) != 0)
        error = errno;
    if (!error)
        return std::nullopt;
    ::unlink(temporary.constData());
    return systemFailure(error);
}

} // namespace AtomicFile
