#include "Toast.h"

#include "Palette.h"
#include "Platform.h"
#include "Symbols.h"
#include "Typography.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace {

constexpr int inset = 18;
constexpr int spacing = 10;
constexpr int iconSize = 16;
constexpr qreal cornerRadius = 12;
constexpr qreal backgroundOpacity = 0.92;
constexpr int liftAboveBottom = 45;

} // namespace

class ToastWindow : public QWidget {
public:
    explicit ToastWindow(const QString &message)
        // Out of the taskbar and of the focus order; transparent for input,
        // Qt gives it an empty input shape, so clicks land on the window below.
        : QWidget(nullptr, Platform::noticeWindowFlags()), m_message(message),
          m_font(Typography::font(13, QFont::Medium)) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(message);
        const QFontMetrics metrics(m_font);
        const int rowHeight = qMax(iconSize, metrics.height());
        resize(inset + iconSize + spacing + metrics.horizontalAdvance(message) + inset,
               inset + rowHeight + inset);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
        QColor background(Qt::black);
        background.setAlphaF(float(backgroundOpacity));
        painter.fillPath(box, background);

        const QRect row = rect().adjusted(inset, inset, -inset, -inset);
        const QRectF icon(row.left(), row.center().y() + 0.5 - iconSize / 2.0, iconSize, iconSize);
        Symbols::paint(painter, u"checkmark.circle.fill", icon, Palette::mint);

        painter.setFont(m_font);
        painter.setPen(Qt::white);
        const QRect text = row.adjusted(iconSize + spacing, 0, 0, 0);
        // Plain drawing: no mnemonics, markup or translation touch the message.
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, m_message);
    }

private:
    QString m_message;
    QFont m_font;
};

Toast::Toast(std::chrono::milliseconds duration, QObject *parent)
    : Toast(duration, Platform::desktopNotice(), parent) {}

Toast::Toast(std::chrono::milliseconds duration, std::unique_ptr<DesktopNotice> notice,
             QObject *parent)
    : QObject(parent), m_notice(std::move(notice)) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(duration);
    connect(&m_timer, &QTimer::timeout, this, &Toast::close);
}

Toast::~Toast() = default;

void Toast::show(const QString &message) {
    // Restarting the timer also takes the old toast's end away from the new one.
    m_timer.stop();
    close();
    if (m_notice) {
        // The desktop keeps it up for as long and takes it down itself.
        m_notice->show(message, m_timer.intervalAsDuration());
        return;
    }
    m_window = std::make_unique<ToastWindow>(message);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Centred on its middle even when wider than the area, rounding the same way on both sides.
        const int left = area.x() + int(std::floor((area.width() - m_window->width()) / 2.0));
        const int top = area.y() + area.height() - liftAboveBottom - m_window->height();
        m_window->move(left, top);
    }
    m_window->show();
    m_timer.start();
}

void Toast::hide() {
    if (m_notice)
        m_notice->hide();
    if (m_window)
        m_window->hide();
}

QWidget *Toast::current() const {
    return m_window.get();
}

void Toast::close() {
    m_window.reset();
}
