#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

#include <sys/types.h>

// What the kernel says of a process, read from /proc.
namespace ProcFs {

// The processes running the hidden serving verb that were started with
// `runtime` as their XDG_RUNTIME_DIR (a test's own), zombies left out.
QList<pid_t> servingProcesses(const QString &runtime);
// The first of them; nothing when there is none.
std::optional<pid_t> servingProcess(const QString &runtime);

// `name` in the environment `pid` was started with; nothing when unset or
// when the process is gone.
std::optional<QByteArray> startEnvironment(pid_t pid, const QByteArray &name);

// The resident memory of `pid` in KiB (VmRSS); -1 when it cannot be read.
qint64 residentKiB(pid_t pid);

// Anonymous memory of `pid` in transparent huge pages, in KiB (smaps_rollup);
// -1 when it cannot be read.
qint64 anonHugePagesKiB(pid_t pid);

// The mapping of this process that holds `address`, as /proc/self/smaps has it.
struct Mapping {
    quintptr start = 0;
    quintptr end = 0;
    QByteArray path;         // empty for anonymous memory
    QList<QByteArray> flags; // VmFlags: "hg" where huge pages were asked for
};
std::optional<Mapping> mappingHolding(const void *address);

} // namespace ProcFs
