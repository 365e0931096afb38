#include "ProcFs.h"

#include <QDir>
#include <QFile>

namespace ProcFs {

namespace {

QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

std::optional<pid_t> servingProcess(const QString &folder) {
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        const QList<QByteArray> argv =
            readAll(QStringLiteral("/proc/%1/cmdline").arg(entry)).split('\0');
        if (argv.size() < 3 || argv[1] != "serve-clipboard")
            continue;
        for (const QByteArray &argument : argv) {
            if (argument.startsWith(folder.toLocal8Bit()))
                return pid;
        }
    }
    return std::nullopt;
}

std::optional<QByteArray> startEnvironment(pid_t pid, const QByteArray &name) {
    const QByteArray prefix = name + '=';
    for (const QByteArray &entry : readAll(QStringLiteral("/proc/%1/environ").arg(pid)).split('\0'))
        if (entry.startsWith(prefix))
            return entry.mid(prefix.size());
    return std::nullopt;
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
