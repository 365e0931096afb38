#pragma once

#include <QString>

// Holds back what is written to the process's standard error while it lives.
// Some libraries print there on their own: libpng, which Qt's PNG reader uses
// with libpng's default error handler, writes "libpng error: …" before Qt
// hears of the failure, and a command that promises one line of its own per
// error must not let that through.
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;

    // What was written so far, without the libraries' "libpng error: "
    // labels, its lines joined by "; ".
    QString text() const;

private:
    int m_saved = -1;
    int m_capture = -1;
};
