#pragma once

#include <QString>
#include <QTemporaryDir>

// A file system of a few KiB mounted for one test, then filled: what a
// capture meets on a disk with no room left. Mounting needs root (as on the
// test machines); elsewhere `why` says what kept it from being mounted, for
// GTEST_SKIP.
class FullDisk {
public:
    FullDisk();
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    bool ready() const { return m_why.isEmpty(); }
    QString why() const { return m_why; }

    // An empty folder on the disk; the filling lives outside it.
    QString folder() const;
    // Takes up every free page but `room` bytes (rounded up to whole pages).
    // False, with `why`, when the disk would not fill as asked.
    bool fill(qint64 room = 0);

private:
    QTemporaryDir m_mountPoint;
    bool m_mounted = false;
    QString m_why;
};
