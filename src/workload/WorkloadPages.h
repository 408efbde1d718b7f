#pragma once

class AppContext;

namespace workloadviews {

//! Registers the people page (framed while the workload is loading or failed), the epics page and
//! the list of issues on no board with the window's pages; the last two start the organisation's
//! issue sync when they come into view.
void registerPages(AppContext &context);

} // namespace workloadviews
