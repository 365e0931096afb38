#pragma once

#include <QMap>
#include <QString>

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

} // namespace SwayTree
