#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

// Reads a command's input whole, whatever its path names: a file, a device,
// standard input's pipe (/dev/stdin) or a named pipe whose writer comes
// later. Nothing can make it read without end or wait for ever: past `limit`
// bytes it stops, and a named pipe that no program opens for writing within
// `writerWait` is given up.
namespace InputFile {

struct Read {
    QByteArray bytes;
    // What went wrong, for the user, without the path; empty on success.
    QString error;
};

Read read(const QString &path, qint64 limit, std::chrono::milliseconds writerWait);

// "64 MiB", as the limits are stated to the user.
QString sizeText(qint64 bytes);

} // namespace InputFile
