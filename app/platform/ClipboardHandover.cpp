#include "ClipboardHandover.h"

#include "ClipboardImage.h"
#include "Platform.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <optional>

namespace {

using Kind = ClipboardHandover::Content::Kind;

struct Request {
    Kind kind = Kind::png;
    std::optional<quint32> owner;
};

// Options only: the content comes on standard input, and a path among the
// arguments is one the verb does not know.
std::optional<Request> parse(const QStringList &arguments) {
    if (arguments.size() != 1 && arguments.size() != 3)
        return std::nullopt;
    Request request;
    if (arguments[0] == ClipboardHandover::kindOption(Kind::png))
        request.kind = Kind::png;
    else if (arguments[0] == ClipboardHandover::kindOption(Kind::text))
        request.kind = Kind::text;
    else
        return std::nullopt;
    if (arguments.size() == 3) {
        bool number = false;
        const quint32 owner = arguments[2].toUInt(&number);
        if (arguments[1] != u"--owner" || !number)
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

int ClipboardHandover::serve(const QStringList &arguments) {
    const std::optional<Request> request = parse(arguments);
    if (!request)
        return 2;
    const QByteArray bytes = takeStandardInput();
    if (bytes.isEmpty() || !Platform::takeClipboard(offer(request->kind, bytes), request->owner))
        return 1;
    // Whoever takes the clipboard, or only clears it: Qt may not see the
    // loss itself, so the window system is asked on every change.
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, [](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && !Platform::ownsClipboard())
            QCoreApplication::exit(0);
    });
    return QGuiApplication::exec();
}
