#pragma once

#include "Symbols.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QWidget>

// The pieces of the home window that Qt has no widget for. Widgets that show
// a text without being a label or a button carry it as their accessible
// name, so screen readers and tests read the same words.
namespace Home {

// One of our symbols, painted in a fixed square.
class SymbolView : public QWidget {
    Q_OBJECT

public:
    SymbolView(const QString &symbol, int box, const QColor &color,
               Symbols::Weight weight = Symbols::Weight::medium, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol, const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    QColor m_color;
    Symbols::Weight m_weight;
};

// A rounded, filled background for the widgets laid out on it.
class Plate : public QWidget {
    Q_OBJECT

public:
    Plate(const QColor &fill, qreal radius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    qreal m_radius;
};

// One key of the hot key, drawn as a key cap.
class KeyCap : public QWidget {
    Q_OBJECT

public:
    explicit KeyCap(const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A text that wraps within its width with its own line spacing, which QLabel
// cannot tighten or widen.
class TextBlock : public QWidget {
    Q_OBJECT

public:
    TextBlock(const QString &text, const QFont &font, const QColor &color, qreal lineGap,
              QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_color;
    qreal m_lineGap;
};

// A one-line label that shortens its text in the middle to fit its width and
// never asks for more than the layout can give; the whole text is its tool tip.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    void setFullText(const QString &text);
    QString fullText() const { return m_full; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    QString m_full;
};

// The large mint button: symbol, title, and an arrow at the far end.
class CaptureButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit CaptureButton(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace Home
