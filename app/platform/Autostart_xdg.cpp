// The user's XDG autostart entry, in the folder the base directory rules
// name; nothing goes into /etc/xdg/autostart.

#include "Autostart.h"

#include "AtomicFile.h"
#include "AutostartEntry_xdg.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::generic_category().message(error));
}

// Each missing level of `folder` made private (0700), as the base directory
// rules ask of the folders they name; zero, or the first failure's error.
int makeFolders(const QString &folder) {
    const QByteArray path = QFile::encodeName(folder);
    // The search starts at 1 to skip the root's slash: "/a/b" makes "/a", then, with no slash
    // left, the whole path as the last round.
    for (qsizetype end = path.indexOf('/', 1);; end = path.indexOf('/', end + 1)) {
        const QByteArray level = end < 0 ? path : path.left(end);
        // A level that already exists is passed over and keeps its own mode.
        if (::mkdir(level.constData(), 0700) != 0 && errno != EEXIST)
            return errno;
        if (end < 0)
            break;
    }
    // mkdir also answers EEXIST for a plain file, so the end result is checked; stat follows
    // links, so a link to a folder is accepted.
    struct stat made {};
    if (::stat(path.constData(), &made) != 0)
        return errno;
    return S_ISDIR(made.st_mode) ? 0 : ENOTDIR;
}

// Holds no state: each method asks AutostartEntry for the path again, so all of them work on the
// same file while the environment stays the same.
class XdgAutostart final : public Autostart {
public:
    QString location() const override { return AutostartEntry::path(); }

    std::optional<Failure> turnOn(const QString &binary) override {
        const QString folder = AutostartEntry::folder();
        // The folder has to exist before the entry can be written into it; zero means it does.
        if (const int error = makeFolders(folder))
            return Failure{QStringLiteral("criar a pasta"), folder, systemReason(error)};
        const QString entry = AutostartEntry::path();
        if (const ExportStatus failure = AtomicFile::write(entry, AutostartEntry::contents(binary)))
            return Failure{QStringLiteral("gravar"), entry, failure->description()};
        return std::nullopt;
    }

    std::optional<Failure> turnOff() override {
        const QString entry = AutostartEntry::path();
        // An entry that is already gone counts as turned off, so calling this twice succeeds.
        if (::unlink(QFile::encodeName(entry).constData()) != 0 && errno != ENOENT)
            return Failure{QStringLiteral("remover"), entry, systemReason(errno)};
        return std::nullopt;
    }

    bool isOn() const override {
        const QString entry = AutostartEntry::path();
        QFile file(entry);
        // A missing, unreadable or non-regular entry reads as off; the contents are judged only
        // once the file has opened.
        return QFileInfo(entry).isFile() && file.open(QIODevice::ReadOnly) &&
               AutostartEntry::startsAtLogin(file.readAll());
    }
};

} // namespace

std::unique_ptr<Autostart> Autostart::create() {
    return std::make_unique<XdgAutostart>();
}
