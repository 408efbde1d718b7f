/*
 * Chooses the symbols, colours and words for outcomes, steps and attention kinds, and prepares the
 * workflow list grouped by repository. The colour functions all draw on the few named colours at
 * the top, so a change there reaches every mark. groups() builds and orders the list, and
 * sameShown() compares two such lists by selected fields, down to the latest runs of each row. The
 * functions keep no state.
 */
#include "actions/ActionsPages.h"

#include "ui/ChartPalette.h"

#include <QHash>

#include <algorithm>

namespace actionscolors {

QColor successGreen()
{
    return chart::green();
}

QColor failureRed()
{
    return chart::red();
}

QColor runningBlue()
{
    return Palette::blue();
}

QColor neutralGray()
{
    return chart::neutralColor();
}

QColor warningAmber()
{
    return chart::amber();
}

} // namespace actionscolors

namespace outcomemarks {

QString symbolName(RunOutcome outcome)
{
    // The symbols differ for all five outcomes, which matters for cancelled and skipped, as
    // color() gives both the same grey.
    switch (outcome) {
    case RunOutcome::Success:
        return QStringLiteral("checkmark.circle.fill");
    case RunOutcome::Failure:
        return QStringLiteral("xmark.circle.fill");
    case RunOutcome::Cancelled:
        return QStringLiteral("slash.circle");
    case RunOutcome::Skipped:
        return QStringLiteral("minus.circle");
    case RunOutcome::Running:
        break;
    }
    return QStringLiteral("clock");
}

QColor color(RunOutcome outcome)
{
    switch (outcome) {
    case RunOutcome::Success:
        return actionscolors::successGreen();
    case RunOutcome::Failure:
        return actionscolors::failureRed();
    case RunOutcome::Running:
        return actionscolors::runningBlue();
    case RunOutcome::Cancelled:
    case RunOutcome::Skipped:
        break;
    }
    return actionscolors::neutralGray();
}

StepMark stepMark(const std::optional<QString> &conclusion)
{
    // A step without a conclusion is drawn as still under way, whereas runoutcome::of counts a
    // completed run without one as skipped.
    if (!conclusion)
        return {QStringLiteral("clock"), actionscolors::runningBlue()};
    if (*conclusion == QLatin1String("success"))
        return {QStringLiteral("checkmark.circle.fill"), actionscolors::successGreen()};
    if (*conclusion == QLatin1String("failure") || *conclusion == QLatin1String("timed_out"))
        return {QStringLiteral("xmark.circle.fill"), actionscolors::failureRed()};
    if (*conclusion == QLatin1String("skipped"))
        return {QStringLiteral("minus.circle"), actionscolors::neutralGray()};
    if (*conclusion == QLatin1String("cancelled"))
        return {QStringLiteral("slash.circle"), actionscolors::neutralGray()};
    // Any other conclusion, such as "neutral", gets a plain grey circle.
    return {QStringLiteral("circle"), actionscolors::neutralGray()};
}

} // namespace outcomemarks

namespace outcomestrip {

// Height carries the outcome along with colour: failures stand out at 16, and cancelled or skipped
// runs shrink to 5.
double tickHeight(RunOutcome outcome)
{
    switch (outcome) {
    case RunOutcome::Success:
        return 9;
    case RunOutcome::Failure:
        return 16;
    case RunOutcome::Running:
        return 12;
    case RunOutcome::Cancelled:
    case RunOutcome::Skipped:
        break;
    }
    return 5;
}

QString summary(const QList<WorkflowRun> &runs)
{
    // The runs are only counted, not sorted, so "oldest first" holds only if the caller passes
    // them in that order.
    const OutcomeCounts counts = OutcomeCounts::of(runs);
    QString text = QStringLiteral("Last ") + QString::number(runs.size()) + QStringLiteral(" runs, oldest first: ")
                   + QString::number(counts.succeeded) + QStringLiteral(" succeeded, ") + QString::number(counts.failed)
                   + QStringLiteral(" failed, ") + QString::number(counts.cancelled) + QStringLiteral(" cancelled");
    // Skipped runs are named only when there are some. Running ones are in the total but never
    // named: nine succeeded and one running read as "Last 10 runs" with 9 succeeded.
    if (counts.skipped > 0)
        text += QStringLiteral(", ") + QString::number(counts.skipped) + QStringLiteral(" skipped");
    return text;
}

} // namespace outcomestrip

namespace workflowgroups {

QList<Group> groups(const QList<WorkflowStats> &workflows)
{
    QList<Group> out;
    // Holds each repository's index in `out` rather than a pointer, because appending may move the
    // groups.
    QHash<QString, qsizetype> at;
    for (const WorkflowStats &workflow : workflows) {
        auto found = at.constFind(workflow.repo);
        if (found == at.cend()) {
            // The size before the append is the index the new group is about to get.
            found = at.insert(workflow.repo, out.size());
            out.append(Group{workflow.repo, {}, 0, 0});
        }
        Group &group = out[*found];
        group.workflows.append(workflow);
        group.runs += workflow.runs.size();
        // Counts workflows, not runs; one without default branch figures never counts as red.
        if (workflow.defaultBranch && workflow.defaultBranch->isRed)
            ++group.red;
    }
    // Busiest repository first, ties by name: cli with 55 runs, then api and web with 40 each. A
    // repository has just one group, so the order does not depend on the input, while the
    // workflows inside a group keep theirs.
    std::stable_sort(out.begin(), out.end(), [](const Group &a, const Group &b) {
        return a.runs != b.runs ? a.runs > b.runs : a.repo < b.repo;
    });
    return out;
}

QString countsText(const Group &group)
{
    return QString::number(group.workflows.size())
         + (group.workflows.size() == 1 ? QStringLiteral(" workflow") : QStringLiteral(" workflows")) + QStringLiteral(" \u00b7 ")
         + QString::number(group.runs) + QStringLiteral(" runs");
}

// Compares only the first `count` runs, so the latest must stand at the front. With count 4, lists
// of 3 and 5 runs differ (3 against 4); with count 2 just the first two of each are compared.
bool sameLatestRuns(const QList<WorkflowRun> &a, const QList<WorkflowRun> &b, qsizetype count)
{
    const qsizetype n = std::min(a.size(), count);
    // The lengths must be compared first: std::equal reads n runs from `b` without checking its
    // end.
    return n == std::min(b.size(), count) && std::equal(a.cbegin(), a.cbegin() + n, b.cbegin());
}

namespace {

// Decides whether two versions of a workflow's row look alike. Runs past the latest ones shown
// count only through their number and the derived figures, which spares comparing whole lists. A
// newly displayed field has to be added here, or a change in it alone goes unnoticed.
bool sameRow(const WorkflowStats &a, const WorkflowStats &b)
{
    const auto sameBranch = [](const std::optional<BranchHealth> &x, const std::optional<BranchHealth> &y) {
        if (x.has_value() != y.has_value())
            return false;
        // Both are present or both absent by now, so an empty `x` means that neither has a default
        // branch.
        return !x || (x->isRed == y->isRed && x->redSince == y->redSince && x->recoveries == y->recoveries && x->counts == y->counts);
    };
    return a.id == b.id && a.repo == b.repo && a.workflowID == b.workflowID && a.name == b.name && a.path == b.path
           && a.counts == b.counts && a.duration == b.duration && a.runTime == b.runTime && a.retried == b.retried
           && a.passedOnRetry == b.passedOnRetry && a.mixedCommits == b.mixedCommits && a.durationChange == b.durationChange
           && a.previous == b.previous && a.histogram == b.histogram && a.weeks == b.weeks && a.runs.size() == b.runs.size()
           && sameBranch(a.defaultBranch, b.defaultBranch) && sameLatestRuns(a.runs, b.runs, latestRunsShown);
}

} // namespace

bool sameShown(const QList<Group> &a, const QList<Group> &b)
{
    // Passing both ends makes lists of different length unequal. Order counts as well: the same
    // groups in another order are not the same.
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](const Group &x, const Group &y) {
        return x.repo == y.repo && x.runs == y.runs && x.red == y.red
               && std::equal(x.workflows.cbegin(), x.workflows.cend(), y.workflows.cbegin(), y.workflows.cend(), sameRow);
    });
}

} // namespace workflowgroups

namespace attentionmarks {

QString word(ActionsAttention::Kind kind)
{
    switch (kind) {
    case ActionsAttention::Kind::Red:
        return QStringLiteral("Red");
    case ActionsAttention::Kind::Flaky:
        return QStringLiteral("Flaky");
    case ActionsAttention::Kind::Slower:
        return QStringLiteral("Slower");
    case ActionsAttention::Kind::Failing:
        break;
    }
    return QStringLiteral("Often failing");
}

QString symbolName(ActionsAttention::Kind kind)
{
    switch (kind) {
    case ActionsAttention::Kind::Red:
        return QStringLiteral("xmark.octagon.fill");
    case ActionsAttention::Kind::Flaky:
        return QStringLiteral("arrow.triangle.2.circlepath");
    case ActionsAttention::Kind::Slower:
        return QStringLiteral("tortoise.fill");
    case ActionsAttention::Kind::Failing:
        break;
    }
    return QStringLiteral("exclamationmark.triangle.fill");
}

// Slower has no colour of its own and leaves the choice to the caller; flaky and often failing
// share the amber.
std::optional<QColor> color(ActionsAttention::Kind kind)
{
    switch (kind) {
    case ActionsAttention::Kind::Red:
        return actionscolors::failureRed();
    case ActionsAttention::Kind::Slower:
        return std::nullopt;
    case ActionsAttention::Kind::Flaky:
    case ActionsAttention::Kind::Failing:
        break;
    }
    return actionscolors::warningAmber();
}

} // namespace attentionmarks

namespace actionslinks {

std::optional<QUrl> repositoryActions(const QString &repo, const QUrl &webHost)
{
    if (repo.isEmpty())
        return std::nullopt;
    QUrl url = webHost;
    // Keeps a path the host may have: a web host ending in /git gives /git/owner/repo/actions, and
    // one without a path gives /owner/repo/actions.
    QString root = url.path();
    if (!root.endsWith(u'/'))
        root += u'/';
    // Strict mode makes the URL invalid on a malformed path instead of repairing it, and the check
    // below then returns none.
    url.setPath(root + repo + QStringLiteral("/actions"), QUrl::StrictMode);
    // A URL with only a path is still valid to QUrl, so the host is checked separately.
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace actionslinks
