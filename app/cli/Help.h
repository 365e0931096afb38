#pragma once

#include <QStringList>

#include <cstdio>
#include <optional>

// The help texts of the command line: the overall one and each public
// verb's, from one table, so that `stillmark help VERB` and
// `stillmark VERB --help` cannot drift apart. Everything here runs before
// any display or image memory is set up.
namespace Help {

inline constexpr int kBadArguments = 2;

// A verb of the command line: its name, its help (none for the hidden
// verbs, which are for the program itself, not for people) and how it runs
// as the whole process, from the arguments after it and the program's own
// argc and argv.
struct Verb {
    const char *name;
    QString (*help)();
    int (*start)(const QStringList &arguments, int argc, char **argv);
};

// The verb called `name`, hidden ones included; nothing for any other word.
const Verb *verb(const QString &name);

// `stillmark --help`: what the program does, its verbs and its options.
QString overall();

// The help of a public verb; nothing for any other word, the hidden verbs included.
std::optional<QString> ofVerb(const QString &name);

// Answers the help requests among `arguments` (those after the program's
// name): `--help`, `-h`, `help [VERB]`, and a public verb with `--help` or
// `-h` anywhere after it. Returns the status when it answered, nothing when
// the arguments ask for something else.
std::optional<int> answer(const QStringList &arguments, FILE *out = stdout, FILE *err = stderr);

} // namespace Help
