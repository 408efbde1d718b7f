#pragma once

#include "platform/Theme.h"

#include <QColor>

//! The colours every chart shares, so that a series keeps its colour from page to page: eight
//! palette slots (the first four are also the cycle stages' colours), a grey for series without a
//! slot, and three status colours that are the same in both appearances.
namespace chart {

inline constexpr int kPaletteSize = 8;

enum class Slot { Blue = 0, Orange = 1, Teal = 2, Gold = 3 };

//! The colour of palette slot `slot` (0 to 7) in `appearance`; a slot outside the palette gets the
//! neutral grey, so an unknown series is drawn rather than dropped.
QColor paletteColor(int slot, Appearance appearance);
QColor paletteColor(int slot);
inline QColor paletteColor(Slot slot) { return paletteColor(static_cast<int>(slot)); }

//! The grey of an "Others" series or an uncategorised share.
QColor neutralColor(Appearance appearance);
QColor neutralColor();

QColor green();
QColor amber();
QColor red();

} // namespace chart
