#include "WlClip.h"

#include <QSignalSpy>
#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace WlClip {

namespace {

// Through a file: Qt serves the clipboard with blocking writes from this
// thread, so a pipe back to this process could not be read meanwhile.
QByteArray paste(const QStringList &arguments) {
    QTemporaryFile output;
    if (!output.open()) {
        ADD_FAILURE() << "no temporary file for wl-paste";
        return {};
    }
    QProcess process;
    process.setStandardOutputFile(output.fileName());
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(QStringLiteral("wl-paste"), QStringList{QStringLiteral("--no-newline")} + arguments);
    if (!finished.wait(20000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "wl-paste did not finish";
        return {};
    }
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return output.readAll();
}

} // namespace

QByteArray read(const char *type) {
    return paste({QStringLiteral("--type"), QString::fromLatin1(type)});
}

QStringList types() {
    return QString::fromUtf8(paste({QStringLiteral("--list-types")}))
        .split(u'\n', Qt::SkipEmptyParts);
}

std::unique_ptr<QProcess> write(const QByteArray &text) {
    auto process = std::make_unique<QProcess>();
    // In the foreground, so that it ends with the test.
    process->start(QStringLiteral("wl-copy"), {QStringLiteral("--foreground")});
    process->write(text);
    process->closeWriteChannel();
    EXPECT_TRUE(process->waitForStarted());
    return process;
}

} // namespace WlClip
