/*
 * Picks the folder for the socket and lock, and looks up who holds the other end of a local
 * socket. find() tries XDG_RUNTIME_DIR first, then a per-user folder under the temporary
 * directory; either one must pass isPrivate().
 */
#include "RuntimeFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RuntimeFolder {

bool isPrivate(const QString &path) {
    struct stat status = {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    // lstat describes a link itself, so S_ISDIR is false even for a link to a good folder.
    return S_ISDIR(status.st_mode) && status.st_uid == ::getuid() &&
           (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

Found find(const QString &name) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && isPrivate(runtime))
        return {runtime, {}};
    const QString folder =
        QDir(QDir::tempPath()).filePath(name + QLatin1Char('-') + QString::number(::getuid()));
    // A new folder is ours by making it; one that was there must prove it.
    if (::mkdir(QFile::encodeName(folder).constData(), S_IRWXU) != 0 && errno != EEXIST)
        return {{}, QStringLiteral("não foi possível criar a pasta %1").arg(folder)};
    // EEXIST says only that the name is taken, perhaps by a file or a link, so the check decides.
    if (!isPrivate(folder))
        return {{},
                QStringLiteral("%1 não é uma pasta só deste usuário (modo 0700); apague-a ou "
                               "defina XDG_RUNTIME_DIR")
                    .arg(folder)};
    return {folder, {}};
}

std::optional<uid_t> peerUser(qintptr socket) {
    struct ucred credentials = {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(static_cast<int>(socket), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return std::nullopt;
    return credentials.uid;
}

} // namespace RuntimeFolder
