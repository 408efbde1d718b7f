#include "flow/FlowFeature.h"

#include "boards/ProjectStore.h"
#include "flow/IssueWorkflowSection.h"
#include "flow/IssuesStatsView.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Logging.h"
#include "issues/ItemSelections.h"
#include "issues/IssueStore.h"
#include "issues/IssueViews.h"
#include "org/OrgConfigStore.h"
#include "org/OrgSettingsSections.h"
#include "org/OrgStore.h"
#include "platform/Preferences.h"
#include "shell/Registries.h"
#include "shell/Shell.h"
#include "shell/TeamChoice.h"
#include "ui/AvatarCache.h"

#include <QPointer>

namespace flowviews {

namespace {

inline const PageId issueFlowPage{QStringLiteral("Issue flow")};

IssueReference referenceOf(const QString &org, const IssueRecord &record)
{
    return IssueReference{org, record.id, record.number, record.title, record.repo, record.url.toUrl()};
}

} // namespace

void registerFeature(Shell &shell)
{
    shell.pages().add({issueFlowPage, [&shell](const PageEnvironment &environment, QWidget *parent) {
                           const QString org = environment.org;
                           const QPointer<const TeamChoice> team = environment.team;
                           const auto navigate = environment.navigate;
                           IssuesStatsView::Inputs inputs{
                               shell.get<IssueStore>(), shell.get<OrgConfigStore>(), shell.get<Preferences>(),
                               shell.get<AvatarCache>(), org, environment.windowId,
                               [&shell, org, team]() -> std::optional<Team> {
                                   if (!team || !team->id())
                                       return std::nullopt;
                                   if (const OrgSnapshot *snapshot = shell.get<OrgStore>().snapshot(org)) {
                                       for (const Team &t : snapshot->teams) {
                                           if (t.id == *team->id())
                                               return t;
                                       }
                                   }
                                   return std::nullopt;
                               },
                               [&shell](const QString &login, int days, bool force) {
                                   async::detach(shell.get<IssueStore>().sync(login, days, force), lcApp(),
                                                 QStringLiteral("the issue sync of the issue flow page"));
                               },
                               // In a window with a page stack the issue's page is pushed there; the
                               // stack opens its own window where it has none.
                               [navigate, org](const IssueRecord &record) {
                                   if (navigate)
                                       navigate(IssueReferenceSelection{referenceOf(org, record)});
                               }};
                           if (const auto addOpenElsewhere = environment.addOpenElsewhere) {
                               inputs.addOpenElsewhere = [addOpenElsewhere, org](QMenu &menu, const IssueRecord &record) {
                                   addOpenElsewhere(menu, IssueReferenceSelection{referenceOf(org, record)});
                               };
                           }
                           inputs.member = [&shell, org](const QString &login) -> std::optional<Person> {
                               if (const OrgSnapshot *snapshot = shell.get<OrgStore>().snapshot(org))
                                   for (const Person &member : snapshot->members)
                                       if (member.login == login)
                                           return member;
                               return std::nullopt;
                           };
                           auto *page = new IssuesStatsView(std::move(inputs), parent);
                           if (team)
                               QObject::connect(team, &TeamChoice::changed, page, &IssuesStatsView::teamChanged);
                           return page;
                       }});

    shell.get<IssueViews>().timing = [](const IssueRecord &record, const IssueWorkflow &workflow, const QDateTime &now) {
        const IssueTiming timing(record, workflow, now);
        return IssueTimingFacts{timing.isInProgress(), timing.timeInProgress(), timing.leadTime(), timing.flowEfficiency(),
                                timing.scopeCreep()};
    };

    // Its numbers are of the metrics window the page's own window shows.
    const auto workflowSection = [&shell](const QString &org, const QString &windowId) -> QWidget * {
        return new IssueWorkflowSection(shell.get<OrgConfigStore>(), shell.get<IssueStore>(), shell.get<ProjectStore>(),
                                        shell.get<Preferences>(), org, windowId);
    };
    shell.get<OrgSettingsSectionRegistry>().add(
        {QStringLiteral("issueWorkflow"), OrgSettingsPane::Issues,
         [workflowSection](const QString &org) { return workflowSection(org, QString()); }, workflowSection});
}

} // namespace flowviews
