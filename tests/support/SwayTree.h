#pragma once

#include <QList>
#include <QMap>
#include <QScreen>
#include <QString>
#include <QStringList>

// The windows of the sway session of scripts/test-wayland.sh as the
// compositor placed them, read from its tree (swaymsg -t get_tree).
namespace SwayTree {

struct Placed {
    QString output;
    bool fullScreen = false;
    bool focused = false;
};

// Every titled window, by title; empty when swaymsg did not answer.
QMap<QString, Placed> windows();

// Waits for each window titled in `titles` to be full screen on the output
// at the same place in `screens`: empty once they are, else the title of
// one that is not.
QString waitUntilFullScreen(const QStringList &titles, const QList<QScreen *> &screens);

} // namespace SwayTree
