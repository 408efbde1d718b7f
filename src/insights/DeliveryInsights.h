#pragma once

#include "metrics/MetricStats.h"
#include "metrics/MetricGoals.h"
#include "overview/StatTiles.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

struct IssueRecord;

//! Plain-language lines on how delivery moved between two periods.
struct DeliveryExplanation
{
    struct Line
    {
        //! New for every line made, so two equal texts are still two rows.
        QUuid id = QUuid::createUuid();
        QString text;
        //! True: worse; false: better; none: neither (the merged count).
        std::optional<bool> isWorse;

        friend bool operator==(const Line &, const Line &) = default;
    };

    QList<Line> lines;

    //! The lines in a fixed order: merged count, cycle time and its stages, rework, first review,
    //! PR size, then the repositories and authors whose cycle time moved most. Thresholds are
    //! inclusive.
    static DeliveryExplanation explain(const DeliverySummary &current, const DeliverySummary &previous,
                                       const QHash<QString, Person> &people, const QLocale &locale = QLocale());
    //! At most two lines for the keys (three or more PRs in both periods) whose median cycle time
    //! moved by six hours or more, the largest move first.
    static QList<Line> groupLines(const QMap<QString, MergedCount> &current,
                                  const QMap<QString, MergedCount> &previous,
                                  const std::function<QString(const QString &)> &label,
                                  const QLocale &locale = QLocale());

    friend bool operator==(const DeliveryExplanation &, const DeliveryExplanation &) = default;
};

namespace insights {

//! The last non-empty piece of "owner/name"; `whole` when there is none: the text itself, else "".
QString repoShortName(const QString &repo, bool wholeWhenNone = true);
//! The owner part of "owner/name" (the first non-empty piece; "" when none).
QString repoOwner(const QString &repo);

//! The day with its abbreviated month in the locale's order ("Dec 15" or "15 Dec"), with the year
//! and with the abbreviated weekday when asked ("Mon, Dec 15").
QString abbreviatedDate(const QDate &date, const QLocale &locale, bool withYear, bool withWeekday = false);

//! ", 7 the week before".
QString previousWeekPhrase(const DeliverySummary &previous);

//! "1 of 3 on track": results whose onTrack is true, of all.
QString goalsHeaderCount(const QList<GoalResult> &results);

//! The three tiles of the PR size and risk section: median size, large PRs, rushed large PRs.
QList<StatTile> sizeTiles(const OrgMetrics &metrics, const QLocale &locale = QLocale());

//! One repository row of the size and risk section (the first five of repoRisks).
struct RiskRow
{
    QString name;
    QString large;
    //! None when nothing was rushed.
    std::optional<QString> rushed;
    QString median;

    friend bool operator==(const RiskRow &, const RiskRow &) = default;
};
QList<RiskRow> riskRows(const OrgMetrics &metrics);

//! One of the five largest pull requests.
struct LargestRow
{
    QString size;
    QString title;
    //! "api#12"
    QString where;
    //! The help of the rushed mark; none when not rushed.
    std::optional<QString> rushedHelp;
    MetricPullRequest pr;

    friend bool operator==(const LargestRow &, const LargestRow &) = default;
};
QList<LargestRow> largestRows(const OrgMetrics &metrics);

// Orderings the digest and the explanation use; each is stable and sorts a copy.

QList<MetricPullRequest> sortedByLinesChanged(const QList<MetricPullRequest> &pullRequests);
QList<MetricPullRequest> sortedByCycleTime(const QList<MetricPullRequest> &pullRequests);
//! Earliest closed first, issues without a close date before all others.
QList<IssueRecord> sortedByClosingDate(const QList<IssueRecord> &issues);
//! a closed before b, an absent close counting as the distant past.
bool closesBefore(const IssueRecord &a, const IssueRecord &b);
//! This period's count minus the previous one's, per name (absent counts 0), in the set's order.
QList<std::pair<QString, qint64>> repositoryMergeChanges(const QSet<QString> &names, const DeliverySummary &current,
                                                         const DeliverySummary &previous);

} // namespace insights

// The goal settings' rows: what each box shows and what a committed number stores.
namespace goalrows {

enum class Field : quint8 { MergedPerWeek, CycleTimeHours, FirstReviewHours, ReworkShare, UnreviewedShare, PrSizeLines,
                            AnsweredShare };

struct Row
{
    QString section;
    QString title;
    QString detail;
    //! "at least" or "at most"
    QString word;
    QString unit;
    Field field;
};

//! The seven rows in display order: Velocity, Quality, Reviewing.
QList<Row> rows();
//! The value a box shows: shares as percents, lines as a number; none for no goal.
std::optional<double> shown(const MetricGoals::Targets &targets, Field field);
//! Stores a committed number: none, zero or negative clears the goal; a percent caps at 100 and
//! becomes a share; lines round half away from zero, and a count that rounds to 0 clears the goal
//! too (a goal of 0 lines could never be met).
void commit(MetricGoals::Targets &targets, Field field, std::optional<double> typed);
//! A box's text: no fraction digits for a whole number, at most one otherwise; "" for none.
QString boxText(std::optional<double> value, const QLocale &locale = QLocale());
//! Teams by name, ignoring case under the locale; equal names keep their order.
QList<Team> sortedTeams(QList<Team> teams);

} // namespace goalrows
