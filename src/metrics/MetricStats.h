#pragma once

#include "foundation/Json.h"
#include "metrics/MetricRecords.h"
#include "metrics/MetricsWindow.h"
#include "org/OrgRecords.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>

// The delivery numbers of a window, made afresh from the stored history whenever they are needed
// and never written anywhere. Durations are seconds (double, never rounded), counts and sizes whole
// numbers, sizes in changed lines (additions + deletions). Every record compares equal only when
// all its fields are: an absent value equals only an absent one, NaN equals nothing, 0 and -0 are
// equal; lists compare element by element in order. Each record's field table gives it a hash
// (qHash, Json.h) that agrees with that equality; DurationStat has its own.

//! The four stages of a merged pull request's cycle, in the order every table walks them.
enum class CycleStage : quint8 { Coding, Waiting, Rework, Merging };

inline constexpr std::size_t cycleStageCount = 4;
inline constexpr std::array<CycleStage, cycleStageCount> allCycleStages{CycleStage::Coding, CycleStage::Waiting,
                                                                       CycleStage::Rework, CycleStage::Merging};

//! "Coding", "Waiting for review", "Rework", "Merging": what every page shows for the stage.
QString cycleStageTitle(CycleStage stage);
//! Only an exact, case-sensitive title gives a stage.
std::optional<CycleStage> cycleStageFromTitle(QStringView title);
//! A stage hashes as its title.
size_t qHash(CycleStage stage, size_t seed = 0) noexcept;

//! A distribution of durations.
struct DurationStat
{
    //! 50th and 75th percentiles; none when there are no values.
    std::optional<double> median;
    std::optional<double> p75;
    qint64 count = 0;

    friend bool operator==(const DurationStat &, const DurationStat &) = default;
};
size_t qHash(const DurationStat &stat, size_t seed = 0) noexcept;

//! One stage over a set of merged pull requests.
struct StageSummary
{
    //! Over every pull request for which the stage has a duration.
    DurationStat overall;
    //! Over the durations of 60 seconds or more only.
    DurationStat whenItHappens;
    //! The fraction (0…1) of those pull requests in which the stage took 60 seconds or more; 0
    //! when there are none.
    double share = 0.0;

    friend bool operator==(const StageSummary &, const StageSummary &) = default;
    static constexpr auto fields = std::tuple{json::field("overall", &StageSummary::overall),
                                              json::field("whenItHappens", &StageSummary::whenItHappens),
                                              json::field("share", &StageSummary::share)};
};

//! One summary per stage; every stage always has one (empty when no pull request had it).
struct StageSummaries
{
    std::array<StageSummary, cycleStageCount> byStage{};

    const StageSummary &operator[](CycleStage stage) const { return byStage[std::size_t(stage)]; }
    StageSummary &operator[](CycleStage stage) { return byStage[std::size_t(stage)]; }

    friend bool operator==(const StageSummaries &, const StageSummaries &) = default;
};

//! The sizes of a window's merged pull requests.
struct SizeStat
{
    //! Plain elements of the sorted sizes, never averaged; none when there are no pull requests.
    std::optional<qint64> median;
    std::optional<qint64> p75;
    //! The pull requests of 401 lines or more, largest first (equal sizes in input order).
    QList<MetricPullRequest> large;

    friend bool operator==(const SizeStat &, const SizeStat &) = default;
    static constexpr auto fields = std::tuple{json::optional("median", &SizeStat::median),
                                              json::optional("p75", &SizeStat::p75),
                                              json::field("large", &SizeStat::large)};
};

//! One week of the weekly series. Identified by `start`.
struct WeekMetrics
{
    //! Monday 00:00 of the week on the calendar.
    QDateTime start;
    //! Pull requests opened that week (organisation-wide); none when the history holds no count.
    std::optional<qint64> opened;
    qint64 merged = 0;
    DurationStat cycleTime;

    const QDateTime &id() const noexcept { return start; }
    friend bool operator==(const WeekMetrics &, const WeekMetrics &) = default;
    static constexpr auto fields = std::tuple{
        json::field("start", &WeekMetrics::start), json::optional("opened", &WeekMetrics::opened),
        json::field("merged", &WeekMetrics::merged), json::field("cycleTime", &WeekMetrics::cycleTime)};
};

//! One person's row in the window. Identified by the person's login.
struct PersonMetrics
{
    Person person;
    //! Pull requests the person wrote that merged in the window.
    qint64 merged = 0;
    DurationStat cycleTime;
    //! Over those of them reviewed before the merge.
    DurationStat timeToFirstReview;
    //! Merged pull requests of the window the person reviewed, each counted once.
    qint64 reviewsGiven = 0;

    const QString &id() const noexcept { return person.login; }
    friend bool operator==(const PersonMetrics &, const PersonMetrics &) = default;
    static constexpr auto fields = std::tuple{
        json::field("person", &PersonMetrics::person), json::field("merged", &PersonMetrics::merged),
        json::field("cycleTime", &PersonMetrics::cycleTime),
        json::field("timeToFirstReview", &PersonMetrics::timeToFirstReview),
        json::field("reviewsGiven", &PersonMetrics::reviewsGiven)};
};

//! One repository's row in the window. Identified by `repo`.
struct RepoMetrics
{
    //! owner/name
    QString repo;
    qint64 merged = 0;
    DurationStat cycleTime;

    const QString &id() const noexcept { return repo; }
    friend bool operator==(const RepoMetrics &, const RepoMetrics &) = default;
    static constexpr auto fields = std::tuple{json::field("repo", &RepoMetrics::repo),
                                              json::field("merged", &RepoMetrics::merged),
                                              json::field("cycleTime", &RepoMetrics::cycleTime)};
};

//! How much one repository merges in large changes, and how many of them went in rushed.
//! Identified by `repo`.
struct RepoRisk
{
    QString repo;
    //! Its pull requests of 401 lines or more merged in the window.
    qint64 large = 0;
    //! Those of them merged unreviewed or approved within fifteen minutes, newest first.
    QList<MetricPullRequest> rushed;
    //! The middle size of all its pull requests merged in the window (upper middle for an even count).
    qint64 medianSize = 0;

    const QString &id() const noexcept { return repo; }
    friend bool operator==(const RepoRisk &, const RepoRisk &) = default;
    static constexpr auto fields = std::tuple{
        json::field("repo", &RepoRisk::repo), json::field("large", &RepoRisk::large),
        json::field("rushed", &RepoRisk::rushed), json::field("medianSize", &RepoRisk::medianSize)};
};

//! One review request on a merged pull request, and its answer.
struct ReviewRequestOutcome
{
    MetricPullRequest pr;
    //! The requested reviewer.
    QString login;
    QDateTime requestedAt;
    //! None when the reviewer did not answer.
    std::optional<QDateTime> respondedAt;

    //! "<pr id>-<login>-<requestedAt as seconds since 1970, shortest exact form, whole seconds
    //! ending in .0>"
    QString id() const;
    friend bool operator==(const ReviewRequestOutcome &, const ReviewRequestOutcome &) = default;
    static constexpr auto fields = std::tuple{
        json::field("pr", &ReviewRequestOutcome::pr), json::field("login", &ReviewRequestOutcome::login),
        json::field("requestedAt", &ReviewRequestOutcome::requestedAt),
        json::optional("respondedAt", &ReviewRequestOutcome::respondedAt)};
};

//! An open pull request waiting on a requested reviewer now.
struct PendingReview
{
    PullRequest pr;
    QString login;
    //! When the review was asked of that login, else when the pull request was opened.
    QDateTime since;

    //! "<pr id>-<login>"
    QString id() const;
    friend bool operator==(const PendingReview &, const PendingReview &) = default;
    static constexpr auto fields = std::tuple{json::field("pr", &PendingReview::pr),
                                              json::field("login", &PendingReview::login),
                                              json::field("since", &PendingReview::since)};
};

//! One reviewer's row in the window. Identified by the person's login.
struct ReviewerMetrics
{
    Person person;
    //! Requests on the window's merged pull requests that count (one withdrawn before any answer
    //! does not).
    qint64 requested = 0;
    qint64 answered = 0;
    //! Over the answered requests.
    DurationStat responseTime;
    //! Open pull requests waiting on the person now.
    qint64 pending = 0;
    std::optional<QDateTime> oldestPendingSince;
    //! Merged pull requests of the window reviewed without having been asked.
    qint64 unrequested = 0;

    const QString &id() const noexcept { return person.login; }
    friend bool operator==(const ReviewerMetrics &, const ReviewerMetrics &) = default;
    static constexpr auto fields = std::tuple{
        json::field("person", &ReviewerMetrics::person), json::field("requested", &ReviewerMetrics::requested),
        json::field("answered", &ReviewerMetrics::answered),
        json::field("responseTime", &ReviewerMetrics::responseTime),
        json::field("pending", &ReviewerMetrics::pending),
        json::optional("oldestPendingSince", &ReviewerMetrics::oldestPendingSince),
        json::field("unrequested", &ReviewerMetrics::unrequested)};
};

//! How many pull requests of one repository or author merged in a period, and their median cycle
//! time.
struct MergedCount
{
    qint64 count = 0;
    std::optional<double> cycleTime;

    friend bool operator==(const MergedCount &, const MergedCount &) = default;
};

//! One period's numbers in the form two periods are compared in. Equal only when every field is,
//! so a page that compares summaries redraws when any number it shows changed.
struct DeliverySummary
{
    qint64 merged = 0;
    DurationStat cycleTime;
    //! Over those reviewed before the merge.
    DurationStat timeToFirstReview;
    StageSummaries stages;
    //! The rework stage's share; none when nothing merged.
    std::optional<double> reworkShare;
    //! Merged without review ÷ merged; none when nothing merged.
    std::optional<double> unreviewedShare;
    //! The upper-middle size; none when nothing merged.
    std::optional<qint64> prSizeMedian;
    //! Answered ÷ requested; none when nothing counts as requested.
    std::optional<double> answeredShare;
    //! Opened in the period's weeks; for the comparison period none when no week is stored.
    std::optional<qint64> opened;
    //! By repository ("owner/name").
    QMap<QString, MergedCount> repos;
    //! By author login; pull requests without an author under "".
    QMap<QString, MergedCount> authors;

    friend bool operator==(const DeliverySummary &, const DeliverySummary &) = default;
};
size_t qHash(const DeliverySummary &summary, size_t seed = 0) noexcept;

//! The delivery numbers of one window. A value made in one computation and never changed.
struct OrgMetrics
{
    MetricsWindow window;
    MetricsWindow::Interval interval;
    QDateTime windowStart;
    //! The comparison period; none when the history does not reach back to its start.
    std::optional<DeliverySummary> previous;
    SizeStat prSize;
    QList<RepoRisk> repoRisks;
    //! Answered review requests ÷ review requests; none without requests.
    std::optional<double> answeredShare;
    //! When the history was last brought up to date.
    QDateTime syncedAt;
    //! In scope and merged in the window, newest merge first.
    QList<MetricPullRequest> merged;
    //! Opened in the weeks that overlap the window (organisation-wide).
    qint64 opened = 0;
    DurationStat cycleTime;
    DurationStat timeToFirstReview;
    StageSummaries stages;
    //! Of `merged`, with no review at or before the merge, outside repositories that need none.
    QList<MetricPullRequest> mergedWithoutReview;
    //! From the week of the window start to the window end, oldest first.
    QList<WeekMetrics> weeks;
    QList<PersonMetrics> people;
    QList<RepoMetrics> repos;
    QList<ReviewerMetrics> reviewers;
    //! In no particular order.
    QList<ReviewRequestOutcome> reviewOutcomes;
    //! Earliest `since` first.
    QList<PendingReview> pendingReviews;
    bool isTeamScoped = false;
    //! In scope, merged from the Monday of the window's first week to the window end.
    QList<MetricPullRequest> coverage;

    //! The pull request of `coverage` with that id (the first one for a repeated id).
    const MetricPullRequest *byId(const QString &id) const;
    //! This window's own numbers in the comparison form; its repositories are those of `repos`.
    DeliverySummary summary() const;
    //! The pull requests of `coverage` merged in [from, to), in coverage order.
    QList<MetricPullRequest> mergedInRange(const QDateTime &from, const QDateTime &to) const;

    //! Index into `coverage` by id; filled by the computation.
    QHash<QString, qsizetype> coverageIndex;
    //! `merged` counted by author, filled by the computation from the people rows' grouping; none
    //! when `merged` was set some other way, and the summary counts it then.
    std::optional<QMap<QString, MergedCount>> mergedByAuthor;
};

//! Which list a goal's row opens.
enum class GoalDrill : quint8 { CycleTime, TimeToFirstReview, MergedWithoutReview, UnansweredRequests };

//! One evaluated goal. Identified by `name`.
struct GoalResult
{
    QString name;
    //! The threshold with its sign: "≥ 5 a week", "≤ 1d".
    QString target;
    //! The window's value; "-" when it cannot be computed.
    QString actual;
    //! None when there is no value to judge.
    std::optional<bool> onTrack;
    //! The comparison period's value, in the form of `actual`.
    std::optional<QString> previous;
    std::optional<GoalDrill> drill;

    const QString &id() const noexcept { return name; }
    friend bool operator==(const GoalResult &, const GoalResult &) = default;
};
