// A pipe is opened without blocking: a blocking open of a named pipe waits
// inside open(2), with no bound, for a writer that may never come. Once open,
// an empty read tells the two cases apart (POSIX): 0 when no program holds
// the pipe for writing, EAGAIN when one does but has not written yet. Only the
// first is waited out with a bound; a writer that is there may take its time,
// as the program before a shell's | does.

#include "InputFile.h"

#include <QDeadlineTimer>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace InputFile {

namespace {

constexpr qint64 kMiB = qint64(1024) * 1024;
constexpr qint64 kChunk = kMiB;
constexpr int kPollSlice = 100; // milliseconds

QString systemError(int error) {
    return QString::fromLocal8Bit(std::generic_category().message(error));
}

QString tooBig(qint64 limit) {
    return QStringLiteral("maior que o limite de ") + sizeText(limit);
}

// Reads once into `bytes`, which never grows past limit + 1. The read's result.
ssize_t readSome(int fd, QByteArray &bytes, qint64 limit) {
    const qint64 room = std::min(kChunk, limit + 1 - bytes.size());
    const qsizetype start = bytes.size();
    bytes.resize(start + room);
    ssize_t got = 0;
    do
        got = ::read(fd, bytes.data() + start, size_t(room));
    while (got < 0 && errno == EINTR);
    bytes.resize(start + std::max<ssize_t>(got, 0));
    return got;
}

// True once a program holds the pipe for writing (what it wrote so far may
// already be in `bytes`), false when none came in time. Errors go to `error`.
bool waitForWriter(int fd, QByteArray &bytes, qint64 limit, std::chrono::milliseconds writerWait,
                   int &error) {
    const QDeadlineTimer deadline(writerWait);
    for (;;) {
        const ssize_t got = readSome(fd, bytes, limit);
        if (got > 0 || (got < 0 && errno == EAGAIN))
            return true;
        if (got < 0) {
            error = errno;
            return true;
        }
        if (deadline.hasExpired())
            return false;
        pollfd watch{fd, POLLIN, 0};
        const int slice = int(std::min<qint64>(kPollSlice, deadline.remainingTime()));
        // A writer that came and went with nothing said: the input is empty.
        if (::poll(&watch, 1, slice) > 0 && (watch.revents & POLLHUP) && !(watch.revents & POLLIN))
            return true;
    }
}

} // namespace

QString sizeText(qint64 bytes) {
    return QStringLiteral("%1 MiB").arg(bytes / kMiB);
}

Read read(const QString &path, qint64 limit, std::chrono::milliseconds writerWait) {
    Read result;
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        result.error = systemError(errno);
        return result;
    }
    struct stat status {};
    int error = ::fstat(fd, &status) == 0 ? 0 : errno;
    if (!error && S_ISDIR(status.st_mode)) {
        result.error = QStringLiteral("é uma pasta, não um arquivo");
    } else if (!error && S_ISREG(status.st_mode) && status.st_size > limit) {
        result.error = tooBig(limit);
    } else if (!error && S_ISFIFO(status.st_mode) &&
               !waitForWriter(fd, result.bytes, limit, writerWait, error)) {
        result.error =
            QStringLiteral("nenhum programa começou a escrever nele em %1 s")
                .arg(std::chrono::duration_cast<std::chrono::seconds>(writerWait).count());
    }
    if (result.error.isEmpty() && !error) {
        // From here on a read waits for its data, as any reader of a pipe or a device does.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0)
            error = errno;
        while (!error && result.bytes.size() <= limit) {
            const ssize_t got = readSome(fd, result.bytes, limit);
            if (got < 0)
                error = errno;
            if (got <= 0)
                break;
        }
        if (!error && result.bytes.size() > limit)
            result.error = tooBig(limit);
    }
    if (error)
        result.error = systemError(error);
    ::close(fd);
    if (!result.error.isEmpty())
        result.bytes.clear();
    return result;
}

} // namespace InputFile
