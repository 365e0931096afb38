// Times, from outside, what a screen-capture tool shows on the X server: the
// frozen screen painted after a hot key or a command, the screen given back,
// and an image offered and read on the clipboard. bench/peers.sh runs it
// around Stillmark and the other tools alike; it knows nothing of either.
//
//   peer_probe paint --at X,Y [--at X,Y...] --background RRGGBB [--timeout MS] -- COMMAND...
//       starts COMMAND and prints "painted MS X,Y RRGGBB" once any of the
//       pixels differs from the desktop's colour (which they must all show
//       at first): where it changed first, and to what
//   peer_probe clear --at X,Y... --background RRGGBB [--timeout MS] [-- COMMAND...]
//       prints "cleared MS" once all of them show the desktop again
//   peer_probe clipboard --type TYPE [--read FILE] [--timeout MS] -- COMMAND...
//       takes the clipboard, starts COMMAND and prints "offered MS" once
//       another client offers TYPE there; with --read, then "read MS BYTES"
//       once xclip has written all of it to FILE
//
// Every time is in milliseconds from the start of COMMAND. Exit status: 0
// measured, 1 bad arguments or no display, 2 the screen or clipboard was
// not as expected before the start, 3 timed out, 4 COMMAND failed.

#include "ClipboardWatch.h"
#include "Clock.h"
#include "Command.h"
#include "RootPixels.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

enum Exit { measured = 0, badUse = 1, notReady = 2, timedOut = 3, commandFailed = 4 };

// Between two polls of the server: fine enough for figures in tens of
// milliseconds, coarse enough to leave the cores to the tool.
constexpr double kPollMs = 1.0;
// How long a command may go on after its effect before the probe leaves it:
// enough for xdotool to end and be reaped.
constexpr double kLingerMs = 200;

struct Options {
    std::string verb;
    std::vector<Point> points;
    std::optional<std::uint32_t> background;
    std::string type;
    std::string readInto;
    double timeoutMs = 10000;
    std::vector<std::string> command;
};

int fail(Exit status, const std::string &line) {
    std::fprintf(stderr, "peer_probe: %s\n", line.c_str());
    return status;
}

std::optional<Point> parsePoint(const std::string &text) {
    Point p;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d,%d%c", &p.x, &p.y, &tail) != 2)
        return std::nullopt;
    return p;
}

std::optional<std::uint32_t> parseColour(std::string text) {
    if (!text.empty() && text.front() == '#')
        text.erase(0, 1);
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return std::nullopt;
    return std::uint32_t(std::strtoul(text.c_str(), nullptr, 16));
}

// An error message, or nothing when `options` holds a whole request.
std::optional<std::string> parse(int argc, char **argv, Options &options) {
    if (argc < 2)
        return "usage: peer_probe paint|clear|clipboard OPTIONS [-- COMMAND...]";
    options.verb = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--") {
            options.command.assign(argv + i + 1, argv + argc);
            break;
        }
        if (i + 1 >= argc)
            return argument + " needs a value";
        const std::string value = argv[++i];
        if (argument == "--at") {
            const std::optional<Point> p = parsePoint(value);
            if (!p)
                return "--at takes X,Y, not " + value;
            options.points.push_back(*p);
        } else if (argument == "--background") {
            options.background = parseColour(value);
            if (!options.background)
                return "--background takes RRGGBB, not " + value;
        } else if (argument == "--timeout") {
            options.timeoutMs = std::atof(value.c_str());
            if (options.timeoutMs <= 0)
                return "--timeout takes milliseconds, not " + value;
        } else if (argument == "--type") {
            options.type = value;
        } else if (argument == "--read") {
            options.readInto = value;
        } else {
            return "unknown option " + argument;
        }
    }
    if (options.verb == "paint" || options.verb == "clear") {
        if (options.points.empty() || !options.background)
            return options.verb + " needs --at and --background";
        if (options.verb == "paint" && options.command.empty())
            return "paint needs a COMMAND after --";
    } else if (options.verb == "clipboard") {
        if (options.type.empty() || options.command.empty())
            return "clipboard needs --type and a COMMAND after --";
    } else {
        return "unknown verb " + options.verb;
    }
    return std::nullopt;
}

std::string hex(std::uint32_t colour) {
    char text[8];
    std::snprintf(text, sizeof text, "%06x", colour);
    return text;
}

// The first point not showing `background`, or -1 when all of them do.
int firstOther(const std::vector<std::uint32_t> &colours, std::uint32_t background) {
    const auto it = std::find_if(colours.begin(), colours.end(),
                                 [background](std::uint32_t c) { return c != background; });
    return it == colours.end() ? -1 : int(it - colours.begin());
}

int started(Command &command) {
    if (command.start())
        return measured;
    return fail(commandFailed, "cannot start " + command.name() + ": " + std::strerror(errno));
}

int failedEarly(Command &command) {
    return fail(commandFailed, command.name() + " ended with status " +
                                   std::to_string(command.exitStatus()) + " before the effect");
}

// Polls the pixels until all of them show the desktop (`wantDesktop`) or
// any one does not; prints `word` and the time from `start`.
int watchPixels(const RootPixels &pixels, std::uint32_t background, bool wantDesktop,
                Command *command, double start, double timeoutMs, const char *word) {
    const double deadline = start + timeoutMs;
    for (;;) {
        const std::optional<std::vector<std::uint32_t>> colours = pixels.read();
        const double now = monotonicMs();
        if (!colours)
            return fail(badUse, "the server refused to give the root window's pixels");
        const int other = firstOther(*colours, background);
        if ((other < 0) == wantDesktop) {
            // Where the change showed first and in what colour, to tell a
            // tool's real frame from, say, a window mapped before its paint.
            if (other >= 0) {
                const Point p = pixels.points()[size_t(other)];
                std::printf("%s %.1f %d,%d %s\n", word, now - start, p.x, p.y,
                            hex((*colours)[size_t(other)]).c_str());
            } else {
                std::printf("%s %.1f\n", word, now - start);
            }
            return measured;
        }
        if (command && command->ended() && command->exitStatus() != 0)
            return failedEarly(*command);
        if (now >= deadline)
            return fail(timedOut, std::string("no change within ") +
                                      std::to_string(int(timeoutMs)) + " ms: waited for " +
                                      (wantDesktop ? "the desktop" : "a painted frame"));
        pause(kPollMs);
    }
}

int runPixels(xcb_connection_t *connection, xcb_screen_t *screen, const Options &options) {
    const RootPixels pixels(connection, screen, options.points);
    if (const std::optional<std::string> problem = pixels.problem())
        return fail(badUse, *problem);
    const bool paint = options.verb == "paint";
    if (paint) {
        const std::optional<std::vector<std::uint32_t>> before = pixels.read();
        if (!before)
            return fail(badUse, "the server refused to give the root window's pixels");
        const int other = firstOther(*before, *options.background);
        if (other >= 0) {
            const Point p = options.points[size_t(other)];
            return fail(notReady, "the screen shows " + hex((*before)[size_t(other)]) + " at " +
                                      std::to_string(p.x) + "," + std::to_string(p.y) +
                                      ", not the desktop's " + hex(*options.background));
        }
    }
    std::optional<Command> command;
    if (!options.command.empty())
        command.emplace(options.command);
    const double start = monotonicMs();
    if (command)
        if (const int status = started(*command))
            return status;
    const int status =
        watchPixels(pixels, *options.background, !paint, command ? &*command : nullptr, start,
                    options.timeoutMs, paint ? "painted" : "cleared");
    // A command that goes on (Flameshot's `gui` is the capture itself) is
    // left running: its end is not what is timed here.
    if (command)
        command->waitFor(kLingerMs);
    return status;
}

int runClipboard(xcb_connection_t *connection, xcb_screen_t *screen, const Options &options) {
    ClipboardWatch watch(connection, screen);
    if (!watch.own())
        return fail(notReady, "the probe could not take the clipboard");
    Command command(options.command);
    const double start = monotonicMs();
    const double deadline = start + options.timeoutMs;
    if (const int status = started(command))
        return status;
    for (;;) {
        if (watch.takenAway() && watch.offers(options.type, deadline - monotonicMs()))
            break;
        if (command.ended() && command.exitStatus() != 0)
            return failedEarly(command);
        if (monotonicMs() >= deadline)
            return fail(timedOut, "nothing offered " + options.type + " on the clipboard within " +
                                      std::to_string(int(options.timeoutMs)) + " ms");
        pause(kPollMs);
    }
    std::printf("offered %.1f\n", monotonicMs() - start);
    std::fflush(stdout);
    command.waitFor(std::max(0.0, deadline - monotonicMs()));
    if (options.readInto.empty())
        return measured;

    Command reader({"xclip", "-selection", "clipboard", "-t", options.type, "-o"},
                   options.readInto);
    if (const int status = started(reader))
        return status;
    if (!reader.waitFor(std::max(0.0, deadline - monotonicMs())))
        return fail(timedOut, "xclip did not finish reading " + options.type + " within " +
                                  std::to_string(int(options.timeoutMs)) + " ms");
    const double done = monotonicMs();
    struct stat file {};
    if (reader.exitStatus() != 0 || stat(options.readInto.c_str(), &file) != 0 || file.st_size == 0)
        return fail(commandFailed, "xclip could not read " + options.type + " from the clipboard");
    std::printf("read %.1f %lld\n", done - start, static_cast<long long>(file.st_size));
    return measured;
}

} // namespace

int main(int argc, char **argv) {
    Options options;
    if (const std::optional<std::string> error = parse(argc, argv, options))
        return fail(badUse, *error);
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection))
        return fail(badUse, "cannot open the display");
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const int status = options.verb == "clipboard" ? runClipboard(connection, screens.data, options)
                                                   : runPixels(connection, screens.data, options);
    std::fflush(stdout);
    xcb_disconnect(connection);
    return status;
}
