#pragma once

#include <QAbstractButton>
#include <QColor>

// One colour of the palette: a dot in a ring that turns full white while it
// is checked, which the toolbar keeps to the editor's colour.
class SwatchButton : public QAbstractButton {
    Q_OBJECT

public:
    SwatchButton(QString name, QColor color, QWidget *parent = nullptr);

    QString name() const { return m_name; }
    QColor color() const { return m_color; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    QColor m_color;
};
