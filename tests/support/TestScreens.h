#pragma once

#include <QGuiApplication>
#include <QScreen>
#include <QString>

// The test display's screen called `name` ("LEFT" or "RIGHT"), or null.
inline QScreen *screenNamed(const QString &name) {
    for (QScreen *screen : QGuiApplication::screens())
        if (screen->name() == name)
            return screen;
    return nullptr;
}
