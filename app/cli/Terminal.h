#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>

// What the verbs write for people and scripts, one way for all of them.
namespace Terminal {

// `text` and a line break, in UTF-8 whatever the locale, flushed at once so
// that the lines of both streams keep their order in one terminal.
void say(FILE *stream, const QString &text);

// The PNG to `output`, written atomically, or to `out` for "-". Returns 0,
// or `failed` after one line on `err`, begun with `who` ("stillmark render").
int writePng(const QByteArray &png, const QString &output, const QString &who, int failed,
             FILE *out, FILE *err);

} // namespace Terminal
