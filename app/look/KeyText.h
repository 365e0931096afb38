#pragma once

#include <QString>

// Key combinations in the texts the user reads are written with the Mac's
// modifier glyphs ("⇧⌘Z"). Where the user presses Ctrl instead, they read
// as Ctrl+Shift+Z; all other text passes unchanged.
namespace KeyText {

// The text as this platform's keyboard names it.
QString forPlatform(const QString &text);

// Every run of modifier glyphs and the key after it spelled out in words, in
// the usual Ctrl, Alt, Shift order: "⇧⌘Z" is "Ctrl+Shift+Z", "⌃⇧1" is "Ctrl+Shift+1".
QString spelledOut(const QString &text);

} // namespace KeyText
