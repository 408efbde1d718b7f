/*
 * Works out an issue's status, how long it has been there and which attention flags it earns, from
 * its board fields, its recorded status moves and its linked pull requests. Both public entry
 * points run the same private function, which takes the time in progress as an optional step, so
 * their flags agree. The status texts are judged by word matching, and the flags build on those
 * answers. The current time is passed in, so equal inputs give equal signals.
 */
#include "fieldviews/IssueSignals.h"

#include "flow/IssueTiming.h"

#include <algorithm>

namespace issuesignals {

namespace {

// Quiet means no activity for more than five days.
constexpr qint64 quietSeconds = 432000;

} // namespace

QString explanation(IssueSignals::Flag flag)
{
    switch (flag) {
    case IssueSignals::Flag::quiet:
        return QStringLiteral("In progress, with nothing on its PRs for five days");
    case IssueSignals::Flag::mergedNotDone:
        return QStringLiteral("Every linked PR has merged but the issue isn't done");
    case IssueSignals::Flag::reviewWithoutPR:
        return QStringLiteral("In a review status with no open PR");
    case IssueSignals::Flag::doneButOpen:
        return QStringLiteral("Done on the board but the issue is still open");
    case IssueSignals::Flag::closedNotDone:
        return QStringLiteral("Closed as completed but not done on the board");
    }
    return {};
}

std::optional<IssueSignals::Flag> flagFromRawText(QStringView text)
{
    // The comparison is exact, letter case included, against the same texts that rawText() gives,
    // so a flag missing from allFlags could not be read back.
    for (const IssueSignals::Flag flag : allFlags) {
        if (text == rawText(flag))
            return flag;
    }
    return std::nullopt;
}

bool isDoneStatus(QStringView status)
{
    static const QString words[] = {QStringLiteral("done"), QStringLiteral("complete"), QStringLiteral("shipped"),
                                    QStringLiteral("released")};
    const QString lower = status.toString().toLower();
    // A match counts at the start of the text or after a character that is neither letter nor
    // digit, so "(done)" matches at 1 and "abandoned" does not at 4.
    const auto beginsWord = [&lower](qsizetype at) { return at == 0 || !lower.at(at - 1).isLetterOrNumber(); };
    // "Not done", "Not yet shipped": a "not" before the word says the opposite.
    qsizetype negated = -1;
    // Finds the first standalone "not". In "Notified, done" the "not" at 0 runs on into a letter
    // and is passed over, so the status still counts as done.
    for (qsizetype at = lower.indexOf(QLatin1String("not")); at >= 0; at = lower.indexOf(QLatin1String("not"), at + 1)) {
        const qsizetype end = at + 3;
        if (beginsWord(at) && (end == lower.size() || !lower.at(end).isLetterOrNumber())) {
            negated = at;
            break;
        }
    }
    for (const QString &word : words) {
        // Goes on past a rejected match, since a later one may begin a word: in "undone, done" the
        // match at 2 fails and the one at 8 counts. With "done, not shipped" the "done" at 0
        // stands before the "not" at 6, so the answer is true.
        for (qsizetype at = lower.indexOf(word); at >= 0; at = lower.indexOf(word, at + 1)) {
            // Only where a word begins: "Undone" names the opposite.
            if (beginsWord(at) && (negated < 0 || at < negated))
                return true;
        }
    }
    return false;
}

bool isReviewStatus(QStringView status)
{
    return status.contains(QLatin1String("review"), Qt::CaseInsensitive);
}

std::optional<QString> boardStatus(const IssueRecord &issue, qint64 board)
{
    const IssueProjectFields *fields = issue.fieldsInProject(board);
    if (!fields)
        return std::nullopt;
    const IssueFieldValue *status = fields->values.get(QStringLiteral("Status"));
    if (!status)
        return std::nullopt;
    return status->displayText();
}

namespace {

// The signals; the time in progress (an issue's whole timing, the dearest part) only when `timed`.
IssueSignals signalsOf(const IssueRecord &issue, std::optional<qint64> board, const IssueWorkflow &workflow,
                       const QDateTime &now, bool timed)
{
    IssueSignals signals;

    const IssueStatusChange *last = nullptr;
    // Keeps the last matching move in list order, without comparing times, so the list has to run
    // from oldest to newest. With a board given, a move that carries no project number is skipped.
    for (const IssueStatusChange &change : issue.statusChanges) {
        if (!board || (change.projectNumber && *change.projectNumber == *board))
            last = &change;
    }

    // The board's present value wins; the last move's status stands in when the board gives none.
    if (board)
        signals.status = boardStatus(issue, *board);
    if (!signals.status && last)
        signals.status = last->status;

    // Without a recorded move, an issue that has a status is taken to have been in it since it was
    // created. With neither, the time in status stays unset.
    std::optional<QDateTime> start;
    if (last)
        start = last->at;
    else if (signals.status)
        start = issue.createdAt;

    // A closed issue's clock stops at its closing time. The division turns milliseconds into
    // seconds and keeps the fraction.
    if (start) {
        const QDateTime &end = issue.closedAt ? *issue.closedAt : now;
        signals.timeInStatus = double(start->msecsTo(end)) / 1000.0;
    }

    if (timed) {
        // Works on a copy because the caller's workflow is const; without a board the workflow's
        // own project number stays in force.
        IssueWorkflow onBoard = workflow;
        if (board)
            onBoard.projectNumber = int(*board);
        signals.inProgress = IssueTiming(issue, onBoard, now).timeInProgress();
    }

    const QString status = signals.status.value_or(QString());
    const bool done = isDoneStatus(status);

    // A closed issue can earn this one flag and no other, since the return skips the checks for
    // open issues. It needs a known status: being absent from the board is no contradiction.
    if (issue.closedAt) {
        if (issue.isCompleted() && signals.status && !done)
            signals.flags.append(IssueSignals::Flag::closedNotDone);
        return signals;
    }

    if (signals.status && workflow.isInProgressStatus(*signals.status)) {
        // Entering the status counts as activity too, so an issue moved yesterday is not quiet
        // even if its pull requests are old.
        std::optional<QDateTime> latest = start;
        const auto consider = [&latest](const QDateTime &at) {
            if (!latest || at > *latest)
                latest = at;
        };
        for (const IssueLinkedPullRequest &pull : issue.linkedPullRequests) {
            consider(pull.createdAt);
            for (const QDateTime &at : pull.activityAt)
                consider(at);
        }
        // Exactly 432,000,000 ms is not yet quiet; one millisecond more is.
        if (latest && latest->msecsTo(now) > quietSeconds * 1000)
            signals.flags.append(IssueSignals::Flag::quiet);
    }

    const auto &pulls = issue.linkedPullRequests;
    // The empty check is needed because all_of is true for an empty list, which would flag issues
    // with no pull request at all.
    if (!pulls.isEmpty() && std::all_of(pulls.cbegin(), pulls.cend(), [](const auto &pull) { return pull.mergedAt.has_value(); })
        && !done)
        signals.flags.append(IssueSignals::Flag::mergedNotDone);

    // Here the empty case is wanted: none_of is true without pull requests, so a review status
    // with nothing linked is flagged.
    if (isReviewStatus(status)
        && std::none_of(pulls.cbegin(), pulls.cend(), [](const auto &pull) { return pull.state == QLatin1String("OPEN"); }))
        signals.flags.append(IssueSignals::Flag::reviewWithoutPR);

    // Closed issues have returned above, so a done status here belongs to an open issue.
    if (done)
        signals.flags.append(IssueSignals::Flag::doneButOpen);

    return signals;
}

} // namespace

IssueSignals computeSignals(const IssueRecord &issue, std::optional<qint64> board, const IssueWorkflow &workflow,
                            const QDateTime &now)
{
    return signalsOf(issue, board, workflow, now, true);
}

QList<IssueSignals::Flag> computeFlags(const IssueRecord &issue, std::optional<qint64> board, const IssueWorkflow &workflow,
                                       const QDateTime &now)
{
    return signalsOf(issue, board, workflow, now, false).flags;
}

} // namespace issuesignals
