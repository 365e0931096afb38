// Plain POSIX calls, because every one of them can fail and each failure
// matters: a write into a full disk may be accepted into a buffer and refused
// only when the buffer is flushed, or accepted into the page cache and
// refused only by fsync. QSaveFile (Qt 6.4) drops a failed flush, renames the
// empty file into place and reports success, and leaves fsync's result
// unread. Here the bytes go to a hidden temporary file next to the target,
// which is synced, closed and renamed over the target, or removed.
//
// Only a file can be replaced that way. A device or a pipe named as the
// target (/dev/null, a shell's process substitution) is written into as it
// is, as any command-line tool does; renaming over it would put a file where
// the device was and report a success that the device never gave. A folder or
// a socket cannot take bytes at all and is refused.
//
// Whose links are followed, which folders take the file and which files may
// be replaced are SafeTarget's rules, checked before anything is written.

#include "AtomicFile.h"

#include "SafeTarget.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile {

namespace {

using SafeTarget::systemFailure;

enum class Target { replaceable, stream, refused };

// What is at `target` now; an absent name is a new file.
Target classify(const QByteArray &target, ExportStatus &refusal) {
    struct stat status {};
    if (::stat(target.constData(), &status) != 0 || S_ISREG(status.st_mode))
        return Target::replaceable;
    if (S_ISDIR(status.st_mode)) {
        refusal = ExportFailure::system(QStringLiteral("é uma pasta, não um arquivo"));
        return Target::refused;
    }
    if (S_ISSOCK(status.st_mode)) {
        refusal = ExportFailure::system(QStringLiteral("é um socket, não um arquivo"));
        return Target::refused;
    }
    return Target::stream;
}

// A fresh name in the target's folder: the rename must not cross file systems.
int createTemporary(int folder, QByteArray &name) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        name = QStringLiteral(".stillmark-%1.part")
                   .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'))
                   .toLatin1();
        const int fd =
            ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
int fillAndClose(int fd, int folder, const QByteArray &target, const QByteArray &bytes) {
    int error = 0;
    struct stat existing {};
    if (::fstatat(folder, target.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(existing.st_mode) && ::fchmod(fd, existing.st_mode & 07777) != 0)
        error = errno;
    if (!error)
        error = writeAll(fd, bytes);
    if (!error && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && !error)
        error = errno;
    return error;
}

// Into a device or a pipe as it stands. Opening a pipe waits for its reader,
// as a shell's redirection does. No sync: a device or a pipe has nothing to
// flush, and most refuse the call. Nothing when a regular file has taken the
// device's place since it was looked at: that one is replaced as usual.
std::optional<ExportStatus> writeInPlace(const QByteArray &target, const QByteArray &bytes) {
    const int fd = ::open(target.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return ExportStatus(systemFailure(errno));
    struct stat opened {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    int error = writeAll(fd, bytes);
    if (::close(fd) != 0 && !error)
        error = errno;
    if (error)
        return ExportStatus(systemFailure(error));
    return ExportStatus();
}

// The folder is not synced after the rename: a crash before it reaches the
// disk leaves the old file, which is whole, and a failure there could no
// longer be undone.
ExportStatus replace(const QString &resolved, const QByteArray &bytes) {
    const QFileInfo info(resolved);
    const ExportResult<SafeTarget::Folder> folder = SafeTarget::openFolder(info.path());
    if (!folder)
        return folder.failure();
    const int at = folder.value().fd();
    const QByteArray target = QFile::encodeName(info.fileName());
    if (ExportStatus refusal = SafeTarget::mayReplace(folder.value(), target))
        return refusal;
    QByteArray temporary;
    const int fd = createTemporary(at, temporary);
    if (fd < 0)
        return systemFailure(errno);
    int error = fillAndClose(fd, at, target, bytes);
    if (!error && ::renameat(at, temporary.constData(), at, target.constData()) != 0)
        error = errno;
    if (!error)
        return std::nullopt;
    ::unlinkat(at, temporary.constData(), 0);
    return systemFailure(error);
}

} // namespace

ExportStatus write(const QString &filePath, const QByteArray &bytes) {
    // Every link on the way is judged, also one that leads to a device.
    const ExportResult<QString> resolved = SafeTarget::followLinks(filePath);
    if (!resolved)
        return resolved.failure();
    // The kernel follows the links here: /dev/stdout leads to a pipe that
    // has no name of its own to resolve.
    const QByteArray named = QFile::encodeName(filePath);
    ExportStatus refusal;
    switch (classify(named, refusal)) {
    case Target::refused:
        return refusal;
    case Target::stream:
        if (std::optional<ExportStatus> written = writeInPlace(named, bytes))
            return *written;
        break;
    case Target::replaceable:
        break;
    }
    return replace(resolved.value(), bytes);
}

} // namespace AtomicFile
