#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QHBoxLayout;

//! A choice of one among a few shown side by side as joined segments, the chosen one pressed.
//! Its title is not shown; it names the picker for assistive tools.
class SegmentedPicker final : public QWidget
{
    Q_OBJECT
public:
    explicit SegmentedPicker(const QString &title, QWidget *parent = nullptr);

    //! Shows these segments, in order; the choice stays on the same index while it is one of them.
    void setLabels(const QStringList &labels);
    QStringList labels() const;
    int count() const;
    //! The chosen segment, or -1 for none.
    int currentIndex() const;
    //! Presses the segment at `index` (none when out of range) without telling chosen().
    void setCurrentIndex(int index);
    QAbstractButton *segment(int index) const;

Q_SIGNALS:
    //! The user chose the segment at `index`.
    void chosen(int index);

private:
    QButtonGroup *m_group;
    QHBoxLayout *m_row;
};
