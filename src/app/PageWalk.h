#pragma once

#include <QString>

class Application;

//! The page walk: with DOVRIN_PAGE_WALK=<folder> in the environment, the program drives itself
//! once the first main window shows its organisation and the first sync has settled. It opens
//! every row of the sidebar in turn (the pages, boards, views, the people views, and the first few
//! repositories and people), opens the first row of a page's list where that opens a detail page, scrolls each
//! to its end (End, then the wheel), types a word into each search field one key at a time, clicks
//! each toggle (filter chips, layout switches), changes the metrics window on every page with a
//! picker and resizes the window from 1280×800 to 1600×1000, scrolls to the end again there (a row
//! of its own, "… › at 1600×1000") and back. After the last row it widens the metrics window on
//! the first page with a picker to 90 days, then to last quarter, and presses Refresh, each a row
//! ended once the syncs are over (so that a request log can be cut by the rows' times: what
//! reaching further back and a Refresh cost). It then writes "pages.tsv" in
//! the folder, a row per page (`page`, `worst_ms`, `input_wait_ms`, `over_16`, `over_50`,
//! `last_row_reached`, `rss_mb`), and quits. The start-up row counts from launch.
//! The stall watchdog measures the turns; the walk turns it on when the environment has not.
//!
//! It runs inside the program rather than from outside (xdotool): it reaches the pages through the
//! sidebar's own rows, knows when a page has settled, and reads whether its end was reached from
//! the scroll areas themselves, on any display, offscreen included.
namespace pagewalk {

//! The environment variable that names the output folder.
inline constexpr char variable[] = "DOVRIN_PAGE_WALK";

//! Starts the walk when the environment asks for it; `application` outlives it.
void startIfAsked(Application &application);

//! What is in front, for the stall watchdog: "acme › Prioritisation", a sheet's or dialog's title
//! after it ("… › sheet Triage"); empty before a main window shows.
QString describeFront();

} // namespace pagewalk
