/*
 * Reads and replaces the clipboard by running xclip, one process per call. The event loop runs
 * during the wait, because this process may itself own the selection and has to answer xclip.
 */
#include "XClip.h"

#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace XClip {

namespace {

QByteArray run(const QStringList &arguments, const QByteArray &input = {}) {
    QProcess process;
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(QStringLiteral("xclip"), arguments);
    // Null input means a read. Otherwise the channel is closed after the text, since xclip reads
    // up to end of file.
    if (!input.isNull()) {
        process.write(input);
        process.closeWriteChannel();
    }
    if (!finished.wait(20000)) {
        process.kill();
        ADD_FAILURE() << "xclip did not finish";
        return {};
    }
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

} // namespace

QByteArray read(const char *type) {
    return run({QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                QString::fromLatin1(type), QStringLiteral("-o")});
}

QList<QByteArray> targets() {
    // One target per line; a trailing newline would leave an empty last entry.
    return read("TARGETS").split('\n');
}

void write(const QByteArray &text) {
    // xclip leaves a child behind that serves the text until the next owner.
    run({QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")}, text);
}

} // namespace XClip
