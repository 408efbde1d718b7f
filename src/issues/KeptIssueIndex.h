#pragma once

#include "issues/IssueFilters.h"
#include "issues/IssueRecords.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class IssueStore;

//! The records of `records` latest first by closing, else opening date (an invalid date last);
//! equal dates keep their order. Each date is read once, not per comparison.
QList<const IssueRecord *> latestFirst(QList<const IssueRecord *> records);

//! What every list of an organisation's issues leaves out before its own rules: issues of another
//! state, hidden ones (unless they show), and with a team those assigned to none of its members.
struct IssuePoolRules
{
    IssueFilters::State state = IssueFilters::State::Open;
    //! Members' logins; none: every issue.
    std::optional<QSet<QString>> team;
    QSet<QString> hidden;
    bool showHidden = false;

    bool admits(const IssueRecord &record) const;
};

//! An organisation's issue history as the lists of its issues filter it: a shared copy of the
//! store's history, its records latest first, indexed once for filtering (IssueFilterIndex), so a
//! keystroke or a toggle of a list only scans the index.
//!
//! It follows the store: each change of the organisation's history (or of the names, which the
//! search reads) indexes it again, a small history at once and a large one on a worker, so that a
//! sync or a first visit never holds up the window. Until a worker's index is ready the previous
//! one stays (none at first: hasHistory() is false); an index of an older history that finishes
//! late is dropped. A history the store no longer has is forgotten at once.
//!
//! Main thread only. The records the index points at belong to the copy kept here, so they stay
//! valid whatever the store does, until indexChanged.
class KeptIssueIndex final : public QObject
{
    Q_OBJECT

public:
    //! Histories of up to this many issues are indexed at once rather than on a worker.
    static constexpr qsizetype indexInline = 3000;

    //! Nothing is indexed before the first rebuild() or setNames().
    KeptIssueIndex(IssueStore &issues, QString org, QObject *parent = nullptr);

    //! Indexes the history again. `names`, if any, gives the people's names the search reads
    //! beside their logins; it may run on a worker, so it holds what it reads.
    void setNames(IssueFilters::Names names);
    //! Indexes the store's history again, with the names given last.
    void rebuild();

    //! Whether an index of a history is kept.
    bool hasHistory() const { return m_held.has_value(); }
    //! The history indexed, or null.
    const IssueHistory *history() const { return m_held ? &*m_held : nullptr; }
    const IssueFilterIndex &index() const { return m_index; }
    //! Goes up with every index taken.
    quint64 revision() const { return m_revision; }

    //! The index's entries (as indexes, latest first) that `rules` admits and `keep`, if any, keeps.
    QList<int> pool(const IssuePoolRules &rules,
                    const std::function<bool(const IssueFilterIndex::Entry &)> &keep = {}) const;
    //! The records of `entries`.
    QList<const IssueRecord *> records(const QList<int> &entries) const;

Q_SIGNALS:
    //! Another index (or none) is kept: whatever was worked out from the last one is stale.
    void indexChanged();

private:
    struct Indexed;
    static Indexed indexHistory(IssueHistory history, const IssueFilters::Names &names);
    void take(Indexed indexed);

    IssueStore &m_issues;
    QString m_org;
    IssueFilters::Names m_names;
    std::optional<IssueHistory> m_held;
    IssueFilterIndex m_index;
    quint64 m_revision = 0;
    //! Goes up with every index asked for; a worker's index of an older one is dropped.
    quint64 m_generation = 0;
};
