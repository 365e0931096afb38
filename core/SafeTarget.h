#pragma once

#include "ExportFailure.h"

#include <QByteArray>
#include <QString>

// What may be written on the user's behalf, by the same rules whoever asks
// (the command line, the save panel, the autostart entry): nothing that
// someone else planted or owns is followed or replaced.
namespace SafeTarget {

// The name `filePath` stands for once its links are followed, each one only
// where the kernel's protection for links (fs.protected_symlinks) would
// follow it: a link in a folder that anyone may write and that has the
// sticky bit (/tmp) is followed only when it is ours or belongs to the
// folder's owner. Followed whether the machine turns that protection on or
// not. A link that fails the rule is refused, naming it.
ExportResult<QString> followLinks(const QString &filePath);

// A folder opened to be written into (an O_PATH descriptor), closed with the object.
class Folder {
public:
    Folder() = default;
    explicit Folder(int fd) : m_fd(fd) {}
    ~Folder();
    Folder(Folder &&other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    Folder &operator=(Folder &&other) noexcept;
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;

    int fd() const { return m_fd; }

private:
    int m_fd = -1;
};

// The folder that will take a new file, if it is ours, or root's and closed
// to everyone else or sticky (as /tmp is): in any other folder someone else
// could take away or swap what we put there. Anything else is refused,
// naming the folder; a folder that cannot be opened is the system's error.
ExportResult<Folder> openFolder(const QString &folder);

// Refuses to replace `name` in `folder` when it is a file the user could not
// write in place, with the system's words (what cp says there); a new name
// or a file we may write is fine.
ExportStatus mayReplace(const Folder &folder, const QByteArray &name);

// The system's description of `error`, in the user's language.
ExportFailure systemFailure(int error);

} // namespace SafeTarget
