#include "ServeClipboardCommand.h"

#include "ClipboardHandover.h"
#include "ClipboardImage.h"
#include "Platform.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>

#include <optional>

#include <unistd.h>

namespace ServeClipboardCommand {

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

void leaveSession() {
    ::setsid();
}

int run(const QStringList &arguments) {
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

int start(const QStringList &arguments, int, char **argv) {
    leaveSession();
    if (Platform::prepareSession())
        return 1;
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    return run(arguments);
}

} // namespace ServeClipboardCommand
