#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;

//! A short coloured tag: `text` in the semibold second caption font, in `color`, on a capsule of
//! the same colour at 15% opacity; or, with a text colour of its own (a label chip), on a capsule
//! filled with `color` itself.
class Pill final : public QWidget
{
    Q_OBJECT
public:
    Pill(QString text, QColor color, QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    const QColor &color() const { return m_color; }
    void setText(QString text);
    void setColor(QColor color);
    //! The text's own colour on a capsule filled with color(); none: the faint capsule.
    void setTextColor(std::optional<QColor> color);
    //! The colour the text is drawn in.
    QColor textColor() const { return m_textColor.value_or(m_color); }
    //! The capsule's fill.
    QColor fillColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    //! Paints the faint-capsule form into `room` (a painted table's cell), as wide as the text
    //! needs and no wider than the room, centred on its height; gives the capsule's box.
    static QRectF paint(QPainter &painter, const QRectF &room, const QString &text, const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_text;
    QColor m_color;
    std::optional<QColor> m_textColor;
};
