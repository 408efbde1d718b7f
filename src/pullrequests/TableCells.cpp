/*
 * Turns the five listed check states into three badge colours; the switch has no default, so a
 * value outside its cases also comes out green.
 */
#include "pullrequests/TableCells.h"

#include "ui/ChartPalette.h"

namespace tablecells {

QColor checksColor(ItemDetail::CheckState state)
{
    switch (state) {
    case ItemDetail::CheckState::Failure:
    case ItemDetail::CheckState::Error: return chart::red();
    case ItemDetail::CheckState::Pending:
    case ItemDetail::CheckState::Expected: return chart::amber();
    case ItemDetail::CheckState::Success: break;
    }
    return chart::green();
}

} // namespace tablecells
