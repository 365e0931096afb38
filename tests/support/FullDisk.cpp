/*
 * Mounts a 64 KiB tmpfs over a temporary folder and fills it with one file, cut back to leave the
 * room asked for. A failure in the constructor or in `fill` sets `m_why`, which also turns `ready`
 * false. Call `fill` only when `ready` is true: with nothing mounted, the filler would grow on the
 * file system beneath.
 */
#include "FullDisk.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

constexpr const char *kSize = "size=64k";
constexpr qint64 kPage = 4096;

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

FullDisk::FullDisk() {
    if (geteuid() != 0) {
        m_why = QStringLiteral("mounting a small file system needs root");
        return;
    }
    const QByteArray where = QFile::encodeName(m_mountPoint.path());
    if (mount("stillmark-test", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, kSize) != 0) {
        m_why = QStringLiteral("could not mount a tmpfs at %1: %2")
                    .arg(m_mountPoint.path(), systemError());
        return;
    }
    m_mounted = true;
    if (!QDir(m_mountPoint.path()).mkdir(QStringLiteral("Capturas")))
        m_why = QStringLiteral("could not make a folder on the tmpfs");
}

FullDisk::~FullDisk() {
    // Detaching works even while a file on the disk is still open. It happens before
    // `m_mountPoint` is destroyed, which then removes the bare folder.
    if (m_mounted)
        umount2(QFile::encodeName(m_mountPoint.path()).constData(), MNT_DETACH);
}

QString FullDisk::folder() const {
    return m_mountPoint.filePath(QStringLiteral("Capturas"));
}

bool FullDisk::fill(qint64 room) {
    const QByteArray filler = QFile::encodeName(m_mountPoint.filePath(QStringLiteral("filler")));
    const int fd = open(filler.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_why = QStringLiteral("could not make the filler: ") + systemError();
        return false;
    }
    const QByteArray page(kPage, 'x');
    qint64 written = 0;
    for (ssize_t n; (n = write(fd, page.constData(), size_t(page.size()))) > 0;)
        written += n;
    // Read before ftruncate and close can change errno; the loop must have ended for want of
    // space, not for another error.
    const bool full = errno == ENOSPC;
    // A room of 5000 rounds up to two pages, 8192 bytes, so 61440 written bytes are cut to 53248.
    // More room than was written makes `keep` negative, and the fill fails.
    const qint64 keep = written - (room + kPage - 1) / kPage * kPage;
    const bool trimmed = keep >= 0 && ftruncate(fd, keep) == 0;
    close(fd);
    struct statvfs disk {};
    const bool measured = statvfs(filler.constData(), &disk) == 0;
    if (!full || !trimmed || !measured || qint64(disk.f_bavail * disk.f_frsize) < room) {
        m_why = QStringLiteral("the tmpfs did not fill up as asked");
        return false;
    }
    return true;
}
