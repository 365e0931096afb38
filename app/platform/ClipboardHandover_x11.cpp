// The clipboard goes to a detached copy of this binary. It takes the
// selection only while our window still owns it, checked and taken under a
// server grab: had another program copied something in the meantime, the
// older capture must not come back over it. Whether it still owns the
// selection later is asked of the server, not of Qt: a client that clears
// the clipboard before it copies leaves Qt believing it owns it still.

#include "Backends.h"
#include "ClipboardHandover.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr xcb_atom_t kNoAtom = XCB_ATOM_NONE;
constexpr xcb_window_t kNoWindow = XCB_WINDOW_NONE;

xcb_connection_t *connection() {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t clipboardAtom(xcb_connection_t *connection) {
    const char name[] = "CLIPBOARD";
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : kNoAtom;
    std::free(reply);
    return atom;
}

xcb_window_t owner(xcb_connection_t *connection, xcb_atom_t selection) {
    xcb_get_selection_owner_reply_t *reply = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr);
    const xcb_window_t window = reply ? reply->owner : kNoWindow;
    std::free(reply);
    return window;
}

class X11ClipboardHandover final : public ClipboardHandover {
public:
    bool start(const Content &content) override {
        xcb_connection_t *x = connection();
        if (!x)
            return false;
        const xcb_atom_t selection = clipboardAtom(x);
        const xcb_window_t ours = selection == kNoAtom ? kNoWindow : owner(x, selection);
        if (ours == kNoWindow)
            return false;
        return startDetached(runningBinary(), QCoreApplication::applicationFilePath(),
                             {QString::fromLatin1(kServeVerb), kindOption(content.kind),
                              QStringLiteral("--owner"), QString::number(ours)},
                             content.bytes);
    }
};

} // namespace

std::unique_ptr<ClipboardHandover> X11Platform::clipboardHandover() {
    return std::make_unique<X11ClipboardHandover>();
}

bool X11Platform::takeClipboard(QMimeData *data, std::optional<quint32> previousOwner) {
    QClipboard *clipboard = QGuiApplication::clipboard();
    xcb_connection_t *x = connection();
    const xcb_atom_t selection = x ? clipboardAtom(x) : kNoAtom;
    if (selection == kNoAtom) {
        delete data;
        return false;
    }
    // Qt sets the owner on this same connection, so the grab spans the check and the set.
    xcb_grab_server(x);
    const bool stillTheirs = !previousOwner || owner(x, selection) == *previousOwner;
    if (stillTheirs)
        clipboard->setMimeData(data);
    else
        delete data;
    xcb_ungrab_server(x);
    xcb_flush(x);
    return stillTheirs && clipboard->ownsClipboard();
}

bool X11Platform::ownsClipboard() {
    xcb_connection_t *x = connection();
    const xcb_atom_t selection = x ? clipboardAtom(x) : kNoAtom;
    if (selection == kNoAtom)
        return false;
    // Every window this connection makes has an id in the range the server gave it.
    const xcb_setup_t *setup = xcb_get_setup(x);
    const xcb_window_t window = owner(x, selection);
    return window != kNoWindow && (window & ~setup->resource_id_mask) == setup->resource_id_base;
}
