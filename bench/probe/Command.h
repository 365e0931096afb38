#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// The command whose effect the probe times: started without a shell, its
// standard output optionally sent to a file, and watched without blocking
// so the probe can keep polling the server while it runs.
class Command {
public:
    explicit Command(std::vector<std::string> arguments, std::string output = {});
    ~Command();
    Command(const Command &) = delete;
    Command &operator=(const Command &) = delete;

    // False, with errno set, when the program could not be started.
    bool start();
    // True once it has ended; its status is then exitStatus().
    bool ended();
    // Waits up to `ms` for it to end.
    bool waitFor(double ms);
    // The exit code, or 128 + the signal that ended it.
    int exitStatus() const { return status; }
    const std::string &name() const { return arguments.front(); }

private:
    std::vector<std::string> arguments;
    std::string output;
    pid_t pid = -1;
    int status = -1;
};
