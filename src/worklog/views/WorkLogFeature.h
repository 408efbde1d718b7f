#pragma once

class Shell;

namespace worklogviews {

//! The work-log store (its cache, Ctrl+R, the clear when the account goes), the issue window's
//! pull requests from the work log, and the Activity and Standup people pages.
void registerFeature(Shell &shell);

} // namespace worklogviews
