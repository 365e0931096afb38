#include "ClipboardHandover.h"

#include "ClipboardImage.h"
#include "Platform.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>

#include <optional>

#include <unistd.h>

namespace {

using Kind = ClipboardHandover::Content::Kind;

struct Request {
    Kind kind = Kind::png;
    QString file;
    std::optional<quint32> owner;
};

std::optional<Request> parse(const QStringList &arguments) {
    if (arguments.size() != 2 && arguments.size() != 4)
        return std::nullopt;
    Request request;
    if (arguments[0] == ClipboardHandover::kindOption(Kind::png))
        request.kind = Kind::png;
    else if (arguments[0] == ClipboardHandover::kindOption(Kind::text))
        request.kind = Kind::text;
    else
        return std::nullopt;
    request.file = arguments[1];
    if (arguments.size() == 4) {
        bool number = false;
        const quint32 owner = arguments[3].toUInt(&number);
        if (arguments[2] != u"--owner" || !number)
            return std::nullopt;
        request.owner = owner;
    }
    return request;
}

// The same offer as the copy it replaces: PNG then TIFF made on request, or plain text.
QMimeData *offer(Kind kind, const QByteArray &bytes) {
    if (kind == Kind::png)
        return new ClipboardImage(bytes);
    auto *data = new QMimeData;
    data->setText(QString::fromUtf8(bytes));
    return data;
}

} // namespace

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

void ClipboardHandover::leaveSession() {
    ::setsid();
}

int ClipboardHandover::serve(const QStringList &arguments) {
    const std::optional<Request> request = parse(arguments);
    if (!request)
        return 2;
    QFile file(request->file);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = file.readAll();
    file.remove(); // no copy of the capture left lying about
    if (bytes.isEmpty() || !Platform::takeClipboard(offer(request->kind, bytes), request->owner))
        return 1;
    QClipboard *clipboard = QGuiApplication::clipboard();
    QObject::connect(clipboard, &QClipboard::changed, [clipboard](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && !clipboard->ownsClipboard())
            QCoreApplication::exit(0);
    });
    return QGuiApplication::exec();
}
