/*
 * Gives each people view its fixed text, which the header's view() puts into the sidebar item as
 * its value.
 */
#include "workload/PeopleItems.h"

namespace peopleitems {

QString rawValue(PeopleView view)
{
    switch (view) {
    case PeopleView::Activity: return QStringLiteral("Activity");
    case PeopleView::Standup: return QStringLiteral("Standup");
    case PeopleView::TimeOff: return QStringLiteral("Time off");
    }
    return {};
}

} // namespace peopleitems
