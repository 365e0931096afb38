/*
 * Lays out a small tree of folders, files and links with set owners and modes, then checks what a
 * writer did to it. The constructor builds the tree for one case and settles the target, the
 * landing and the expected refusal; an empty refusal stands for a write that goes through.
 * `throughHostilePlaces` builds each case anew, takes a `state` before and after the write, and
 * compares the two. Giving files to other users needs root.
 */
#include "HostilePlace.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// `path` and any missing parents, the last one with this owner and mode.
bool makeFolder(const QString &path, uid_t uid, gid_t gid, mode_t mode) {
    // The mode is set by chmod and not at creation, where the umask would take bits off: 0777 and
    // 01777 come out whole.
    const QByteArray name = QFile::encodeName(path);
    return QDir().mkpath(path) && ::chown(name.constData(), uid, gid) == 0 &&
           ::chmod(name.constData(), mode) == 0;
}

bool makeFile(const QString &path, const QByteArray &bytes, uid_t uid, gid_t gid, mode_t mode) {
    QFile file(path);
    const QByteArray name = QFile::encodeName(path);
    // QFile buffers what it is given, so the flush is what brings a failed write to light here.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush() &&
           ::chown(name.constData(), uid, gid) == 0 && ::chmod(name.constData(), mode) == 0;
}

// QFile::link takes the link's target first. `giveTo` changes the owner of the link itself, so the
// notes it points to stay the writer's.
bool makeLink(const QString &path, const QString &to, const LocalUser &owner) {
    return QFile::link(to, path) && giveTo(path, owner);
}

} // namespace

QList<HostilePlace::Case> HostilePlace::cases() {
    return {Case::othersLinkInSharedFolder, Case::ourLinkInSharedFolder, Case::readOnlyFile,
            Case::rootsFile, Case::othersFolder};
}

QString HostilePlace::name() const {
    return QDir(m_base.path()).relativeFilePath(m_target) + QStringLiteral(" (") +
           (m_refusal.isEmpty() ? QStringLiteral("written") : m_refusal) + u')';
}

HostilePlace::HostilePlace(Case which, const LocalUser &writer, const LocalUser &other,
                           const QString &leaf) {
    const QDir base(m_base.path());
    // For "autostart/stillmark.desktop" this is "autostart", and each place gets a folder of that
    // name below.
    const QString inner = QFileInfo(leaf).path(); // "." when the leaf is a bare name
    const QString home = base.filePath(QStringLiteral("home"));
    const QString shared = base.filePath(QStringLiteral("shared"));
    const QString others = base.filePath(QStringLiteral("other"));
    const QString notes = QDir(home).filePath(QStringLiteral("notes.txt"));
    struct Place {
        QString path;
        uid_t uid;
        gid_t gid;
        mode_t mode;
    };
    const Place places[] = {{home, writer.uid, writer.gid, 0755},
                            {shared, 0, 0, 01777},
                            {others, other.uid, other.gid, 0777}};
    // QTemporaryDir makes its folder for the owner alone; without this the writer could not reach
    // anything inside. From here on `made` carries the first failure along, and the steps after it
    // are skipped.
    bool made = ::chmod(QFile::encodeName(base.path()).constData(), 0755) == 0;
    for (const Place &place : places) {
        made = made && makeFolder(place.path, place.uid, place.gid, place.mode);
        if (inner != QStringLiteral("."))
            made = made &&
                   makeFolder(QDir(place.path).filePath(inner), place.uid, place.gid, place.mode);
    }
    made = made && makeFile(notes, "notas do usuário\n", writer.uid, writer.gid, 0644);

    const QByteArray denied = std::strerror(EACCES);
    switch (which) {
    case Case::othersLinkInSharedFolder:
    case Case::ourLinkInSharedFolder: {
        // Both cases differ only in the link's owner. Ours leaves `m_refusal` empty, and the bytes
        // land in the notes, not at the target, which must stay a link.
        const bool ours = which == Case::ourLinkInSharedFolder;
        m_place = shared;
        m_target = QDir(shared).filePath(leaf);
        m_landing = notes;
        made = made && makeLink(m_target, notes, ours ? writer : other);
        if (!ours)
            m_refusal =
                QStringLiteral("o link simbólico “%1” é de outro usuário, numa pasta compartilhada")
                    .arg(m_target);
        break;
    }
    case Case::readOnlyFile:
    case Case::rootsFile: {
        // The writer owns the folder, so the system would let it rename a new file over either of
        // these. Only the file's own owner and mode say no, and a writer that replaces the file
        // instead of opening it has to heed them.
        const bool roots = which == Case::rootsFile;
        m_place = home;
        m_target = m_landing = QDir(home).filePath(leaf);
        made = made && makeFile(m_target, "antes\n", roots ? 0 : writer.uid, roots ? 0 : writer.gid,
                                roots ? 0644 : 0444);
        m_refusal = QString::fromLocal8Bit(denied);
        break;
    }
    case Case::othersFolder:
        m_place = others;
        m_target = m_landing = QDir(others).filePath(leaf);
        // The folder's mode, 0777, would let the writer create the file, so this refusal is for
        // the folder's owner. cleanPath drops the "/." that a bare leaf leaves: "other/." is named
        // as "other".
        m_refusal = QStringLiteral("a pasta “%1” é de outro usuário")
                        .arg(QDir::cleanPath(QDir(others).filePath(inner)));
        break;
    }
    if (!made)
        m_why = QStringLiteral("could not lay out ") + name() + QStringLiteral(": ") +
                QString::fromLocal8Bit(std::strerror(errno));
}

QString HostilePlace::state(bool withLanding) const {
    QStringList lines;
    const QDir base(m_base.path());
    // Hidden and System bring in dot files, broken links and special files, so a temporary file
    // left behind shows up too. Links to folders are listed but not entered.
    QDirIterator entries(base.path(),
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        struct stat status {};
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
            continue;
        // The mode is in octal with the kind's bits in front: a regular file of mode 0644 shows as
        // 100644, the sticky shared folder as 41777. A file that turns into a link or changes its
        // mode therefore changes its line.
        QString line = QStringLiteral("%1 %2:%3 %4 ")
                           .arg(base.relativeFilePath(path))
                           .arg(status.st_uid)
                           .arg(status.st_gid)
                           .arg(status.st_mode, 0, 8);
        if (S_ISLNK(status.st_mode)) {
            line += QStringLiteral("-> ") + QFileInfo(path).symLinkTarget();
        } else if (S_ISREG(status.st_mode) && (withLanding || path != m_landing)) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                line += QString::fromLatin1(file.readAll().toHex());
        }
        lines.append(line);
    }
    // A folder's entries come in no fixed order; sorting makes two states comparable as text.
    lines.sort();
    return lines.join(u'\n');
}

void throughHostilePlaces(
    const std::function<void(const HostilePlace &place, const LocalUser &writer)> &write,
    const QString &leaf) {
    const std::optional<LocalUser> writer = ordinaryUser();
    const std::optional<LocalUser> other = otherUser();
    if (!writer || !other)
        GTEST_SKIP() << kNeedsLocalUsers;
    for (const HostilePlace::Case which : HostilePlace::cases()) {
        const HostilePlace place(which, *writer, *other, leaf);
        SCOPED_TRACE(place.name().toStdString());
        ASSERT_EQ(place.why().toStdString(), "");
        const QString before = place.state();
        const QString beforeButLanding = place.state(false);
        // An ASSERT inside `write` only leaves that function; this stops the remaining cases as
        // well.
        ASSERT_NO_FATAL_FAILURE(write(place, *writer));
        // Only the landing's bytes are left out here: its owner, mode and kind are still compared,
        // and so is the link that led to it.
        if (place.refusal().isEmpty())
            EXPECT_EQ(place.state(false).toStdString(), beforeButLanding.toStdString());
        else
            EXPECT_EQ(place.state().toStdString(), before.toStdString());
    }
}

void expectVerbAnswer(const HostilePlace &place, int status, const QByteArray &err,
                      const QString &line) {
    const bool refused = !place.refusal().isEmpty();
    EXPECT_EQ(status, refused ? 1 : 0);
    // The whole error output is compared, so an extra warning fails the check even when the status
    // is right.
    EXPECT_EQ(QString::fromUtf8(err).toStdString(),
              refused ? (line + u'\n').toStdString() : std::string());
}
