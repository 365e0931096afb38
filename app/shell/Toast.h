#pragma once

#include "DesktopNotice.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>

class QWidget;
class ToastWindow;

// The short confirmation shown after a capture has been delivered: a dark box
// with a check mark and the message, at the bottom centre of the primary
// screen. It never takes the focus and lets every click through.
// At most one toast at a time. Where the display system does not let us put
// a window there (Wayland), the desktop's own notice carries the message.
class Toast : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultDuration{2500};

    // Each toast stays up for `duration` from its show().
    explicit Toast(std::chrono::milliseconds duration = defaultDuration, QObject *parent = nullptr);
    // With the desktop's notice in place of the window; none keeps the window.
    Toast(std::chrono::milliseconds duration, std::unique_ptr<DesktopNotice> notice,
          QObject *parent = nullptr);
    ~Toast() override;

    // Replaces any toast on screen at once; the message is shown verbatim.
    void show(const QString &message);
    // Hides without closing; its timer still ends it.
    void hide();
    // The toast window on screen (or hidden), else nullptr (also where the
    // desktop shows the message).
    QWidget *current() const;

private:
    void close();

    std::unique_ptr<DesktopNotice> m_notice;
    std::unique_ptr<ToastWindow> m_window;
    QTimer m_timer;
};
