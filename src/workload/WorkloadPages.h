#pragma once

class AppContext;

namespace workloadviews {

//! Registers the epics page and the list of issues on no board with the window's pages; each
//! starts the organisation's issue sync when it comes into view.
void registerPages(AppContext &context);

} // namespace workloadviews
