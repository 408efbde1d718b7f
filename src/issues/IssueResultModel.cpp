/*
 * Presents a filter result as list rows, comparing issue ids in order to choose between a full
 * reset and one dataChanged.
 */
#include "issues/IssueResultModel.h"

const IssueRecord *IssueResultModel::recordAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this || index.row() >= m_result.shown.size())
        return nullptr;
    return m_result.shown.at(index.row());
}

QModelIndex IssueResultModel::indexOfId(const QString &id) const
{
    const qsizetype at = m_shownIds.indexOf(id);
    return at < 0 ? QModelIndex() : index(int(at));
}

int IssueResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_result.shown.size());
}

void IssueResultModel::setResult(IssueFilterResult next)
{
    QStringList ids;
    ids.reserve(next.shown.size());
    for (const IssueRecord *record : std::as_const(next.shown))
        ids.append(record->id);
    // Order counts: ids A, B against B, A take the reset below. On a match the result is still
    // replaced, since its pointers may lead to new records.
    if (ids == m_shownIds) {
        m_result = std::move(next);
        if (!m_result.shown.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_result.shown.size() - 1)));
        return;
    }
    beginResetModel();
    m_result = std::move(next);
    // Replaced together with m_result, because indexOfId() takes a position here as a row there.
    m_shownIds = std::move(ids);
    endResetModel();
}
