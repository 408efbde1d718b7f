#pragma once

#include "insights/Recap.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

class IssueStore;

namespace recap {

//! The closed-issue index of each organisation's history, kept between Recap pages so that a page
//! made on a click reads a period at once instead of indexing the whole history first. Each change
//! of a history indexes it again on a worker (one at a time per organisation; a change while one
//! runs waits for it); a page that asks before that is done indexes inline and keeps its index for
//! the next. An index is only handed out for the revision it was made at.
//!
//! Main thread only.
class ClosedIndexKeeper final : public QObject
{
    Q_OBJECT

public:
    //! Histories of up to this many issues are indexed when asked for rather than on a worker.
    static constexpr qsizetype indexInline = 3000;

    explicit ClosedIndexKeeper(IssueStore &issues, QObject *parent = nullptr);

    //! The index of the organisation's history as the store holds it now; null without one.
    std::shared_ptr<const ClosedIndex> index(const QString &org);
    //! How many indexes were made, inline or on a worker (tests prove one is shared).
    int made() const { return m_made; }
    //! Whether a worker is indexing the organisation's history.
    bool indexing(const QString &org) const { return m_running.contains(org); }

Q_SIGNALS:
    //! A worker's index of the organisation's current history is kept.
    void indexed(const QString &org);

private:
    struct Kept
    {
        quint64 revision = 0;
        std::shared_ptr<const ClosedIndex> index;
    };
    void historyChanged(const QString &org);
    void startWorker(const QString &org);

    IssueStore &m_issues;
    QHash<QString, Kept> m_kept;
    //! Organisations a worker is indexing, and those whose history changed again meanwhile.
    QSet<QString> m_running;
    QSet<QString> m_again;
    int m_made = 0;
};

} // namespace recap
