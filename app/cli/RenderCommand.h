#pragma once

#include "MarksFile.h"

#include <QImage>
#include <QStringList>

#include <cstdio>

class QImageReader;

// `stillmark render IMAGE.png --annotations MARKS.json [--scale S]
//  [--selection X,Y,W,H] --output FILE|-`: what finishing a capture of that
// frozen image with those marks would deliver, without a screen.
namespace RenderCommand {

inline constexpr int kBadInput = 2;
inline constexpr int kWriteFailed = 1;

QString usage();
// The usage, what each option means and the exit statuses.
QString help();

// `arguments` are those after the verb. Errors go to `err` as one line each;
// with "-" as the output the PNG goes to `out`, and so does the help.
int run(const QStringList &arguments, FILE *out = stdout, FILE *err = stderr);

// The verb as the whole process: what it needs set up (an application, a
// display), then run(). `arguments` are those after the verb; `argc` and
// `argv` the program's own.
int start(const QStringList &arguments, int argc, char **argv);

// The marks file at `path` ("-" for standard input), read with the limits
// `help` states, drawn at `scale` image pixels a point; the error names the path.
MarksFile::Parsed loadMarks(const QString &path, double scale);

// The frozen image as `run` reads it from `reader` (a file there, bytes in memory in the fuzz
// target): whatever Qt decodes, at device-pixel ratio 1. A null image when it cannot be read;
// the reader's errorString() then says why.
QImage readImage(QImageReader &reader);

} // namespace RenderCommand
