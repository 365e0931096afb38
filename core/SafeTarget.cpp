// Whose file, whose link, whose folder. AtomicFile follows links itself
// (to keep a link a link, it renames over the file at the end of the chain),
// so the kernel never follows them and its protection for links planted in
// /tmp never applies: without the rules here, another user's link in /tmp
// would have us replace any file of ours it points at. Each step works on a
// descriptor of the folder that holds the name, so that what was looked at
// is what is written.
//
// The rules, in full:
//  - a link is followed when it is ours, or when its folder is not both
//    writable by everyone and sticky, or when it belongs to that folder's
//    owner (the kernel's fs.protected_symlinks, always on here);
//  - a new file goes only into a folder that is ours, or root's and not
//    writable by everyone unless sticky (/tmp is fine, a root folder open
//    to all without the sticky bit is not); a folder of any other user is
//    refused even when we may write into it, since its owner could take
//    away or swap what we put there;
//  - an existing file is replaced only when we could write it in place
//    (access as the effective user, as an open would be judged): a
//    read-only file, or a file of root's or of another user's that we may
//    not write, is refused with the system's "permission denied", as cp
//    refuses it.

#include "SafeTarget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeTarget {

namespace {

constexpr int kMaxLinks = 40; // as the kernel's own limit

QString shown(const QString &path) {
    return QDir::toNativeSeparators(QDir::cleanPath(QDir(path).absolutePath()));
}

int openPath(const QString &folder) {
    return ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

bool kernelWouldFollow(const struct stat &link, const struct stat &folder) {
    const mode_t shared = S_ISVTX | S_IWOTH;
    return link.st_uid == ::geteuid() || (folder.st_mode & shared) != shared ||
           link.st_uid == folder.st_uid;
}

} // namespace

Folder::~Folder() {
    if (m_fd >= 0)
        ::close(m_fd);
}

Folder &Folder::operator=(Folder &&other) noexcept {
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

ExportFailure systemFailure(int error) {
    return ExportFailure::system(QString::fromLocal8Bit(std::generic_category().message(error)));
}

// A name that is not a link, or cannot be looked at, ends the chain: the
// write that follows says what is wrong with it.
ExportResult<QString> followLinks(const QString &filePath) {
    QString current = filePath;
    for (int depth = 0; depth < kMaxLinks; ++depth) {
        const QFileInfo info(current);
        const QByteArray name = QFile::encodeName(info.fileName());
        const Folder folder(openPath(info.path()));
        struct stat link {};
        struct stat place {};
        if (folder.fd() < 0 || name.isEmpty() ||
            ::fstatat(folder.fd(), name.constData(), &link, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISLNK(link.st_mode) || ::fstat(folder.fd(), &place) != 0)
            return current;
        if (!kernelWouldFollow(link, place))
            return ExportFailure::system(
                QStringLiteral("o link simbólico “%1” é de outro usuário, numa pasta compartilhada")
                    .arg(QDir::toNativeSeparators(current)));
        QByteArray text(PATH_MAX, '\0');
        const ssize_t size = ::readlinkat(folder.fd(), name.constData(), text.data(), text.size());
        if (size < 0 || size >= text.size())
            return current;
        text.truncate(size);
        const QString next = QFile::decodeName(text);
        current = QDir::isAbsolutePath(next) ? next : info.path() + QLatin1Char('/') + next;
    }
    return current;
}

ExportResult<Folder> openFolder(const QString &folder) {
    Folder opened(openPath(folder));
    struct stat status {};
    if (opened.fd() < 0 || ::fstat(opened.fd(), &status) != 0)
        return systemFailure(errno);
    if (status.st_uid == ::geteuid())
        return opened;
    if (status.st_uid != 0)
        return ExportFailure::system(
            QStringLiteral("a pasta “%1” é de outro usuário").arg(shown(folder)));
    if ((status.st_mode & S_IWOTH) != 0 && (status.st_mode & S_ISVTX) == 0)
        return ExportFailure::system(
            QStringLiteral("a pasta “%1” pode ser alterada por qualquer usuário")
                .arg(shown(folder)));
    return opened;
}

ExportStatus mayReplace(const Folder &folder, const QByteArray &name) {
    struct stat existing {};
    if (::fstatat(folder.fd(), name.constData(), &existing, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(existing.st_mode))
        return std::nullopt;
    if (::faccessat(folder.fd(), name.constData(), W_OK, AT_EACCESS) != 0)
        return systemFailure(errno);
    return std::nullopt;
}

} // namespace SafeTarget
