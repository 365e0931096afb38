// The Wayland test session (scripts/test-wayland.sh) as the Wayland tests
// rely on it: two outputs of different density, pointer input that arrives
// as a drag, the desktop portal's Screenshot, and a clipboard another
// process reads. Any of these broken, the tests built on it mean nothing.

#include "WaylandInput.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QUrl>
#include <QUuid>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct OutputFacts {
    const char *name;
    QRect geometry; // logical points in the layout
    qreal ratio;
};

const OutputFacts outputs[] = {
    {"HEADLESS-1", QRect(0, 0, 960, 540), 2.0},
    {"HEADLESS-2", QRect(960, 0, 1920, 1080), 1.0},
};

QScreen *screenNamed(const char *name) {
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen->name() == QLatin1String(name))
            return screen;
    }
    return nullptr;
}

struct Press {
    QEvent::Type type;
    QPoint position;
    Qt::MouseButtons buttons;
};

// A full-screen window on one output, in one colour, noting what the
// pointer does to it.
class OutputWindow : public QWidget {
public:
    OutputWindow(QScreen *screen, QColor colour) : m_colour(colour) {
        setWindowFlag(Qt::FramelessWindowHint);
        // The compositor places a window on an output only this way round.
        winId();
        windowHandle()->setScreen(screen);
        showFullScreen();
    }
    std::vector<Press> events;
    QSize paintedSize;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), m_colour);
        paintedSize = size();
    }
    void mousePressEvent(QMouseEvent *event) override { note(event); }
    void mouseMoveEvent(QMouseEvent *event) override { note(event); }
    void mouseReleaseEvent(QMouseEvent *event) override { note(event); }

private:
    void note(QMouseEvent *event) {
        events.push_back({event->type(), event->position().toPoint(), event->buttons()});
    }
    QColor m_colour;
};

// The node named `title` somewhere under `node`.
QJsonObject findNode(const QJsonObject &node, const QString &title) {
    if (node.value(QStringLiteral("name")).toString() == title)
        return node;
    for (const char *children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue child : node.value(QLatin1String(children)).toArray()) {
            const QJsonObject found = findNode(child.toObject(), title);
            if (!found.isEmpty())
                return found;
        }
    }
    return {};
}

// Whether sway itself shows the window `title` full screen on `output`: only
// then does the pointer reach it and a screenshot see it.
bool swayShowsFullScreen(const QString &title, const char *output) {
    QProcess tree;
    tree.start(QStringLiteral("swaymsg"), {QStringLiteral("-r"), QStringLiteral("-t"),
                                           QStringLiteral("get_tree")});
    if (!tree.waitForFinished(5000))
        return false;
    const QJsonObject root = QJsonDocument::fromJson(tree.readAllStandardOutput()).object();
    for (const QJsonValue node : root.value(QStringLiteral("nodes")).toArray()) {
        if (node.toObject().value(QStringLiteral("name")).toString() != QLatin1String(output))
            continue;
        const QJsonObject window = findNode(node.toObject(), title);
        return window.value(QStringLiteral("fullscreen_mode")).toInt() == 1 &&
               window.value(QStringLiteral("visible")).toBool();
    }
    return false;
}

std::unique_ptr<OutputWindow> showOn(const OutputFacts &output, QColor colour) {
    QScreen *screen = screenNamed(output.name);
    if (!screen)
        return nullptr;
    // sway maps a new window on the focused output first, and a full-screen
    // one there takes full screen away from the window already on it.
    QProcess::execute(QStringLiteral("swaymsg"),
                      {QStringLiteral("focus"), QStringLiteral("output"),
                       QLatin1String(output.name)});
    auto window = std::make_unique<OutputWindow>(screen, colour);
    const QString title = QStringLiteral("stillmark-test-") + QUuid::createUuid().toString();
    window->setWindowTitle(title);
    // Painted at its full-screen size; the compositor shows it a frame later.
    if (!QTest::qWaitForWindowExposed(window.get()) || !QTest::qWaitFor([&] {
            return window->geometry() == output.geometry &&
                   window->paintedSize == output.geometry.size() &&
                   swayShowsFullScreen(title, output.name);
        }))
        return nullptr;
    QTest::qWait(100);
    return window;
}

TEST(WaylandSession, HasTwoOutputsOfDifferentDensity) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    for (const OutputFacts &output : outputs) {
        SCOPED_TRACE(output.name);
        const QScreen *screen = screenNamed(output.name);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->geometry(), output.geometry);
        EXPECT_EQ(screen->devicePixelRatio(), output.ratio);
    }
}

TEST(WaylandSession, APointerDragReachesAFullScreenWindowOnEachOutput) {
    for (const OutputFacts &output : outputs) {
        SCOPED_TRACE(output.name);
        const auto window = showOn(output, Qt::darkGray);
        ASSERT_NE(window, nullptr) << "no full-screen window on the output";
        const QPoint from(40, 30), to(410, 250);
        const QPoint origin = output.geometry.topLeft();
        ASSERT_TRUE(WaylandInput::drag(origin + from, origin + to, 8));
        QTRY_VERIFY(!window->events.empty() &&
                    window->events.back().type == QEvent::MouseButtonRelease);

        const auto &events = window->events;
        const auto press = std::find_if(events.begin(), events.end(), [](const Press &event) {
            return event.type == QEvent::MouseButtonPress;
        });
        ASSERT_NE(press, events.end());
        EXPECT_EQ(press->position, from);
        EXPECT_EQ(press->buttons, Qt::LeftButton);
        const auto moves = std::count_if(press, events.end(), [](const Press &event) {
            return event.type == QEvent::MouseMove && event.buttons == Qt::LeftButton;
        });
        EXPECT_GE(moves, 4) << "the moves arrived as a click, not a drag";
        EXPECT_EQ(events.back().position, to);
        EXPECT_EQ(events.back().buttons, Qt::NoButton);
        EXPECT_EQ(std::count_if(events.begin(), events.end(),
                                [](const Press &event) {
                                    return event.type == QEvent::MouseButtonRelease;
                                }),
                  1);
    }
}

// Receives the portal request's one Response signal.
class PortalResponse : public QObject {
    Q_OBJECT
public:
    bool answered = false;
    uint code = 0;
    QVariantMap results;
public slots:
    void onResponse(uint answerCode, const QVariantMap &answerResults) {
        answered = true;
        code = answerCode;
        results = answerResults;
    }
};

// Asks the portal for a non-interactive screenshot and reads it; a null
// image, after a failure saying why, when the portal did not answer so.
QImage portalScreenshot() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    EXPECT_TRUE(bus.isConnected());
    const QString token =
        QStringLiteral("stillmark_") + QUuid::createUuid().toString(QUuid::Id128);
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString requestPath =
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    // Subscribed before the call: the answer may come before the reply.
    PortalResponse response;
    EXPECT_TRUE(bus.connect(QStringLiteral("org.freedesktop.portal.Desktop"), requestPath,
                            QStringLiteral("org.freedesktop.portal.Request"),
                            QStringLiteral("Response"), &response,
                            SLOT(onResponse(uint, QVariantMap))));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Screenshot"), QStringLiteral("Screenshot"));
    call << QString() << QVariantMap{{QStringLiteral("handle_token"), token},
                                     {QStringLiteral("interactive"), false},
                                     {QStringLiteral("modal"), false}};
    const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        ADD_FAILURE() << reply.errorMessage().toStdString();
        return {};
    }
    EXPECT_EQ(reply.arguments().value(0).value<QDBusObjectPath>().path(), requestPath);
    if (!QTest::qWaitFor([&] { return response.answered; }, 20000)) {
        ADD_FAILURE() << "no Response from the portal";
        return {};
    }
    EXPECT_EQ(response.code, 0u);
    const QString file =
        QUrl(response.results.value(QStringLiteral("uri")).toString()).toLocalFile();
    const QImage image(file);
    QFile::remove(file);
    EXPECT_FALSE(image.isNull()) << "no image in '" << file.toStdString() << "'";
    return image;
}

// The session paints each output a solid colour of its own (red left, blue
// right), so the picture shows whether every output is in it, in its place.
TEST(WaylandSession, ThePortalTakesAScreenshotOfTheWholeLayout) {
    const QColor colours[] = {QColor(0xc8, 0x1e, 0x28), QColor(0x14, 0x3c, 0xd2)};
    // Headless sway draws the pointer into the picture: keep it off the
    // points read below.
    ASSERT_TRUE(WaylandInput::moveTo(QPointF(1400, 900)));

    const QImage image = portalScreenshot();
    ASSERT_FALSE(image.isNull());
    // The whole 2880x1080 layout, at one density for all of it.
    ASSERT_EQ(image.width() % 2880, 0) << image.width();
    const int density = image.width() / 2880;
    ASSERT_EQ(image.height(), 1080 * density);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(outputs[i].name);
        const QRect inside = outputs[i].geometry.adjusted(10, 10, -10, -10);
        for (const QPoint point : {inside.topLeft(), inside.center(), inside.bottomRight()})
            EXPECT_EQ(image.pixelColor(point * density), colours[i]) << point.x() << "," << point.y();
    }
}

TEST(WaylandSession, AnotherProcessPastesWhatAQtClientCopied) {
    const auto window = showOn(outputs[1], Qt::darkGray);
    ASSERT_NE(window, nullptr);
    // The compositor takes the clipboard only from a client that had input.
    ASSERT_TRUE(WaylandInput::run({QStringLiteral("move"), QStringLiteral("1200"),
                                   QStringLiteral("300"), QStringLiteral("down"),
                                   QStringLiteral("up")}));
    QTRY_VERIFY(window->isActiveWindow());
    const QString text = QStringLiteral("Stillmark ") + QUuid::createUuid().toString();
    QGuiApplication::clipboard()->setText(text);

    QProcess paste;
    paste.start(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")});
    // This process serves the text while wl-paste reads it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return paste.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(paste.exitCode(), 0) << paste.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(paste.readAllStandardOutput()), text);
}

} // namespace

#include "WaylandSessionTest.moc"
