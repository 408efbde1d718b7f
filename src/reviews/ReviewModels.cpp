/*
 * Sorts a review's findings and the user's draft comments into two flat lists, one of the changed
 * files and one for the diff of a single file. The free functions filter findings by path,
 * dismissal and severity, and the file list takes its general row, badges and tints from them.
 * Both models build the new list in a local variable before they touch their members. The diff
 * model's items hold indices into the file and findings kept beside them, so these are replaced
 * together. Its static helpers tie a comment to a line and a side, for the gutter, for placing
 * comments and for making new ones.
 */
#include "reviews/ReviewModels.h"

#include <algorithm>

#include <QColor>
#include <QSet>

namespace reviews {

QList<SessionTranscript::Finding> generalFindings(const QList<SessionTranscript::Finding> &findings,
                                                  const ReviewedPullRequest &pullRequest)
{
    // A set makes each finding cost one lookup, whatever the number of files.
    QSet<QString> paths;
    for (const ReviewedPullRequest::File &file : pullRequest.files)
        paths.insert(file.path);
    QList<SessionTranscript::Finding> out;
    for (const SessionTranscript::Finding &finding : findings)
        if (!paths.contains(finding.path))
            out.append(finding);
    return out;
}

QList<SessionTranscript::Finding> fileFindings(const QList<SessionTranscript::Finding> &findings, const QString &path)
{
    QList<SessionTranscript::Finding> out;
    for (const SessionTranscript::Finding &finding : findings)
        if (finding.path == path)
            out.append(finding);
    return out;
}

QList<SessionTranscript::Finding> openFindings(const QList<SessionTranscript::Finding> &findings, const ReviewDraft &draft)
{
    QList<SessionTranscript::Finding> out;
    for (const SessionTranscript::Finding &finding : findings) {
        // No decision, or one that only edits the text, leaves the finding open.
        const std::optional<ReviewDraft::Decision> decision = draft.decision(finding.decisionKey());
        if (!decision || !decision->isDismissed())
            out.append(finding);
    }
    return out;
}

std::optional<SessionTranscript::Finding> mostSevere(const QList<SessionTranscript::Finding> &findings)
{
    std::optional<SessionTranscript::Finding> best;
    // The comparison is strict, so the earlier finding wins a tie: ranks 1, 3, 3 give the second
    // one.
    for (const SessionTranscript::Finding &finding : findings)
        if (!best || severityRank(finding) > severityRank(*best))
            best = finding;
    return best;
}

ReviewFilesModel::ReviewFilesModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void ReviewFilesModel::setContent(const std::optional<ReviewedPullRequest> &pullRequest,
                                  const QList<SessionTranscript::Finding> &findings, const ReviewDraft &draft)
{
    // Stays empty without a pull request, so the code below then clears the rows of an earlier
    // one.
    QList<Row> rows;
    if (pullRequest) {
        // One pass sorts the findings and comments by path, so a pull request of thousands of files
        // costs no more than one look per file.
        QHash<QString, QList<SessionTranscript::Finding>> byPath;
        for (const SessionTranscript::Finding &finding : findings)
            byPath[finding.path].append(finding);
        QSet<QString> commented;
        for (const ReviewDraft::Comment &comment : draft.comments)
            commented.insert(comment.path);
        const QList<SessionTranscript::Finding> general = generalFindings(findings, *pullRequest);
        if (!general.isEmpty()) {
            Row row;
            row.selection = generalSelection;
            row.title = QString::number(general.size()) + QStringLiteral(" not on a changed file");
            row.general = true;
            rows.append(row);
        }
        for (const ReviewedPullRequest::File &file : pullRequest->files) {
            Row row;
            row.selection = file.path;
            // Splits at the last slash: src/ui/Panel.cpp gets the title Panel.cpp and the folder
            // src/ui. A file at the root finds no slash (-1) and has its whole path as title and
            // no folder.
            const qsizetype slash = file.path.lastIndexOf(u'/');
            row.title = slash < 0 ? file.path : file.path.mid(slash + 1);
            row.folder = slash < 0 ? QString() : file.path.left(slash);
            row.tooltip = file.path;
            // Count and tint both come from the open findings: once all of a file's findings are
            // dismissed, its badge is 0 and its tint the default one.
            const QList<SessionTranscript::Finding> open = openFindings(byPath.value(file.path), draft);
            row.badge = int(open.size());
            if (const std::optional<SessionTranscript::Finding> worst = mostSevere(open))
                row.tint = findingTint(*worst);
            row.ownComment = commented.contains(file.path);
            rows.append(row);
        }
    }
    // Only the lengths are compared here. Row's defaulted operator== then finds the rows that
    // differ, so a field added to Row is covered without a change to this loop.
    if (rows.size() == m_rows.size()) {
        // Same rows: only what changed is redrawn, and the selection stays.
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (!(rows[i] == m_rows[i])) {
                // Stored before the signal, because a view may call data() while it handles
                // dataChanged. The signal names no roles, so the whole row counts as changed.
                m_rows[i] = rows[i];
                Q_EMIT dataChanged(index(int(i)), index(int(i)));
            }
        return;
    }
    // Rows came or went, and a reset makes views drop their selection; rowOf() turns a remembered
    // selection value back into a row number.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int ReviewFilesModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: below a valid parent there are no rows, or a view could take each row for a
    // tree node.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ReviewFilesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole: return row.title;
    case Qt::ToolTipRole: return row.tooltip.isEmpty() ? QVariant() : QVariant(row.tooltip);
    case SelectionRole: return row.selection;
    case FolderRole: return row.folder;
    case BadgeCountRole: return row.badge;
    case BadgeColorRole: return color(row.tint);
    case OwnCommentRole: return row.ownComment;
    case GeneralRole: return row.general;
    default: return {};
    }
}

int ReviewFilesModel::rowOf(const QString &selection) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].selection == selection)
            return int(i);
    return -1;
}

ReviewDiffModel::ReviewDiffModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

QString ReviewDiffModel::emptyText(const ReviewedPullRequest::File &file)
{
    // Both counts must be 0: a renamed file with 3 additions but no lines gets the second text.
    if (file.status == u"renamed" && file.additions == 0 && file.deletions == 0)
        return QStringLiteral("Renamed, with no changes to its contents.");
    return QStringLiteral("No diff to show: a binary file, or too big for GitHub to send.");
}

std::optional<ReviewDiffModel::Anchor> ReviewDiffModel::anchor(const DiffLine &row)
{
    if (row.newLine)
        return Anchor{*row.newLine, false};
    if (row.oldLine)
        return Anchor{*row.oldLine, true};
    return std::nullopt;
}

bool ReviewDiffModel::belongs(const ReviewDraft::Comment &comment, const QString &path, const DiffLine &row)
{
    if (comment.path != path)
        return false;
    // Has to follow the same order as anchor(), or a comment made with commentOn() would not show
    // under its own row. A row with a new-side number therefore takes no old-side comment, even if
    // its old number matches.
    if (row.newLine)
        return comment.line == *row.newLine && !comment.isOld;
    if (row.oldLine)
        return comment.line == *row.oldLine && comment.isOld;
    return false;
}

std::optional<ReviewDraft::Comment> ReviewDiffModel::commentOn(const QString &path, const DiffLine &row, const QString &body)
{
    const std::optional<Anchor> place = anchor(row);
    if (!place)
        return std::nullopt;
    return ReviewDraft::Comment{QUuid::createUuid(), path, place->line, place->isOld, body};
}

void ReviewDiffModel::setContent(const ReviewedPullRequest::File &file, const QList<SessionTranscript::Finding> &findings,
                                 const ReviewDraft &draft)
{
    QList<Item> items;
    // The new-side lines that have a row; a finding on another line has nothing to sit under.
    QSet<int> shown;
    for (const DiffLine &row : file.lines)
        if (row.newLine)
            shown.insert(*row.newLine);
    QHash<int, QList<int>> onLine;
    for (qsizetype i = 0; i < findings.size(); ++i) {
        // The path is not compared, so the caller must pass this file's findings only, as
        // fileFindings() picks them; one from another file would be placed by its line number
        // alone.
        const SessionTranscript::Finding &finding = findings[i];
        // Appended at once, while no diff row is in the list yet, which is what puts these cards
        // at the top.
        if (!finding.line || !shown.contains(*finding.line))
            items.append({ItemKind::unplacedFinding, -1, int(i), {}});
        else
            onLine[*finding.line].append(int(i));
    }
    if (file.lines.isEmpty())
        items.append({ItemKind::message, -1, -1, {}});
    QList<ReviewDraft::Comment> comments;
    for (const ReviewDraft::Comment &comment : draft.comments)
        if (comment.path == file.path)
            comments.append(comment);
    for (qsizetype r = 0; r < file.lines.size(); ++r) {
        const DiffLine &row = file.lines[r];
        items.append({ItemKind::row, int(r), -1, {}});
        if (row.newLine)
            for (const int finding : onLine.value(*row.newLine))
                items.append({ItemKind::rowFinding, int(r), finding, {}});
        for (const ReviewDraft::Comment &comment : comments)
            if (belongs(comment, file.path, row))
                items.append({ItemKind::ownComment, int(r), -1, comment.id});
    }
    // All members change within one reset, since data() uses m_items to index m_file.lines: old
    // items over a shorter file would read past its end.
    beginResetModel();
    m_file = file;
    m_findings = findings;
    m_draft = draft;
    m_items = std::move(items);
    endResetModel();
}

int ReviewDiffModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

Qt::ItemFlags ReviewDiffModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return Qt::NoItemFlags;
    // Diff rows can be selected for copying; the cards between them hold text of their own.
    if (m_items[index.row()].kind == ItemKind::row)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return Qt::ItemIsEnabled;
}

QString ReviewDiffModel::copiedText(const QModelIndexList &indexes) const
{
    QList<int> rows;
    for (const QModelIndex &index : indexes)
        if (index.isValid() && index.row() < m_items.size() && m_items[index.row()].kind == ItemKind::row)
            rows.append(index.row());
    // A selection can arrive in any order and name a row more than once: 7, 3, 7 becomes 3, 7.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QStringList lines;
    // Takes the text from m_file, not from DisplayRole, which shows an empty row as a space.
    for (const int row : rows)
        lines.append(m_file.lines[m_items[row].row].text);
    return lines.join(u'\n');
}

QVariant ReviewDiffModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const Item &item = m_items[index.row()];
    // These roles answer for every kind of item; where there is no finding or comment they give -1
    // or a null id.
    switch (role) {
    case KindRole: return int(item.kind);
    case FindingRole: return item.finding;
    case CommentRole: return item.comment;
    default: break;
    }
    if (item.kind == ItemKind::message)
        return role == Qt::DisplayRole ? QVariant(emptyText(m_file)) : QVariant();
    if (item.kind != ItemKind::row)
        return {};
    const DiffLine &row = m_file.lines[item.row];
    switch (role) {
    case Qt::DisplayRole: return row.text.isEmpty() ? QStringLiteral(" ") : row.text;
    case LineKindRole: return int(row.kind);
    case GutterRole: {
        const std::optional<Anchor> place = anchor(row);
        // A null value, not 0, for a row with neither line number.
        return place ? QVariant(place->line) : QVariant();
    }
    default: return {};
    }
}

} // namespace reviews
