#pragma once

#include "issues/IssueFilters.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>

//! A list model whose rows are the issues a filter pass showed (filterIssues), one row each. A new
//! list of issues resets the model: the rows of a list of tens of thousands come and go in
//! scattered runs as a search is typed, which a reset shows at once while row-by-row changes would
//! each move the whole list. The same issues again (perhaps new records of them) are one
//! dataChanged. Rows are compared by the ids kept with them: the records they were read from may
//! be gone with an old history.
class IssueResultModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    const IssueFilterResult &filterResult() const { return m_result; }
    const QList<const IssueRecord *> &shown() const { return m_result.shown; }
    //! The record of `index`, or null for an index of another model or out of range.
    const IssueRecord *recordAt(const QModelIndex &index) const;
    //! The row of the issue with `id`, or an invalid index.
    QModelIndex indexOfId(const QString &id) const;

    int rowCount(const QModelIndex &parent = {}) const override;

protected:
    void setResult(IssueFilterResult next);

private:
    IssueFilterResult m_result;
    QStringList m_shownIds;
};
