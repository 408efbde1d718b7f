/*
 * Hooks the investments views into the shell by filling in function objects and registries that
 * other views call later. registerFeature() looks up the stores once, and its lambdas hold them by
 * reference, so the shell must keep those objects for as long as the lambdas can run. The
 * overview's reads pass through an InvestmentsCardCache, while menus, issue sections, the settings
 * pane and the page are made on demand. Category choices that need confirmation go to an
 * InvestmentPrompt, which is found around the caller or made for the view.
 */
#include "investments/views/InvestmentsFeature.h"

#include "boards/ProjectStore.h"
#include "details/DetailStore.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Logging.h"
#include "github/AuthStore.h"
#include "investments/InvestmentConfig.h"
#include "investments/views/CategoriseMenu.h"
#include "investments/views/InvestmentCategoriesSection.h"
#include "investments/views/InvestmentConfirmation.h"
#include "investments/views/InvestmentTriage.h"
#include "investments/views/InvestmentsCard.h"
#include "investments/views/InvestmentsPage.h"
#include "investments/views/IssueInvestmentSection.h"
#include "issues/IssueStore.h"
#include "issues/IssueViews.h"
#include "issues/IssueWorkflow.h"
#include "metrics/Measurable.h"
#include "metrics/MetricGoals.h"
#include "metrics/RecapCadence.h"
#include "org/OrgConfigStore.h"
#include "org/OrgSettingsSections.h"
#include "org/OrgStore.h"
#include "org/RepoProject.h"
#include "overview/SummaryCards.h"
#include "platform/Preferences.h"
#include "shell/Shell.h"
#include "shell/TeamChoice.h"
#include "ui/AvatarCache.h"

#include <QPointer>

namespace investmentsviews {

namespace {

const PageId investmentsPage{QStringLiteral("Investments")};

} // namespace

void registerFeature(Shell &shell)
{
    IssueStore &issues = shell.get<IssueStore>();
    OrgConfigStore &configs = shell.get<OrgConfigStore>();

    // SummaryCardReads is shared: an instance already in the shell is extended, otherwise a new
    // one is adopted. The assignments below replace just its investments members, so what was put
    // into the others stays.
    SummaryCardReads *reads = shell.find<SummaryCardReads>();
    if (!reads)
        reads = &shell.adopt(std::make_unique<SummaryCardReads>());
    // The overview asks at every drawing; the balance behind a card is longer than a frame.
    InvestmentsCardCache *found = shell.find<InvestmentsCardCache>();
    // Adopting hands ownership to the shell, which lets the lambdas below capture the cache by
    // reference after this function has returned.
    InvestmentsCardCache &cards = found ? *found : shell.adopt(std::make_unique<InvestmentsCardCache>());
    reads->investments = [&issues, &configs, &cards](const QString &org, const MetricsWindow &window) {
        return cards.content(org, issues.revision(org), issues.history(org), issues.syncing().contains(org), issues.error(org),
                             configs.config(org), window, QDateTime::currentDateTimeUtc());
    };
    // The receiver is the context object of these connections, so Qt drops them when it is
    // destroyed and `changed` is not called after that. Each lambda keeps its own copy of
    // `changed`, as the reference passed in may not outlive this call.
    reads->watchInvestments = [&issues, &configs, &cards](QObject *receiver, const std::function<void()> &changed) {
        QObject::connect(&cards, &InvestmentsCardCache::ready, receiver, [changed] { changed(); });
        // The login is dropped: a change in another organisation's history also makes the receiver
        // ask again. The cache then finds an unchanged key for its own card.
        QObject::connect(&issues, &IssueStore::historyChanged, receiver, [changed](const QString &) { changed(); });
        QObject::connect(&issues, &IssueStore::syncingChanged, receiver, [changed] { changed(); });
        QObject::connect(&issues, &IssueStore::errorsChanged, receiver, [changed] { changed(); });
        // These settings types are the ones whose changes can alter the card; a setting the
        // balance starts to depend on has to be added here, and in the page's own list.
        configs.follow<GoalSettings, RecapSettings, ScorecardSettings, RepoProjectSettings,
            IssueWorkflowSettings, InvestmentSettings>(receiver, [changed](const QString &) { changed(); });
    };
    // The card's own sync, for as long as the card shows the organisation and window.
    reads->syncInvestments = [&issues](const QString &org, const MetricsWindow &window, CancellationToken token) {
        // The length of the sync follows from the window and the current time, so it is worked out
        // at each call rather than once at registration.
        const int days = int(window.fetchDays(QDateTime::currentDateTimeUtc()));
        async::detach(issues.sync(org, days, false, std::move(token)), lcStorage(),
                      QStringLiteral("syncing issues for the Investments card"));
    };
    // A retry asks for a fixed 30 days instead of the window's length, and it takes no
    // cancellation token, so it is not tied to how long the card is shown.
    reads->retryInvestments = [&issues](const QString &org) {
        async::detach(issues.sync(org, 30, true), lcStorage(), QStringLiteral("retrying the issue sync for the Investments card"));
    };

    shell.get<OrgSettingsSectionRegistry>().add(
        {QStringLiteral("investments"), OrgSettingsPane::Investments, [&shell, &issues, &configs](const QString &org) -> QWidget * {
             // The settings window holds no main window's prompt: the pane keeps its own, so that
             // the choices made in Dovrin can be written to GitHub after the confirmation.
             auto *section = new InvestmentCategoriesSection(configs, issues, org, shell.find<ProjectStore>());
             // The section is the prompt's parent and deletes it with itself. The prompt is
             // attached to the stores before the section receives it, so the section is not handed
             // one that is still unconnected.
             auto *prompt = new InvestmentPrompt(section);
             investmentprompthost::attach(*prompt, shell.get<AuthStore>(), issues, section);
             section->setPrompt(prompt);
             return section;
         }});

    // The drill-down's issue rows: in-app choices are recorded at once; GitHub ones wait in the
    // prompt of the window's content for their confirmation.
    InvestmentMenus *menus = shell.find<InvestmentMenus>();
    if (!menus)
        menus = &shell.adopt(std::make_unique<InvestmentMenus>());
    menus->add = [&shell, &issues, &configs](QMenu &menu, const QString &org, const QString &issueId, QWidget &host) {
        InvestmentPrompt &prompt = categorisemenu::windowPrompt(host, shell.get<AuthStore>(), issues);
        return categorisemenu::add(menu, configs, issues, &prompt, org, issueId);
    };

    // An issue's sheet and window: in its own window the section confirms its own GitHub writes;
    // as a page it uses the prompt around it, and its own where there is none.
    shell.get<IssueViews>().makeInvestmentSection = [&shell, &issues, &configs](const IssueReference &reference,
                                                                              bool ownPrompt, QWidget *parent) -> QWidget * {
        // A null prompt has two sources here: the caller wants the section to keep its own, or no
        // prompt was found around the parent.
        InvestmentPrompt *prompt = ownPrompt ? nullptr : categorisemenu::surroundingPrompt(parent);
        return new IssueInvestmentSection(configs, issues, shell.get<AuthStore>(), reference, prompt, parent);
    };

    shell.pages().add({investmentsPage, [&shell, &issues, &configs](const PageEnvironment &environment, QWidget *parent) {
                           const QString org = environment.org;
                           // The team choice belongs to the window and may be gone before the
                           // page's last question, hence the guarded pointer.
                           const QPointer<const TeamChoice> team = environment.team;
                           auto *page = new InvestmentsPage(
                               issues, configs, shell.get<Preferences>(), shell.get<AvatarCache>(), environment,
                               [&shell, org, team]() -> std::optional<Team> {
                                   // No value means no team filter, and it has three causes: no
                                   // team is chosen, the organisation's snapshot is not there yet,
                                   // or the chosen id is not among the snapshot's teams. The team
                                   // is returned as a copy, so the page does not point into a
                                   // snapshot that may be replaced.
                                   if (!team || !team->id())
                                       return std::nullopt;
                                   if (const OrgSnapshot *snapshot = shell.get<OrgStore>().snapshot(org))
                                       for (const Team &t : snapshot->teams)
                                           if (t.id == *team->id())
                                               return t;
                                   return std::nullopt;
                               },
                               parent);
                           // The page's own prompt: its category choices wait there for the
                           // confirmation under GitHub tracking.
                           auto *prompt = new InvestmentPrompt(page);
                           // The page's constructor has already drawn once by now, without prompt,
                           // snapshot or triage opener, so the page must cope with their absence.
                           investmentprompthost::attach(*prompt, shell.get<AuthStore>(), issues, page);
                           page->setInvestmentPrompt(prompt);
                           // Hands over a way to ask for the snapshot, not the snapshot itself, so
                           // that the page reads the current one at each fill.
                           page->setSnapshot([&shell, org] { return shell.get<OrgStore>().snapshot(org); });
                           const QPointer<InvestmentsPage> shown(page);
                           page->setTriageOpener([&shell, &issues, &configs, org, shown](const QList<IssueRecord> &queue) {
                               if (!shown)
                                   return;
                               // Each opening gets a queue with a fresh id and a copy of the
                               // issues, so a later change of the balance does not alter the queue
                               // being worked through. The page is the sheet's parent.
                               auto *sheet = new InvestmentTriage(
                                   InvestmentTriage::Stores{configs, issues, shell.get<DetailStore>(), shell.get<AuthStore>(),
                                                            shell.get<Preferences>()},
                                   org, investmenttriage::Queue{QUuid::createUuid(), queue}, shown);
                               sheet->open();
                           });
                           return page;
                       }});
}

} // namespace investmentsviews
