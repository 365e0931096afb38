#pragma once

#include "Symbols.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QStringList>
#include <QWidget>

class QLayout;

// The look of the home window and the few pieces Qt has no widget for.
// Widgets that show a text without being a label or a button carry it as
// their accessible name, so screen readers and tests read the same words.
namespace HomeLook {

inline const QColor background = QColor::fromRgbF(0.045f, 0.06f, 0.075f, 1.0f);

inline QColor white(qreal opacity) {
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}

// The dimmed foreground of secondary texts on a dark background.
inline const QColor secondary = white(0.55);

// The application's font at `points` view points.
QFont font(qreal points, QFont::Weight weight = QFont::Normal);
// The monospaced font at `points` view points.
QFont mono(qreal points, QFont::Weight weight = QFont::Normal);
QLabel *label(const QString &text, const QFont &font, const QColor &color);

// A symbol stands as tall as the capitals and descenders of the text of the
// same size, so its box is a third larger than the text.
int symbolBox(qreal points);

// The hot key's caps as this platform's keyboard names them.
QStringList hotKeyCaps();

} // namespace HomeLook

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

// A thin horizontal rule.
class Divider : public QWidget {
    Q_OBJECT

public:
    explicit Divider(const QColor &color, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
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

// The blocks of the window that hold nothing the window changes later.
namespace HomeBlocks {
QLayout *header();
QLayout *headline();
QLayout *shortcut();
QLayout *tools();
} // namespace HomeBlocks
