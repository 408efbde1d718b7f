/*
 * Works out, from the metrics, the boards and the settings handed in, the values the issue
 * workflow section puts in its controls; apart from one constant colour table nothing is kept
 * between calls. boardChoices feeds the board picker, while statusRows builds the rows to tick and
 * takes a board option's colour from optionColor. movesText words a row's count for display, and
 * typedStatus goes the other way, from typed text to a name to store. Status names are matched
 * ignoring case.
 */
#include "flow/IssueWorkflowRows.h"

#include <QMap>

#include <algorithm>

namespace workflowrows {

QList<IssueMetrics::Board> boardChoices(const IssueMetrics *metrics, const QList<OrgProject> *boards,
                                        std::optional<qint64> chosen)
{
    // Keyed by board number, so a board found in both sources makes one choice, with the title
    // written last.
    QMap<qint64, QString> titles;
    if (metrics) {
        for (const IssueMetrics::Board &board : metrics->projectsSeen)
            titles[board.number] = board.title;
    }
    if (boards) {
        for (const OrgProject &board : *boards)
            titles[board.number] = board.title;
    }
    if (chosen && !titles.contains(*chosen))
        titles[*chosen] = QStringLiteral("Project ") + QString::number(*chosen);
    QList<IssueMetrics::Board> choices;
    for (auto it = titles.cbegin(); it != titles.cend(); ++it)
        choices.append({it.key(), it.value()});
    // The map gives the boards by rising number and the stable sort keeps that order between equal
    // titles: two boards called "Roadmap", 3 and 12, stay in that order.
    std::stable_sort(choices.begin(), choices.end(), [](const IssueMetrics::Board &a, const IssueMetrics::Board &b) {
        return QString::localeAwareCompare(a.title.toCaseFolded(), b.title.toCaseFolded()) < 0;
    });
    return choices;
}

ThemeColor optionColor(const std::optional<QString> &name)
{
    static const QList<std::pair<QString, ThemeColor>> table{
        {QStringLiteral("BLUE"), ThemeColor::Blue},   {QStringLiteral("GREEN"), ThemeColor::Green},
        {QStringLiteral("YELLOW"), ThemeColor::Yellow}, {QStringLiteral("ORANGE"), ThemeColor::Orange},
        {QStringLiteral("RED"), ThemeColor::Red},     {QStringLiteral("PINK"), ThemeColor::Pink},
        {QStringLiteral("PURPLE"), ThemeColor::Purple}};
    if (name) {
        for (const auto &[text, color] : table) {
            // An exact match, so "blue" in small letters ends up gray.
            if (text == *name)
                return color;
        }
    }
    return ThemeColor::Gray;
}

QList<StatusRow> statusRows(const QList<BoardOption> &options, const QList<IssueMetrics::StatusCount> &seen,
                            const QSet<QString> &inProgress)
{
    const auto movesOf = [&seen](const QString &name) -> std::optional<qint64> {
        for (const IssueMetrics::StatusCount &count : seen) {
            if (count.status.compare(name, Qt::CaseInsensitive) == 0)
                return count.count;
        }
        // A status nobody moved into has no count rather than 0, so its row shows no moves text.
        return std::nullopt;
    };
    QList<StatusRow> rows;
    if (!options.isEmpty()) {
        for (const BoardOption &option : options)
            rows.append({option.name, optionColor(option.color), movesOf(option.name)});
    } else {
        for (const IssueMetrics::StatusCount &count : seen)
            rows.append({count.status, std::nullopt, movesOf(count.status)});
    }
    // A QSet has no dependable order; without the sort the extra rows could change places between
    // rebuilds.
    QStringList counting(inProgress.begin(), inProgress.end());
    std::sort(counting.begin(), counting.end());
    for (const QString &status : counting) {
        // Looks at the rows as they grow, so "Doing" and "doing" in the set make one row, "Doing",
        // which sorts first.
        const bool named = std::any_of(rows.begin(), rows.end(), [&status](const StatusRow &row) {
            return row.name.compare(status, Qt::CaseInsensitive) == 0;
        });
        if (!named)
            rows.append({status, std::nullopt, movesOf(status)});
    }
    return rows;
}

std::optional<QString> movesText(const StatusRow &row)
{
    if (!row.moves)
        return std::nullopt;
    return QString::number(*row.moves) + QStringLiteral(" moves");
}

std::optional<QString> typedStatus(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    if (start == end)
        return std::nullopt;
    // "  In review" followed by a tab stops at start 2 and end 11, which leaves the 9 characters
    // of "In review".
    return text.mid(start, end - start);
}

} // namespace workflowrows
