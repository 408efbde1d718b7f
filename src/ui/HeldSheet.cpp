#include "ui/HeldSheet.h"

#include <QCloseEvent>

void HeldSheet::reject()
{
    if (isHeld()) {
        escapeWhileHeld();
        return;
    }
    escape();
}

void HeldSheet::closeEvent(QCloseEvent *event)
{
    // The window's own close stops nothing: the work goes on, and its outcome would have nowhere to show.
    if (isHeld()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
