#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

//! A count with a symbol, in the caption font: in `tint` when the count is not zero, in the
//! half-transparent secondary colour when it is. Hovering shows `help`.
class CountBadge final : public QWidget
{
    Q_OBJECT
public:
    CountBadge(int count, QString systemImage, QString help, QColor tint, QWidget *parent = nullptr);

    void setCount(int count);
    int count() const { return m_count; }
    //! The title as shown: the count as a whole number.
    QString text() const;
    //! The colour title and symbol are drawn in.
    QColor color() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    int m_count;
    QString m_systemImage;
    QColor m_tint;
    QLabel *m_icon;
    QLabel *m_title;
};
