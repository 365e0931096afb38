#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

// SIGTERM (a session logging out), SIGINT and SIGHUP end the tray copy the
// way its menu's quit does, so that an open capture is taken down, the
// clipboard goes to the clipboard manager and the single-copy socket is
// removed, instead of dying at once with all three.
//
// A handler may do next to nothing, so it only writes the signal's number
// into one end of a socket pair; the other end wakes the event loop, which
// does the quitting. From the first signal on, all three have their default
// action again: a second one while quitting ends the copy at once, for a user
// (or a session) that will not wait.
class QuitSignals : public QObject {
    Q_OBJECT

public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

    // False when the socket pair or a handler could not be had: the signals
    // then keep their default action.
    bool install();

signals:
    // In the event loop, once for the first of the signals.
    void quitRequested(int signal);

private:
    void readSignal();

    std::unique_ptr<QSocketNotifier> m_notifier;
};
