#pragma once

class Shell;

namespace boardviews {

//! The Projects page: the organisation's boards, or the board the sidebar chose.
void registerPages(Shell &context);

} // namespace boardviews
