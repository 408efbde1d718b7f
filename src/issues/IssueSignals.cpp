#include "issues/IssueSignals.h"

namespace issuesignals {

QString rawText(IssueSignals::Flag flag)
{
    switch (flag) {
    case IssueSignals::Flag::quiet:
        return QStringLiteral("Quiet in progress");
    case IssueSignals::Flag::mergedNotDone:
        return QStringLiteral("PR merged, not done");
    case IssueSignals::Flag::reviewWithoutPR:
        return QStringLiteral("In review, no open PR");
    case IssueSignals::Flag::doneButOpen:
        return QStringLiteral("Done, still open");
    case IssueSignals::Flag::closedNotDone:
        return QStringLiteral("Closed, not done");
    }
    return {};
}

} // namespace issuesignals
