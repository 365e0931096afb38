#pragma once

#include "ExportFailure.h"

#include <QByteArray>
#include <QString>

// Writes a file whole or not at all, for anything the user takes away.
namespace AtomicFile {

// Replaces `filePath` with `bytes`: on success the file holds them and has
// reached the disk; on any failure the target is as it was, no temporary
// file is left and the failure carries the system's description. A link is
// followed, and a replaced file keeps its permissions. An existing target
// that is not a regular file is never replaced: a device or a pipe is written
// into directly (a failure is the system's, as with any write), a folder or a
// socket is refused with a description of its own. Nothing that is not ours
// is followed or replaced (see SafeTarget): another user's link in a shared
// folder, a folder of another user, a file we could not write in place are
// refused, each in one line.
ExportStatus write(const QString &filePath, const QByteArray &bytes);

} // namespace AtomicFile
