/*
 * Turns issues and pull requests into the rows of a detail column's list and serves them to views
 * by role. Linked items are looked up in the snapshot by node id: a hit becomes a full row tagged
 * with the page it opens, a miss an outside row with an empty tag. DetailRowsModel reads that tag
 * back through isExternal(), so a row's tooltip and External role follow from how it was built.
 */
#include "details/DetailRows.h"

#include "details/DetailTexts.h"
#include "details/SnapshotItems.h"

namespace {

const QString pullSymbol = QStringLiteral("arrow.triangle.pull");
const QString issueSymbol = QStringLiteral("smallcircle.filled.circle");
const QString separator = QStringLiteral(" \u00b7 ");

QString logins(const QList<Person> &people)
{
    // No people give an empty string, so issueRow tests for that case first and writes
    // "Unassigned".
    QStringList names;
    for (const Person &person : people)
        names.append(person.login);
    return names.join(QStringLiteral(", "));
}

} // namespace

namespace detailrows {

DetailRow pullRequestRow(const PullRequest &pull)
{
    QString line = detailtexts::shortReference(pull.repo, pull.number) + separator + pull.statusLabel();
    if (pull.author)
        line += separator + pull.author->login;
    // The fields are filled by position, and id, title, line and symbol are all strings: swapping
    // two of them would still compile.
    return DetailRow{pull.id, pull.title, line, pullSymbol, pull.statusColorRole(), PullRequestSelection{pull.id},
                     pull.url};
}

DetailRow issueRow(const Issue &issue, qsizetype linkedCount)
{
    QString line = detailtexts::shortReference(issue.repo, issue.number);
    line += separator + (issue.assignees.isEmpty() ? QStringLiteral("Unassigned") : logins(issue.assignees));
    // A count of 0 adds nothing, 1 gives " · 1 linked pull request", 2 gives " · 2 linked pull
    // requests".
    if (linkedCount > 0)
        line += separator + QString::number(linkedCount)
              + (linkedCount == 1 ? QStringLiteral(" linked pull request") : QStringLiteral(" linked pull requests"));
    const detailtexts::PillLook look = detailtexts::issuePill(issue);
    return DetailRow{issue.id, issue.title, line, issueSymbol, look.color, IssueSelection{issue.id}, issue.url};
}

DetailRow externalRow(const LinkedItem &item, const QString &symbol)
{
    // The monostate tag is what makes isExternal() true.
    return DetailRow{item.id, item.title, detailtexts::linkedItemLine(item), symbol,
                     detailtexts::linkedStateColor(item.state), std::monostate{}, item.url};
}

QList<DetailRow> linkedPullRequestRows(const Issue &issue, const SnapshotItems &items)
{
    QList<DetailRow> rows;
    for (const LinkedItem &linked : items.linkedPullRequests(issue)) {
        const PullRequest *pull = items.pullRequest(linked.id);
        rows.append(pull ? pullRequestRow(*pull) : externalRow(linked, pullSymbol));
    }
    return rows;
}

QList<DetailRow> linkedIssueRows(const PullRequest &pull, const SnapshotItems &items)
{
    QList<DetailRow> rows;
    for (const LinkedItem &linked : pull.linkedIssues) {
        const Issue *issue = items.issue(linked.id);
        // The count includes linked pull requests outside the snapshot, so it equals the number of
        // rows linkedPullRequestRows gives for the same issue.
        rows.append(issue ? issueRow(*issue, items.linkedPullRequests(*issue).size()) : externalRow(linked, issueSymbol));
    }
    return rows;
}

} // namespace detailrows

DetailRowsModel::DetailRowsModel(QList<DetailRow> rows, QObject *parent)
    : KeyedListModel<DetailRow>(parent)
{
    setRows(std::move(rows));
}

QVariant DetailRowsModel::data(const QModelIndex &index, int role) const
{
    const DetailRow *row = rowAt(index);
    if (!row)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return row->title;
    case Qt::ToolTipRole:
        // Only outside rows get a tooltip, their address; the others return an invalid QVariant,
        // which shows none.
        return row->isExternal() ? row->url.toString() : QVariant();
    case detailrows::Line:
        return row->line;
    case detailrows::Symbol:
        return row->symbol;
    case detailrows::SymbolColor:
        return int(row->symbolColor);
    case detailrows::External:
        return row->isExternal();
    case detailrows::Url:
        return row->url;
    default:
        return {};
    }
}

QHash<int, QByteArray> DetailRowsModel::roleNames() const
{
    // Starts from the base model's names so that its roles stay reachable by name.
    QHash<int, QByteArray> names = KeyedListModel<DetailRow>::roleNames();
    names.insert(detailrows::Line, "line");
    names.insert(detailrows::Symbol, "symbol");
    names.insert(detailrows::SymbolColor, "symbolColor");
    names.insert(detailrows::External, "external");
    names.insert(detailrows::Url, "url");
    return names;
}
