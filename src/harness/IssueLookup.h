#pragma once

#include "foundation/LazyUrl.h"

#include "platform/Theme.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

#include <memory>
#include <optional>

class IssueStore;
class QObject;
struct IssueHistory;

//! An organisation's synced issues by repository and number, for the harness pages: what a
//! document's references show of the issues the history holds. Made once per revision of the
//! history (`of`), so a page's redraw only looks up.
class IssueLookup
{
public:
    struct Entry
    {
        QString id;
        qint64 number = 0;
        QString title;
        QString repo;
        //! Green while open, the secondary colour when closed as not planned or a duplicate,
        //! else purple.
        ThemeColor color = ThemeColor::Purple;
        //! The issue's web address, for the issue page opened from a reference.
        LazyUrl url = {};
    };

    IssueLookup() = default;
    //! Every issue of `history` (none: an empty lookup); of two with one key, the first stays.
    explicit IssueLookup(const IssueHistory *history);

    //! The issue under that reference (the repository's letter case aside, as GitHub compares
    //! names); none without a repository.
    const Entry *record(const std::optional<QString> &repo, qint64 number) const;
    qsizetype size() const { return m_entries.size(); }

    //! The organisation's lookup for the store's current history, made again only when the
    //! history's revision moved. Never null; empty without a store or a history.
    static std::shared_ptr<const IssueLookup> of(const IssueStore *store, const QString &org);

    //! As of(), for a page on the main thread: when the history's revision moved since the lookup
    //! was kept, the lookup is made on a worker from a copy of the history, and meanwhile the one
    //! kept last stands (an empty one before any); `ready` runs once the new one is kept, unless
    //! `context` is gone. One making per revision, however many ask.
    static std::shared_ptr<const IssueLookup> soon(const IssueStore *store, const QString &org, QObject *context,
                                                   std::function<void()> ready);

private:
    // Repositories numbered once each (letter case folded); an issue's key is its repository's
    // number and its own, so making the lookup allocates no text per issue.
    static quint64 packed(int repo, qint64 number) { return (quint64(repo) << 40) | (quint64(number) & ((quint64(1) << 40) - 1)); }

    QHash<QString, int> m_repos;
    QHash<quint64, qsizetype> m_byReference;
    QList<Entry> m_entries;
};
