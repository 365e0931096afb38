#pragma once

#include <QStringList>

#include <cstdio>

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

} // namespace RenderCommand
