/*
 * Hooks the insights views into the shell: the digest opener, the goals section, and the Scorecard
 * and Recap pages. The lambdas made here look their stores up when they run, not at registration.
 * The one lasting object they share is the Claude runner, which the shell owns from the start, so
 * references to it stay good in sheets opened later.
 */
#include "insights/views/InsightsFeature.h"

#include "actions/ActionsStore.h"
#include "claude/ClaudeRunner.h"
#include "claude/ClaudeSettings.h"
#include "dates/PeopleDatesStore.h"
#include "harness/HarnessStore.h"
#include "insights/views/DigestSheet.h"
#include "insights/views/GoalsSettingsSection.h"
#include "insights/views/RecapPage.h"
#include "insights/views/ScorecardPage.h"
#include "issues/IssueStore.h"
#include "metrics/MetricsStore.h"
#include "org/OrgConfigStore.h"
#include "org/OrgSettingsSections.h"
#include "org/OrgStore.h"
#include "overview/SummaryCards.h"
#include "platform/Preferences.h"
#include "shell/Shell.h"
#include "storage/HiddenStore.h"

#include <memory>

namespace insightsviews {

namespace {

//! The runner the rewrites and speeches ask, with the Claude settings the rest of the program uses.
struct InsightsRunner
{
    // Both settings go in as functions that read Preferences when called, so a change can take
    // effect without a new runner.
    explicit InsightsRunner(Shell &shell)
        : runner({.connectCommand = [&shell] { return claude::trimmedSetting(claude::connectCommandSetting, shell.get<Preferences>()); },
                  .model = [&shell] { return claude::trimmedSetting(claude::modelSetting, shell.get<Preferences>()); }})
    {
    }
    claude::ClaudeRunner runner;
};

} // namespace

void registerFeature(Shell &shell)
{
    // Adopted before the lambdas below capture it by reference: the local name ends with this
    // method, the object doesn't.
    InsightsRunner &kept = shell.adopt(std::make_unique<InsightsRunner>(shell));
    const auto services = [&shell, &kept] {
        return NotesSheet::Services{shell.get<OrgConfigStore>(), shell.get<HarnessStore>(), kept.runner};
    };
    // ActionsStore is asked for with find, so it may be missing; the other stores must exist once
    // a digest opens.
    const auto digestStores = [&shell] {
        return digestsheet::Stores{shell.get<MetricsStore>(),      shell.get<IssueStore>(),      shell.find<ActionsStore>(),
                                   shell.get<PeopleDatesStore>(), shell.get<OrgConfigStore>(), shell.get<OrgStore>(),
                                   shell.get<HiddenStore>()};
    };
    shell.adopt(std::make_unique<DigestOpener>(DigestOpener{
        [services, digestStores](QWidget *parent, const QString &org, const std::optional<Team> &team) {
            digestsheet::open(services(), digestStores(), parent, org, team);
        }}));

    shell.get<OrgSettingsSectionRegistry>().add({QStringLiteral("goals"), OrgSettingsPane::Goals, [&shell](const QString &org) {
                                                     return new GoalsSettingsSection(shell.get<OrgConfigStore>(),
                                                                                     shell.get<OrgStore>(), org);
                                                 }});

    scorecardpage::registerPage(shell);
    recappage::registerPage(shell, [services] { return services(); }, kept.runner);
}

} // namespace insightsviews
