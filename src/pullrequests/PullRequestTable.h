#pragma once

#include "pullrequests/ReviewBadges.h"

#include <QPointer>

#include "details/SnapshotItems.h"
#include "org/OrgRecords.h"
#include "pullrequests/PullRequestFilters.h"
#include "pullrequests/PullRequestSearchIndex.h"
#include "ui/RelativeDateText.h"

#include <QAbstractItemModel>
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The pull-request page's table as values: each row's sort keys, the sections the filters leave,
// the columns and which of them show, and the item model the table view draws.

//! One row: a pull request of the snapshot, identified by its node id.
struct PullRequestTableRow
{
    const PullRequest *pr = nullptr;

    const QString &id() const { return pr->id; }
    QString title() const { return pr->title; }
    //! The repository's name without its owner.
    QString repository() const;
    qint64 number() const { return pr->number; }
    //! The author's display name in lower case; empty without an author.
    QString author() const;
    //! The requested reviewers then the reviewers, each login once, at its first place.
    QList<Person> allReviewers() const;
    qsizetype reviewerCount() const { return allReviewers().size(); }
    QString status() const { return pr->statusLabel(); }
    qsizetype linkedCount() const { return pr->linkedIssues.size(); }
    //! The merge time when merged, else the last update.
    QDateTime updated() const { return pr->mergedAt.value_or(pr->updatedAt); }
    qint64 size() const { return pr->additions + pr->deletions; }
};

struct PullRequestTableSection
{
    QString title;
    QList<PullRequestTableRow> rows;

    //! "Open (3)".
    QString header() const { return title + QStringLiteral(" (") + QString::number(rows.size()) + u')'; }
};

//! What one render of the page lists.
struct PullRequestTableContent
{
    //! The tests of the filters a pull request of the state pool passes: a bit per key (set where it
    //! picks nothing) and one for the search.
    using Passes = quint8;
    static constexpr Passes searchBit = 1u << PullRequestFilters::allKeys.size();
    static constexpr Passes passesAll = (searchBit << 1) - 1;
    static constexpr Passes keyBit(PullRequestFilters::Key key) { return Passes(1u << unsigned(key)); }

    //! The pull requests the chosen state includes, open ones first, in the workload's order.
    QList<const PullRequest *> statePool;
    //! The tests each of the state pool passes, at its position.
    QList<Passes> passes;
    //! Those of the state pool that pass the filters.
    qsizetype filteredCount = 0;
    QList<PullRequestTableSection> sections;

    //! "No pull requests match" when the filters removed every one, "No pull requests" when the
    //! state holds none; empty while something is listed.
    QString emptyTitle() const;
};

namespace pullrequesttable {

//! The sections of `open` followed by `merged` under `filters`: "Open" (by last update, newest
//! first) unless the state is Merged, and "Merged in the last N days" (by merge time, newest first)
//! unless it is Open; a section without rows is left out. A pull request without a merge time is an
//! open row whichever list it came from.
PullRequestTableContent build(const QList<const PullRequest *> &open, const QList<const PullRequest *> &merged,
                              qint64 lookbackDays, const PullRequestFilters &filters);
//! The same over the pull requests `index` holds, reading their kept texts and order.
PullRequestTableContent build(const PullRequestSearchIndex &index, qint64 lookbackDays, const PullRequestFilters &filters);
//! The menu of `key` over a content's state pool and what each passes (as filters.options() over
//! the same pool gives it, without testing anything again); `me` is the signed-in user's login.
FilterOptions options(PullRequestFilters::Key key, const QList<const PullRequest *> &statePool,
                      const QList<PullRequestTableContent::Passes> &passes, const std::optional<QString> &me);

//! The columns in their default order.
enum class Column : quint8 { Title, Claude, Repository, Number, Author, Reviewers, Status, Linked, Updated, Size };
inline constexpr int columnCount = 10;
//! "Title", "Claude", …
QString header(Column column);
//! The identifier the stored customisation keys the column by: "title", "claude", …
QString identifier(Column column);
//! Minimum and ideal widths.
std::pair<int, int> widths(Column column);
//! Every column but "Claude" sorts.
bool sorts(Column column);
//! Whether `a` sorts before `b` by the column's key (text in the file-browser order).
bool lessThan(Column column, const PullRequestTableRow &a, const PullRequestTableRow &b);

//! The identifiers of every column in the default order, as the stored choice names them.
QStringList identifiers();
//! The columns shown and their order, from the stored data; empty or unreadable data, or data that
//! names no column, gives every column in the default order.
QList<Column> decodeColumns(const QByteArray &data);
//! The stored data of the shown columns, in order.
QByteArray encodeColumns(const QList<Column> &shown);

//! "#1, #2" of the linked issues; "No activity for 7 days" for a stale one.
QString linkedHelp(const PullRequest &pull);
inline constexpr int staleDays = 7;
QString staleHelp();

} // namespace pullrequesttable

//! The table as a tree: a row per section (its header text), and under it a row per pull request
//! with a column each. Made again when the content changes; sorting by a column re-orders rows
//! within each section, ties in the given order.
class PullRequestTableModel final : public QAbstractItemModel
{
    Q_OBJECT

public:
    //! Besides the painted cells' roles (`tablecells`).
    enum Role
    {
        IdRole = Qt::UserRole + 1,
        //! Whether the row's id is hidden (every cell drawn faded).
        HiddenRole,
        //! Whether the status shows the stale mark.
        StaleRole,
    };

    explicit PullRequestTableModel(QObject *parent = nullptr);

    //! A content that lists the same rows as the last keeps them (no reset): the view's owner draws
    //! them again, as their texts may have moved on with `now`.
    void setContent(PullRequestTableContent content, const QSet<QString> &hidden, const QDateTime &now);
    void setHidden(const QSet<QString> &hidden);
    //! Where the "Claude" column's badges come from; null: none. Not owned.
    void setReviewBadges(const ReviewBadges *badges);
    const PullRequestTableContent &content() const { return m_content; }
    //! The row's pull request; null for a section's row.
    const PullRequest *pullRequest(const QModelIndex &index) const;
    //! The first listed row (sections in order, rows as shown) whose id is in `ids`.
    const PullRequest *firstOf(const QSet<QString> &ids) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    //! By the column's key within each section; an unsortable column leaves the order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void applySort();
    //! The moment the rows' ages and staleness are counted from.
    void setNow(const QDateTime &now);

    PullRequestTableContent m_content;
    //! Each section's rows as built, to sort from.
    QList<QList<PullRequestTableRow>> m_built;
    QSet<QString> m_hidden;
    QDateTime m_now;
    //! Made once per content: each cell's paint asks again.
    StaleCutoff m_stale{QDateTime()};
    relative::DateTexts m_dates;
    std::optional<std::pair<int, Qt::SortOrder>> m_sort;
    QPointer<const ReviewBadges> m_badges;
};
