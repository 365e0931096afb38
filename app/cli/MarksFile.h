#pragma once

#include "Annotation.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The marks of a capture as JSON: an array of objects with `tool` (a tool's
// raw value), `points` ([[x, y], …] in view points), `color` ("#RRGGBB" or
// "#RRGGBBAA"), `width` (points) and an optional `text`.
namespace MarksFile {

struct Parsed {
    QList<Annotation> annotations;
    // What is wrong and where, for the user; empty when the file was good.
    QString error;
};

Parsed parse(const QByteArray &json);

// "#RRGGBB" or "#RRGGBBAA"; nothing for any other text.
std::optional<QColor> parseColor(const QString &text);

} // namespace MarksFile
