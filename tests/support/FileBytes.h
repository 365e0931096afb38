#pragma once

// A file's bytes, read or written whole by a test.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

// Empty when there is nothing to read.
inline QByteArray contents(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}
