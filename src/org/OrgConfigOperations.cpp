// The named changes of the organisation settings: each is one call of the write path.

#include "org/OrgConfigStore.h"

#include <algorithm>

void OrgConfigStore::toggleExcludedRepo(const QString &org, const QString &repo)
{
    update(org, [&repo](OrgConfig &c) { c.excludedRepos.toggle(repo); });
}

void OrgConfigStore::toggleRepoWithoutReview(const QString &org, const QString &repo)
{
    update(org, [&repo](OrgConfig &c) { c.reposWithoutReview.toggle(repo); });
}

void OrgConfigStore::toggleExcludedPerson(const QString &org, const QString &login)
{
    update(org, [&login](OrgConfig &c) { c.toggleExcludedAuthor(login); });
}

void OrgConfigStore::updateGoals(
    const QString &org, const QString &team, const std::function<void(MetricGoals::Targets &)> &change)
{
    updateSlice<GoalSettings>(org, [&](GoalSettings &c) {
        MetricGoals goals = c.goals.value_or(MetricGoals {});
        if (team.isEmpty()) {
            change(goals.org);
        } else {
            MetricGoals::Targets targets = goals.teams.value(team);
            change(targets);
            if (targets.allUnset())
                goals.teams.remove(team);
            else
                goals.teams.insert(team, targets);
        }
        const bool teamsUnset = std::all_of(goals.teams.cbegin(), goals.teams.cend(),
            [](const MetricGoals::Targets &t) { return t.allUnset(); });
        if (goals.org.allUnset() && teamsUnset)
            c.goals.reset();
        else
            c.goals = goals;
    });
}

void OrgConfigStore::setInProgressStatus(const QString &org, const QString &status, bool on)
{
    updateSlice<IssueWorkflowSettings>(org, [&](IssueWorkflowSettings &c) {
        IssueWorkflow workflow = c.issueWorkflow.value_or(IssueWorkflow {});
        workflow.inProgressStatuses.removeIf([&status](const QString &s) { return names::same(s, status); });
        if (on)
            workflow.inProgressStatuses.insert(status);
        // Stored even when it equals the default: the user chose these statuses.
        c.issueWorkflow = workflow;
    });
}

void OrgConfigStore::updateWorkWeek(const QString &org, const std::function<void(WorkWeek &)> &change)
{
    updateSlice<WorkWeekSettings>(org, [&change](WorkWeekSettings &c) {
        WorkWeek week = c.workWeek.value_or(WorkWeek::defaultWeek());
        change(week);
        if (week == WorkWeek::defaultWeek())
            c.workWeek.reset();
        else
            c.workWeek = week;
    });
}

void OrgConfigStore::resetWorkWeek(const QString &org, const WorkWeek &shown)
{
    updateSlice<WorkWeekSettings>(org, [&shown](WorkWeekSettings &c) {
        if (!shown.holidays) {
            c.workWeek.reset();
            return;
        }
        WorkWeek week = WorkWeek::defaultWeek();
        week.holidays = shown.holidays;
        c.workWeek = week;
    });
}

void OrgConfigStore::addHarness(const QString &org, const QString &repo)
{
    updateSlice<HarnessSettings>(org, [&repo](HarnessSettings &c) {
        HarnessConfig harness;
        harness.repo = repo;
        if (!c.harness)
            c.harness = harness;
        else
            c.otherHarnesses.append(harness);
    });
}

void OrgConfigStore::makePrimaryHarness(const QString &org, const QString &repo)
{
    updateSlice<HarnessSettings>(org, [&repo](HarnessSettings &c) {
        const auto it = std::find_if(c.otherHarnesses.begin(), c.otherHarnesses.end(),
            [&repo](const HarnessConfig &h) { return names::same(h.repo, repo); });
        if (it == c.otherHarnesses.end())
            return;
        const HarnessConfig promoted = *it;
        c.otherHarnesses.erase(it);
        if (c.harness)
            c.otherHarnesses.prepend(*c.harness);
        c.harness = promoted;
    });
}

void OrgConfigStore::removeHarness(const QString &org, const QString &repo)
{
    updateSlice<HarnessSettings>(org, [&repo](HarnessSettings &c) { c.removeHarness(repo); });
}

void OrgConfigStore::updateHarness(
    const QString &org, const QString &repo, const std::function<void(HarnessConfig &)> &change)
{
    updateSlice<HarnessSettings>(org, [&](HarnessSettings &c) { c.updateHarness(repo, change); });
}

void OrgConfigStore::setBuiltInAuthoringPrompts(std::function<QString(HarnessKind)> prompts)
{
    m_builtInPrompts = std::move(prompts);
}

namespace {

void removeAuthoring(AuthoringSettings &c, const QString &key)
{
    if (!c.authoring)
        return;
    c.authoring->remove(key);
    if (c.authoring->isEmpty())
        c.authoring.reset();
}

} // namespace

void OrgConfigStore::setAuthoringPrompt(const QString &org, HarnessKind kind, const QString &text)
{
    const QString key = authoringKey(kind);
    const QString builtIn = m_builtInPrompts ? m_builtInPrompts(kind) : QString();
    updateSlice<AuthoringSettings>(org, [&](AuthoringSettings &c) {
        if (!text.isEmpty() && text != builtIn) {
            if (!c.authoring)
                c.authoring.emplace();
            c.authoring->insert(key, text);
        } else {
            removeAuthoring(c, key);
        }
    });
}

void OrgConfigStore::resetAuthoringPrompt(const QString &org, HarnessKind kind)
{
    const QString key = authoringKey(kind);
    updateSlice<AuthoringSettings>(org, [&key](AuthoringSettings &c) { removeAuthoring(c, key); });
}

void OrgConfigStore::updateInvestments(
    const QString &org, const std::function<void(InvestmentConfig &)> &change)
{
    updateSlice<InvestmentSettings>(org, [&change](InvestmentSettings &c) {
        InvestmentConfig investments = c.investments ? *c.investments : InvestmentConfig::defaultConfig();
        change(investments);
        c.investments = investments;
    });
}

void OrgConfigStore::clearManualCategories(const QString &org)
{
    updateSlice<InvestmentSettings>(org, [](InvestmentSettings &c) {
        InvestmentConfig investments = c.investments ? *c.investments : InvestmentConfig::defaultConfig();
        investments.manual.clear();
        c.investments = investments;
    });
}

void OrgConfigStore::updateRecapCadence(const QString &org, const std::function<void(RecapCadence &)> &change)
{
    updateSlice<RecapSettings>(org, [&change](RecapSettings &c) {
        RecapCadence cadence = c.recap.value_or(RecapCadence {});
        change(cadence);
        if (cadence.isDefault())
            c.recap.reset();
        else
            c.recap = cadence;
    });
}

void OrgConfigStore::updateScorecard(
    const QString &org, const std::function<void(QList<Measurable> &)> &change)
{
    update(org, [&change](OrgConfig &c) {
        const std::optional<QList<Measurable>> &saved = c.get<ScorecardSettings>().scorecard;
        QList<Measurable> rows
            = saved ? *saved : scorecard::measurablesFromGoals(c.get<GoalSettings>().goals.value_or(MetricGoals {}));
        change(rows);
        c.set(ScorecardSettings { rows });
    });
}

// --- Repository projects -------------------------------------------------------------------------

QUuid OrgConfigStore::addRepoProject(const QString &org)
{
    QUuid added;
    updateSlice<RepoProjectSettings>(org, [&added](RepoProjectSettings &c) { added = repoProjects::add(c.repoProjects); });
    return added;
}

void OrgConfigStore::renameRepoProject(const QString &org, const QUuid &id, const QString &name)
{
    updateSlice<RepoProjectSettings>(org, [&](RepoProjectSettings &c) { repoProjects::rename(c.repoProjects, id, name); });
}

void OrgConfigStore::removeRepoProject(const QString &org, const QUuid &id)
{
    if (m_focus.value(org) == id)
        setFocus(std::nullopt, org);
    updateSlice<RepoProjectSettings>(org, [&id](RepoProjectSettings &c) { repoProjects::remove(c.repoProjects, id); });
}

void OrgConfigStore::addRepoToProject(const QString &org, const QUuid &id, const QString &repo)
{
    updateSlice<RepoProjectSettings>(org, [&](RepoProjectSettings &c) { repoProjects::addRepo(c.repoProjects, id, repo); });
}

void OrgConfigStore::removeRepoFromProject(const QString &org, const QUuid &id, const QString &repo)
{
    updateSlice<RepoProjectSettings>(org, [&](RepoProjectSettings &c) { repoProjects::removeRepo(c.repoProjects, id, repo); });
}
