#pragma once

class AppContext;

namespace boardviews {

//! The Projects page: the organisation's boards, or the board the sidebar chose.
void registerPages(AppContext &context);

} // namespace boardviews
