#pragma once

#include "OverlayWindow.h"

#include <QApplication>

#include <algorithm>

// Whether every capture window is gone, also the closed ones that the event
// loop has yet to delete.
inline bool noCaptureWindowLeft() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::none_of(windows.begin(), windows.end(),
                        [](QWidget *window) { return qobject_cast<OverlayWindow *>(window); });
}
