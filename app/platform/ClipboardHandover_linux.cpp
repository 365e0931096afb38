// How a handover starts its process on Linux. QProcess::startDetached of
// Qt 6.4 passes every descriptor of ours on to the child (a caller's pipe
// would then stay open until the clipboard changes hands), wants a file for
// standard input and runs whatever file sits at the path it is given; so
// the child is made here: twice forked (nobody waits for it), in a session
// of its own, its input an anonymous memory file, everything else closed.
// Between fork and exec only async-signal-safe calls: this process has threads.

#include "ClipboardHandover.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// Closes every descriptor from `first` on.
void closeFrom(int first) {
    if (::close_range(unsigned(first), ~0U, 0) == 0)
        return;
    rlimit limit{};
    const rlim_t last = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                            ? limit.rlim_cur
                            : 65536;
    for (rlim_t fd = rlim_t(first); fd < last; ++fd)
        ::close(int(fd));
}

// Hands the parent the reason the start failed, then ends.
[[noreturn]] void fail(int report) {
    const int error = errno;
    [[maybe_unused]] const ssize_t told = ::write(report, &error, sizeof error);
    ::_exit(127);
}

// Runs in the grandchild: the descriptors it keeps, then `program`. On
// failure the error number goes to `report` (close-on-exec, so an exec
// that works closes it with nothing written).
[[noreturn]] void become(const char *program, char *const argv[], int input, int null, int report) {
    ::setsid();
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &standard, nullptr);
    // Above the three standard ones, so that the moves below overwrite none of these.
    int kept = ::fcntl(report, F_DUPFD_CLOEXEC, 3);
    const int data = ::fcntl(input, F_DUPFD, 3);
    const int empty = ::fcntl(null, F_DUPFD, 3);
    if (kept < 0 || data < 0 || empty < 0 || ::dup2(data, STDIN_FILENO) < 0 ||
        ::dup2(empty, STDOUT_FILENO) < 0 || ::dup2(empty, STDERR_FILENO) < 0 ||
        (kept != 3 && ::dup3(kept, 3, O_CLOEXEC) < 0) || ::chdir("/") < 0)
        fail(kept < 0 ? report : kept);
    closeFrom(4);
    ::execve(program, argv, environ);
    fail(3);
}

// A descriptor of an anonymous file holding `bytes`, at its start; -1 when it cannot be had.
int memoryFile(const QByteArray &bytes) {
    const int fd = ::memfd_create("stillmark-clipboard", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            ::close(fd);
            return -1;
        }
        done += written;
    }
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

QString ClipboardHandover::runningBinary() {
    // The kernel's link to the open file of the running program, not a path to look up again.
    return QStringLiteral("/proc/self/exe");
}

bool ClipboardHandover::startDetached(const QString &program, const QString &name,
                                      const QStringList &arguments, const QByteArray &input) {
    // Everything the child needs, made before the fork.
    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> words{QFile::encodeName(name)};
    for (const QString &argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    argv.reserve(words.size() + 1);
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const int data = memoryFile(input);
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    int report[2] = {-1, -1};
    bool started = data >= 0 && null >= 0 && ::pipe2(report, O_CLOEXEC) == 0;
    if (started) {
        const pid_t child = ::fork();
        if (child == 0) {
            const pid_t grandchild = ::fork();
            if (grandchild == 0)
                become(path.constData(), argv.data(), data, null, report[1]);
            ::_exit(grandchild > 0 ? 0 : 1);
        }
        ::close(report[1]);
        int status = 0;
        while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        int error = 0;
        ssize_t got = ::read(report[0], &error, sizeof error);
        while (got < 0 && errno == EINTR)
            got = ::read(report[0], &error, sizeof error);
        // The child forked when it ended with 0; the exec worked when nothing came back.
        started = child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
        ::close(report[0]);
    }
    for (const int fd : {data, null})
        if (fd >= 0)
            ::close(fd);
    return started;
}

void ClipboardHandover::settle(const char *program) {
    ::setsid();
    const QByteArray name = QFile::encodeName(QFileInfo(QFile::decodeName(program)).fileName());
    ::prctl(PR_SET_NAME, name.constData());
}

QByteArray ClipboardHandover::takeStandardInput() {
    QByteArray bytes;
    {
        QFile input;
        if (!input.open(STDIN_FILENO, QIODevice::ReadOnly))
            return {};
        bytes = input.readAll();
    }
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::close(null);
    }
    return bytes;
}
