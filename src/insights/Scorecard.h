#pragma once

#include "metrics/Measurable.h"
#include "metrics/MetricRecords.h"
#include "metrics/PullRequestTiming.h"
#include "org/OrgConfig.h"
#include "org/OrgRecords.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>

#include <deque>
#include <optional>
#include <vector>

// The scorecard: measurables tracked period by period against their targets. Dates are worked out
// in the ISO calendar (weeks begin on Monday) in the current time zone.

namespace scorecard {

//! A period: its first instant up to the next period's (end excluded).
struct Period
{
    QDateTime start;
    QDateTime end;
    friend bool operator==(const Period &, const Period &) = default;
};

// --- Measurable texts and the on-target rule -------------------------------------------------

//! "2025-01-06": the year, month and day of the period's first instant.
QString valueKey(const QDateTime &start);
//! The start of the day a key names ("2025-1-6" too); none unless it holds exactly three numbers.
std::optional<QDateTime> valueKeyDate(const QString &key);
//! The locale's currency code, "GBP" when it has none.
QString localCurrency(const QLocale &locale = QLocale());
//! A value as the measurable shows it: durations for cycle and first-review times, percents for the
//! shares, a currency amount without decimals, "h" and "d" after hours and days, at most one decimal.
QString formatValue(const Measurable &m, double value, const QLocale &locale = QLocale());
//! "≥ 90%", "≤ 400"; none without a target.
std::optional<QString> targetText(const Measurable &m, const QLocale &locale = QLocale());
//! On or off target; none without a target. A throughput target is held to the whole number under
//! share × target, so a period under way counts only its share so far.
std::optional<bool> isOnTarget(const Measurable &m, double value, double share);

// --- Periods and ranges ------------------------------------------------------------------------

QList<int> rangeChoices(ScorecardCadence cadence);
int defaultRange(ScorecardCadence cadence);
//! "All time" for 0, else "Last 13 weeks".
QString rangeLabel(ScorecardCadence cadence, int count);
//! The range of `cadence` in the stored "scorecardRanges" text ("monthly=24,weekly=26"). A count
//! that is not a whole number reads as 0 (All time); one that is not among the choices reads as
//! the default.
int readRange(const QString &stored, ScorecardCadence cadence);
//! The stored text with `cadence` set to `count`, entries sorted, others kept.
QString writeRange(const QString &stored, ScorecardCadence cadence, int count);
//! A stored "scorecardCadence"; weekly for anything else.
ScorecardCadence cadenceFromText(const QString &text);

enum class Grouping : quint8 { Team, Owner, None };
//! "Team", "Owner", "None".
QString groupingText(Grouping grouping);
//! A stored "scorecardGrouping"; Team for anything else.
Grouping groupingFromText(const QString &text);

QDateTime periodStart(ScorecardCadence cadence, const QDateTime &date);
QDateTime advance(ScorecardCadence cadence, const QDateTime &date, int periods);
//! Newest first, from the period under way: `range` of them, or for 0 back to the one holding
//! `dataStart` (only the period under way without one), at most 1000.
QList<Period> periods(int range, const std::optional<QDateTime> &dataStart, const QDateTime &now,
                      ScorecardCadence cadence);
//! "6 Jan\n12 Jan", "Jan 2025", "Q2 2025", "2025".
QString periodLabel(ScorecardCadence cadence, const Period &period, const QLocale &locale = QLocale());
//! The earliest date the measurables have data for: their value keys, and for computed ones the
//! first issue and the history's coverage.
std::optional<QDateTime> dataStart(const QList<Measurable> &shown, const std::optional<QDateTime> &earliestIssue,
                                   const std::optional<QDateTime> &coveredFrom);
//! The days the page's sync asks for: from `from` to now, plus 2.
int syncDays(const QDateTime &from, const QDateTime &now);

// --- Cells ---------------------------------------------------------------------------------------

struct Cell
{
    std::optional<double> value;
    std::optional<qint64> count;
    bool covered = true;
    double share = 1;
    friend bool operator==(const Cell &, const Cell &) = default;
};

//! One raw value of a metric over a period's pull requests and how many items it rests on.
struct MetricValue
{
    std::optional<double> value;
    qint64 count = 0;
    friend bool operator==(const MetricValue &, const MetricValue &) = default;
};
MetricValue metricValue(ScorecardMetric metric, const std::vector<const MetricPullRequest *> &bucket,
                        const std::optional<QSet<QString>> &members, const OrgFilters &config);

//! What every row of one drawing shares: the periods and the merged pull requests that count,
//! bucketed by the period of their merge once, so that a row reads only its buckets.
class Data
{
public:
    Data(const MetricsHistory *history, QList<Period> periods, OrgConfig config, const QSet<QString> &hiddenKeys,
         const QList<Team> &teams);
    Data(const Data &) = delete;
    Data &operator=(const Data &) = delete;

    const QList<Period> &periodList() const { return m_periods; }
    const std::vector<std::vector<const MetricPullRequest *>> &buckets() const { return m_buckets; }
    const std::optional<QDateTime> &coveredFrom() const { return m_coveredFrom; }
    const OrgConfig &config() const { return m_config; }

    //! One cell per period, newest first.
    QList<Cell> cells(const Measurable &m, const QDateTime &now) const;

private:
    QList<Period> m_periods;
    std::vector<std::vector<const MetricPullRequest *>> m_buckets;
    //! Each bucket's pull requests' durations, worked out once for every row.
    std::vector<std::vector<PullRequestTimes>> m_times;
    //! The pull requests whose reviews or requests by left-out people were dropped.
    std::deque<MetricPullRequest> m_trimmed;
    std::optional<QDateTime> m_coveredFrom;
    OrgConfig m_config;
    QHash<QString, Team> m_teams;
};

// --- Rows ---------------------------------------------------------------------------------------

//! "2/3": finished periods on target of those judged; empty when none is judged.
QString hits(const Measurable &m, const QList<Cell> &cells);
//! The metric's detail (or "Entered by hand"), then the team's name, joined by " · ".
QString subtitle(const Measurable &m, const std::optional<QString> &teamName);
//! A computed cell's text: its value, "N/A" when covered but empty, "-" before the history.
QString metricCellText(const Measurable &m, const Cell &cell, const QLocale &locale = QLocale());
//! The help of a computed cell.
QString metricCellTooltip(const Measurable &m, const Cell &cell, bool isCurrent);
//! ", from 3 PRs", ", from 1 review request".
QString countText(const Measurable &m, qint64 count);
//! "Enter this week's value" / "Change this quarter's value".
QString manualCellHelp(const Measurable &m, const Cell &cell);
//! After the value field: "", "%", "hours", "days" or the currency code.
QString unitLabel(const Measurable &m, const QLocale &locale = QLocale());
//! The popover's title: "<name>, <period label>" with line breaks as " - ".
QString entryTitle(const Measurable &m, const Period &period, const QLocale &locale = QLocale());

//! A copy with a new id, " copy" after the name and no values, right after the original (at the end
//! when it is gone).
void duplicate(QList<Measurable> &list, const Measurable &m);
//! Drops every measurable with that id.
void remove(QList<Measurable> &list, const QUuid &id);
//! Sets (or, with none, clears) the value of the period starting at `start`; nothing when the
//! measurable is gone.
void setValue(QList<Measurable> &list, const QUuid &id, const QDateTime &start, std::optional<double> value);

// --- Editor -------------------------------------------------------------------------------------

//! A new, blank measurable entered by hand.
Measurable blank(ScorecardCadence cadence);
//! The name follows the metric while empty or equal to the previous metric's title; a metric sets
//! the comparison by whether more is better.
void chooseMetric(Measurable &draft, std::optional<ScorecardMetric> metric);
//! The name Add or Save stores: trimmed of spaces and tabs, else the metric's title.
QString savedName(const Measurable &draft);
//! The text after the target field.
QString targetUnit(const Measurable &draft, const QLocale &locale = QLocale());
//! Replaces the measurable with the draft's id in place, or appends it.
void save(QList<Measurable> &list, Measurable draft);
//! The delete confirmation's message.
QString deleteMessage(const Measurable &draft, const QString &org);

// --- Page ---------------------------------------------------------------------------------------

struct Section
{
    QString title;
    QString symbol;
    QList<Measurable> measurables;
    friend bool operator==(const Section &, const Section &) = default;
};
QList<Section> sections(const QList<Measurable> &shown, Grouping grouping, const QString &orgName,
                        const QList<Team> &teams, const QList<Person> &members);
//! A row's team name: none under the team grouping or without a team.
std::optional<QString> rowTeamName(const Measurable &m, Grouping grouping, const QList<Team> &teams);
//! How far back the merged PRs go, under the tables; none when they cover every period.
std::optional<QString> historyNote(const QList<Period> &periods, const MetricsHistory *history, bool syncing,
                                   const QLocale &locale = QLocale());
//! The cadence segment's title: "Monthly 2".
QString cadenceSegment(ScorecardCadence cadence, const QList<Measurable> &all);

} // namespace scorecard
