#include "app/MainFrame.h"

#include "app/AppContext.h"
#include "app/AppSidebarSources.h"
#include "harness/HarnessStore.h"
#include "app/DetailPages.h"
#include "app/OpenElsewhereItems.h"
#include "org/SnapshotTeams.h"
#include "pullrequests/ReviewBadges.h"
#include "app/SnapshotPeoplePage.h"
#include "app/OrgSidebar.h"
#include "app/PageStack.h"
#include "app/PageTable.h"
#include "details/PersonViews.h"
#include "details/DeliveryTimelines.h"
#include "boards/BoardItems.h"
#include "harness/HarnessItems.h"
#include "issues/IssueLists.h"
#include "issues/ItemSelections.h"
#include "workload/PeopleItems.h"
#include "app/SidebarRows.h"
#include "app/TopLevelPages.h"
#include "fieldviews/FieldViewSettings.h"
#include "boards/ProjectStore.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Errors.h"
#include "foundation/LaunchClock.h"
#include "foundation/Logging.h"
#include "github/AuthStore.h"
#include "org/OrgConfigStore.h"
#include "org/OrgSettingsPage.h"
#include "org/OrgStore.h"
#include "org/SnapshotFetch.h"
#include "org/SnapshotQueries.h"
#include "platform/Theme.h"
#include "storage/HiddenStore.h"
#include "storage/SyncFooter.h"
#include "teamdata/TeamDataViews.h"
#include "ui/Banner.h"
#include "ui/Kit.h"
#include "ui/PageScrollArea.h"
#include "metrics/MetricsStore.h"
#include "metrics/MetricsSyncIndicator.h"
#include "metrics/MetricsWindowPicker.h"
#include "platform/Preferences.h"
#include "platform/WindowState.h"
#include "stats/MetricDrill.h"
#include "workload/WorkloadCache.h"
#include "workload/WorkloadFrame.h"
#include "workload/WorkloadTasks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// The sidebar column is at least 220 points wide, ideally 260, at most 340.
constexpr int sidebarMinWidth = 220;
constexpr int sidebarIdealWidth = 260;
constexpr int sidebarMaxWidth = 340;
// How many people the overview lists before it stops.
constexpr int overviewPeople = 60;
// How long a first show waits for the organisation's cache to be decoded: a decode a busy machine
// holds up longer arrives in a turn of its own rather than stretching the window's.
constexpr std::chrono::milliseconds firstFrameWait{10};

QString plural(qsizetype count, const QString &one, const QString &many)
{
    return QString::number(count) + u' ' + (count == 1 ? one : many);
}

} // namespace

MainFrame::MainFrame(AppContext &context, const WindowNavigation &navigation, QWidget *parent, QString windowId)
    : QWidget(parent)
    , m_context(context)
    , m_navigation(navigation)
    , m_windowId(std::move(windowId))
{
    m_teamChoice = new TeamChoice(this);
    // The organisation is known before anything is built, so that its cached snapshot is read on a
    // worker while the window is made and the network is asked, never after the network answers.
    m_org = m_navigation.org();
    m_selection = m_navigation.sidebar();
    if (m_org.isEmpty())
        m_org = pickOrg().value_or(QString());
    loadSnapshot();
    settleSnapshot();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_sidebar = new QWidget(this);
    m_sidebar->setObjectName(QStringLiteral("sidebar"));
    m_sidebar->setMinimumWidth(sidebarMinWidth);
    m_sidebar->setMaximumWidth(sidebarMaxWidth);
    m_sidebar->resize(sidebarIdealWidth, m_sidebar->height());
    m_sidebar->setAutoFillBackground(true);
    QPalette sidebarPalette = m_sidebar->palette();
    sidebarPalette.setColor(QPalette::Window, theme::color(ThemeColor::SidebarBackground));
    m_sidebar->setPalette(sidebarPalette);
    m_sidebarColumn = new QVBoxLayout(m_sidebar);
    m_sidebarColumn->setContentsMargins(0, 0, 0, 0);
    m_sidebarColumn->setSpacing(0);
    // The counts of later features reach the sidebar through its sources: the issue history's, the
    // harnesses' and the workload's so far.
    auto *sources = new AppSidebarSources(m_context.issues(), m_context.harnesses(), m_context.configs(),
                                          &m_context.workloads(), this);
    sources->setProjects(&m_context.projects());
    sources->setRowSource(m_context.sidebarRows());
    sources->setPageCounts(&m_context.shell().sidebarCounts());
    m_sources = sources;
    m_orgSidebar = new OrgSidebar(m_context.orgs(), m_context.configs(), m_context.auth(), m_context.activity(),
                                  m_context.refresh(), *m_sources, m_context.avatars(), m_context.preferences(),
                                  m_sidebar);
    auto *pending = new TeamPendingRow(m_context.teamData(), m_context.configs());
    m_orgSidebar->addFootRow(pending, [pending](const QString &org) { pending->setOrg(org); });
    // Ctrl+R and the footer refresh the window this frame shows, not the default one.
    m_orgSidebar->setWindowDays(int(windowCode()));
    connect(m_orgSidebar, &OrgSidebar::selectedOrgChanged, this, &MainFrame::selectOrg);
    connect(m_orgSidebar, &OrgSidebar::selectionChanged, this, &MainFrame::setSelection);
    connect(m_orgSidebar, &OrgSidebar::settingsWindowRequested, this, &MainFrame::settingsWindowRequested);
    m_sidebarSlot = m_orgSidebar;
    m_sidebarSlot->setObjectName(QStringLiteral("sidebarSlot"));
    m_sidebarColumn->addWidget(m_sidebarSlot, 1);
    row->addWidget(m_sidebar);
    row->addWidget(kit::divider(Qt::Vertical, this));

    auto *detail = new QWidget(this);
    m_detailColumn = new QVBoxLayout(detail);
    m_detailColumn->setContentsMargins(0, 0, 0, 0);
    m_detailColumn->setSpacing(0);
    row->addWidget(detail, 1);
    // A toolbar button with the focus leaves Home, End and the page keys to the page it is over.
    pagescroll::passPageKeys(detail);

    // The window's toolbar above the pages: the delivery-window picker where the page counts by it.
    m_toolbar = new QWidget(detail);
    m_toolbar->setObjectName(QStringLiteral("toolbar"));
    auto *tools = new QHBoxLayout(m_toolbar);
    tools->setContentsMargins(theme::spacing::standard, theme::spacing::small, theme::spacing::xlarge,
                              theme::spacing::small);
    tools->addStretch(1);
    // A metric drill-down is a page of its own: it says here that its numbers are being synced.
    m_drillSync = new QWidget(m_toolbar);
    auto *drillSync = new QHBoxLayout(m_drillSync);
    drillSync->setContentsMargins(0, 0, 0, 0);
    m_metricsSync = new MetricsSyncIndicator(m_context.metrics(), m_org, m_drillSync);
    drillSync->addWidget(m_metricsSync);
    m_drillSync->hide();
    tools->addWidget(m_drillSync);
    m_picker = new MetricsWindowPicker(m_toolbar);
    m_picker->setCode(windowCode());
    tools->addWidget(m_picker);
    m_detailColumn->addWidget(m_toolbar);
    m_toolbar->hide();
    connect(m_picker, &MetricsWindowPicker::codeChanged, this,
            [this](qint64 code) { m_context.preferences().setValue(windowKey(), code); });
    connect(&m_context.preferences(), &Preferences::changed, this, [this](const QString &key) {
        if (key != windowKey())
            return;
        m_picker->setCode(windowCode());
        m_orgSidebar->setWindowDays(int(windowCode()));
        if (m_stack)
            m_stack->windowChanged();
        if (m_shownOnce)
            syncWindow();
    });

    connect(&m_context.orgs(), &OrgStore::orgsChanged, this, &MainFrame::orgsChanged);
    connect(&m_context.orgs(), &OrgStore::snapshotChanged, this, [this](const QString &login) {
        if (login.isEmpty() || login == m_org)
            refreshDerived();
    });
    connect(&m_context.configs(), &OrgConfigStore::configChanged, this, [this](const QString &changed) {
        if (changed.isEmpty() || changed == m_org)
            refreshDerived();
    });
    // The saved views are heard by following them: a view's layout, filters or fields change
    // nothing here, so only a change of their names or order works the titles out again.
    m_context.configs().follow<FieldViewSettings>(this, [this](const QString &changed) {
        if (changed == m_org && fieldviews::names(m_context.configs(), m_org) != m_viewNames)
            refreshDerived();
    });
    connect(&m_context.shell().pageTitleSources(), &PageTitleSources::changed, this, [this](const QString &changed) {
        if (changed.isEmpty() || changed == m_org) {
            m_titleSourcesMoved = true;
            refreshDerived();
        }
    });

    // The first frame shows the organisation rather than a blank page followed by it a moment
    // later: the cache's decode, under way since start-up, is given a few milliseconds to end. It is
    // waited for here, once the parts that do not show it are made, so that the page and the
    // sidebar's counts are made once, from it, not made empty and then again when it arrives.
    launchclock::mark("window frame made");
    // A decode that ended while the frame was made is taken at once: the workload then starts on its
    // worker now, and the sidebar's rows are made once, with its counts, rather than made here
    // without them and again once the page is built.
    settleSnapshot();
    if (!m_org.isEmpty() && m_context.orgs().snapshot(m_org)) {
        m_context.workloads().prepare(m_org);
        m_orgSidebar->holdReloads(true);
    }
    // Otherwise the sidebar follows the organisation (its footer, its boards, its fixed rows) while
    // the decode ends, and the fonts of the first frame are looked up for as long as it leaves time.
    if (!m_org.isEmpty())
        m_orgSidebar->setSelectedOrg(m_org);
    // The sidebar's counts come from the workload, worked out on a worker while the page is built.
    m_orgSidebar->holdReloads(true);
    if (!m_org.isEmpty())
        kit::prepareWindowFonts([this] { return m_context.orgs().settleLoad(m_org); });
    settleSnapshot(firstFrameWait);
    launchclock::mark("snapshot settled");
    if (!m_org.isEmpty())
        m_context.workloads().prepare(m_org);
    buildDetail();
    if (m_stack)
        m_stack->model().setPath(m_navigation.path());
    m_orgSidebar->holdReloads(false);
    launchclock::mark("window content made");
}

MainFrame::~MainFrame()
{
    // The pages go before the window's sync is cancelled: a cancelled sync tells its store at once,
    // and a page still here would rebuild itself inside a window that is being taken apart.
    // Nor may the stores' signals reach this frame once its pages are gone.
    m_context.preferences().disconnect(this);
    m_context.orgs().disconnect(this);
    m_context.configs().disconnect(this);
    m_context.shell().pageTitleSources().disconnect(this);
    const QList<QWidget *> children = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    qDeleteAll(children);
    m_stack = nullptr;
    // The window's sync lives as long as the page that asked for it.
    if (m_windowSync)
        m_windowSync->cancel();
}

std::optional<QString> MainFrame::pickOrg()
{
    // Until the list has loaded there is nothing to pick: the window asks for an organisation
    // rather than passing the signed-in account off as the choice.
    const OrgStore &orgs = m_context.orgs();
    return OrgStore::chooseOrganisation(orgs.orgs(), orgs.starredOrganisations());
}

void MainFrame::loadSnapshot()
{
    if (m_org.isEmpty())
        return;
    // Runs on by itself; the snapshot arrives through snapshotChanged. A load already under way
    // (the one start-up began) is joined, not repeated.
    auto loading = m_context.orgs().loadSnapshot(m_org);
    Q_UNUSED(loading)
}

void MainFrame::settleSnapshot(std::chrono::milliseconds wait)
{
    // A read that finished while the window was built is shown by its first paint, not the next.
    if (!m_org.isEmpty())
        m_context.orgs().settleLoad(m_org, wait);
}

void MainFrame::orgsChanged()
{
    if (!m_org.isEmpty()) {
        // The subtitle names the organisation as the list has it.
        Q_EMIT titleChanged();
        return;
    }
    if (const std::optional<QString> chosen = pickOrg())
        setOrg(*chosen);
}

SyncFooter *MainFrame::footer() const
{
    return m_orgSidebar ? m_orgSidebar->syncFooter() : nullptr;
}

void MainFrame::setOpenElsewhere(std::optional<OpenElsewhereAction> action)
{
    m_openElsewhere = std::move(action);
    if (m_orgSidebar)
        m_orgSidebar->setOpenElsewhere(m_openElsewhere);
    if (m_stack)
        m_stack->setOpenElsewhere(m_openElsewhere);
}

openelsewhere::ReviewItem MainFrame::reviewItem() const
{
    openelsewhere::ReviewItem review;
    OrgStore *orgs = &m_context.orgs();
    review.reference = [orgs](const DetailSelection &destination) { return openelsewhere::pullRequestOf(destination, *orgs); };
    // Read when a menu is made: the reviews feature may register after this window was made.
    review.makeButton = [shell = &m_context.shell()](const PullRequestReference &reference, QWidget *parent) -> QWidget * {
        const ReviewBadges *badges = shell->find<ReviewBadges>();
        return badges && badges->makeButton ? badges->makeButton(reference, parent) : nullptr;
    };
    return review;
}

QMenu *MainFrame::pageMenu()
{
    auto *menu = new QMenu(this);
    openelsewhere::addItems(*menu, m_openElsewhere, m_selection);
    return menu;
}

QString MainFrame::pageText() const
{
    const QList<DetailSelection> path = m_stack ? m_stack->model().path() : QList<DetailSelection>{};
    return navigation::describe(NavigationRequest{m_org, m_selection, path});
}

void MainFrame::render()
{
    // The window's place changed from outside: a request arrived or the organisation switched.
    const QString wanted = m_navigation.org().isEmpty() ? m_org : m_navigation.org();
    m_selection = m_navigation.sidebar();
    if (wanted != m_org) {
        m_org = wanted;
        m_teamID.reset();
        m_teamChoice->setId(std::nullopt);
        buildDetail();
    } else {
        // The sidebar shows the new place too, or it would name the old one and a click on that
        // row would change nothing.
        if (m_orgSidebar)
            m_orgSidebar->setSelection(m_selection);
        refreshDerived(true);
    }
    if (m_stack)
        m_stack->model().setPath(m_navigation.path());
}

void MainFrame::selectOrg(const QString &login)
{
    if (login == m_org)
        return;
    setOrg(login);
}

void MainFrame::setOrg(const QString &org)
{
    m_org = org;
    m_teamID.reset();
    m_teamChoice->setId(std::nullopt);
    // A change of organisation keeps the top-level page (and the harness kind), not the finer
    // choice within it.
    if (!m_selection.is(harnessitems::kind))
        m_selection = SidebarItem::forPage(m_selection.page);
    buildDetail();
    if (m_shownOnce && !m_org.isEmpty()) {
        runPageTasks();
        loadHarnesses();
    }
    Q_EMIT choicesChanged();
}

void MainFrame::setSelection(const SidebarItem &item)
{
    m_selection = item;
    if (m_orgSidebar)
        m_orgSidebar->setSelection(m_selection);
    refreshDerived(true);
    if (m_stack)
        m_stack->model().setPath({});
    Q_EMIT choicesChanged();
}

void MainFrame::setTeamID(std::optional<QString> id)
{
    if (id == m_teamID)
        return;
    m_teamID = std::move(id);
    // The top-level pages follow the team where they stand.
    m_teamChoice->setId(m_teamID);
    refreshDerived(true);
}

std::optional<Team> MainFrame::team() const
{
    const OrgSnapshot *snapshot = !m_org.isEmpty() ? m_context.orgs().snapshot(m_org) : nullptr;
    return snapshot ? org::teamWithId(*snapshot, m_teamID) : std::nullopt;
}

std::optional<DetailSelection> MainFrame::referenceSelection(const DetailSelection &selection) const
{
    const OrgSnapshot *snapshot = !m_org.isEmpty() ? m_context.orgs().snapshot(m_org) : nullptr;
    if (!snapshot)
        return std::nullopt;
    const auto referenceOf = [this](const auto &item) {
        return IssueReference{m_org, item.id, item.number, item.title, item.repo, item.url.toUrl()};
    };
    if (const auto *wantedPull = selection.as<PullRequestSelection>()) {
        for (const QList<PullRequest> *list : {&snapshot->openPullRequests, &snapshot->mergedPullRequests})
            for (const PullRequest &pull : *list)
                if (pull.id == wantedPull->id)
                    return PullRequestReferenceSelection{referenceOf(pull)};
    } else if (const auto *wantedIssue = selection.as<IssueSelection>()) {
        for (const Issue &issue : snapshot->issues)
            if (issue.id == wantedIssue->id)
                return IssueReferenceSelection{referenceOf(issue)};
    }
    return std::nullopt;
}

std::optional<QString> MainFrame::referenceKey(const DetailSelection &selection) const
{
    const std::optional<DetailSelection> reference = referenceSelection(selection);
    const std::optional<OwnWindow> own = reference ? reference->ownWindow() : std::nullopt;
    return own ? own->key : std::nullopt;
}

void MainFrame::showPerson(const QString &login)
{
    setSelection(peopleitems::person(login));
}

void MainFrame::buildDetail()
{
    if (m_detail) {
        // Later, not now: the switch may have been asked for from inside it.
        m_detail->hide();
        m_detailColumn->removeWidget(m_detail);
        m_detail->deleteLater();
    }
    m_stack = nullptr;
    if (m_org.isEmpty()) {
        m_detail = detailpages::placeholder(QStringLiteral("Pick an organisation"), QStringLiteral("building.2"),
                                            QStringLiteral("Choose one with the switcher at the bottom of the sidebar."),
                                            this);
        m_detailColumn->addWidget(m_detail);
    } else {
        loadSnapshot();
        // One page stack per organisation: its drawers do not outlive a switch.
        m_stack = new PageStack(m_org, this);
        m_stack->setOpenElsewhere(m_openElsewhere);
        m_stack->setReviewItem(reviewItem());
        m_stack->setItemStores(&m_context.details(), &m_context.avatars(), &m_context.preferences());
        m_stack->setIssueViews(&m_context.issueViews());
        m_stack->setDetailPages(&m_context.detailPages());
        m_stack->setPersonViews(m_context.shell().find<PersonViews>());
        m_stack->setHiddenStore(&m_context.hidden());
        m_stack->setWindowScope(m_windowId, m_teamChoice);
        m_stack->setDeliveryTimelines(m_context.shell().find<DeliveryTimelines>());
        // A person or repository opened from a page is looked up in the window's workload, as the
        // sidebar's are, not in the snapshot's whole one.
        m_stack->setWorkloadPage([this](const DetailSelection &selection,
                                        std::function<void(const DetailSelection &)> navigate,
                                        QWidget *parent) -> QWidget * {
            if (selection.is<PersonSelection>())
                return workloadItemPage(selection, pageids::people, std::move(navigate), false, parent);
            if (selection.is<RepositorySelection>())
                return workloadItemPage(selection, pageids::repositories, std::move(navigate), false, parent);
            return nullptr;
        });
        connect(m_stack, &PageStack::pathChanged, this, &MainFrame::titleChanged);
        connect(m_stack, &PageStack::pathChanged, this, [this] {
            const bool atRoot = m_stack && m_stack->model().path().isEmpty();
            renderToolbar();
            // Back at the root page: it is shown again, and asks again.
            if (atRoot && !m_atRoot && m_shownOnce && isVisible())
                runPageTasks();
            m_atRoot = atRoot;
        });
        m_detail = m_stack;
        m_detailColumn->addWidget(m_stack);
    }
    renderSidebar();
    refreshDerived(true);
}

void MainFrame::refreshDerived(bool force)
{
    const OrgStore &orgs = m_context.orgs();
    OrgConfigStore *configs = &m_context.configs();
    const quint64 snapshotRevision = orgs.snapshotRevision(m_org);
    const quint64 configRevision = configs->revision(m_org);
    const bool inputsMoved = !m_hasDerived || m_derivedOrg != m_org || snapshotRevision != m_snapshotRevision
        || configRevision != m_configRevision;
    const OrgSnapshot *snapshot = !m_org.isEmpty() ? orgs.snapshot(m_org) : nullptr;
    if (inputsMoved) {
        m_snapshotTitles = pagetitles::fromSnapshot(snapshot);
        m_titles = m_snapshotTitles;
        m_summary = snapshot ? plural(snapshot->members.size(), QStringLiteral("member"), QStringLiteral("members"))
                + QStringLiteral(" · ") + plural(snapshot->teams.size(), QStringLiteral("team"), QStringLiteral("teams"))
                + QStringLiteral(" · ")
                + plural(snapshot->openPullRequests.size(), QStringLiteral("open pull request"),
                         QStringLiteral("open pull requests"))
                + QStringLiteral(" · ")
                + plural(snapshot->issues.size(), QStringLiteral("open issue"), QStringLiteral("open issues"))
                             : QStringLiteral("No snapshot of this organisation yet.");
        m_derivedOrg = m_org;
        m_viewNames = fieldviews::names(*configs, m_org);
        m_snapshotRevision = snapshotRevision;
        m_configRevision = configRevision;
        m_hasDerived = true;
        ++m_computations;
    } else if (m_titleSourcesMoved) {
        m_titles = m_snapshotTitles;
    } else if (!force) {
        return;
    }
    const bool titlesMoved = inputsMoved || m_titleSourcesMoved;
    if (titlesMoved && !m_org.isEmpty())
        m_context.shell().pageTitleSources().apply(m_org, m_titles);
    m_titleSourcesMoved = false;

    pagetitles::RootLookups lookups;
    lookups.fieldViewName = [configs, org = m_org](const QUuid &id) -> std::optional<QString> {
        const std::optional<FieldView> view = fieldviews::find(*configs, org, id);
        return view ? std::optional<QString>(view->name) : std::nullopt;
    };
    lookups.projectTitle = [projects = &m_context.projects(), org = m_org](qint64 number) -> std::optional<QString> {
        if (const BoardCache *cache = projects->cache(org, number))
            return cache->board.title;
        const QList<OrgProject> *list = projects->boardList(org);
        for (const OrgProject &board : list ? *list : QList<OrgProject>{}) {
            if (board.number == number)
                return board.title;
        }
        return std::nullopt;
    };
    const std::optional<QString> org = m_org.isEmpty() ? std::nullopt : std::optional<QString>(m_org);
    m_rootTitle = pagetitles::rootTitle(org, m_selection, m_titles, lookups);
    if (m_stack) {
        // The pages are brought up to date where they stand; none is built again for a refresh.
        if (titlesMoved)
            m_stack->setData(snapshot, m_titles);
        m_stack->setRoot(m_selection, m_rootTitle, rootPage());
        renderToolbar();
        if (auto *people = qobject_cast<SnapshotPeoplePage *>(m_stack->keptPage(m_selection)))
            people->setContent(peopleContent());
    }
    Q_EMIT titleChanged();
}

bool MainFrame::showsSnapshot() const
{
    const OrgStore &orgs = m_context.orgs();
    return m_stack && orgs.snapshot(m_org) && m_hasDerived && m_derivedOrg == m_org
        && m_snapshotRevision == orgs.snapshotRevision(m_org);
}

QString MainFrame::automaticTitle() const
{
    if (m_org.isEmpty())
        return pagetitles::appName;
    const QList<DetailSelection> path = m_stack ? m_stack->model().path() : QList<DetailSelection>{};
    return path.isEmpty() ? m_rootTitle : m_titles.title(path.last());
}

QString MainFrame::orgSubtitle() const
{
    if (m_org.isEmpty())
        return {};
    const std::optional<Organisation> found = m_context.orgs().organisation(m_org);
    return found ? found->displayName() : m_org;
}

PageStack::RootPage MainFrame::rootPage()
{
    // The pages that follow their own stores (the top-level pages, a board, a harness kind, an issue
    // list) are kept once built: a large board or list is costly to make again at every visit. A
    // person's or repository's page shows the snapshot it was built from, so it is built again with
    // each one.
    const bool followsItsData
        = !m_selection.is(peopleitems::personKind) && !m_selection.is(peopleitems::repositoryKind);
    return PageStack::RootPage{[this](QWidget *parent) { return makeRootPage(parent); }, followsItsData};
}

QWidget *MainFrame::makeRootPage(QWidget *parent)
{
    const auto open = [this](const DetailSelection &next) {
        if (m_stack)
            m_stack->model().navigate(0, next);
    };
    const TopLevelPage *registered = m_context.pages().find(m_selection.page);
    if (m_selection.is(peopleitems::personKind))
        return workloadItemPage(PersonSelection{m_selection.value}, peopleitems::peoplePage, open, true, parent);
    if (m_selection.is(peopleitems::repositoryKind))
        return workloadItemPage(RepositorySelection{m_selection.value}, peopleitems::repositoriesPage, open, true, parent);
    if (const std::optional<IssueList> list = issuelists::list(m_selection)) {
        // The issues page is the list of all issues; the list of those on no board is its own.
        if (*list == IssueList::All)
            return toplevel::createPage(m_context.pages(), issuelists::page, pageEnvironment(open), parent);
        if (const IssueListPage *page = m_context.issueListPages().find(m_selection.value))
            return page->make(pageEnvironment(open), parent);
    } else if (registered && registered->shows(m_selection)) {
        if (m_selection.isPage() && m_selection.page == pageids::dashboard)
            return framedOverview(*registered, open, parent);
        return registered->make(pageEnvironment(open), parent);
    } else if (m_selection.isPage() ? m_selection.page != peopleitems::peoplePage
                                    : m_selection.is(harnessitems::kind) || m_selection.is(boarditems::kind)) {
        // A page whose feature is not in this build says so.
        return toplevel::createPage(m_context.pages(), m_selection.page, pageEnvironment(open), parent);
    }
    if (!m_selection.isPage() || m_selection.page != peopleitems::peoplePage)
        return detailpages::placeholder(detailpages::unavailableTitle, QStringLiteral("clock.arrow.circlepath"),
                                        navigation::describe(m_selection)
                                            + QStringLiteral(" cannot be shown in this version."),
                                        parent);
    // Without the workload's people page (a build of the frame alone) the root names its page,
    // sums up the snapshot and lists the organisation's people.
    auto *page = new SnapshotPeoplePage(
        [this](const QString &login) {
            if (m_stack)
                m_stack->model().navigate(0, PersonSelection{login});
        },
        parent);
    page->setContent(peopleContent());
    return page;
}

WorkloadFrame *MainFrame::workloadFrame(const PageId &tab, WorkloadFrame::MakePage make, const QString &from,
                                        QWidget *parent)
{
    const QPointer<TeamChoice> team = m_teamChoice;
    const auto teamID = [team]() -> std::optional<QString> { return team ? team->id() : std::nullopt; };
    const WorkloadFrame::Refresh refresh = [this, from](const QString &login) {
        async::detach(m_context.orgs().refresh(login, OrgStore::RefreshMode::Manual), lcApp(),
                      QStringLiteral("refreshing the organisation from ") + from);
    };
    auto *frame = new WorkloadFrame(m_context.workloads(), m_context.orgs(), m_org, teamID(), tab, std::move(make), refresh,
                                    parent);
    connect(m_teamChoice, &TeamChoice::changed, frame, [frame, teamID] { frame->setTeamID(teamID()); });
    return frame;
}

QWidget *MainFrame::framedOverview(const TopLevelPage &page, std::function<void(const DetailSelection &)> navigate,
                                  QWidget *parent)
{
    return workloadFrame(
        pageids::dashboard,
        [this, make = page.make, navigate](QWidget *host) { return make(pageEnvironment(navigate), host); },
        QStringLiteral("the overview"), parent);
}

QWidget *MainFrame::workloadItemPage(const DetailSelection &selection, const PageId &tab,
                                    std::function<void(const DetailSelection &)> navigate, bool chosenInSidebar,
                                    QWidget *parent)
{
    // Looked up in the window's workload, so what the settings, the hidden items or the team leave
    // out says so; built again whenever that workload changes.
    const QString org = m_org;
    const QPointer<TeamChoice> team = m_teamChoice;
    WorkloadFrame *frame = workloadFrame(
        tab,
        [this, selection, org, team, navigate, chosenInSidebar](QWidget *host) {
            const std::optional<QString> teamID = team ? team->id() : std::nullopt;
            const std::optional<Workload> workload = m_context.workloads().workload(org, teamID);
            detailpages::Context context{org, m_context.orgs().snapshot(org), navigate, &m_context.details(),
                                         &m_context.avatars(), &m_context.preferences(), &m_context.issueViews(),
                                         &m_context.detailPages(), workload ? &*workload : nullptr,
                                         &m_context.hidden()};
            context.openElsewhere = m_openElsewhere;
            context.review = reviewItem();
            context.personViews = m_context.shell().find<PersonViews>();
            context.windowId = m_windowId;
            context.team = m_teamChoice;
            context.deliveryTimelines = m_context.shell().find<DeliveryTimelines>();
            context.chosenInSidebar = chosenInSidebar;
            return detailpages::make(selection, context, host);
        },
        QStringLiteral("a person's or repository's page"), parent);
    frame->setRemakesPage(true);
    return frame;
}

PageEnvironment MainFrame::pageEnvironment(std::function<void(const DetailSelection &)> navigate)
{
    PageEnvironment environment{m_org, std::move(navigate), m_windowId, m_selection,
                                [this](const SidebarItem &item) { setSelection(item); }};
    environment.team = m_teamChoice;
    environment.addOpenElsewhere = [this](QMenu &menu, const DetailSelection &destination) {
        openelsewhere::addItems(menu, m_openElsewhere, destination, reviewItem());
    };
    environment.openElsewhere = m_openElsewhere;
    environment.openAsPage = [this](const DetailSelection &page) {
        if (m_stack)
            m_stack->model().openAsPage(0, page);
    };
    environment.followSelection = [stack = QPointer<PageStack>(m_stack)](
                                      QObject *context, std::function<void(const std::optional<DetailSelection> &)> follow) {
        if (!stack)
            return;
        const auto current = [stack]() -> std::optional<DetailSelection> {
            if (!stack || stack->model().path().isEmpty())
                return std::nullopt;
            return stack->model().path().first();
        };
        follow(current());
        QObject::connect(stack, &PageStack::pathChanged, context, [current, follow] { follow(current()); });
    };
    return environment;
}

SnapshotPeoplePage::Content MainFrame::peopleContent() const
{
    SnapshotPeoplePage::Content content;
    content.title = m_rootTitle;
    // A chosen team narrows the page to its members.
    const std::optional<Team> chosenTeam = team();
    const QString scope = chosenTeam ? orgSubtitle() + QStringLiteral(" › ") + chosenTeam->name : orgSubtitle();
    content.summary = scope + QStringLiteral(" — ") + m_summary;
    const OrgSnapshot *snapshot = m_context.orgs().snapshot(m_org);
    if (!snapshot)
        return content;
    for (const Person &member : snapshot->members) {
        if (chosenTeam && !chosenTeam->members.contains(member.login))
            continue;
        if (content.people.size() == overviewPeople)
            break;
        content.people.append({member.login, m_titles.personTitle(member.login)});
    }
    return content;
}

void MainFrame::renderSidebar()
{
    if (!m_orgSidebar)
        return;
    m_orgSidebar->setSelectedOrg(m_org);
    m_orgSidebar->setSelection(m_selection);
}

void MainFrame::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shownOnce) {
        // Shown again (another tab of the window group came back to this one).
        if (!event->spontaneous() && !m_org.isEmpty())
            runPageTasks();
        return;
    }
    m_shownOnce = true;
    // A decode that ended after the window was made is shown by its first paint.
    settleSnapshot();
    async::detach(appear(QPointer<MainFrame>(this)), lcApp(), QStringLiteral("loading the organisations"));
}

QCoro::Task<> MainFrame::appear(QPointer<MainFrame> self)
{
    if (!self)
        co_return;
    OrgStore *orgs = &self->m_context.orgs();
    QPointer<OrgStore> store = orgs;
    try {
        auto loading = orgs->loadOrganisations();
        co_await std::move(loading);
    } catch (const CancelledError &) {
        co_return;
    }
    if (!self || !store)
        co_return;
    const QString before = self->m_org;
    self->orgsChanged();
    // A window that had no organisation got one just now, and its page tasks ran with it.
    if (self->m_org.isEmpty() || self->m_org != before)
        co_return;
    self->loadHarnesses();
    self->runPageTasks();
}

void MainFrame::runPageTasks()
{
    if (m_org.isEmpty())
        return;
    async::detach(refreshShown(QPointer<MainFrame>(this), m_org), lcApp(),
                  QStringLiteral("refreshing %1 as its page is shown").arg(m_org));
    syncWindow();
}

QCoro::Task<> MainFrame::refreshShown(QPointer<MainFrame> self, QString org)
{
    if (!self)
        co_return;
    QPointer<OrgStore> store = &self->m_context.orgs();
    try {
        auto refreshing = store->refreshIfStale(org, workloadtasks::staleAfterSeconds);
        co_await std::move(refreshing);
    } catch (const CancelledError &) {
        co_return;
    }
    if (!self || !store || self->m_org != org)
        co_return;
    const InvestmentSettings investments = self->m_context.configs().config(org).get<InvestmentSettings>();
    if (const std::optional<qint64> board = workloadtasks::investmentBoard(investments)) {
        auto loading = self->m_context.projects().loadBoard(org, *board, false);
        co_await std::move(loading);
    }
}

QString MainFrame::windowKey() const
{
    const QString key = metricsWindowSetting.name();
    return m_windowId.isEmpty() ? key : WindowState::storedKey(m_windowId, key);
}

qint64 MainFrame::windowCode() const
{
    return m_context.preferences().get<qint64>(windowKey(), metricsWindowSetting.defaultValue);
}

void MainFrame::syncWindow()
{
    const qint64 days = MetricsWindow{windowCode()}.fetchDays(QDateTime::currentDateTimeUtc(),
                                                              m_context.metrics().calendar());
    const std::pair<QString, qint64> wanted{m_org, days};
    // Shown again, or asked twice by one change: the sync under way already brings what is wanted.
    if (m_windowSync && m_windowSyncFor == wanted && !m_org.isEmpty())
        return;
    if (m_windowSync)
        m_windowSync->cancel();
    m_windowSync.reset();
    if (m_org.isEmpty())
        return;
    m_windowSync = CancellationToken();
    m_windowSyncFor = wanted;
    async::detach(runWindowSync(QPointer<MainFrame>(this), m_org, days, *m_windowSync), lcApp(),
                  QStringLiteral("the delivery history of %1's window").arg(m_org));
}

QCoro::Task<> MainFrame::runWindowSync(QPointer<MainFrame> self, QString org, qint64 days, CancellationToken token)
{
    std::exception_ptr failure;
    try {
        auto syncing = self->m_context.metrics().sync(org, days, false, token);
        co_await std::move(syncing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && self->m_windowSync && self->m_windowSync->sharesStateWith(token))
        self->m_windowSync.reset();
    if (failure)
        std::rethrow_exception(failure);
}

void MainFrame::renderToolbar()
{
    // At the root, the sidebar's page decides; over a pushed page, the page on top does.
    if (!m_stack) {
        m_toolbar->hide();
        return;
    }
    const QList<DetailSelection> &path = m_stack->model().path();
    m_toolbar->setVisible(path.isEmpty() ? WorkloadFrame::showsWindowPicker(m_selection)
                                         : path.constLast().countsByWindow());
    // The stats pages show their own; over a drill-down the toolbar does.
    m_metricsSync->setOrg(m_org);
    m_drillSync->setVisible(!path.isEmpty() && path.constLast().is<MetricDrillSelection>());
}

void MainFrame::loadHarnesses()
{
    // The organisation's harnesses are read when a window shows it; a fresh index costs nothing.
    const QList<HarnessConfig> harnesses = harness::configured(m_context.configs(), m_org);
    async::detach(m_context.harnesses().loadConfigs(m_org, harnesses), lcApp(), QStringLiteral("reading the harnesses"));
}
