// Without a focused window a Wayland client cannot take the clipboard
// through Qt, so a detached copy of ours could not serve it. wl-copy can
// (through the compositor's data-control protocol, or a surface of its own):
// it reads the data, goes to the background and serves it until another
// client takes the clipboard.

#include "Backends.h"
#include "ClipboardHandover.h"

#include <QStandardPaths>

#include <utility>

namespace {

class WaylandClipboardHandover final : public ClipboardHandover {
public:
    explicit WaylandClipboardHandover(QString wlCopy) : m_wlCopy(std::move(wlCopy)) {}

    bool start(const Content &content) override {
        const QString type = content.kind == Content::Kind::png
                                 ? QStringLiteral("image/png")
                                 : QStringLiteral("text/plain;charset=utf-8");
        return startDetached(m_wlCopy, m_wlCopy, {QStringLiteral("--type"), type}, content.bytes);
    }

private:
    QString m_wlCopy;
};

} // namespace

std::unique_ptr<ClipboardHandover> WaylandPlatform::clipboardHandover() {
    QString wlCopy = QStandardPaths::findExecutable(QStringLiteral("wl-copy"));
    if (wlCopy.isEmpty())
        return nullptr;
    return std::make_unique<WaylandClipboardHandover>(std::move(wlCopy));
}
