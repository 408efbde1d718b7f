/*
 * Maps absences and bank holidays to the tints used for days off; any absence kind other than Sick
 * takes the Holiday tint.
 */
#include "timeoff/TimeOffColors.h"

#include "dates/DayOffColors.h"

namespace timeoffcolors {

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

QColor kindColor(Absence::Kind kind)
{
    return dayOffColor(kind == Absence::Kind::Sick ? TimelineMark::Tint::Sick : TimelineMark::Tint::Holiday);
}

QColor bankColor()
{
    return dayOffColor(TimelineMark::Tint::BankHoliday);
}

} // namespace timeoffcolors
