/*
 * Maps a palette slot and an appearance to a colour, with a neutral grey for slots outside the
 * table. The overloads without an appearance ask the theme at each call, so a caller that keeps
 * the returned colour does not follow a later change.
 */
#include "ui/ChartPalette.h"

#include <array>

namespace chart {

namespace {

struct Pair
{
    QRgb light;
    QRgb dark;
};

// Indexed by slot, light colour first. Slot's enumerators and Palette's named colours rely on this
// order, so moving a row recolours them all.
constexpr std::array<Pair, kPaletteSize> kPalette{{
    {qRgb(42, 120, 214), qRgb(57, 135, 229)},
    {qRgb(235, 104, 52), qRgb(217, 89, 38)},
    {qRgb(27, 175, 122), qRgb(25, 158, 112)},
    {qRgb(237, 161, 0), qRgb(201, 133, 0)},
    {qRgb(232, 123, 164), qRgb(213, 81, 129)},
    {qRgb(0, 131, 0), qRgb(0, 131, 0)},
    {qRgb(74, 58, 167), qRgb(144, 133, 233)},
    {qRgb(227, 73, 72), qRgb(230, 103, 103)},
}};

constexpr Pair kNeutral{qRgb(185, 184, 178), qRgb(90, 89, 85)};

QColor pick(const Pair &pair, Appearance appearance)
{
    return QColor::fromRgb(appearance == Appearance::Dark ? pair.dark : pair.light);
}

} // namespace

QColor paletteColor(int slot, Appearance appearance)
{
    if (slot < 0 || slot >= kPaletteSize)
        return neutralColor(appearance);
    return pick(kPalette[static_cast<size_t>(slot)], appearance);
}

QColor paletteColor(int slot)
{
    return paletteColor(slot, theme::appearance());
}

QColor neutralColor(Appearance appearance)
{
    return pick(kNeutral, appearance);
}

QColor neutralColor()
{
    return neutralColor(theme::appearance());
}

// Not Palette::green(), which is slot 5; Palette::good() returns this one.
QColor green()
{
    return QColor::fromRgb(12, 163, 12);
}

QColor amber()
{
    return QColor::fromRgb(250, 178, 25);
}

QColor red()
{
    return QColor::fromRgb(208, 59, 59);
}

} // namespace chart

QList<QColor> Palette::series()
{
    QList<QColor> colors;
    for (int slot = 0; slot < chart::kPaletteSize; ++slot)
        colors.append(chart::paletteColor(slot));
    return colors;
}

