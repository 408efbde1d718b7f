#pragma once

#include <QAbstractButton>

namespace kit {

//! Marks `button` as a filter chip: a button whose menu picks a value the page's list is filtered
//! by. The page walk opens each such menu and picks an entry, as a user choosing a filter does.
inline void markFilterChip(QAbstractButton *button)
{
    button->setProperty("filterChip", true);
}

inline bool isFilterChip(const QWidget *widget)
{
    return widget && widget->property("filterChip").toBool();
}

} // namespace kit
