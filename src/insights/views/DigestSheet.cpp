/*
 * Gathers a week of an organisation's figures from several stores and turns them into one digest
 * text, shown in a notes sheet. The sheet gets a callback rather than finished text, so each call
 * reads the stores again and measures the week back from that moment. The callback copies the
 * bundle of stores, but that bundle holds references and a pointer, so the stores themselves must
 * outlive it.
 */
#include "insights/views/DigestSheet.h"

#include "actions/ActionsMetrics.h"
#include "actions/ActionsStore.h"
#include "dates/PeopleDatesStore.h"
#include "insights/WeeklyDigest.h"
#include "issues/IssueStore.h"
#include "metrics/DeliveryComputation.h"
#include "metrics/GoalEvaluation.h"
#include "metrics/MetricsStore.h"
#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "storage/HiddenStore.h"

namespace digestsheet {

QString digestText(const Stores &stores, const QString &org, const std::optional<Team> &team, const QDateTime &now)
{
    const MetricsHistory *history = stores.metrics.history(org);
    // Everything else is optional, but without a metrics history the function ends here, before
    // the other stores are read.
    if (!history)
        return QStringLiteral("No metrics yet.");
    const OrgSnapshot *snapshot = stores.orgs.snapshot(org);
    const OrgConfig config = stores.configs.config(org);
    // A missing snapshot gives an empty member list, and the digest is still built.
    const QList<Person> members = snapshot ? snapshot->members : QList<Person>{};

    DeliveryInputs inputs;
    inputs.window = MetricsWindow{7};
    inputs.team = team;
    inputs.members = members;
    inputs.hiddenKeys = stores.hidden.keys();
    inputs.filters = config;
    DigestInputs digest;
    digest.metrics = computeOrgMetrics(*history, inputs, now);
    digest.now = now;

    // With no actions store, or no history for this org, digest.ci is left untouched.
    if (stores.actions)
        if (const ActionsHistory *actions = stores.actions->history(org)) {
            const ActionsMetrics ci = ActionsMetrics::compute(*actions, MetricsWindow{7}, config, now);
            DigestCi lines;
            // Only these four outcomes count as runs: 40 succeeded, 5 failed, 3 cancelled and 2
            // running give 50.
            lines.runs = ci.counts.succeeded + ci.counts.failed + ci.counts.cancelled + ci.counts.running;
            lines.runTimeSeconds = ci.runTime;
            const QList<WorkflowStats> red = ci.redWorkflows();
            for (const WorkflowStats &w : ci.workflows)
                lines.workflows.append({w.repo, w.name, w.passedOnRetry, w.mixedCommits,
                                        std::any_of(red.cbegin(), red.cend(), [&w](const WorkflowStats &r) { return r.id == w.id; })});
            digest.ci = lines;
        }

    const std::optional<Organisation> organisation = stores.orgs.organisation(org);
    // The name falls back in steps: a non-empty display name, then the login, then the org string
    // passed in.
    digest.orgName = organisation ? (organisation->name && !organisation->name->isEmpty() ? *organisation->name
                                                                                         : organisation->login)
                                  : org;
    if (const IssueHistory *issues = stores.issues.history(org))
        digest.issues = *issues;
    digest.config = config;
    digest.peopleDates = stores.peopleDates.orgDates(org);
    digest.members = members;
    // Has to follow computeOrgMetrics, because the goals are judged against digest.metrics.
    // Without a team the slug is empty.
    if (const std::optional<MetricGoals> &goals = config.get<GoalSettings>().goals)
        digest.goals = evaluateGoals(composeGoalTargets(goals, team ? team->slug : QString()), digest.metrics);
    return digest::weeklyDigestText(digest);
}

QPointer<NotesSheet> open(NotesSheet::Services services, Stores stores, QWidget *parent, const QString &org,
                          const std::optional<Team> &team)
{
    // One instant serves both the path and the commit message, so the two agree even around
    // midnight; the text takes its own time when it is asked for.
    const QDateTime now = QDateTime::currentDateTime();
    const QString slug = team ? team->slug : QString();
    auto *sheet = new NotesSheet(services,
                                 {QString::fromLatin1(digest::title), org, digest::harnessPath(now, slug),
                                  digest::commitMessage(now, slug), digest::rewriteInstruction(),
                                  [stores, org, team] { return digestText(stores, org, team, QDateTime::currentDateTime()); }},
                                 parent);
    sheet->open();
    // The QPointer turns null once the sheet is destroyed, so callers must test it before each
    // use.
    return sheet;
}

} // namespace digestsheet
