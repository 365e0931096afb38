#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// The parts of the toolbar that only show something.

// A symbol that does nothing when pressed (the header's viewfinder).
class SymbolLabel : public QWidget {
public:
    SymbolLabel(QString symbol, QColor color, qreal box, qreal margin, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    QColor m_color;
    qreal m_box;
};

// One line of text whose digits keep their place as they change (the selection's size).
class TabularLabel : public QWidget {
public:
    TabularLabel(QColor color, const QFont &font, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    QString m_text;
};
