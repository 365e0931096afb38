/*
 * Picks what this run does from its arguments and returns the exit status. The version comes
 * first, then whatever Help answers, then a known verb; only a bare run or a lone --background
 * starts the app itself. Other input is reported on stderr with the general help and ends with 2.
 */
#include "Help.h"
#include "Platform.h"
#include "StillmarkApp.h"
#include "Terminal.h"

#include <QStringList>

#include <cstring>
#include <optional>

int main(int argc, char **argv) {
    // An empty string stands in for a missing argument, so the comparisons below never see a null
    // pointer.
    const char *verb = argc > 1 ? argv[1] : "";
    if (std::strcmp(verb, "--version") == 0) {
        Terminal::say(stdout, QStringLiteral("stillmark " STILLMARK_VERSION));
        return 0;
    }
    // Qt takes the options it knows out of argv, so read ours before any application is made.
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words.append(QString::fromLocal8Bit(argv[i]));
    if (const std::optional<int> status = Help::answer(words))
        return *status;
    // The verb gets the words after its own name, but argc and argv whole.
    if (const Help::Verb *known = Help::verb(QString::fromLocal8Bit(verb)))
        return known->start(words.mid(1), argc, argv);
    const bool background = argc == 2 && std::strcmp(verb, "--background") == 0;
    if (argc == 1 || background) {
        // A value here is the reason the session cannot be used, and the run ends before the app
        // starts.
        if (const std::optional<QString> none = Platform::prepareSession()) {
            Terminal::say(stderr, QStringLiteral("stillmark: ") + *none);
            return 1;
        }
        return StillmarkApp::main(argv, background ? StillmarkApp::Start::background
                                                   : StillmarkApp::Start::home);
    }
    if (std::strcmp(verb, "--background") == 0) {
        // A lone --background has returned above, so argv[2] exists here.
        Terminal::say(stderr, QStringLiteral("stillmark: argumento inesperado: ") +
                                  QString::fromLocal8Bit(argv[2]) + QLatin1Char('\n'));
        Terminal::say(stderr, Help::overall());
        return 2;
    }
    // Name the word we do not know before all the ones we do.
    const QString unknown = QString::fromLocal8Bit(verb);
    Terminal::say(stderr, (verb[0] == '-' ? QStringLiteral("stillmark: opção desconhecida: ")
                                          : QStringLiteral("stillmark: verbo desconhecido: ")) +
                              unknown + QLatin1Char('\n'));
    Terminal::say(stderr, Help::overall());
    return 2;
}
