/*
 * Registers the title and symbol of the top-level pages from one table, keyed by the ids in the
 * header. A repeat call stops at the check for settings, before it registers anything.
 */
#include "app/PageTable.h"

#include "shell/Pages.h"

namespace pageids {

void describeAll()
{
    // The raw values (the ids) are stored in window state: never change them.
    const struct
    {
        const PageId &id;
        // Free to differ from the stored id: dashboard is stored as "Dashboard" but titled
        // "Overview", and projects is titled "Boards".
        const char16_t *title;
        const char *symbol;
    } table[] = {
        {inbox, u"Inbox", "tray"},
        {dashboard, u"Overview", "square.grid.2x2"},
        {issues, u"Issues", "smallcircle.filled.circle"},
        {pullRequests, u"Pull Requests", "arrow.triangle.pull"},
        {people, u"People", "person.2"},
        {repositories, u"Repositories", "folder"},
        {actions, u"CI", "play.circle"},
        {investments, u"Investments", "chart.pie"},
        {projects, u"Boards", "rectangle.split.3x1"},
        {harness, u"Harness", "text.book.closed"},
        {views, u"Views", "square.grid.3x3"},
        {prioritisation, u"Prioritisation", "list.number"},
        {recap, u"Recap", "calendar.badge.checkmark"},
        {scorecard, u"Scorecard", "target"},
        {agents, u"Waiting on You", "questionmark.bubble"},
        {ask, u"Ask", "sparkle.magnifyingglass"},
        {epics, u"Epics", "square.stack.3d.up"},
        {hygiene, u"Board Hygiene", "wand.and.sparkles"},
        {delivery, u"PR flow", "chart.line.uptrend.xyaxis"},
        {issueFlow, u"Issue flow", "chart.bar.doc.horizontal"},
        {settings, u"Settings", "gearshape"},
    };
    // Settings stands for the whole table because its row is registered last: finding it means an
    // earlier call reached the end. Keep it the last row when adding pages.
    if (pages::find(settings))
        return;
    for (const auto &row : table)
        pages::describe({row.id, QString::fromUtf16(row.title), QString::fromLatin1(row.symbol)});
}

} // namespace pageids
