#include "ProcFs.h"

#include <QDir>
#include <QFile>

namespace ProcFs {

namespace {

QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Not a zombie waiting for its parent.
bool alive(pid_t pid) {
    const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype end = stat.lastIndexOf(')');
    return end >= 0 && stat.mid(end + 2, 1) != "Z";
}

} // namespace

QList<pid_t> servingProcesses(const QString &runtime) {
    QList<pid_t> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        const QList<QByteArray> argv =
            readAll(QStringLiteral("/proc/%1/cmdline").arg(entry)).split('\0');
        if (argv.size() < 2 || argv[1] != "serve-clipboard")
            continue;
        if (startEnvironment(pid, "XDG_RUNTIME_DIR") == runtime.toLocal8Bit() && alive(pid))
            found.append(pid);
    }
    return found;
}

std::optional<pid_t> servingProcess(const QString &runtime) {
    const QList<pid_t> found = servingProcesses(runtime);
    return found.isEmpty() ? std::nullopt : std::optional<pid_t>(found.first());
}

std::optional<QByteArray> startEnvironment(pid_t pid, const QByteArray &name) {
    const QByteArray prefix = name + '=';
    for (const QByteArray &entry : readAll(QStringLiteral("/proc/%1/environ").arg(pid)).split('\0'))
        if (entry.startsWith(prefix))
            return entry.mid(prefix.size());
    return std::nullopt;
}

qint64 residentKiB(pid_t pid) {
    for (const QByteArray &line : readAll(QStringLiteral("/proc/%1/status").arg(pid)).split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

qint64 anonHugePagesKiB(pid_t pid) {
    const QByteArray rollup = readAll(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    for (const QByteArray &line : rollup.split('\n'))
        if (line.startsWith("AnonHugePages:"))
            return line.mid(14).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

std::optional<Mapping> mappingHolding(const void *address) {
    const auto wanted = reinterpret_cast<quintptr>(address);
    std::optional<Mapping> found;
    for (const QByteArray &line : readAll(QStringLiteral("/proc/self/smaps")).split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        const QList<QByteArray> range = fields.value(0).split('-');
        bool isRange = range.size() == 2;
        const quintptr start = isRange ? range[0].toULongLong(&isRange, 16) : 0;
        if (isRange && fields.size() >= 5) { // a mapping's first line
            if (found)
                break; // its lines are over
            const quintptr end = range[1].toULongLong(nullptr, 16);
            if (wanted >= start && wanted < end)
                found = Mapping{start, end, fields.value(5), {}};
        } else if (found && fields.value(0) == "VmFlags:") {
            found->flags = fields.mid(1);
        }
    }
    return found;
}

} // namespace ProcFs
