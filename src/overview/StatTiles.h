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

class Workload;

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

//! The "Right now" tiles of a workload: its open pull requests, those awaiting a first review (with
//! the age of the oldest), the stale ones and, for the whole organisation only, its unassigned
//! issues. A workload narrowed to a team leaves the issues out.
QList<StatTile> attentionTiles(const Workload &workload, const QDateTime &now,
                               const IsoCalendar &calendar = IsoCalendar::shared());

} // namespace overviewtiles
