#pragma once

#include <QObject>
#include <QVariantMap>

#include <functional>

// Receives a portal request's Response signal. QtDBus hands signals only to
// slots named in Qt's meta-object system, so this stands between the bus and
// the function that takes the answer.
class PortalResponse : public QObject {
    Q_OBJECT
public:
    std::function<void(uint code, const QVariantMap &results)> received;

public slots: // NOLINT(readability-redundant-access-specifiers): Qt's slot section
    void response(uint code, const QVariantMap &results) {
        if (received)
            received(code, results);
    }
};
