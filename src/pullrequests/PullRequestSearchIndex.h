#pragma once

#include "org/OrgRecords.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// What the pull-request page keeps of its pull requests so that a key in its search reads no more
// than it must: each one's searched texts folded into one text, made once and made again only for
// a pull request whose texts changed, and the order the table lists them in.

namespace pullrequestsearch {

//! The search's words (split at white space), case-folded.
QStringList words(const QString &search);
//! Every text the search reads of `pull`: title, repository, "#N", "N", and the login and shown
//! name of the author, the assignees, the requested reviewers and the reviewers; case-folded and
//! joined by line feeds. A word holds no white space, so it is found in this text exactly when one
//! of the texts holds it.
QString text(const PullRequest &pull);
//! Whether every word of `words` (from words()) is in `text` (from text()).
bool matches(const QStringList &words, const QString &text);

} // namespace pullrequestsearch

//! The searched text of each pull request of the page's lists, and their table order: the ones
//! without a merge time by last update, newest first, then the merged ones by merge time, newest
//! first, each in list order where the times tie.
class PullRequestSearchIndex
{
public:
    //! Takes `open` followed by `merged` as the indexed list; `owner` keeps the pull requests they
    //! point at alive (none: the caller does, until the next update). A pull request indexed before
    //! under the same id keeps its text when it is the same one, or one whose searched texts are the
    //! same; only the others' are made.
    void update(const QList<const PullRequest *> &open, const QList<const PullRequest *> &merged,
                std::shared_ptr<const void> owner = nullptr);

    //! The indexed list: `open` then `merged`.
    const QList<const PullRequest *> &pulls() const { return m_pulls; }
    //! The text of the pull request at `position` in pulls().
    const QString &text(qsizetype position) const { return m_texts[position]; }
    //! Positions in pulls() of those without a merge time, in the table's order.
    const QList<qsizetype> &openOrder() const { return m_openOrder; }
    //! Positions in pulls() of the merged ones, in the table's order.
    const QList<qsizetype> &mergedOrder() const { return m_mergedOrder; }
    //! How many texts the last update made (the others were kept).
    qsizetype madeTexts() const { return m_made; }

private:
    struct Entry
    {
        //! The pull request the text was made of, or the same one of a later update.
        const PullRequest *pull = nullptr;
        QString text;
        quint64 update = 0;
    };

    QList<const PullRequest *> m_pulls;
    QList<QString> m_texts;
    QList<qsizetype> m_openOrder;
    QList<qsizetype> m_mergedOrder;
    //! By id.
    QHash<QString, Entry> m_entries;
    std::shared_ptr<const void> m_owner;
    quint64 m_updates = 0;
    qsizetype m_made = 0;
};
