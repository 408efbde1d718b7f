#include "claude/AskContextInputs.h"

#include "dates/PeopleDatesStore.h"
#include "harness/HarnessStore.h"
#include "issues/IssueStore.h"
#include "metrics/DeliveryComputation.h"
#include "metrics/MetricsStore.h"
#include "harness/HarnessConfig.h"
#include "investments/InvestmentConfig.h"
#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "storage/HiddenStore.h"
#include "workload/WorkloadCache.h"

namespace orgcontext {

QList<PersonLoad> workloadOf(const Workload &workload)
{
    QList<PersonLoad> people;
    people.reserve(workload.people().size());
    for (const PersonWork &work : workload.people()) {
        ::PersonLoad load = work.load();
        people.append(PersonLoad{.person = std::move(load.person),
                                 .pullRequests = std::move(load.pullRequests),
                                 .reviewRequests = std::move(load.reviewRequests),
                                 .issues = std::move(load.issues),
                                 .merged = int(load.merged.size())});
    }
    return people;
}

namespace {

DeliverySpan spanOf(const MetricsWindow::Interval &period, const DeliverySummary &summary)
{
    DeliverySpan span;
    span.from = period.start;
    span.to = period.end;
    span.merged = int(summary.merged);
    span.cycleTimeSeconds = summary.cycleTime.median;
    span.firstReviewSeconds = summary.timeToFirstReview.median;
    for (const CycleStage stage : allCycleStages)
        if (const std::optional<double> median = summary.stages[stage].overall.median)
            span.stageMedianSeconds.insert(cycleStageTitle(stage), *median);
    for (auto repo = summary.repos.cbegin(); repo != summary.repos.cend(); ++repo)
        span.byRepo.insert(repo.key(), int(repo->count));
    for (auto author = summary.authors.cbegin(); author != summary.authors.cend(); ++author)
        span.byAuthor.insert(author.key(), int(author->count));
    return span;
}

} // namespace

Delivery deliveryOf(const OrgMetrics &metrics, const QDateTime &now)
{
    Delivery delivery;
    delivery.window = spanOf(metrics.interval, metrics.summary());
    delivery.mergedWithoutReview = metrics.mergedWithoutReview;
    delivery.large = metrics.prSize.large;
    // The period before is dated afresh; its numbers are those the metrics measured.
    if (metrics.previous)
        delivery.previous = spanOf(metrics.window.previousInterval(now), *metrics.previous);
    return delivery;
}

QList<Absence> timeOffOf(const QMap<QString, PersonDates> &people)
{
    QList<Absence> absences;
    for (auto person = people.cbegin(); person != people.cend(); ++person) {
        for (const ::Absence &absence : person->absences)
            absences.append(Absence{.login = person.key(),
                                    .sick = absence.kind == ::Absence::Kind::Sick,
                                    .start = absence.start,
                                    .end = absence.end,
                                    .note = absence.note});
    }
    return absences;
}

QString kindWord(HarnessKind kind)
{
    switch (kind) {
    case HarnessKind::plans: return QStringLiteral("plan");
    case HarnessKind::requirements: return QStringLiteral("requirement");
    case HarnessKind::findings: return QStringLiteral("finding");
    case HarnessKind::skills: return QStringLiteral("skill");
    case HarnessKind::prompts: return QStringLiteral("prompt");
    }
    return QStringLiteral("plan");
}

QList<HarnessDocument> documentsOf(const HarnessIndex &index, const std::optional<QString> &primaryRepository)
{
    QList<HarnessDocument> documents;
    documents.reserve(index.documents.size());
    for (const ::HarnessDocument &source : index.documents) {
        HarnessDocument document;
        document.path = source.path;
        document.kind = kindWord(source.kind);
        document.title = source.title;
        document.status = source.statusLabel();
        document.summary = source.summary;
        document.owner = source.owner;
        document.domains = source.domains.value_or(QStringList());
        for (const HarnessReference &reference : source.subjectReferences())
            document.issues.append(reference.repo.value_or(primaryRepository.value_or(QString())) + u'#'
                                   + QString::number(reference.number));
        document.tasks = int(source.tasks);
        document.tasksDone = int(source.tasksDone);
        document.hasFrontMatter = source.hasFrontMatter.value_or(false);
        documents.append(std::move(document));
    }
    return documents;
}

QMap<QString, QByteArray> contextFiles(const Stores &stores, const QString &org, const MetricsWindow &window,
                                       const std::optional<QString> &teamID, const QDateTime &now)
{
    const OrgConfig &config = stores.configs.config(org);
    Inputs inputs;
    inputs.org = org;
    inputs.filters = config;
    if (const auto &investments = config.get<InvestmentSettings>().investments)
        inputs.investments = *investments;
    if (const IssueHistory *history = stores.issues.history(org))
        inputs.issues = *history;
    // The workload the organisation's pages show for the window's team, kept by the cache: never
    // worked out a second time here.
    if (const std::optional<Workload> workload = stores.workloads.workload(org, teamID))
        inputs.workload = workloadOf(*workload);
    // The whole organisation's numbers for the asking window: no team, no open pull requests.
    if (const MetricsHistory *metrics = stores.metrics.history(org)) {
        const OrgSnapshot *snapshot = stores.orgs.snapshot(org);
        const DeliveryInputs delivery{.window = window,
                                      .team = std::nullopt,
                                      .members = snapshot ? snapshot->members : QList<Person>{},
                                      .hiddenKeys = stores.hidden.keys(),
                                      .filters = config,
                                      .openPullRequests = {}};
        inputs.delivery = deliveryOf(computeOrgMetrics(*metrics, delivery, now), now);
    }
    const QList<HarnessConfig> harnesses = config.get<HarnessSettings>().harnesses();
    if (!harnesses.isEmpty()) {
        if (const auto index = stores.harnesses.combinedIndex(org, harnesses)) {
            const auto lookups = stores.harnesses.combinedLookups(org, harnesses);
            inputs.harness = documentsOf(*index, lookups ? lookups->primaryRepository() : index->primaryRepository());
        }
    }
    inputs.timeOff = timeOffOf(stores.peopleDates.orgDates(org));
    inputs.now = now;
    return files(inputs);
}

QCoro::Task<> gatherIssueHistory(IssueStore &issues, QString org, MetricsWindow window, CancellationToken token)
{
    if (!issues.history(org)) {
        auto loading = issues.load(org);
        co_await std::move(loading);
    }
    if (issues.history(org))
        co_return;
    token.throwIfCancelled();
    const int days = int(window.fetchDays(QDateTime::currentDateTimeUtc()));
    auto syncing = issues.sync(org, days, false, token);
    co_await std::move(syncing);
}

} // namespace orgcontext
