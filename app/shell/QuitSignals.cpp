#include "QuitSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP};

// Written from the handler, read by the event loop; one pair per process.
std::array<int, 2> g_pair{-1, -1};

extern "C" void onSignal(int signal) {
    const int saved = errno;
    const auto number = static_cast<unsigned char>(signal);
    // Nonblocking: with the pair full a signal is already on its way.
    [[maybe_unused]] const ssize_t written = ::write(g_pair[0], &number, 1);
    errno = saved;
}

void restoreDefaults() {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

} // namespace

QuitSignals::QuitSignals(QObject *parent) : QObject(parent) {}

QuitSignals::~QuitSignals() {
    if (m_notifier)
        restoreDefaults();
}

bool QuitSignals::install() {
    if (m_notifier)
        return true;
    if (g_pair[0] < 0 &&
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_pair.data()) != 0)
        return false;
    m_notifier = std::make_unique<QSocketNotifier>(g_pair[1], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &QuitSignals::readSignal);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    bool installed = true;
    for (const int signal : kSignals)
        installed = ::sigaction(signal, &action, nullptr) == 0 && installed;
    return installed;
}

void QuitSignals::readSignal() {
    unsigned char number = 0;
    if (::read(g_pair[1], &number, 1) != 1)
        return;
    // The first signal is the one that counts; any later one ends us at once.
    m_notifier->setEnabled(false);
    restoreDefaults();
    emit quitRequested(number);
}
