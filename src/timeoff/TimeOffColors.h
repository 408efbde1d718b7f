#pragma once

#include "storage/UserRecords.h"

#include <QColor>

//! The colours the calendar's canvas and the view's legend share.
namespace timeoffcolors {

QColor withAlpha(QColor color, double alpha);
QColor kindColor(Absence::Kind kind);
QColor bankColor();

} // namespace timeoffcolors
