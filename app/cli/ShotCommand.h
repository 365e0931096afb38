#pragma once

#include <QRect>
#include <QStringList>

#include <cstdio>
#include <optional>

// `stillmark capture --full | --screen N | --region X,Y,L,A [--delay S]
//  [--annotations MARKS.json] --output FILE|-`: the screens taken without
// the editor, for scripts, the marks burnt in, the PNG written, and done.
namespace ShotCommand {

inline constexpr int kBadArguments = 2;
inline constexpr int kFailed = 1;

struct Options {
    enum class Area { full, screen, region };
    Area area = Area::full;
    int screen = 0;   // from 1, for Area::screen
    QRect region;     // desktop points, for Area::region
    double delay = 0; // seconds
    QString marks;
    QString output;
};

// Whether `arguments` (after the verb) ask for a capture without the editor.
bool isWanted(const QStringList &arguments);

// The options, or the one line that says what is wrong with them.
struct Parsed {
    Options options;
    QString error;
};
Parsed parse(const QStringList &arguments);

QString usage();

// Takes the screens now (after the delay), on the display of the running
// QGuiApplication, and writes the PNG; the status as `help` states it.
int run(const Options &options, FILE *out = stdout, FILE *err = stderr);

} // namespace ShotCommand
