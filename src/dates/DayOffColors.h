#pragma once

#include "dates/TimelineMarks.h"

#include <QColor>

//! The colours of days off in every people-dates view: violet holidays, red sick days, green bank
//! holidays, each following the appearance in force.
QColor dayOffColor(TimelineMark::Tint tint);
