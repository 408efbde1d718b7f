#include "app/Application.h"

#include "github/AuthStore.h"
#include "github/GitHubHosts.h"
#include "boards/ProjectFieldsSections.h"
#include "flow/FlowFeature.h"
#include "foundation/AsyncGuard.h"
#include "foundation/AsyncSignals.h"
#include "foundation/FirstFrameGate.h"
#include "foundation/LaunchClock.h"
#include "stats/StatsFeature.h"
#include "timeoff/TimeOffFeature.h"

#include "app/AppCommands.h"
#include "app/AppDelegate.h"
#include "app/HeldKeyFilter.h"
#include "app/FirstPaint.h"
#include "app/ItemWindows.h"
#include "app/MainTab.h"
#include "app/MainWindowGroup.h"
#include "app/MenuBarExtra.h"
#include "app/TabbedMainWindow.h"
#include "boards/BoardPages.h"
#include "boardtools/OptionsSetAgain.h"
#include "boardtools/views/BoardHygieneView.h"
#include "boardtools/views/OptionsSetAgainBanner.h"
#include "fieldnotes/views/PrioritisationPage.h"
#include "claude/ClaudeFeature.h"
#include "dates/DatesViews.h"
#include "fieldviews/FieldViewSettings.h"
#include "fieldviews/views/FieldViewPage.h"
#include "fieldviews/views/FieldViewsLanding.h"
#include "investments/InvestmentSettings.h"
#include "investments/views/InvestmentsFeature.h"
#include "metrics/MetricsSettings.h"
#include "metrics/MetricsPageTitles.h"
#include "metrics/SettingsHistoryFeed.h"
#include "harness/HarnessStore.h"
#include "insights/views/InsightsFeature.h"
#include "harness/HarnessViews.h"
#include "issues/ItemSelections.h"
#include "teamdata/TeamDataViews.h"
#include "issues/IssueStore.h"
#include "issues/IssueSync.h"
#include "issues/IssueWindow.h"
#include "issues/OpenIssuesPage.h"
#include "worklog/views/WorkLogFeature.h"
#include "workload/WorkloadPages.h"
#include "org/OrgConfigStore.h"
#include "org/OrgSettingsPage.h"
#include "actions/views/ActionsFeature.h"
#include "overview/OverviewView.h"
#include "platform/Notifications.h"
#include "sessions/SessionStore.h"
#include "foundation/Logging.h"
#include "platform/Updater.h"
#include "platform/WindowState.h"
#include "pullrequests/PullRequestViews.h"
#include "pullrequests/PullRequestsFeature.h"
#include "reviews/views/ReviewsFeature.h"
#include "pullrequests/ReviewWatcher.h"
#include "pullrequests/TrayPanel.h"
#include "sessions/views/SessionsFeature.h"
#include "sessions/views/SessionsWindow.h"
#include "settings/SettingsServer.h"
#include "settings/SettingsWindow.h"

#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

namespace {

// How long the tray icon waits for the first window to paint (it may open minimised).
constexpr std::chrono::milliseconds trayDelay{500};

//! Resumes in a later turn of the event loop; false when the application quits meanwhile (a quit
//! ends the wait, which no later turn would).
QCoro::Task<bool> nextTurn()
{
    QTimer next;
    next.setSingleShot(true);
    CancellationToken quitting;
    const QMetaObject::Connection onQuit =
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, &next, [quitting] { quitting.cancel(); });
    async::Emission turned(&next, &QTimer::timeout, quitting);
    next.start(0);
    co_await turned;
    QObject::disconnect(onQuit);
    co_return !quitting.isCancelled();
}

} // namespace

Application::Application()
    : m_delegate(std::make_unique<AppDelegate>())
    , m_heldKeys(std::make_unique<HeldKeyFilter>())
    , m_pullRequests(std::make_unique<KeyedWindowGroup>(QStringLiteral("Pull Request"), QSize(560, 720)))
    , m_issues(std::make_unique<KeyedWindowGroup>(QStringLiteral("Issue"), QSize(1080, 960)))
{
    if (qApp)
        qApp->installEventFilter(m_heldKeys.get());
}

Application::~Application()
{
    delete m_settings.data();
    delete m_sessions.data();
}

QCoro::Task<> Application::start()
{
    if (m_context.isStarted())
        co_return;
    // Quitting while the keychain is still being read deletes the application under this frame.
    const async::Guard alive(this);
    // The token is read once the first window has drawn (see below).
    m_context.holdTokenRead();
    auto making = m_context.makeStores();
    co_await std::move(making);
    launchclock::mark("stores made");
    if (!alive)
        co_return;
    // The window is made in a turn of its own: from a used data folder the stores, the features
    // and the first window with its organisation's page were one turn of well over a frame's
    // budget, which a busy machine stretched further.
    if (const bool turned = co_await nextTurn(); !turned || !alive)
        co_return;
    registerFeatures();

    // The delegate routes every answer to a notification; the review watcher and the session store
    // give it their handlers when they are made.
    m_notifications = std::make_unique<Notifications>();
    m_delegate->attach(*m_notifications);
    m_delegate->setLiveSessions([this] { return sessionsviews::runningSessions(m_context.sessions()); });
    m_delegate->setSessionHandler([this](const NotificationRoute &route) {
        const QUuid id = QUuid::fromString(route.sessionId);
        if (route.kind == NotificationRoute::Kind::SessionReply
            && quickreplies::sendQuickReply(m_context.sessions(), route.reply, id) != quickreplies::ReplyOutcome::OpenSession)
            return;
        if (!m_context.sessions().session(id))
            return;
        m_context.sessions().showSession(id);
        openSessionsWindow();
    });
    m_context.sessions().setNotifications(*m_notifications);
    if (ReviewWatcher *watcher = m_context.shell().find<ReviewWatcher>()) {
        watcher->setNotifications(m_notifications.get());
        m_delegate->setReviewHandler([watcher](const NotificationRoute &route) {
            watcher->handleNotificationResponse(route.action, route.reviewKeys);
        });
        watcher->start();
    }

    connect(&m_context.updater(), &Updater::checkFinished, this,
            [](const UpdateCheck &result) { updatealert::show(result, QApplication::activeWindow()); });

    m_setAgain = std::make_unique<OptionsSetAgainResume>(m_context.projects(), m_context.issues(), m_context.auth());
    m_mainWindows = std::make_unique<MainWindowGroup>(m_context);
    m_mainWindows->openItemWindow = [this](const navigation::OpenTarget &target) {
        const auto *issue = target.selection.as<IssueReferenceSelection>();
        if (target.kind == navigation::OpenTarget::Kind::IssueWindow && issue && m_context.issueViews().make) {
            m_issues->open(target.key, [this, reference = issue->reference] {
                return m_context.issueViews().make(reference, false, {}, nullptr);
            });
            return;
        }
        const auto *pull = target.selection.as<PullRequestReferenceSelection>();
        const auto *pullViews = m_context.shell().find<PullRequestViews>();
        if (target.kind == navigation::OpenTarget::Kind::PullRequestWindow && pull && pullViews && pullViews->make) {
            m_pullRequests->open(target.key, [pullViews, reference = pull->reference] {
                return pullViews->make(reference, false, nullptr);
            });
            return;
        }
        (target.kind == navigation::OpenTarget::Kind::PullRequestWindow ? *m_pullRequests : *m_issues).open(target.key);
    };
    m_mainWindows->decorate = [this](TabbedMainWindow &window) {
        commands::install(window, *this);
        window.addBanner(new OptionsSetAgainBanner(*m_setAgain, &window));
    };
    m_mainWindows->confirmClosingLast = [this] { return m_delegate->shouldTerminate(); };
    m_mainWindows->openSettings = [this] { openSettings(); };

    // What the launch changes in the preferences (the new window's state, the earlier run's pruned)
    // is written once the window's first frame is drawn: a write syncs the file to disk on this
    // thread, and it came between the window being shown and its first paint.
    m_context.preferences().holdWrites(true);
    // After that, a change's write syncs the file on a worker: a page switch remembers the page,
    // and the sync to disk can take longer than a frame.
    m_context.preferences().writeInBackground(QThreadPool::globalInstance());
    // The cached histories the first window's pages ask for are read once it has drawn.
    firstframegate::hold();
    // Shown, exposed and painted in the turn after the one that makes it and its page: the two
    // were one turn of over 50 ms from a used data folder.
    const QPointer<MainTab> first = m_mainWindows->openMainWindow(MainWindowGroup::Presenting::later);
    launchclock::mark("first window made");
    if (const bool turned = co_await nextTurn(); !turned || !alive || !first)
        co_return;
    m_mainWindows->present(*first);
    launchclock::mark("first window shown");

    // Windows of an earlier run are not brought back: what they kept would only pile up.
    WindowState::prune(openWindowIds(), m_context.preferences());
    firstpaint::whenPainted(first->window(), trayDelay, &m_context.preferences(),
                            [&preferences = m_context.preferences()] {
                                preferences.holdWrites(false);
                                firstframegate::release();
                            });
    qCDebug(lcApp) << "started: the first window is open";

    // The window is built and drawn before the token is read: a remembered account's content
    // shows at once, and the token then decides whether it stays or the sign-in screen takes over.
    // Reading it loads the keychain's library and runs its session's key exchange on this thread,
    // which the first frame does not need. The tray icon registers with the desktop over D-Bus: it
    // waits for the window too.
    auto painting = firstpaint::painted(first->window(), trayDelay);
    const bool drawn = co_await std::move(painting);
    if (!alive || !drawn)
        co_return;
    QCoro::Task<> tokenRead = m_context.takeTokenRead();
    co_await std::move(tokenRead);
    if (!alive)
        co_return;
    QApplication::setWindowIcon(QIcon(logoPath));
    // An options write an earlier run left half done is finished now that GitHub can be reached,
    // or once the user signs in.
    m_setAgain->start();
    connect(&m_context.auth(), &AuthStore::signedInChanged, m_setAgain.get(), [resume = m_setAgain.get()](bool signedIn) {
        if (signedIn && resume->canRetry())
            resume->start();
    });
    m_menuBarExtra = std::make_unique<MenuBarExtra>(commands::trayMenu(*this), m_context.preferences());
    // The tray counts the sessions waiting on the user and the review watcher's work, and a click
    // opens the panel of both.
    ReviewWatcher *watcher = m_context.shell().find<ReviewWatcher>();
    const auto count = [this, watcher] {
        m_menuBarExtra->setCounts(m_context.sessions().badgeCount(), watcher ? watcher->attentionCount() : 0);
    };
    count();
    connect(&m_context.sessions(), &SessionStore::badgeCountChanged, m_menuBarExtra.get(), count);
    if (watcher) {
        connect(watcher, &ReviewWatcher::changed, m_menuBarExtra.get(), count);
        m_menuBarExtra->setPanel([this, watcher]() -> QWidget * {
            return new TrayPanel(*watcher, m_context.sessions(),
                                 TrayPanel::Actions{[this] { showMainWindow(); }, [this] { openSessionsWindow(); },
                                                    [this] { openSettings(); }, [](const QUrl &url) { github::openOnWebHost(url); },
                                                    [this] { showMainWindow(); }});
        });
    }
}

QStringList Application::openWindowIds() const
{
    QStringList ids;
    for (const TabbedMainWindow *window : m_mainWindows->windows())
        for (int i = 0; i < window->tabCount(); ++i)
            ids.append(window->tab(i)->state().windowId());
    return ids;
}

void features::registerAll(AppContext &context, std::function<void()> openSessionsWindow)
{
    // Each feature adds its pages, settings sections, stores, refreshes and slices of the
    // organisation settings from its own folder, one line each. The organisation settings come
    // first: a feature's section there replaces the stand-in of the same id. The slices that a
    // feature's registration does not add itself come next.
    Shell &shell = context.shell();
    orgsettings::registerFeature(shell);
    settingshistory::registerFeature(shell);
    metricstitles::registerFeature(shell);
    context.configs().addSlices(metricssettings::registerSlices);
    context.configs().addSlices(investments::registerSlices);
    context.configs().addSlices(fieldviews::registerSlices);
    settings::registerFeature(shell);
    datesviews::registerFeature(shell);
    issuewindow::registerViews(shell);
    projectfields::registerViews(shell);
    issueviews::registerPages(shell);
    claudeviews::registerFeature(shell);
    sessionsviews::registerFeature(shell, openSessionsWindow);
    harnessviews::registerViews(shell);
    teamdataviews::registerViews(shell);
    workloadviews::registerPages(shell);
    boardviews::registerPages(shell);
    actionsviews::registerFeature(shell);
    overview::registerPages(shell);
    statsviews::registerFeature(shell);
    timeoffviews::registerFeature(shell);
    flowviews::registerFeature(shell);
    boardtoolsviews::registerFeature(shell);
    insightsviews::registerFeature(shell);
    worklogviews::registerFeature(shell);
    fieldviewsviews::registerFeature(shell);
    pullrequestsviews::registerFeature(shell, openSessionsWindow);
    reviewsviews::registerFeature(shell, std::move(openSessionsWindow));
    fieldnotes::registerFeature(shell);
    investmentsviews::registerFeature(shell);
}

void Application::registerFeatures()
{
    features::registerAll(m_context, [this] { openSessionsWindow(); });
    m_context.featuresRegistered();
}

void Application::showMainWindow()
{
    // Before start-up has made the windows, the first one is on its way already.
    if (!m_mainWindows)
        return;
    if (TabbedMainWindow *window = m_mainWindows->keyWindow()) {
        window->show();
        window->raise();
        window->activateWindow();
        return;
    }
    if (const auto open = m_mainWindows->windows(); !open.isEmpty()) {
        open.last()->show();
        open.last()->raise();
        open.last()->activateWindow();
        return;
    }
    m_mainWindows->openMainWindow();
}

SettingsWindow *Application::openSettings()
{
    if (!m_settings) {
        m_settings = new SettingsWindow(m_context.settingsSections());
        m_settings->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_settings->show();
    m_settings->raise();
    m_settings->activateWindow();
    return m_settings;
}

SessionsWindow *Application::openSessionsWindow()
{
    if (!m_sessions) {
        SessionsEnvironment environment = sessionsviews::environment(m_context.shell());
        environment.openSettings = [this] { openSettings(); };
        environment.openIssue = [this](const IssueReference &issue) {
            if (m_context.issueViews().make)
                m_issues->open(issue.displayText(),
                               [this, issue] { return m_context.issueViews().make(issue, false, {}, nullptr); });
        };
        environment.openPullRequest = [this](const PullRequestReference &pull) {
            navigation::OpenTarget target;
            target.kind = navigation::OpenTarget::Kind::PullRequestWindow;
            target.key = pull.displayText();
            target.selection = PullRequestReferenceSelection{pull};
            m_mainWindows->openItemWindow(target);
        };
        m_sessions = new SessionsWindow(environment);
    }
    m_sessions->show();
    m_sessions->raise();
    m_sessions->activateWindow();
    return m_sessions;
}

void Application::showNextWaitingSession()
{
    if (const std::optional<QUuid> waiting = sessionviews::longestWaiting(m_context.sessions())) {
        m_context.sessions().openTab(*waiting);
        openSessionsWindow();
    }
}
