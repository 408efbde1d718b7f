#pragma once

#include "metrics/MetricStats.h"
#include "platform/Theme.h"

#include <QColor>

// The chart and status colours of the overview. A palette colour follows the appearance; the
// status colours are the same in both.
namespace overviewcolors {

//! The palette's eight slots in order (blue, orange, teal, gold, then four more).
QColor palette(int slot, Appearance appearance = theme::appearance());
//! The grey of a series without a slot.
QColor neutral(Appearance appearance = theme::appearance());
QColor green();
QColor amber();
QColor red();
//! A cycle stage's colour: the first four slots, in stage order.
QColor stage(CycleStage stage, Appearance appearance = theme::appearance());

} // namespace overviewcolors
