#include "issues/IssueSheetCells.h"

#include "issues/IssueWindowFacts.h"

namespace issuesheet {

QList<Cell> cells(const IssueRecord &record, const std::optional<IssueSignals> &signals, const QLocale &locale,
                  const QTimeZone &zone, const std::function<QString(double seconds)> &formatDuration)
{
    QList<Cell> out;
    if (signals && signals->status) {
        QString text = *signals->status;
        if (signals->timeInStatus && formatDuration)
            text += QStringLiteral(", ") + formatDuration(*signals->timeInStatus);
        out.append(Cell{QStringLiteral("Status"), text, {}, false});
    }
    if (signals && signals->inProgress && formatDuration)
        out.append(Cell{QStringLiteral("In progress"), formatDuration(*signals->inProgress), {}, false});
    if (!record.assignees.isEmpty())
        out.append(Cell{QStringLiteral("Assignees"), {}, record.assignees, true});
    if (record.issueType)
        out.append(Cell{QStringLiteral("Type"), *record.issueType, {}, false});
    out.append(Cell{QStringLiteral("Created"), issuewindow::abbreviatedDate(record.createdAt, zone, locale), {}, false});
    if (record.author)
        out.append(Cell{QStringLiteral("Opened by"), {}, {*record.author}, true});
    if (signals && !signals->flags.isEmpty()) {
        QStringList texts;
        for (IssueSignals::Flag flag : signals->flags)
            texts.append(issuesignals::rawText(flag));
        out.append(Cell{QStringLiteral("Attention"), texts.join(QStringLiteral(", ")), {}, false});
    }
    return out;
}

} // namespace issuesheet
