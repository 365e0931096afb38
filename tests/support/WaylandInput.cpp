#include "WaylandInput.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace WaylandInput {

namespace {

QString number(qreal value) {
    return QString::number(value, 'f', 3);
}

} // namespace

bool run(const QStringList &commands) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(STILLMARK_WL_INPUT), commands);
    // The client under test must keep reading its events meanwhile.
    const bool finished =
        QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 20000);
    if (!finished) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "wl_input did not finish: " << commands.join(' ').toStdString();
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << "wl_input failed (" << process.exitCode()
                      << "): " << commands.join(' ').toStdString();
        return false;
    }
    return true;
}

bool moveTo(QPointF point) {
    return run({QStringLiteral("move"), number(point.x()), number(point.y())});
}

bool drag(QPointF from, QPointF to, int steps) {
    return run({QStringLiteral("drag"), number(from.x()), number(from.y()), number(to.x()),
                number(to.y()), QString::number(steps)});
}

} // namespace WaylandInput
