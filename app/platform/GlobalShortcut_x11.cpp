// On X11 a hot key is a passive key grab on the root window: the server sends
// the press to us whichever window has the focus. A grab matches its modifiers
// exactly, so the key is grabbed once more for each combination of NumLock and
// CapsLock, which the user may have on. NumLock sits on whichever modifier the
// keyboard map puts it on. The grab is checked at once: another client holding
// the key makes the server refuse it with BadAccess, which is our failure.

#include "Backends.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <X11/keysym.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Returned when there is no X server to ask or its keyboard has no "1" key.
constexpr int noHotKey = -1;

constexpr uint16_t hotKeyModifiers = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;
constexpr uint16_t allModifiers = 0xff; // Shift, Lock, Control, Mod1 to Mod5

struct KeyboardMap {
    std::vector<xcb_keycode_t> keys; // the keys that type "1"
    uint16_t numLock = 0;
};

std::vector<xcb_keycode_t> keycodesOf(xcb_key_symbols_t *symbols, xcb_keysym_t keysym) {
    std::vector<xcb_keycode_t> keys;
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, keysym);
    for (xcb_keycode_t *code = codes; code && *code != XCB_NO_SYMBOL; ++code)
        keys.push_back(*code);
    std::free(codes);
    return keys;
}

uint16_t modifierOf(xcb_connection_t *connection, const std::vector<xcb_keycode_t> &keys) {
    xcb_get_modifier_mapping_reply_t *reply =
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
    if (!reply)
        return 0;
    uint16_t mask = 0;
    const xcb_keycode_t *map = xcb_get_modifier_mapping_keycodes(reply);
    const int perModifier = reply->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t key = map[modifier * perModifier + i];
            for (xcb_keycode_t wanted : keys) {
                if (key != XCB_NO_SYMBOL && key == wanted)
                    mask |= uint16_t(1u << modifier);
            }
        }
    }
    std::free(reply);
    return mask;
}

KeyboardMap readKeyboardMap(xcb_connection_t *connection) {
    KeyboardMap map;
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(connection);
    if (!symbols)
        return map;
    map.keys = keycodesOf(symbols, XK_1);
    map.numLock = modifierOf(connection, keycodesOf(symbols, XK_Num_Lock));
    xcb_key_symbols_free(symbols);
    return map;
}

class X11Grab final : public GlobalShortcut::Grab, public QAbstractNativeEventFilter {
public:
    X11Grab(xcb_connection_t *connection, xcb_window_t root, std::function<void()> pressed)
        : m_connection(connection), m_root(root), m_pressed(std::move(pressed)) {}

    ~X11Grab() override {
        if (QCoreApplication *app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
        for (const Key &key : m_grabbed)
            xcb_ungrab_key(m_connection, key.code, m_root, key.modifiers);
        xcb_flush(m_connection);
    }

    // 0 when every combination is ours; otherwise the server's error. The
    // combinations obtained before it are let go with this object.
    int grab(const KeyboardMap &map) {
        m_keys = map.keys;
        m_numLock = map.numLock;
        const uint16_t locks[] = {0, XCB_MOD_MASK_LOCK, m_numLock,
                                  uint16_t(XCB_MOD_MASK_LOCK | m_numLock)};
        for (xcb_keycode_t code : m_keys) {
            for (uint16_t lock : locks) {
                const Key key{code, uint16_t(hotKeyModifiers | lock)};
                if (alreadyGrabbed(key))
                    continue; // NumLock without a modifier of its own
                if (const int error = grabOne(key))
                    return error;
                m_grabbed.push_back(key);
            }
        }
        QCoreApplication::instance()->installNativeEventFilter(this);
        return 0;
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & ~0x80) != XCB_KEY_PRESS)
            return false;
        const auto *press = static_cast<const xcb_key_press_event_t *>(message);
        if (press->root != m_root || !isOurKey(press->detail))
            return false;
        const uint16_t ignored = XCB_MOD_MASK_LOCK | m_numLock;
        if ((press->state & allModifiers & ~ignored) != hotKeyModifiers)
            return false;
        m_pressed();
        return true;
    }

private:
    struct Key {
        xcb_keycode_t code;
        uint16_t modifiers;
    };

    int grabOne(const Key &key) {
        const xcb_void_cookie_t cookie =
            xcb_grab_key_checked(m_connection, 0, m_root, key.modifiers, key.code,
                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t *error = xcb_request_check(m_connection, cookie);
        const int code = error ? error->error_code : 0;
        std::free(error);
        return code;
    }

    bool alreadyGrabbed(const Key &key) const {
        for (const Key &held : m_grabbed) {
            if (held.code == key.code && held.modifiers == key.modifiers)
                return true;
        }
        return false;
    }

    bool isOurKey(xcb_keycode_t code) const {
        for (xcb_keycode_t key : m_keys) {
            if (key == code)
                return true;
        }
        return false;
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    std::function<void()> m_pressed;
    std::vector<xcb_keycode_t> m_keys;
    uint16_t m_numLock = 0;
    std::vector<Key> m_grabbed;
};

GlobalShortcut::Registration refused(int code) {
    GlobalShortcut::Registration registration;
    registration.code = code;
    if (code == XCB_ACCESS) {
        registration.state = GlobalShortcut::Registration::State::taken;
        registration.reason = QStringLiteral("Outro programa já usa Ctrl+Shift+1.");
    } else {
        registration.state = GlobalShortcut::Registration::State::unavailable;
        registration.reason =
            QStringLiteral("O servidor X recusou Ctrl+Shift+1 (erro %1).").arg(code);
    }
    return registration;
}

} // namespace

GlobalShortcut::Grabbed X11Platform::grabHotKey(GlobalShortcut::Pressed pressed) {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    const xcb_screen_t *screen =
        connection ? xcb_setup_roots_iterator(xcb_get_setup(connection)).data : nullptr;
    const KeyboardMap map = screen ? readKeyboardMap(connection) : KeyboardMap{};
    if (!screen || map.keys.empty()) {
        GlobalShortcut::Registration none;
        none.state = GlobalShortcut::Registration::State::unavailable;
        none.code = noHotKey;
        none.reason = QStringLiteral("O teclado não tem a tecla 1, ou não há servidor X.");
        return {nullptr, none};
    }
    auto grab = std::make_unique<X11Grab>(connection, screen->root, std::move(pressed));
    if (const int status = grab->grab(map))
        return {nullptr, refused(status)};
    GlobalShortcut::Registration registered;
    registered.state = GlobalShortcut::Registration::State::registered;
    return {std::move(grab), registered};
}
