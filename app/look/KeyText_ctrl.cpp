// Keyboards that press Ctrl where the Mac presses ⌘: every desktop but the
// Mac's.

#include "KeyText.h"

QString KeyText::forPlatform(const QString &text) {
    return spelledOut(text);
}
