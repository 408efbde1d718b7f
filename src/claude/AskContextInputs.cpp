#include "claude/AskContextInputs.h"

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

} // namespace orgcontext
