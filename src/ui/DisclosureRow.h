#pragma once

#include <QAbstractButton>
#include <QColor>

class QLabel;

// A row that opens and closes something when clicked anywhere on it: a chevron in a column of
// its own, then a label. The chevron points right while closed and down while open. Used for
// folding headings and for disclosure groups.
class DisclosureRow final : public QAbstractButton
{
    Q_OBJECT

public:
    DisclosureRow(QLabel *label, int chevronColumn, int chevronSize, const QColor &chevronColor,
        int labelLineHeight, QWidget *parent = nullptr);

    void setOpen(bool open);
    bool isOpen() const { return m_open; }
    QLabel *label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent *) override { } // plain: only its children draw

private:
    QLabel *m_label;
    QLabel *m_chevron;
    int m_size;
    QColor m_color;
    bool m_open = false;
};
