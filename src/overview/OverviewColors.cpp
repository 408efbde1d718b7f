/*
 * Turns a slot number and an appearance into a colour from a fixed table of light and dark pairs.
 * The status colours and the grey are constants beside it.
 */
#include "overview/OverviewColors.h"

#include <array>

namespace {

struct Pair
{
    QColor light;
    QColor dark;
};

const std::array<Pair, 8> slots{{
    {QColor(42, 120, 214), QColor(57, 135, 229)},
    {QColor(235, 104, 52), QColor(217, 89, 38)},
    {QColor(27, 175, 122), QColor(25, 158, 112)},
    {QColor(237, 161, 0), QColor(201, 133, 0)},
    {QColor(232, 123, 164), QColor(213, 81, 129)},
    {QColor(0, 131, 0), QColor(0, 131, 0)},
    {QColor(74, 58, 167), QColor(144, 133, 233)},
    {QColor(227, 73, 72), QColor(230, 103, 103)},
}};

} // namespace

namespace overviewcolors {

QColor palette(int slot, Appearance appearance)
{
    // Slots 0 to 7 are valid; -1 or 8 gets the grey instead of reading outside the table.
    if (slot < 0 || slot >= int(slots.size()))
        return neutral(appearance);
    const Pair &pair = slots[std::size_t(slot)];
    return appearance == Appearance::Dark ? pair.dark : pair.light;
}

QColor neutral(Appearance appearance)
{
    return appearance == Appearance::Dark ? QColor(90, 89, 85) : QColor(185, 184, 178);
}

QColor green()
{
    return QColor(12, 163, 12);
}

QColor amber()
{
    return QColor(250, 178, 25);
}

QColor red()
{
    return QColor(208, 59, 59);
}

QColor stage(CycleStage stage, Appearance appearance)
{
    // The stage's number is the slot, so reordering CycleStage would recolour the charts.
    return palette(int(stage), appearance);
}

} // namespace overviewcolors
