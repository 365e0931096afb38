#pragma once

#include "ExportDestination.h"

#include <QComboBox>

// The pop-up of where Enter delivers: one item per destination, in order.
// Drawn flat to match the panel; the list itself is Qt's.
class DestinationPicker : public QComboBox {
    Q_OBJECT

public:
    explicit DestinationPicker(QWidget *parent = nullptr);

    ExportDestination destination() const;
    // Shows `destination` without announcing it as the user's choice.
    void showDestination(ExportDestination destination);

signals:
    // The user picked an item.
    void destinationPicked(ExportDestination destination);

protected:
    void paintEvent(QPaintEvent *event) override;
};
