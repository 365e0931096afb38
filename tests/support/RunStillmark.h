#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

// How a run of the stillmark binary ended: its status (-1 when it crashed or
// did not finish within a minute) and what it wrote.
struct Outcome {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs `binary` with `environment` as it stands, in `folder` (this
// process's own when empty). Its standard input is a pipe that holds
// `input`, then ends.
inline Outcome runProgram(const QString &binary, const QStringList &arguments,
                          const QProcessEnvironment &environment, const QByteArray &input = {},
                          const QString &folder = {}) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(binary, arguments);
    process.waitForStarted();
    process.write(input);
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(60000);
    return {finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

// The session's environment without any display, as the command-line verbs
// must work without one.
inline QProcessEnvironment withoutDisplay() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("XDG_SESSION_TYPE"));
    environment.remove(QStringLiteral("STILLMARK_SESSION"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return environment;
}

// Runs the stillmark binary with no display at all.
inline Outcome runStillmark(const QStringList &arguments, const QByteArray &input = {}) {
    return runProgram(QStringLiteral(STILLMARK_BINARY), arguments, withoutDisplay(), input);
}
