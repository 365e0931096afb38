#pragma once

#include <QAbstractButton>
#include <QColor>

// A button that is only its text, in one colour ("Tela inteira").
class TextButton : public QAbstractButton {
    Q_OBJECT

public:
    TextButton(const QString &text, QColor color, const QFont &font, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};
