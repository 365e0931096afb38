#pragma once

// A stand-in for a desktop's clipboard manager on the test's X display: it
// owns CLIPBOARD_MANAGER and, when a program that ends asks it to save the
// clipboard (SAVE_TARGETS), takes the clipboard's image/png and keeps it.
// It answers on a thread of its own, while the test waits for the program.

#include <QByteArray>

#include <memory>

class ClipboardManager {
public:
    ClipboardManager();
    ~ClipboardManager();
    ClipboardManager(const ClipboardManager &) = delete;
    ClipboardManager &operator=(const ClipboardManager &) = delete;

    // Whether it holds CLIPBOARD_MANAGER.
    bool ready() const;
    // The PNG saved at the last request; empty when none came.
    QByteArray saved() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};
