/*
 * Replaces modifier glyphs with words in one pass: each run is gathered into a bit mask, so
 * repeated glyphs merge and the words come out in a fixed order whatever order the glyphs had.
 */
#include "KeyText.h"

#include <QStringList>

namespace {

enum Modifier { ctrl = 1, alt = 2, shift = 4 };

int modifierOf(QChar c) {
    switch (c.unicode()) {
    case 0x2318: // ⌘, pressed as Ctrl
    case 0x2303: // ⌃
        return ctrl;
    case 0x2325: // ⌥
        return alt;
    case 0x21E7: // ⇧
        return shift;
    default:
        return 0;
    }
}

QString words(int modifiers) {
    QString result;
    if (modifiers & ctrl)
        result += QStringLiteral("Ctrl+");
    if (modifiers & alt)
        result += QStringLiteral("Alt+");
    if (modifiers & shift)
        result += QStringLiteral("Shift+");
    return result;
}

} // namespace

namespace KeyText {

QString spelledOut(const QString &text) {
    QString result;
    result.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size();) {
        int modifiers = 0;
        qsizetype end = i;
        while (end < text.size() && modifierOf(text[end]) != 0)
            modifiers |= modifierOf(text[end++]);
        // A glyph run counts only when a key follows it.
        if (modifiers != 0 && end < text.size() && !text[end].isSpace()) {
            // For "⇧⌘Z" the mask is 4 | 1 = 5, giving "Ctrl+Shift+"; the Z is copied on the next
            // turn.
            result += words(modifiers);
            i = end;
        } else {
            // An ordinary character has an empty run, so the minimum of 1 copies it and keeps the
            // loop moving. Glyphs before a space or the end are copied as they are.
            result += text.mid(i, qMax<qsizetype>(end - i, 1));
            i = qMax(end, i + 1);
        }
    }
    return result;
}

} // namespace KeyText
