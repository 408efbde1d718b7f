#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

//! A short coloured tag: `text` in the semibold second caption font, in `color`, on a capsule of
//! the same colour at 15% opacity.
class Pill final : public QWidget
{
    Q_OBJECT
public:
    Pill(QString text, QColor color, QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    const QColor &color() const { return m_color; }
    void setText(QString text);
    void setColor(QColor color);
    //! The capsule's fill.
    QColor fillColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_text;
    QColor m_color;
};
