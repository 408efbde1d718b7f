#include "dates/DayOffColors.h"

#include "platform/Theme.h"

QColor dayOffColor(TimelineMark::Tint tint)
{
    const bool dark = theme::appearance() == Appearance::Dark;
    switch (tint) {
    case TimelineMark::Tint::Holiday:
        return dark ? QColor(144, 133, 233) : QColor(74, 58, 167);
    case TimelineMark::Tint::Sick:
        return dark ? QColor(230, 103, 103) : QColor(227, 73, 72);
    case TimelineMark::Tint::BankHoliday:
        break;
    }
    return QColor(0, 131, 0);
}
