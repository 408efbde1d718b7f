#include "storage/SyncActivity.h"

#include <array>

namespace {

struct KindTitle
{
    SyncRun::Kind kind;
    const char *title;
};

constexpr std::array<KindTitle, 7> kindTitles{{
    {SyncRun::Kind::Workload, "Workload"},
    {SyncRun::Kind::Metrics, "Metrics"},
    {SyncRun::Kind::WorkLog, "Work log"},
    {SyncRun::Kind::Issues, "Issues"},
    {SyncRun::Kind::IssueText, "Issue text"},
    {SyncRun::Kind::Projects, "Project"},
    {SyncRun::Kind::Actions, "Actions"},
}};

} // namespace

QString SyncRun::title(Kind kind)
{
    for (const KindTitle &entry : kindTitles) {
        if (entry.kind == kind)
            return QString::fromUtf8(entry.title);
    }
    Q_UNREACHABLE();
    return {};
}

std::optional<SyncRun::Kind> SyncRun::kindFromTitle(const QString &title)
{
    for (const KindTitle &entry : kindTitles) {
        if (title == QLatin1StringView(entry.title))
            return entry.kind;
    }
    return std::nullopt;
}

QList<SyncRun::Kind> SyncRun::allKinds()
{
    QList<Kind> kinds;
    for (const KindTitle &entry : kindTitles)
        kinds.push_back(entry.kind);
    return kinds;
}

SyncRun::SyncRun(Kind kind, QObject *parent)
    : QObject(parent)
    , m_id(QUuid::createUuid())
    , m_kind(kind)
    , m_startedAt(QDateTime::currentDateTimeUtc())
{
}

std::optional<SyncStep> SyncRun::step(const QString &id) const
{
    const qsizetype index = indexOfStep(id);
    if (index < 0)
        return std::nullopt;
    return m_steps.at(index);
}

qint64 SyncRun::totalCost() const
{
    qint64 total = m_overheadCost;
    for (const SyncStep &each : m_steps)
        total += each.cost;
    return total;
}

void SyncRun::addStep(QString id, QString title, std::optional<QString> detail)
{
    SyncStep added;
    added.id = std::move(id);
    added.title = std::move(title);
    added.detail = std::move(detail);
    m_steps.push_back(std::move(added));
    Q_EMIT stepsChanged();
}

void SyncRun::addStepCost(const QString &id, qint64 points)
{
    const qsizetype index = indexOfStep(id);
    if (index < 0 || points == 0)
        return;
    m_steps[index].cost += points;
    Q_EMIT stepsChanged();
}

void SyncRun::addCost(qint64 points, const QString &stepId)
{
    if (indexOfStep(stepId) >= 0) {
        addStepCost(stepId, points);
        return;
    }
    if (points == 0)
        return;
    m_overheadCost += points;
    Q_EMIT overheadCostChanged();
}

qsizetype SyncRun::indexOfStep(const QString &id) const
{
    for (qsizetype i = 0; i < m_steps.size(); ++i) {
        if (m_steps.at(i).id == id)
            return i;
    }
    return -1;
}
