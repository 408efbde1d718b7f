/*
 * Empties a layout from the front, nested layouts first emptied in turn, and leaves the widgets'
 * deletion to the event loop.
 */
#include "investments/views/LayoutClearing.h"

#include <QLayout>
#include <QWidget>

namespace investmentviews {

void clearLayout(QLayout *layout)
{
    while (layout->count() > 0) {
        QLayoutItem *item = layout->takeAt(0);
        if (!item)
            break;
        if (QWidget *widget = item->widget()) {
            widget->setObjectName(QString());
            widget->hide();
            widget->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            clearLayout(inner);
        }
        // A nested layout is its own item, so this deletes the layout itself, by now empty.
        delete item;
    }
}

} // namespace investmentviews
