/*
 * Makes device nodes, pipes and sockets at a given path, and tells what kind of thing a path
 * holds. Failures come back as text, not as exceptions: from `makeDevice` directly, from the two
 * classes through `why`, which a test has to look at before it uses the object. The classes own
 * their descriptor and close it when they go.
 */
#include "FileKinds.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Reads errno, so it has to run before another call can change it.
QString systemError(const char *what) {
    return QString::fromLatin1(what) + QStringLiteral(": ") +
           QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

QString makeDevice(const QString &path, unsigned major, unsigned minor) {
    const QByteArray name = QFile::encodeName(path);
    if (::mknod(name.constData(), S_IFCHR | 0666, makedev(major, minor)) != 0)
        return systemError("mknod");
    // A file system mounted nodev keeps the node but refuses to open it.
    const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        // The text is made before the unlink, which may set errno anew. The node goes, as nobody
        // could write to it.
        QString why = systemError("opening a device node");
        ::unlink(name.constData());
        return why;
    }
    ::close(fd);
    return {};
}

PipeReader::PipeReader(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    if (::mkfifo(name.constData(), 0666) != 0) {
        m_why = systemError("mkfifo");
        return;
    }
    // Without O_NONBLOCK this open would wait for a writer, and `drain` would wait for more bytes
    // on an empty pipe.
    m_fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        m_why = systemError("opening the pipe");
}

PipeReader::~PipeReader() {
    if (m_fd >= 0)
        ::close(m_fd);
}

QByteArray PipeReader::drain() {
    QByteArray bytes;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(m_fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the pipe is empty and no writer has it open; a negative result is EAGAIN when
        // a writer still does, or another error. Either way, what was read so far is the answer.
        if (got <= 0)
            return bytes;
        bytes.append(chunk, got);
    }
}

BoundSocket::BoundSocket(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // One byte is kept for the closing zero, which the zeroed `address` supplies: where sun_path
    // has 108 bytes, as on Linux, a name may have 107.
    if (size_t(name.size()) >= sizeof address.sun_path) {
        m_why = QStringLiteral("socket path too long: ") + path;
        return;
    }
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        m_why = systemError("socket");
        return;
    }
    if (::bind(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(m_fd, 1) != 0)
        m_why = systemError("bind");
}

BoundSocket::~BoundSocket() {
    if (m_fd >= 0)
        ::close(m_fd);
}

QString kindOf(const QString &path) {
    struct stat status {};
    // Any failure of lstat counts as "nothing", not only a missing name.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("nothing");
    switch (status.st_mode & S_IFMT) {
    case S_IFREG:
        return QStringLiteral("file");
    case S_IFDIR:
        return QStringLiteral("folder");
    case S_IFLNK:
        return QStringLiteral("link");
    case S_IFCHR:
        return QStringLiteral("character device");
    case S_IFIFO:
        return QStringLiteral("pipe");
    case S_IFSOCK:
        return QStringLiteral("socket");
    default:
        return QStringLiteral("other");
    }
}
