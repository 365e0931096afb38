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

// What a mark may hold, so that a file accepted cannot exhaust memory or
// place anything beyond a painter's reach: text in characters, coordinates
// (from the image's origin) and widths in image pixels, points × scale.
inline constexpr qsizetype kTextLimit = kMaxTextLength;
inline constexpr double kCoordinateLimit = 1e6;
inline constexpr double kWidthLimit = 1e4;

// `scale` is the image's pixels in each point, for the limits above.
Parsed parse(const QByteArray &json, double scale = 1);

// "#RRGGBB" or "#RRGGBBAA"; nothing for any other text.
std::optional<QColor> parseColor(const QString &text);

} // namespace MarksFile
