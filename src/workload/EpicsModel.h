#pragma once

#include "foundation/KeyedListModel.h"
#include "issues/IssueReference.h"
#include "workload/Epics.h"

#include <QDateTime>
#include <QFuture>
#include <QSet>
#include <QString>

#include <memory>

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
//! The epics themselves (grouping the whole history by parent) are worked out on a worker once per
//! change of the history or the settings, over a copy of the history the result keeps alive; a
//! result whose inputs changed while it was worked out is dropped for the newer one. The toggle,
//! the search and unfolding only filter what was worked out. Main thread only; `plans` is called on
//! the worker.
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
    //! Counts plans with `plans` from now on, and works the epics out again with it.
    void setPlans(epics::PlanCount plans);
    //! From now on the stores' changes reach the model only through update(): its owner (a page
    //! that waits while it is hidden) says when.
    void leaveFollowingToOwner();
    //! Brings the epics up to date with the stores; worked out again only if they changed.
    void update();

    Content content() const;
    //! The failed first sync's sentence while there is no history.
    QString errorText() const;
    //! "3 epics".
    QString countText() const;
    qsizetype epicCount() const { return m_visible.size(); }
    //! Times epics worked out from the whole history were applied (tests prove it is once per
    //! change, and that a stale result is never applied).
    int computations() const { return m_computations; }
    //! Times the epics were set to be worked out from the whole history on a worker, whether or
    //! not the result was applied (tests prove a page that knows its plans starts one, not two).
    int startedComputations() const { return m_started; }
    //! The epics of the latest inputs are still being worked out.
    bool isComputing() const { return m_running.isValid(); }
    //! Waits for the epics being worked out and applies them now (tests).
    void settle();

    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

Q_SIGNALS:
    //! The content, the error or the count may read differently.
    void summaryChanged();

private:
    struct Computed
    {
        //! What the epics point into.
        std::shared_ptr<const IssueTree> tree;
        QList<Epic> epics;
        //! Each epic's row (folded) and search text, made with the epics so that a key typed or a
        //! toggle only picks among them.
        QList<EpicRow> rows;
        QStringList searchTexts;
    };

    void recomputeAll();
    void apply(quint64 generation, Computed computed);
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
    int m_started = 0;
    //! Advanced by every change of the inputs; a result of an older one is dropped.
    quint64 m_generation = 0;
    //! The computation of the current generation, until its result is applied.
    QFuture<Computed> m_running;
    //! The tree (with its copy of the history) m_all points into.
    std::shared_ptr<const IssueTree> m_source;
    QList<Epic> m_all;
    //! m_all's rows and search texts, in its order.
    QList<EpicRow> m_allRows;
    QStringList m_searchTexts;
    QList<Epic> m_visible;
    //! The stores' changes the model follows by itself.
    QList<QMetaObject::Connection> m_following;
};
