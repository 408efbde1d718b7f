#pragma once

#include "foundation/KeyedListModel.h"
#include "issues/IssueReference.h"

#include <QListView>

#include <functional>

struct IssueRecord;
class QMenu;

//! One issue of a share's list: what its row reads ("title  api#12") and what opens it.
struct InvestmentIssueRow
{
    IssueReference reference;
    QString text;

    const QString &key() const { return reference.id; }
    friend bool operator==(const InvestmentIssueRow &, const InvestmentIssueRow &) = default;
};

//! The issues of the share the investments page shows, in the order given, as a list model: a share
//! of thousands of issues is one view whose rows are painted as they scroll into sight.
class InvestmentIssueListModel final : public KeyedListModel<InvestmentIssueRow>
{
    Q_OBJECT
public:
    using KeyedListModel::KeyedListModel;

    void setIssues(const QString &org, const QList<IssueRecord> &ordered);
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};

//! The list view of a share's issues: a click opens the issue, a secondary click its menu; as tall
//! as its rows up to `visibleRows`, scrolling beyond.
class InvestmentIssueList final : public QListView
{
    Q_OBJECT
public:
    static constexpr int visibleRows = 15;

    InvestmentIssueList(std::function<void(const IssueReference &)> open,
                        std::function<void(QMenu &, const IssueReference &)> fillMenu, QWidget *parent = nullptr);

    InvestmentIssueListModel &issues() { return m_model; }
    //! Fits the view's height to its rows (up to visibleRows).
    void fitHeight();

private:
    InvestmentIssueListModel m_model;
    std::function<void(const IssueReference &)> m_open;
    std::function<void(QMenu &, const IssueReference &)> m_fillMenu;
};
