#pragma once

#include "foundation/KeyedListModel.h"
#include "org/OrgRecords.h"
#include "org/OrgSelections.h"
#include "platform/Theme.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <variant>

class SnapshotItems;

//! What selecting a row of a detail column opens: a pull request's or an issue's page, or, for an
//! item the snapshot does not hold, nothing (the row opens the item on GitHub instead).
using RowTag = std::variant<std::monostate, PullRequestSelection, IssueSelection>;

//! One row of a detail column's item list: a pull request or an issue the snapshot holds, or a
//! linked item outside it.
struct DetailRow
{
    //! The item's node id.
    QString id;
    QString title;
    //! The line under the title, in the secondary style.
    QString line;
    //! The symbol before the title and its colour.
    QString symbol;
    ThemeColor symbolColor = ThemeColor::Green;
    //! The page selecting the row opens; none for an outside item.
    RowTag tag;
    //! The item on GitHub, which an outside row opens.
    QUrl url;

    const QString &key() const { return id; }
    bool isExternal() const { return std::holds_alternative<std::monostate>(tag); }

    friend bool operator==(const DetailRow &, const DetailRow &) = default;
};

namespace detailrows {

//! The named roles of a detail row beside Qt::DisplayRole (its title).
enum Role
{
    Line = Qt::UserRole + 1,
    Symbol,
    //! The symbol's ThemeColor, as an int.
    SymbolColor,
    //! Whether the row opens GitHub rather than a page.
    External,
    Url,
};

//! A pull request of the snapshot: its status as the symbol's colour, "repo#N · status · author".
DetailRow pullRequestRow(const PullRequest &pull);
//! An issue of the snapshot: "repo#N · assignees", and its linked pull requests counted when any.
DetailRow issueRow(const Issue &issue, qsizetype linkedCount);
//! A linked item outside the snapshot, with the caller's symbol coloured by its state.
DetailRow externalRow(const LinkedItem &item, const QString &symbol);

//! The rows of an issue's linked pull requests: the ones the snapshot holds open their page, the
//! others are outside rows.
QList<DetailRow> linkedPullRequestRows(const Issue &issue, const SnapshotItems &items);
//! The rows of a pull request's linked issues, likewise.
QList<DetailRow> linkedIssueRows(const PullRequest &pull, const SnapshotItems &items);

} // namespace detailrows

//! The rows of one section of a detail column.
class DetailRowsModel final : public KeyedListModel<DetailRow>
{
    Q_OBJECT
public:
    explicit DetailRowsModel(QList<DetailRow> rows = {}, QObject *parent = nullptr);

    void replace(QList<DetailRow> rows) { setRows(std::move(rows)); }

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};
