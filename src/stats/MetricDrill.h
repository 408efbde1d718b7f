#pragma once

#include "foundation/Describe.h"
#include "investments/InvestmentBalance.h"
#include "shell/DetailSelection.h"
#include "shell/PageTitles.h"
#include "foundation/IsoCalendar.h"
#include "metrics/MetricStats.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

//! A metric drill-down list: which list, and for what. A plain value made by one of the named
//! constructors; equal when it is the same kind of list with an equal payload (a stage, a
//! repository name or login as exact text, a week start to the instant, an investment drill in all
//! its fields). The list's title and help are worked out from the kind and payload.
class MetricDrill
{
public:
    //! The lists, in their declared order: a drill hashes its kind's position first.
    enum class Kind : quint8 {
        OpenPullRequests,
        StalePullRequests,
        AwaitingFirstReview,
        UnassignedIssues,
        Merged,
        CycleTime,
        TimeToFirstReview,
        MergedWithoutReview,
        Stage,
        Repo,
        Week,
        PersonStats,
        UnansweredRequests,
        Investment,
    };

    //! The first list (open pull requests); there so that a drill can travel in a signal.
    MetricDrill() = default;

    //! A list without a payload; a kind that needs one gets an empty payload.
    static MetricDrill of(Kind kind);
    //! Merged pull requests by the duration of one stage.
    static MetricDrill stage(CycleStage stage);
    //! The merged pull requests of one repository, named as the history names it ("owner/name").
    static MetricDrill repo(const QString &name);
    //! The pull requests merged in the week that begins at `start`.
    static MetricDrill week(const QDateTime &start);
    //! One person's merged pull requests and review requests.
    static MetricDrill personStats(const QString &login);
    //! The issues of one investment category, scope and period.
    static MetricDrill investment(const InvestmentBalance::Drill &drill);

    Kind kind() const { return m_kind; }
    //! The stage of a stage drill; none for any other.
    std::optional<CycleStage> cycleStage() const;
    //! The repository of a repo drill or the login of a person's drill; empty for any other.
    const QString &text() const { return m_text; }
    //! The week start of a week drill; none for any other.
    std::optional<QDateTime> weekStart() const;
    //! The investment drill of an investment list; none for any other.
    std::optional<InvestmentBalance::Drill> investmentDrill() const;

    //! The list's heading: "Cycle time", "Waiting for review", the repository or login itself, or
    //! "Week of 3 Mar" (day and short month in `locale`'s order, in `zone`), or an investment
    //! drill's own title.
    QString title(const QLocale &locale = QLocale(), const QTimeZone &zone = IsoCalendar::shared().zone) const;
    //! The sentence under the heading; none for the lists that need no explaining.
    std::optional<QString> help() const;

    friend bool operator==(const MetricDrill &, const MetricDrill &) = default;
    friend size_t qHash(const MetricDrill &drill, size_t seed) noexcept;

private:
    MetricDrill(Kind kind, CycleStage stage, const QString &text, const QDateTime &week,
                const InvestmentBalance::Drill &investment = {});

    Kind m_kind = Kind::OpenPullRequests;
    // Only the payload of the kind is ever set; the others stay as made, so the defaulted
    // equality compares the payload alone.
    CycleStage m_stage = CycleStage::Coding;
    QString m_text;
    QDateTime m_week;
    InvestmentBalance::Drill m_investment;
};
//! By the kind's position, then the payload: equal drills hash alike.
size_t qHash(const MetricDrill &drill, size_t seed = 0) noexcept;

//! A metric drill-down opened as a page.
struct MetricDrillSelection
{
    MetricDrill drill;

    static constexpr bool opensInDrawer = false;
    static constexpr bool countsByWindow = true;
    QString describe() const { return describeAs(QStringLiteral("Metric"), drill.title()); }
    //! A person's numbers are titled by the person's name where the organisation knows it.
    QString title(const PageTitles &titles) const
    {
        if (drill.kind() == MetricDrill::Kind::PersonStats && titles.personNames.contains(drill.text()))
            return titles.personNames.value(drill.text());
        return drill.title();
    }

    friend bool operator==(const MetricDrillSelection &, const MetricDrillSelection &) = default;
    friend size_t qHash(const MetricDrillSelection &selection, size_t seed = 0)
    {
        return qHash(selection.drill, seed);
    }
};
