#pragma once

#include <QByteArray>
#include <QString>

// Things a path can name besides a regular file, made inside a test's own
// folder: a device node (never the machine's own /dev entries, which a broken
// writer could replace), a named pipe and a listening socket.

// A character device node at `path` with the given numbers (1, 3 is the null
// device, 1, 7 the full one). Empty on success, otherwise why not, for
// GTEST_SKIP: making nodes needs root and a file system that allows them.
QString makeDevice(const QString &path, unsigned major, unsigned minor);

// A named pipe whose reading end is open (without blocking) from the start,
// so that a writer never waits for a reader. What a writer puts in stays in
// the pipe's buffer (64 KiB on Linux) until `drain` reads it.
class PipeReader {
public:
    explicit PipeReader(const QString &path);
    ~PipeReader();
    PipeReader(const PipeReader &) = delete;
    PipeReader &operator=(const PipeReader &) = delete;

    // Empty when the pipe is made and open; otherwise what went wrong.
    QString why() const { return m_why; }
    // Everything written so far.
    QByteArray drain();

private:
    int m_fd = -1;
    QString m_why;
};

// A unix socket bound, and so named, at `path` for the life of the object.
class BoundSocket {
public:
    explicit BoundSocket(const QString &path);
    ~BoundSocket();
    BoundSocket(const BoundSocket &) = delete;
    BoundSocket &operator=(const BoundSocket &) = delete;

    QString why() const { return m_why; }

private:
    int m_fd = -1;
    QString m_why;
};

// The kind of thing at `path`, not following a last link: "file", "folder",
// "link", "character device", "pipe", "socket", "other" or "nothing".
QString kindOf(const QString &path);
