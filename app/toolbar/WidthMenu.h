#pragma once

#include <QAbstractButton>

class QMenu;

// The pull-down of line widths: its title is the current width ("3 px"), its
// items the four choices. The menu opens without a nested event loop, so the
// editor keeps running while it is up.
class WidthMenu : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int choices[] = {2, 3, 5, 8};

    explicit WidthMenu(QWidget *parent = nullptr);

    // "3 px" for 3.0 and for 3.7: the fraction is dropped.
    static QString title(double width);

    void setWidthValue(double width);
    QMenu *menu() const { return m_menu; }

    QSize sizeHint() const override;

signals:
    void widthChosen(double width);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void open();

    QMenu *m_menu;
};
