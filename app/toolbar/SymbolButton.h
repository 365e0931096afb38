#pragma once

#include <QAbstractButton>

// A plain button that shows one symbol: the tool buttons and the undo, redo
// and cancel commands. Checked (only the tools are checkable), the symbol
// turns black on a mint plate.
class SymbolButton : public QAbstractButton {
    Q_OBJECT

public:
    SymbolButton(QString symbol, QSize box, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    QSize m_box;
};
