#pragma once

class Shell;

namespace insightsviews {

//! The weekly digest behind the overview's button, the goals section of the organisation settings,
//! the Scorecard and Recap pages.
void registerFeature(Shell &shell);

} // namespace insightsviews
