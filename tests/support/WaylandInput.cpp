/*
 * Turns pointer and key requests into argument lists for two external tools and runs each to its
 * end. moveTo() and drag() go through run(), and both it and keys() end in runTool(), which turns
 * any failure into a GoogleTest failure and false.
 */
#include "WaylandInput.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace WaylandInput {

namespace {

QString number(qreal value) {
    // Fixed notation keeps exponents out of the arguments: 12.5 becomes "12.500".
    return QString::number(value, 'f', 3);
}

bool runTool(const QString &program, const QStringList &arguments) {
    QProcess process;
    // The tool's own error text goes straight to the test's stderr, next to the failure reported
    // below.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    // The client under test must keep reading its events meanwhile.
    const bool finished =
        QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 20000);
    const std::string command = (program + u' ' + arguments.join(u' ')).toStdString();
    if (!finished) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "did not finish: " << command;
        return false;
    }
    // An exit code means something only after a normal exit, so a crash is ruled out first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << "failed (" << process.exitCode() << "): " << command;
        return false;
    }
    return true;
}

} // namespace

bool run(const QStringList &commands) {
    return runTool(QStringLiteral(STILLMARK_WL_INPUT), commands);
}

bool moveTo(QPointF point) {
    return run({QStringLiteral("move"), number(point.x()), number(point.y())});
}

bool drag(QPointF from, QPointF to, int steps) {
    return run({QStringLiteral("drag"), number(from.x()), number(from.y()), number(to.x()),
                number(to.y()), QString::number(steps)});
}

bool keys(const QStringList &arguments) {
    return runTool(QStringLiteral("wtype"), arguments);
}

} // namespace WaylandInput
