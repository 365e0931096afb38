#include "KeyText.h"

QString KeyText::forPlatform(const QString &text) {
    return spelledOut(text);
}
