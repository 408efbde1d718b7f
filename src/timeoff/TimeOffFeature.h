#pragma once

class Shell;

namespace timeoffviews {

//! The leave and time-off features: the leave policy section of the organisation settings, a
//! person's allowance section in their dates form, the people "Time off" page with its calendar
//! and allowance tabs, and a person's time-off calendar and leave report on their page.
void registerFeature(Shell &shell);

} // namespace timeoffviews
