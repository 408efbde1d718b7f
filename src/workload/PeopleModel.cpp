/*
 * Turns the workload kept for one organisation, or one of its teams, into finished rows of login,
 * title, detail text and avatar. The constructor, setTeamID() and a matching change signal all end
 * in refresh(), which builds the whole list anew and hands it to setRows().
 */
#include "workload/PeopleModel.h"

#include "workload/WorkloadCache.h"

PeopleModel::PeopleModel(WorkloadCache &workloads, QString org, std::optional<QString> teamID, QObject *parent,
                         Follows follows)
    : KeyedListModel<PeopleRow>(parent)
    , m_workloads(workloads)
    , m_org(std::move(org))
    , m_teamID(std::move(teamID))
{
    // With whenTold nothing is connected, so the owner has to call refresh() after a change.
    if (follows == Follows::itself)
        connect(&m_workloads, &WorkloadCache::changed, this, [this](const QString &changed) {
            if (changed.isEmpty() || changed == m_org)
                refresh();
        });
    refresh();
}

QVariant PeopleModel::data(const QModelIndex &index, int role) const
{
    const PeopleRow *row = rowAt(index);
    return row && role == Qt::DisplayRole ? QVariant(row->title) : QVariant();
}

void PeopleModel::setTeamID(std::optional<QString> teamID)
{
    if (teamID == m_teamID)
        return;
    m_teamID = std::move(teamID);
    refresh();
}

QString PeopleModel::inFlightText(qsizetype pullRequests, qsizetype reviews, qsizetype inProgress)
{
    QStringList parts;
    const auto add = [&parts](qsizetype count, const QString &one, const QString &many) {
        // A zero count adds no part: 2, 0 and 1 give "2 PRs · 1 issue in progress".
        if (count > 0)
            parts.append(QString::number(count) + u' ' + (count == 1 ? one : many));
    };
    add(pullRequests, QStringLiteral("PR"), QStringLiteral("PRs"));
    add(reviews, QStringLiteral("review"), QStringLiteral("reviews"));
    add(inProgress, QStringLiteral("issue in progress"), QStringLiteral("issues in progress"));
    return parts.isEmpty() ? QStringLiteral("Nothing in flight") : parts.join(QStringLiteral(" · "));
}

void PeopleModel::refresh()
{
    QList<PeopleRow> rows;
    // Without a workload the rows stay empty, and that empty list is still passed on. The local
    // optional keeps the people alive while the loop refers to them.
    if (const std::optional<Workload> workload = m_workloads.workload(m_org, m_teamID)) {
        for (const PersonWork &person : workload->people()) {
            const Person &who = person.person;
            rows.append(PeopleRow{who.login, who.name && !who.name->isEmpty() ? *who.name : who.login,
                                  inFlightText(person.pullRequests.size(), person.reviewRequests.size(),
                                               person.inProgressCount),
                                  who.avatarUrl});
        }
    }
    setRows(std::move(rows));
}
