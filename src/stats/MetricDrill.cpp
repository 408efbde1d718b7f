#include "stats/MetricDrill.h"

#include "ui/ChartWeeks.h"

MetricDrill::MetricDrill(Kind kind, CycleStage stage, const QString &text, const QDateTime &week,
                         const InvestmentBalance::Drill &investment)
    : m_kind(kind), m_stage(stage), m_text(text), m_week(week), m_investment(investment)
{
}

MetricDrill MetricDrill::of(Kind kind)
{
    return MetricDrill(kind, CycleStage::Coding, {}, {});
}

MetricDrill MetricDrill::stage(CycleStage stage)
{
    return MetricDrill(Kind::Stage, stage, {}, {});
}

MetricDrill MetricDrill::repo(const QString &name)
{
    return MetricDrill(Kind::Repo, CycleStage::Coding, name, {});
}

MetricDrill MetricDrill::week(const QDateTime &start)
{
    return MetricDrill(Kind::Week, CycleStage::Coding, {}, start);
}

MetricDrill MetricDrill::personStats(const QString &login)
{
    return MetricDrill(Kind::PersonStats, CycleStage::Coding, login, {});
}

MetricDrill MetricDrill::investment(const InvestmentBalance::Drill &drill)
{
    return MetricDrill(Kind::Investment, CycleStage::Coding, {}, {}, drill);
}

std::optional<InvestmentBalance::Drill> MetricDrill::investmentDrill() const
{
    return m_kind == Kind::Investment ? std::optional(m_investment) : std::nullopt;
}

std::optional<CycleStage> MetricDrill::cycleStage() const
{
    return m_kind == Kind::Stage ? std::optional(m_stage) : std::nullopt;
}

std::optional<QDateTime> MetricDrill::weekStart() const
{
    return m_kind == Kind::Week ? std::optional(m_week) : std::nullopt;
}

QString MetricDrill::title(const QLocale &locale, const QTimeZone &zone) const
{
    switch (m_kind) {
    case Kind::OpenPullRequests:
        return QStringLiteral("Open pull requests");
    case Kind::StalePullRequests:
        return QStringLiteral("Stale pull requests");
    case Kind::AwaitingFirstReview:
        return QStringLiteral("Awaiting first review");
    case Kind::UnassignedIssues:
        return QStringLiteral("Unassigned issues");
    case Kind::Merged:
        return QStringLiteral("Merged");
    case Kind::CycleTime:
        return QStringLiteral("Cycle time");
    case Kind::TimeToFirstReview:
        return QStringLiteral("Time to first review");
    case Kind::MergedWithoutReview:
        return QStringLiteral("Merged without review");
    case Kind::Stage:
        return cycleStageTitle(m_stage);
    case Kind::Repo:
    case Kind::PersonStats:
        return m_text;
    case Kind::Week:
        return chart::weekOfText(m_week, locale, zone);
    case Kind::UnansweredRequests:
        return QStringLiteral("Unanswered review requests");
    case Kind::Investment:
        return m_investment.title;
    }
    return {};
}

namespace {

QString stageHelp(CycleStage stage)
{
    const auto slowestFirst = [](const char *what) { return QString::fromUtf8(what) + QStringLiteral(", slowest first."); };
    switch (stage) {
    case CycleStage::Coding:
        return slowestFirst("First commit to PR opened (or marked ready)");
    case CycleStage::Waiting:
        return slowestFirst("Ready for review to first review");
    case CycleStage::Rework:
        return slowestFirst("First review to final approval. Zero when the first review is an approval");
    case CycleStage::Merging:
        return slowestFirst("Approval to merge");
    }
    return {};
}

} // namespace

std::optional<QString> MetricDrill::help() const
{
    switch (m_kind) {
    case Kind::StalePullRequests:
        // The same seven days after which an open pull request counts as stale.
        return QStringLiteral("Open PRs with no activity for %1 days.").arg(7);
    case Kind::AwaitingFirstReview:
        return QStringLiteral("Open, ready PRs nobody has reviewed yet, oldest first.");
    case Kind::CycleTime:
        return QStringLiteral("First commit to merge, slowest first.");
    case Kind::TimeToFirstReview:
        return QStringLiteral("Ready for review to the first review by someone other than the author, slowest first.");
    case Kind::MergedWithoutReview:
        return QStringLiteral("Merged with no review from anyone but the author.");
    case Kind::Stage:
        return stageHelp(m_stage);
    case Kind::PersonStats:
        return QStringLiteral("Their PRs merged in the window, and review requests on merged PRs plus open ones "
                              "waiting on them. Response time runs from the request (or the PR being marked ready) "
                              "to their first review.");
    case Kind::UnansweredRequests:
        return QStringLiteral("Requested reviewers who never reviewed before the PR merged. Withdrawn requests "
                              "aren't counted.");
    case Kind::Investment:
        return QStringLiteral("Right-click an issue to choose its investment category by hand; click it to open it "
                              "in its own window.");
    case Kind::OpenPullRequests:
    case Kind::UnassignedIssues:
    case Kind::Merged:
    case Kind::Repo:
    case Kind::Week:
        break;
    }
    return std::nullopt;
}

size_t qHash(const MetricDrill &drill, size_t seed) noexcept
{
    seed = QtPrivate::QHashCombine{}(seed, int(drill.m_kind));
    switch (drill.m_kind) {
    case MetricDrill::Kind::Stage:
        // By the stage's text, as it is written in the history.
        return qHash(cycleStageTitle(drill.m_stage), seed);
    case MetricDrill::Kind::Repo:
    case MetricDrill::Kind::PersonStats:
        return qHash(drill.m_text, seed);
    case MetricDrill::Kind::Week:
        return qHash(drill.m_week, seed);
    case MetricDrill::Kind::Investment:
        return qHash(drill.m_investment, seed);
    default:
        return seed;
    }
}
