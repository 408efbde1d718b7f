#pragma once

#include <QAbstractButton>

class QToolButton;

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

//! Opens `chip`'s menu below it when it is pressed (the mouse, Space), as an instant popup does,
//! but without the menu's own event loop: a button's menu runs one until it closes, and what the
//! closing key set off (the pick drawn, its paint, the timers due since the menu opened) then
//! runs on in that key's turn when the loop returns. The chip shows pressed while it is open; a
//! press on the chip that closes the menu does not open it again.
void popUpMenuOnPress(QToolButton *chip);

} // namespace kit
