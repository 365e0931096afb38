/*
 * Points the process's stderr descriptor at a temporary file for the object's lifetime. The
 * constructor keeps a duplicate of the original, text reads the file back, and the destructor
 * restores the original. If setup fails, both descriptors are -1, stderr stays as it was and text
 * returns an empty string.
 */
#include "StderrCapture.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

StderrCapture::StderrCapture() {
    std::fflush(stderr);
    std::FILE *file = std::tmpfile();
    if (!file)
        return;
    // The duplicate keeps the temporary file open after fclose below.
    m_capture = ::dup(::fileno(file));
    std::fclose(file);
    m_saved = m_capture < 0 ? -1 : ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (m_saved < 0 || ::dup2(m_capture, STDERR_FILENO) < 0) {
        if (m_saved >= 0)
            ::close(m_saved);
        if (m_capture >= 0)
            ::close(m_capture);
        m_saved = m_capture = -1;
    }
}

StderrCapture::~StderrCapture() {
    if (m_saved < 0)
        return;
    std::fflush(stderr);
    ::dup2(m_saved, STDERR_FILENO);
    ::close(m_saved);
    ::close(m_capture);
}

QString StderrCapture::text() const {
    if (m_capture < 0)
        return {};
    std::fflush(stderr);
    QByteArray bytes;
    // Enough for any library's complaint; more would be noise.
    constexpr qsizetype kMost = qsizetype(64) * 1024;
    char chunk[4096];
    ssize_t got = 0;
    off_t at = 0;
    // pread leaves the file offset alone; stderr shares it with m_capture, so a plain read would
    // move where later writes land.
    while (bytes.size() < kMost && (got = ::pread(m_capture, chunk, sizeof chunk, at)) > 0) {
        bytes.append(chunk, got);
        at += got;
    }
    static const QRegularExpression label(QStringLiteral("^lib\\w+ (error|warning): "));
    QStringList lines;
    for (QString line : QString::fromLocal8Bit(bytes).split(QLatin1Char('\n'))) {
        line = line.remove(label).trimmed();
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines.join(QStringLiteral("; "));
}
