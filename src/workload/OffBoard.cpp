/*
 * Decides which issues a board lacks, words the texts of that list and prepares adding issues to a
 * board. The functions keep no state: candidates() picks records from a history, menuTargets() and
 * affected() turn a click and a selection into records, and startAdding() copies those into a
 * request. Up to that copy the records are pointers into the caller's history, so they must not be
 * used after it is changed or destroyed.
 */
#include "workload/OffBoard.h"

#include "ui/OutsideName.h"

namespace offboard {

bool isOffBoard(const IssueRecord &record, std::optional<qint64> board)
{
    // The two cases differ. An issue on board 5 alone is off board 7, but with no board chosen it
    // has a board and so does not count.
    return board ? record.fieldsInProject(*board) == nullptr : record.projectFields.isEmpty();
}

IssuePoolRules poolRules(IssueFilters::State state, const OffBoardScope &scope)
{
    return IssuePoolRules{state, scope.team, scope.hidden, scope.showHidden};
}

QList<const IssueRecord *> candidates(const IssueHistory &history, IssueFilters::State state, const OffBoardScope &scope)
{
    const IssuePoolRules rules = poolRules(state, scope);
    QList<const IssueRecord *> kept;
    for (const IssueRecord &record : history.issues)
        if (rules.admits(record) && isOffBoard(record, scope.board))
            kept.append(&record);
    return latestFirst(std::move(kept));
}

std::optional<QSet<QString>> teamMembers(const OrgSnapshot *snapshot, const std::optional<QString> &teamID)
{
    if (!teamID)
        return std::nullopt;
    // From here on a team was asked for, so the result is a set even when it stays empty.
    // Returning none instead would lift the restriction and list everybody's issues.
    QSet<QString> members;
    if (snapshot)
        for (const Team &team : snapshot->teams)
            if (team.id == *teamID)
                members = QSet<QString>(team.members.cbegin(), team.members.cend());
    return members;
}

std::optional<QString> boardTitle(std::optional<qint64> board, const QList<OrgBoard> &boards)
{
    if (!board)
        return std::nullopt;
    for (const OrgBoard &known : boards)
        if (known.number == *board)
            return known.title;
    // The board list may be empty or lack this board, so its number stands in: 7 gives "project
    // 7".
    return QStringLiteral("project %1").arg(*board);
}

QString headerText(qsizetype shown, const std::optional<QString> &boardTitle)
{
    return QStringLiteral("%1 %2 not on %3")
        .arg(shown)
        .arg(shown == 1 ? QStringLiteral("issue") : QStringLiteral("issues"), boardTitle.value_or(QStringLiteral("any board")));
}

QString emptyText(bool hasHistory, const IssueFilters &filters, const std::optional<QString> &boardTitle)
{
    // Asked before the filters, because without a history an active filter would claim that
    // nothing matches when nothing has been looked at yet.
    if (!hasHistory)
        return QStringLiteral("Loading issues.");
    if (filters.isFiltering())
        return QStringLiteral("No issues match.");
    // The blank belongs to the word, so when neither state is chosen the sentence reads "every
    // issue" without a double space.
    QString state;
    if (filters.state == IssueFilters::State::Open)
        state = QStringLiteral("open ");
    else if (filters.state == IssueFilters::State::Closed)
        state = QStringLiteral("closed ");
    return QStringLiteral("Nothing here: every %1issue is on %2.").arg(state, boardTitle.value_or(QStringLiteral("a board")));
}

QString detailPrefix(const IssueRecord &record)
{
    QString text = record.repo + u'#' + QString::number(record.number);
    if (record.author)
        text += QStringLiteral(" by ") + *record.author;
    text += record.closedAt ? QStringLiteral(" · closed") : QStringLiteral(" · opened");
    return text;
}

QString detailSuffix(const IssueRecord &record)
{
    QString text;
    if (!record.projectFields.isEmpty()) {
        QStringList titles;
        for (const IssueProjectFields &fields : record.projectFields)
            titles.append(outside::name(fields.projectTitle));
        text += QStringLiteral(" · on ") + titles.join(QStringLiteral(", "));
    }
    // Each label on its own, so that none can turn the others or the line around.
    QStringList labels;
    for (const QString &label : record.labels.mid(0, 3))
        labels.append(outside::name(label));
    if (!labels.isEmpty())
        text += QStringLiteral(" · ") + labels.join(QStringLiteral(", "));
    return text;
}

QString addMenuLabel(qsizetype count)
{
    return count == 1 ? QStringLiteral("Add to Board") : QStringLiteral("Add %1 to Board").arg(count);
}

QString selectedText(qsizetype count)
{
    return QStringLiteral("%1 selected").arg(count);
}

QList<const IssueRecord *> affected(const QList<const IssueRecord *> &shown, const QSet<QString> &ids)
{
    QList<const IssueRecord *> out;
    if (ids.isEmpty())
        return out;
    for (const IssueRecord *record : shown)
        if (ids.contains(record->id))
            out.append(record);
    return out;
}

QSet<QString> menuTargets(const std::optional<QString> &clicked, const QSet<QString> &selection)
{
    if (!clicked)
        return {};
    // The selection may still hold ids that a filter has since taken out of the list; affected()
    // drops them when the ids are turned into records.
    if (selection.contains(*clicked))
        return selection;
    return {*clicked};
}

QString AddRequest::title() const
{
    const qsizetype n = issues.size();
    if (n == 1)
        return QStringLiteral("Add 1 issue to %1?").arg(board.title);
    // The title goes in last, so a "%1" within it is shown as it stands; a further arg() call
    // after it would fill it.
    return QStringLiteral("Add %1 issues to %2?").arg(n).arg(board.title);
}

QString AddRequest::explanation()
{
    return QStringLiteral("Each issue is added to the board on GitHub with its fields empty, where it can then be triaged.");
}

QString AddRequest::action() const
{
    const qsizetype n = issues.size();
    return n == 1 ? QStringLiteral("Add Issue") : QStringLiteral("Add %1 Issues").arg(n);
}

AddRequest startAdding(const OrgBoard &board, const QList<const IssueRecord *> &issues)
{
    AddRequest request{board, {}};
    // The request's texts count what is kept here: of three issues with one already on the board,
    // two are copied and the title says 2. The list ends up empty when all are on it.
    for (const IssueRecord *record : issues)
        if (!record->fieldsInProject(board.number))
            request.issues.append(*record);
    return request;
}

} // namespace offboard
