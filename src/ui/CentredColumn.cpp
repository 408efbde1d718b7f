#include "ui/CentredColumn.h"

#include <QVBoxLayout>
#include <QWidget>

QWidget *kit::centredColumn(QWidget *parent, const QList<QWidget *> &widgets)
{
    auto *page = new QWidget(parent);
    auto *column = new QVBoxLayout(page);
    column->addStretch(1);
    for (QWidget *widget : widgets) {
        widget->setParent(page);
        column->addWidget(widget, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return page;
}
