#pragma once

#include <QCoreApplication>
#include <QHelpEvent>
#include <QPoint>
#include <QString>
#include <QToolTip>
#include <QWidget>

// What shows under the pointer at `at` in `widget`: the hover text it gives there, or nothing when it
// passes the request on unanswered (the tooltip of an earlier request may still be fading out).
inline QString hoverText(QWidget &widget, const QPoint &at)
{
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, at, widget.mapToGlobal(at));
    QCoreApplication::sendEvent(&widget, &help);
    return help.isAccepted() ? QToolTip::text() : QString();
}
