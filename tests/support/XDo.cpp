/*
 * Runs xdotool and blocks until it exits, without turning this process's event loop meanwhile. The
 * window look-ups parse what run() returns, while steps() starts one process per step and stops at
 * the first that fails.
 */
#include "XDo.h"

#include <QProcess>
#include <QTest>

namespace XDo {

QByteArray run(const QStringList &arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput().trimmed();
}

bool steps(const QString &steps) {
    for (const QString &step : steps.split(QLatin1Char('|'))) {
        QProcess process;
        // "mousemove 10 20 | key Return" makes two runs. Arguments are split at single spaces, so
        // a double one would add an empty argument.
        process.start(QStringLiteral("xdotool"), step.trimmed().split(QLatin1Char(' ')));
        if (!process.waitForFinished(15000) || process.exitCode() != 0)
            return false;
        QTest::qWait(50);
    }
    return true;
}

QList<QByteArray> visibleWindows(const QString &name) {
    const QByteArray found =
        run({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
             QLatin1Char('^') + name + QLatin1Char('$')});
    // Splitting an empty array gives one empty entry, which would count as a window.
    return found.isEmpty() ? QList<QByteArray>() : found.split('\n');
}

QByteArray focusedWindow() {
    return run({QStringLiteral("getwindowfocus")});
}

} // namespace XDo
