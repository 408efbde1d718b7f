#pragma once

#include "platform/Theme.h"

#include <QColor>
#include <QList>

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

//! The application's colours by name: eight series colours for chart series, categories and stages
//! (the first four are the cycle stages'), a neutral grey, and the good, warning and bad marks. Each
//! is looked up when asked for, in the appearance in force then, so whatever paints with them
//! follows a change of appearance at its next paint.
struct Palette
{
    static QColor blue() { return chart::paletteColor(0); }
    static QColor orange() { return chart::paletteColor(1); }
    static QColor teal() { return chart::paletteColor(2); }
    static QColor amber() { return chart::paletteColor(3); }
    static QColor pink() { return chart::paletteColor(4); }
    //! The same in both appearances.
    static QColor green() { return chart::paletteColor(5); }
    static QColor purple() { return chart::paletteColor(6); }
    static QColor red() { return chart::paletteColor(7); }
    static QColor neutral() { return chart::neutralColor(); }
    static QColor good() { return chart::green(); }
    static QColor warning() { return chart::amber(); }
    static QColor bad() { return chart::red(); }

    //! The eight series colours, slots 0 to 7.
    static QList<QColor> series();
    //! The series colour of `slot`, or neutral outside 0 to 7.
    static QColor color(int slot) { return chart::paletteColor(slot); }
};

