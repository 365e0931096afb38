#pragma once

#include <QColor>
#include <QWidget>

// A rule one pixel thick: a vertical one of a fixed length between groups of
// controls, or a horizontal one as wide as its layout lets it be.
class Divider : public QWidget {
    Q_OBJECT

public:
    Divider(Qt::Orientation orientation, const QColor &color, int length = 0,
            QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};
