#include "Command.h"

#include "Clock.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <utility>

extern char **environ;

Command::Command(std::vector<std::string> arguments, std::string output)
    : arguments(std::move(arguments)), output(std::move(output)) {}

// A command still running when the probe is done (a daemon's client that
// lingers) is left to run and be reaped by init, never killed: it may be
// the tool's own work in progress.
Command::~Command() {
    if (pid > 0)
        ended();
}

bool Command::start() {
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Without a file, its output goes nowhere: a tool that lives on after
    // the measurement must not hold the pipe the probe's own answer is read from.
    posix_spawn_file_actions_addopen(&actions, 1, output.empty() ? "/dev/null" : output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int failure = posix_spawnp(&pid, argv.front(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failure != 0) {
        errno = failure;
        pid = -1;
        return false;
    }
    return true;
}

bool Command::ended() {
    if (pid <= 0)
        return true;
    int raw = 0;
    if (waitpid(pid, &raw, WNOHANG) != pid)
        return false;
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    pid = -1;
    return true;
}

bool Command::waitFor(double ms) {
    const double deadline = monotonicMs() + ms;
    while (!ended()) {
        if (monotonicMs() >= deadline)
            return false;
        pause(1);
    }
    return true;
}
