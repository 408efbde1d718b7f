#pragma once

#include "stats/MetricDrill.h"
#include "foundation/IsoCalendar.h"
#include "overview/OverviewTexts.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <QList>
#include <QString>

#include <optional>

struct OrgSnapshot;
struct Team;

//! What one stat tile shows: a headline number with its title, a line of detail, the change
//! against the period before and the drill-down it opens. A tile opens its drill only when it has
//! one and the page lets it (`opens`); a drill alone still shows the chevron.
struct StatTile
{
    QString title;
    QString value;
    std::optional<QString> detail = {};
    std::optional<MetricDrill> drill = {};
    std::optional<StatChange> change = {};
    bool opens = true;

    bool clickable() const { return drill.has_value() && opens; }
    friend bool operator==(const StatTile &, const StatTile &) = default;
};

namespace overviewtiles {

//! A pull request with no activity for this many days is stale.
inline constexpr int staleDays = 7;

//! The pull requests merged in the week that begins at `start` (a chart's clicked week).
MetricDrill weekDrill(const QDateTime &start);

//! The "Right now" tiles of a snapshot: open pull requests, those awaiting a first review (with the
//! age of the oldest), the stale ones and, for the whole organisation only, unassigned issues. A
//! team narrows the pull requests to its members' and leaves the issues out.
QList<StatTile> attentionTiles(const OrgSnapshot &snapshot, const std::optional<Team> &team, const QDateTime &now,
                                   const IsoCalendar &calendar = IsoCalendar::shared());

} // namespace overviewtiles
