/*
 * Runs swaymsg to get the compositor's tree as JSON and flattens it into a map from window title
 * to output and state. The wait for full screen polls that map, with a fresh swaymsg run for each
 * look.
 */
#include "SwayTree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

namespace SwayTree {

namespace {

void collect(const QJsonObject &node, const QString &output, QMap<QString, Placed> &found) {
    const QString type = node.value(QStringLiteral("type")).toString();
    // Only an output node changes the name; everything below inherits it through the recursion.
    const QString here = type == u"output" ? node.value(QStringLiteral("name")).toString() : output;
    if (type == u"con" || type == u"floating_con") {
        const QString name = node.value(QStringLiteral("name")).toString();
        // Untitled containers are skipped, but their children are still visited. Of two windows
        // with one title, the one visited later wins.
        if (!name.isEmpty())
            found[name] = {here, node.value(QStringLiteral("fullscreen_mode")).toInt() != 0,
                           node.value(QStringLiteral("focused")).toBool()};
    }
    for (const char *children : {"nodes", "floating_nodes"})
        for (const QJsonValue child : node.value(QLatin1String(children)).toArray())
            collect(child.toObject(), here, found);
}

} // namespace

QMap<QString, Placed> windows() {
    QProcess swaymsg;
    swaymsg.start(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")});
    if (!swaymsg.waitForFinished(5000))
        return {};
    QMap<QString, Placed> found;
    collect(QJsonDocument::fromJson(swaymsg.readAllStandardOutput()).object(), {}, found);
    return found;
}

QString waitUntilFullScreen(const QStringList &titles, const QList<QScreen *> &screens) {
    for (qsizetype i = 0; i < titles.size(); ++i) {
        // value() gives null past the end of the list, so a title without a screen is returned at
        // once.
        const QScreen *screen = screens.value(i);
        if (!screen || !QTest::qWaitFor([&] {
                // A title not in the tree yet yields a default Placed, whose fullScreen is false,
                // so the wait goes on.
                const Placed placed = windows().value(titles[i]);
                return placed.output == screen->name() && placed.fullScreen;
            }))
            return titles[i];
    }
    return {};
}

} // namespace SwayTree
