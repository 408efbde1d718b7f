#include "actions/views/ActionsFeature.h"

#include "actions/ActionsCardCache.h"
#include "actions/ActionsLogging.h"
#include "actions/ActionsSelections.h"
#include "actions/ActionsStore.h"
#include "actions/ActionsSummary.h"
#include "actions/views/ActionsDetailPages.h"
#include "actions/views/ActionsPage.h"
#include "foundation/AsyncGuard.h"
#include "foundation/LatestResult.h"
#include "foundation/Files.h"
#include "github/AuthStore.h"
#include "github/GitHubHosts.h"
#include "github/PersonalAccounts.h"
#include "investments/InvestmentConfig.h"
#include "issues/IssueWorkflow.h"
#include "metrics/Measurable.h"
#include "metrics/MetricGoals.h"
#include "metrics/MetricsWindow.h"
#include "metrics/RecapCadence.h"
#include "org/OrgConfigStore.h"
#include "org/RepoProject.h"
#include "overview/SummaryCards.h"
#include "platform/Preferences.h"
#include "shell/Registries.h"
#include "shell/Shell.h"
#include "storage/StorageSettings.h"
#include "storage/SyncActivity.h"
#include "storage/SyncRefresh.h"

#include <QDir>
#include <QHash>
#include <QSet>

namespace actionsviews {

namespace {

//! The CI card's asks for a sync: when each organisation and window was last asked for, and under
//! which token (a count of the token's changes).
struct CardAsks
{
    struct Ask
    {
        QDateTime at;
        quint64 token = 0;
    };
    QHash<std::pair<QString, qint64>, Ask> made;
    quint64 token = 0;
};

//! The numbers the drill-down pages are made from, kept while the history, the filters and the
//! window stay and for a minute at most: a large history's take longer than a frame, and one walk
//! through a workflow, its runs and jobs opens several pages on the same numbers.
std::shared_ptr<const ActionsMetrics> windowMetrics(Shell &shell, ActionsMetricsCache &kept, const DetailEnvironment &environment)
{
    ActionsStore &store = shell.get<ActionsStore>();
    const ActionsHistory *history = store.history(environment.org);
    if (!history)
        return nullptr;
    return kept.metrics(environment.org, *history, store.revision(environment.org),
                        chosenMetricsWindow(shell.get<Preferences>(), environment.windowId),
                        OrgFilters(shell.get<OrgConfigStore>().config(environment.org)), QDateTime::currentDateTimeUtc());
}

QString windowTitle(Shell &shell, const DetailEnvironment &environment)
{
    return chosenMetricsWindow(shell.get<Preferences>(), environment.windowId).title().toLower() + u'.';
}

ActionsPageEnvironment pageEnvironment(Shell &shell, const DetailEnvironment &environment)
{
    ActionsPageEnvironment page;
    page.org = environment.org;
    page.navigate = environment.navigate;
    page.openElsewhere = environment.openElsewhere;
    page.webHost = github::webUrl(shell.get<Preferences>());
    page.toggleExcludedRepo = [&configs = shell.get<OrgConfigStore>(), org = environment.org](const QString &repo) {
        configs.toggleExcludedRepo(org, repo);
    };
    return page;
}

void registerPages(Shell &shell)
{
    DetailPageRegistry &pages = shell.detailPages();
    auto kept = std::make_shared<ActionsMetricsCache>();
    // The drill-down pages' figures of a history that moved on are never handed out again.
    QObject::connect(&shell.get<ActionsStore>(), &ActionsStore::historyChanged, &shell.get<ActionsStore>(),
                     [kept](const QString &org) { kept->forget(org); });
    pages.add<WorkflowSelection>([&shell, kept](const WorkflowSelection &selection, const DetailEnvironment &environment,
                                          QWidget *parent) -> QWidget * {
        const auto metrics = windowMetrics(shell, *kept, environment);
        const WorkflowStats *workflow = metrics ? metrics->workflow(selection.key) : nullptr;
        if (!workflow)
            return actionsdetail::notInWindow(QStringLiteral("No runs of this workflow in ") + windowTitle(shell, environment),
                                              parent);
        return new WorkflowPage(shell.get<ActionsStore>(), shell.get<Preferences>(), pageEnvironment(shell, environment),
                                *workflow, metrics->windowStart, metrics->hasPrevious, parent);
    });
    pages.add<WorkflowJobSelection>([&shell, kept](const WorkflowJobSelection &selection, const DetailEnvironment &environment,
                                             QWidget *parent) -> QWidget * {
        const auto metrics = windowMetrics(shell, *kept, environment);
        const WorkflowStats *workflow = metrics ? metrics->workflow(selection.workflow) : nullptr;
        if (!workflow)
            return actionsdetail::notInWindow(QStringLiteral("No runs of this workflow in ") + windowTitle(shell, environment),
                                              parent);
        return new JobPage(shell.get<ActionsStore>(), pageEnvironment(shell, environment), *workflow, selection.job, parent);
    });
    pages.add<WorkflowRunSelection>([&shell](const WorkflowRunSelection &selection, const DetailEnvironment &environment,
                                             QWidget *parent) -> QWidget * {
        const ActionsHistory *history = shell.get<ActionsStore>().history(environment.org);
        if (!history || !history->runs.contains(selection.id))
            return actionsdetail::notInWindow(QStringLiteral("This run is no longer stored."), parent);
        return new RunPage(shell.get<ActionsStore>(), pageEnvironment(shell, environment), history->runs.value(selection.id),
                           parent);
    });
    pages.add<ActionsRepositorySelection>([&shell, kept](const ActionsRepositorySelection &selection,
                                                   const DetailEnvironment &environment, QWidget *parent) -> QWidget * {
        const auto metrics = windowMetrics(shell, *kept, environment);
        if (!metrics || !metrics->repo(selection.name))
            return actionsdetail::notInWindow(
                QStringLiteral("No workflow runs in this repository in ") + windowTitle(shell, environment), parent);
        return new ActionsRepositoryPage(shell.get<Preferences>(), pageEnvironment(shell, environment), selection.name,
                                         metrics, parent);
    });
}

} // namespace

void registerFeature(Shell &shell)
{
    AuthStore &auth = shell.get<AuthStore>();
    PersonalAccounts *accounts = shell.find<PersonalAccounts>();
    ActionsStore &store = shell.adopt(std::make_unique<ActionsStore>(
        auth, shell.get<SyncActivity>(), shell.get<Preferences>(), QString(),
        [accounts](const QString &org) { return accounts ? accounts->ownerKind(org) : OwnerKind::Organisation; }));

    shell.get<StorageHooks>().registerCache(
        &store, CacheEntry{.id = QStringLiteral("Actions"),
                           .title = QStringLiteral("Actions runs"),
                           .detail = QStringLiteral("Workflow runs and the jobs of those opened, behind Actions"),
                           .location = QDir(files::bundleFolder()).relativeFilePath(store.folder()),
                           .clear = [&store] { store.clearCache(); }});

    OrgConfigStore &configs = shell.get<OrgConfigStore>();
    shell.get<ManualRefresh>().add(QStringLiteral("ActionsStore"), [&store, &configs](ManualRefresh::Request request) -> QCoro::Task<> {
        // An organisation whose Actions pages were never opened gets its history when one is.
        if (!store.history(request.org))
            co_return;
        const MetricsWindow window{request.windowDays};
        QCoro::Task<> syncing = store.sync(request.org, actionssummary::syncDays(window, QDateTime::currentDateTimeUtc()),
                                           configs.config(request.org).excludedRepos, true);
        co_await std::move(syncing);
    });

    // Signing out forgets the history, also when GitHub ended the session.
    QObject::connect(&auth, &AuthStore::signedInChanged, &store, [&store](bool signedIn) {
        if (!signedIn)
            store.clearCache();
    });

    SummaryCardReads *reads = shell.find<SummaryCardReads>();
    if (!reads)
        reads = &shell.adopt(std::make_unique<SummaryCardReads>());
    // The card is drawn again whenever the store changes; it asks for a sync of a window at most
    // every ten minutes, so a sync that fails is not retried on the redraw its failure causes.
    // An ask made under another token (none before sign-in) does not count: the sync it started
    // had no account to fetch with, and the card would wait for runs that never come.
    // Its figures are worked out on a worker: a large history's take far longer than a frame.
    auto asks = std::make_shared<CardAsks>();
    QObject::connect(&auth, &AuthStore::tokenChanged, &store, [asks] { ++asks->token; });
    ActionsCardCache &cards = shell.adopt(std::make_unique<ActionsCardCache>());
    reads->actions = [&store, &configs, &cards, asks](const QString &org, const MetricsWindow &window) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const std::pair key{org, window.code};
        const auto last = asks->made.constFind(key);
        const bool due = last == asks->made.cend() || last->token != asks->token
            || last->at.secsTo(now) >= ActionsStore::freshSeconds;
        if (due)
            asks->made.insert(key, {now, asks->token});
        if (due && !store.isSyncing(org))
            async::detach(store.sync(org, actionssummary::syncDays(window, now), configs.config(org).excludedRepos, false),
                          lcActions(), QStringLiteral("syncing Actions for the CI card"));
        // The kept runs are on their way from disk: the card says its figures are being worked
        // out, as it does once they are there, rather than that runs are being fetched.
        if (!store.history(org) && store.isReadingCache(org)) {
            ActionsCardContent reading;
            reading.hasHistory = true;
            reading.workingOut = true;
            return reading;
        }
        return cards.content(org, store.revision(org), store.history(org), store.isSyncing(org), store.error(org), window,
                             OrgFilters(configs.config(org)), now);
    };

    // Not tied to the card: a retry runs to its end even when the card goes.
    reads->retryActions = [&store, &configs](const QString &org, const MetricsWindow &window) {
        async::detach(store.sync(org, actionssummary::syncDays(window, QDateTime::currentDateTimeUtc()),
                                 configs.config(org).excludedRepos, true),
                      lcActions(), QStringLiteral("retrying the Actions sync for the CI card"));
    };

    reads->watchActions = [&auth, &store, &cards, asks](QObject *context, std::function<void(const QString &)> changed) {
        for (const auto signal : {&ActionsStore::historyChanged, &ActionsStore::syncingChanged, &ActionsStore::errorChanged})
            QObject::connect(&store, signal, context, changed);
        QObject::connect(&cards, &ActionsCardCache::ready, context, changed);
        // A new token makes every ask due again (see above): the cards asked for are told, so
        // they ask again with it rather than wait for a change of the store that never comes.
        QObject::connect(&auth, &AuthStore::tokenChanged, context, [asks, changed] {
            QSet<QString> orgs;
            for (auto ask = asks->made.cbegin(); ask != asks->made.cend(); ++ask)
                orgs.insert(ask.key().first);
            for (const QString &org : std::as_const(orgs))
                changed(org);
        });
    };

    // The breadcrumbs of the workflow and run pages name them once the history holds them. A large
    // history has a hundred thousand runs: their names are gathered on a worker once per revision,
    // and the titles are told when they are ready, never while the sync lands.
    using NamesResult = async::LatestResult<quint64, actionstitles::Names>;
    auto names = std::make_shared<QHash<QString, std::shared_ptr<NamesResult>>>();
    shell.pageTitleSources().add([names](const QString &org, PageTitles &titles) {
        if (const std::shared_ptr<NamesResult> found = names->value(org))
            if (const actionstitles::Names *gathered = found->value())
                actionstitles::add(*gathered, titles);
    });
    QObject::connect(&store, &ActionsStore::historyChanged, &shell.pageTitleSources(), [&shell, &store, names](const QString &org) {
        const ActionsHistory *history = store.history(org);
        if (!history) {
            if (names->remove(org))
                shell.pageTitleSources().notify(org);
            return;
        }
        std::shared_ptr<NamesResult> &slot = (*names)[org];
        if (!slot)
            slot = std::make_shared<NamesResult>(lcActions(), QStringLiteral("gathering the Actions page titles"));
        slot->request(&store, store.revision(org), [copied = *history] { return actionstitles::of(copied); },
                      [&shell, org] { shell.pageTitleSources().notify(org); });
    });

    shell.pages().add({actionsPage, [&shell, &store, &configs](const PageEnvironment &environment, QWidget *parent) {
                           return new ActionsPage(store, configs, shell.get<Preferences>(),
                                                  {environment.org, environment.navigate, environment.windowId, {}, environment.openElsewhere},
                                                  parent);
                       }});
    registerPages(shell);
}

} // namespace actionsviews
