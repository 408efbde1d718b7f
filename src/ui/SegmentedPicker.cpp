#include "ui/SegmentedPicker.h"

#include "ui/Kit.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

SegmentedPicker::SegmentedPicker(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
    , m_row(new QHBoxLayout(this))
{
    setAccessibleName(title);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_group->setExclusive(true);
    connect(m_group, &QButtonGroup::idClicked, this, &SegmentedPicker::chosen);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SegmentedPicker::setLabels(const QStringList &labels)
{
    if (labels == this->labels())
        return;
    const int chosen = currentIndex();
    for (QAbstractButton *button : m_group->buttons()) {
        m_group->removeButton(button);
        delete button;
    }
    for (qsizetype i = 0; i < labels.size(); ++i) {
        auto *button = new QPushButton(kit::buttonText(labels.at(i)), this);
        button->setCheckable(true);
        button->setAccessibleName(labels.at(i));
        kit::narrowsToText(button);
        m_group->addButton(button, int(i));
        m_row->addWidget(button);
    }
    setCurrentIndex(chosen);
}

QStringList SegmentedPicker::labels() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out.append(segment(i)->accessibleName());
    return out;
}

int SegmentedPicker::count() const
{
    return int(m_group->buttons().size());
}

int SegmentedPicker::currentIndex() const
{
    return m_group->checkedId();
}

void SegmentedPicker::setCurrentIndex(int index)
{
    if (QAbstractButton *button = segment(index)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group keeps one pressed: let go of it to show none.
    if (QAbstractButton *pressed = m_group->checkedButton()) {
        m_group->setExclusive(false);
        pressed->setChecked(false);
        m_group->setExclusive(true);
    }
}

QAbstractButton *SegmentedPicker::segment(int index) const
{
    return m_group->button(index);
}
