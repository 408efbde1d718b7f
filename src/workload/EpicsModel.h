#pragma once

#include "foundation/KeyedListModel.h"
#include "issues/IssueReference.h"
#include "workload/Epics.h"

#include <QDateTime>
#include <QSet>
#include <QString>

class IssueStore;
class OrgConfigStore;

//! One line of the epics list: an epic, or one sub-issue of an unfolded epic beneath it.
struct EpicRow
{
    enum class Kind : quint8 { Epic, SubIssue };
    Kind kind = Kind::Epic;
    //! The epic's issue id; for a sub-issue "<epic id>/<sub-issue id>" (a sub-issue may be an epic
    //! itself).
    QString rowKey;
    IssueReference reference;
    bool closed = false;
    // An epic's:
    QDateTime lastMoved;
    QString detailPrefix;
    int plans = 0;
    QString pullRequestLine;
    int inProgress = 0;
    int closedCount = 0;
    int childCount = 0;
    bool expanded = false;
    // A sub-issue's last board status.
    QString status;

    const QString &key() const { return rowKey; }
    friend bool operator==(const EpicRow &, const EpicRow &) = default;
};

//! The epics page's list: the organisation's epics that the closed toggle and the search let
//! through, each followed by its sub-issues while unfolded.
//!
//! The epics themselves (grouping the whole history by parent) are worked out once per change of
//! the history or the settings; the toggle, the search and unfolding only filter what was worked
//! out. Main thread only.
class EpicsModel final : public KeyedListModel<EpicRow>
{
    Q_OBJECT

public:
    enum Role
    {
        //! Whether an epic's sub-issues are shown; writing it folds or unfolds them.
        ExpandedRole = Qt::UserRole + 1,
    };

    //! What the page shows in place of, or as, its list.
    enum class Content : quint8 { Loading, Failed, Empty, List };

    EpicsModel(IssueStore &issues, OrgConfigStore &configs, QString org, epics::PlanCount plans = {},
               QObject *parent = nullptr);

    const QString &org() const { return m_org; }
    const QString &search() const { return m_search; }
    void setSearch(const QString &search);
    bool showsClosed() const { return m_showsClosed; }
    void setShowsClosed(bool shows);
    bool isExpanded(const QString &epicId) const { return m_expanded.contains(epicId); }
    void toggleExpanded(const QString &epicId);

    Content content() const;
    //! The failed first sync's sentence while there is no history.
    QString errorText() const;
    //! "3 epics".
    QString countText() const;
    qsizetype epicCount() const { return m_visible.size(); }
    //! Times the epics were worked out from the whole history (tests prove it is once per change).
    int computations() const { return m_computations; }

    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

Q_SIGNALS:
    //! The content, the error or the count may read differently.
    void summaryChanged();

private:
    void recomputeAll();
    void refilter();

    IssueStore &m_issues;
    OrgConfigStore &m_configs;
    QString m_org;
    epics::PlanCount m_plans;
    QString m_search;
    bool m_showsClosed = false;
    QSet<QString> m_expanded;

    quint64 m_historyRevision = 0;
    quint64 m_configRevision = 0;
    bool m_computed = false;
    int m_computations = 0;
    QList<Epic> m_all;
    QList<Epic> m_visible;
};
