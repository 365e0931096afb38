#include "ClipboardHandover.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

ClipboardHandover::ClipboardHandover() = default;
ClipboardHandover::~ClipboardHandover() = default;

QString ClipboardHandover::kindOption(Content::Kind kind) {
    return kind == Content::Kind::png ? QStringLiteral("--png") : QStringLiteral("--text");
}

QString ClipboardHandover::privateFile(const QByteArray &bytes) {
    // The runtime folder is the user's own and in memory: a screenshot need
    // not touch the disk on its way to the clipboard.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString base =
        !runtime.isEmpty() && QFileInfo(runtime).isDir() ? runtime : QDir::tempPath();
    m_folder =
        std::make_unique<QTemporaryDir>(QDir(base).filePath(QStringLiteral("stillmark-XXXXXX")));
    if (!m_folder->isValid())
        return {};
    QString path = m_folder->filePath(QStringLiteral("clipboard"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(bytes) != bytes.size() || !file.flush())
        return {};
    return path;
}

bool ClipboardHandover::startDetached(const QString &program, const QStringList &arguments,
                                      const QString &input) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(input.isEmpty() ? QProcess::nullDevice() : input);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // Holding no folder that someone may want to unmount.
    process.setWorkingDirectory(QDir::rootPath());
    return process.startDetached();
}
