/*
 * Builds the inbox table of one organisation from several stores and keeps it current. Store
 * signals ask a shared follower for a rebuild, which works out the rows of every section into
 * m_rows; a lighter step then filters and orders those rows into the model, and typing in the
 * search runs only that step. Showing the page starts the issue sync and the loads of unsettled
 * checks, hiding it cancels both. Rows drawn from the issue history are cached under the inputs
 * they depend on. Preferences hold the choice and order of sections, which the popup chooser edits
 * before asking for a rebuild.
 */
#include "pullrequests/InboxPage.h"

#include "issues/IssueWorkflow.h"
#include "pullrequests/ReviewBadges.h"

#include "details/DetailStore.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Logging.h"
#include "github/AuthStore.h"
#include "issues/IssueFilterBar.h"
#include "issues/IssueStore.h"
#include "investments/InvestmentConfig.h"
#include "investments/InvestmentResolution.h"
#include "issues/IssueWorkflowSettings.h"
#include "metrics/MetricsWindow.h"
#include "org/OrgConfigStore.h"
#include "harness/HarnessConfig.h"
#include "harness/HarnessModels.h"
#include "harness/HarnessStore.h"
#include "storage/HiddenStore.h"
#include "platform/Preferences.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "pullrequests/TableCellDelegate.h"
#include "sessions/SessionStore.h"
#include "ui/HeaderColumns.h"
#include "ui/Interaction.h"
#include "ui/Kit.h"
#include "workload/Workload.h"
#include "ui/PageScrollArea.h"
#include "ui/ScreenFit.h"
#include "ui/ScrollBars.h"
#include "ui/ShownRebuild.h"

#include <QFrame>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

//! A section's entry in the chooser: its check box and title, and the drag handle at its end.
class ChooserEntryDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The handle is painted after the base class so that it lies on top of the entry. It is only a
    // picture: the list's own drag and drop does the moving, from any point of the entry.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const int size = 14;
        // Placed 8 pixels in from the right edge and centred in height. In an entry 300 wide and
        // 30 high at the origin, right() is 299 and the centre 14, so the handle starts at x 277,
        // y 7.
        const QRect handle(option.rect.right() - 8 - size, option.rect.center().y() - size / 2, size, size);
        // An option may come without a widget; the pixmap is then made for a ratio of 1.
        const qreal ratio = option.widget ? option.widget->devicePixelRatioF() : 1.0;
        painter->drawPixmap(handle, Symbols::pixmap(u"line.3.horizontal", theme::color(ThemeColor::TextTertiary), handle.size(), ratio));
    }

    // The fixed height of 30 is also the figure sectionChooser() multiplies to size the list;
    // change both together, or the entries no longer fit it.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), 30};
    }
};

// Returns a reference, so the fallback has to be static: a local default would be gone before
// rebuild() reads it.
const IssueWorkflow &workflowOf(const OrgConfigStore &configs, const QString &org)
{
    static const IssueWorkflow defaults{};
    const std::optional<IssueWorkflow> &workflow = configs.config(org).get<IssueWorkflowSettings>().issueWorkflow;
    return workflow ? *workflow : defaults;
}

} // namespace

// The widgets, the model and the connections are made first, as the rebuild() at the end already
// uses the stack, the search text and the table.
InboxPage::InboxPage(Stores stores, QString org, Navigate navigate, StartSync startSync, QWidget *parent, QString windowId)
    : QWidget(parent)
    , m_stores(stores)
    , m_org(std::move(org))
    , m_windowId(std::move(windowId))
    , m_navigate(std::move(navigate))
    , m_startSync(std::move(startSync))
    , m_workload(std::make_shared<Workload>())
{
    setObjectName(QStringLiteral("inboxPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_states = new QStackedWidget(this);
    outer->addWidget(m_states);

    auto *signedOut = new QWidget(m_states);
    auto *signedOutColumn = new QVBoxLayout(signedOut);
    signedOutColumn->addStretch(1);
    auto *tray = new QLabel(signedOut);
    tray->setPixmap(Symbols::icon(QStringLiteral("tray")).pixmap(40, 40));
    tray->setAlignment(Qt::AlignCenter);
    signedOutColumn->addWidget(tray);
    auto *notSignedIn = kit::label(QStringLiteral("Not signed in"), TextStyle::Title2, ThemeColor::TextSecondary, signedOut);
    notSignedIn->setAlignment(Qt::AlignCenter);
    signedOutColumn->addWidget(notSignedIn);
    signedOutColumn->addStretch(1);
    // Index 0 of the stack. rebuild() and stateTitle() go by this number, so the signed-out page
    // has to be added before the content.
    m_states->addWidget(signedOut);

    auto *content = new QWidget(m_states);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QWidget(content);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(8);
    // A row of small controls over the table: the search and the button take the callout size.
    bar->setFont(theme::font(TextStyle::Callout));
    m_search = new FilterSearchField(QStringLiteral("Title, number, state or person"), bar);
    // The sections are assembled and drawn again in a turn after the key's, which draws the letter.
    m_search->followKeysSoon();
    row->addWidget(m_search);
    row->addStretch(1);
    m_sectionsButton = new QToolButton(bar);
    m_sectionsButton->setText(QStringLiteral("Sections"));
    m_sectionsButton->setIcon(Symbols::icon(QStringLiteral("list.bullet.rectangle")));
    m_sectionsButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_sectionsButton->setToolTip(QStringLiteral("Choose which sections show, and their order"));
    row->addWidget(m_sectionsButton);
    column->addWidget(bar);
    column->addWidget(kit::divider(Qt::Horizontal, content));

    m_model = new InboxTableModel(this);
    m_table = new QTreeView(content);
    m_table->setObjectName(QStringLiteral("inboxTable"));
    m_table->setModel(m_model);
    pagescroll::reachEndsByKey(m_table);
    // Pictures are placeholders until setAvatars() puts another delegate in place.
    m_table->setItemDelegate(new TableCellDelegate(m_table, nullptr));
    m_table->setRootIsDecorated(false);
    m_table->setItemsExpandable(false);
    kit::flatScrollBars(m_table);
    // Every row is one line: without this the view asked the delegate for the height of every row
    // at each change, however few of them show.
    m_table->setUniformRowHeights(true);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Turning sorting on sorts at once by the indicator's column. With the indicator at -1 first,
    // the rows keep the order they were assembled in until a header is clicked.
    m_table->header()->setSortIndicator(-1, Qt::AscendingOrder);
    m_table->setSortingEnabled(true);
    m_table->header()->setStretchLastSection(false);
    m_table->header()->setMinimumSectionSize(20);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    QList<HeaderColumns::Column> columnList;
    for (int i = 0; i < InboxTableModel::columns; ++i) {
        const auto which = InboxTableModel::Column(i);
        const auto [minimum, ideal] = InboxTableModel::widths(which);
        // Short texts whose widest may be in any row: measured over all of them, which an inbox's
        // few hundred rows allow.
        const bool everyRow = which == InboxTableModel::Column::Since || which == InboxTableModel::Column::Repository
                           || which == InboxTableModel::Column::Number;
        columnList.append({InboxTableModel::header(which), InboxTableModel::identifier(which), minimum, ideal,
                           InboxTableModel::sorts(which), everyRow});
    }
    Preferences &preferences = m_stores.preferences;
    // Both functions run long after this constructor. They refer to the preferences object itself,
    // not to the local name for it, so that object has to outlive the header.
    m_headerColumns = new HeaderColumns(m_table->header(), std::move(columnList),
                                        {[&preferences] { return preferences.bytesValue(inbox::columnsKey); },
                                         [&preferences](const QByteArray &data) { preferences.setValue(inbox::columnsKey, data); }});
    freezeFirstColumn(*m_table);
    column->addWidget(m_table, 1);
    m_states->addWidget(content);

    // A keystroke filters the rows at hand: working them out again from the stores took a large
    // organisation's inbox about 100 ms a key.
    connect(m_search, &FilterSearchField::textEdited, this, &InboxPage::reassemble);
    // The chooser has to exist before it is refreshed, since refreshChooser() does nothing without
    // its list. Filling it at each opening picks up a choice changed in the meantime.
    connect(m_sectionsButton, &QToolButton::clicked, this, [this] {
        QWidget *chooser = sectionChooser();
        refreshChooser();
        screenfit::showPopover(chooser, m_sectionsButton, screenfit::Edge::Leading);
    });
    // The id is copied rather than the row pointer kept: a rebuild may replace the rows before the
    // later turn, and openRows() then looks the id up anew.
    connect(m_table, &QTreeView::activated, this, [this](const QModelIndex &index) {
        // Return's turn draws the chosen row; the detail it opens is made in the next.
        if (const InboxRow *item = m_model->row(index))
            kit::later(this, [this, id = item->id] { openRows({id}); });
    });
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint &point) {
        const QModelIndex index = m_table->indexAt(point);
        const InboxRow *clicked = m_model->row(index);
        if (!clicked)
            return;
        QSet<QString> ids{clicked->id};
        // A click inside the selection acts on all of it, one outside on the clicked row alone.
        // With rows 2 to 4 selected, a click on row 3 gathers three ids and a click on row 7
        // gathers one.
        if (m_table->selectionModel()->isRowSelected(index.row(), index.parent()))
            for (const QModelIndex &selected : m_table->selectionModel()->selectedRows())
                if (const InboxRow *item = m_model->row(selected))
                    ids.insert(item->id);
        // exec() blocks until the menu closes, and the pointer deletes the menu right after;
        // rowMenu() gives null where there is nothing to offer.
        if (std::unique_ptr<QMenu> menu = rowMenu(ids))
            menu->exec(m_table->viewport()->mapToGlobal(point));
    });
    connect(m_table, &QTreeView::clicked, this, [this](const QModelIndex &index) {
        const InboxRow *item = m_model->row(index);
        const std::optional<QString> pull = item ? item->pullRequestId() : std::nullopt;
        // A click counts only in the badge column, on a row with a pull request for which a status
        // exists. The guarded pointer turns null if the badges are destroyed, and either function
        // may be unset.
        if (pull && index.column() == int(InboxTableModel::Column::Claude) && m_badges && m_badges->status && m_badges->open
            && m_badges->status(*pull))
            m_badges->open(*pull);
    });
    // The stores' changes come in bursts and often while another page is in front.
    auto *soon = new ShownRebuild(this, [this] { rebuild(); });
    connect(&m_stores.auth, &AuthStore::viewerChanged, soon, &ShownRebuild::request);
    // Names are compared without regard to case, so a change reported for "Acme" reaches the page
    // of "acme"; changes of other organisations cost nothing here.
    connect(&m_stores.issues, &IssueStore::historyChanged, this, [this, soon](const QString &login) {
        if (login.compare(m_org, Qt::CaseInsensitive) == 0)
            soon->request();
    });
    m_stores.configs.follow<HarnessSettings, AuthoringSettings, IssueWorkflowSettings, InvestmentSettings>(
        this, [this, soon](const QString &changed) {
            if (changed.compare(m_org, Qt::CaseInsensitive) == 0)
                soon->request();
        });
    connect(&m_stores.sessions, &SessionStore::sessionsChanged, soon, &ShownRebuild::request);
    connect(&m_stores.sessions, &SessionStore::statesChanged, soon, &ShownRebuild::request);
    // Only the checks of the listed pull requests come from their details: a drawer opened on any
    // other item loads its detail without the inbox being worked out again.
    connect(&m_stores.details, &DetailStore::itemChanged, this, [this, soon](const QString &id) {
        if (m_listedPulls.contains(id))
            soon->request();
    });
    connect(&m_stores.hidden, &HiddenStore::keysChanged, soon, &ShownRebuild::request);
    if (m_stores.harnesses)
        connect(m_stores.harnesses, &HarnessStore::indexChanged, soon, &ShownRebuild::request);
    rebuild();
}

// The page needs the badges for clicks and the model needs them for drawing, so both have to be
// given the same ones.
void InboxPage::setReviewBadges(const ReviewBadges *badges)
{
    m_badges = badges;
    m_model->setReviewBadges(badges);
}

// The detail loads run detached and would go on without the page, hence the cancelling. The
// chooser is a window without a parent, so nothing else deletes it; deleting null, when it was
// never opened, does nothing.
InboxPage::~InboxPage()
{
    m_sync.cancel();
    m_detailLoads.cancel();
    delete m_chooser;
}

// Takes a copy, so the caller's workload need not outlive the call.
void InboxPage::setWorkload(const Workload &workload)
{
    m_workload = std::make_shared<Workload>(workload);
    rebuild();
}

// Reads the page in front, not the account store, so it tells what the last rebuild() found.
QString InboxPage::stateTitle() const
{
    return m_states->currentIndex() == 0 ? QStringLiteral("Not signed in") : QString();
}

// Starts the sync and then either refreshes details or rebuilds, by the age of the rows. Rows
// built at 10:00:10 still stand at 10:00:50, 40 seconds on; at 10:01:15 they are 65 seconds old
// and are worked out again. A page never built for a signed-in user has no build time and is
// rebuilt too.
void InboxPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_synced && m_startSync && m_stores.auth.viewer()) {
        m_synced = true;
        // Hiding the page cancelled the token before, and a cancelled one would stop the new sync,
        // so each start takes a fresh one.
        m_sync = CancellationToken();
        m_startSync(m_org, m_sync);
    }
    // A page stale since it was last shown has just been rebuilt by its follower, which sees the
    // show first; otherwise its rows still stand and only their ages move on, so they are worked out
    // again once the minute they were built in is over, never twice for one show.
    if (m_builtAt.isValid() && m_builtAt.secsTo(QDateTime::currentDateTimeUtc()) < 60)
        refreshDetails();
    else
        rebuild();
}

void InboxPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_sync.cancel();
    // Lets the next showing start the sync again; without it the sync would run only for the first
    // one.
    m_synced = false;
    // Out of sight the checks wait; shown again, the loads start over (fresh details are skipped).
    m_detailLoads.cancel();
    // With the old key left in place, refreshDetails() would take the same list for already
    // handled and the loads cancelled above would not resume.
    m_detailKey.clear();
}

// Works out every section from the stores. Old rows are dropped before the sign-in check, so that
// nothing of the last user stays behind once signed out.
void InboxPage::rebuild()
{
    const std::optional<Viewer> &viewer = m_stores.auth.viewer();
    m_states->setCurrentIndex(viewer ? 1 : 0);
    ++m_builds;
    m_rows = {};
    m_listedPulls.clear();
    m_detailsWanted.clear();
    if (!viewer) {
        // Emptied here directly, because reassemble() returns early while nobody is signed in.
        m_model->setSections({}, QDateTime::currentDateTimeUtc());
        return;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const IssueHistory *history = m_stores.issues.history(m_org);
    const inbox::SignalsOf signalsOf = inbox::fieldSignals;
    const IssueWorkflow &workflow = workflowOf(m_stores.configs, m_org);
    const Inbox built = Inbox::build(viewer->login, *m_workload, nullptr, workflow, now, signalsOf);
    const OrgConfig &config = m_stores.configs.config(m_org);
    // Checks from a loaded detail win over those that came with the pull request; a detail that
    // has none falls back to the latter.
    const inboxrows::ChecksOf checks = [this](const PullRequest &pull) {
        const ItemDetail *detail = m_stores.details.detail(pull.id);
        return detail && detail->checks ? detail->checks : pull.checks;
    };

    // Reviews come first, then the user's own pull requests. This is the order of the detail loads
    // and of the key that refreshDetails() compares.
    QList<const PullRequest *> listed;
    for (const Inbox::Review &review : built.reviews)
        listed.append(review.pr);
    listed.append(built.pullRequests);
    for (const PullRequest *pull : std::as_const(listed)) {
        m_listedPulls.insert(pull->id);
        // Judged by the pull request's own checks, not by a loaded detail. Missing, pending and
        // expected checks all count as unsettled and lead to a load; any other result does not.
        const bool settled = pull->checks && *pull->checks != ItemDetail::CheckState::Pending
            && *pull->checks != ItemDetail::CheckState::Expected;
        m_detailsWanted.append({pull->id, pull->updatedAt, !settled});
    }

    // Indexed by the number of the section, one slot for each of the seven. A new section needs a
    // larger array in the header.
    std::array<QList<InboxRow>, 7> &rows = m_rows;
    for (const CodeSession &session : m_stores.sessions.sessionsInOrg(m_org)) {
        // Only sessions that wait or stand idle get a row; one whose state is not known matches
        // neither and is left out.
        const std::optional<SessionState> state = m_stores.sessions.state(session.id);
        if (state == SessionState::needsYou || state == SessionState::idle)
            rows[size_t(InboxSection::Sessions)].append(inboxrows::sessionRow(session, state));
    }
    for (const Inbox::Review &review : built.reviews)
        rows[size_t(InboxSection::Reviews)].append(inboxrows::reviewRow(review, checks));
    for (const PullRequest *pull : built.pullRequests)
        rows[size_t(InboxSection::PullRequests)].append(
            inboxrows::pullRequestRow(*pull, !config.reposWithoutReview.contains(pull->repo), checks, now));
    if (history) {
        // Whole-number division cuts the seconds off: second 125 gives 125 / 60 * 60 = 120. Times
        // in status thus cost at most one new pass a minute while the other inputs stay the same.
        const QDateTime minute = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch() / 60 * 60, Qt::UTC);
        const quint64 issuesRevision = m_stores.issues.revision(m_org);
        const quint64 configRevision = m_stores.configs.revision(m_org);
        // Any input that differs makes the rows anew. The revisions are needed beside the pointer,
        // as a history can change in place while its address stays the same. A new input to the
        // rows has to join this comparison, or stale rows would stay.
        if (!m_assignedRows || m_assignedRows->history != history || m_assignedRows->issuesRevision != issuesRevision
            || m_assignedRows->configRevision != configRevision || m_assignedRows->viewer != viewer->login
            || m_assignedRows->minute != minute) {
            AssignedRows made{history, issuesRevision, configRevision, viewer->login, minute, {}};
            for (const Inbox::AssignedIssue &issue : Inbox::assignedIssues(viewer->login, *history, workflow, now, signalsOf))
                made.rows.append(inboxrows::assignedIssueRow(issue, m_org));
            m_assignedRows = std::move(made);
            ++m_assignedIssueBuilds;
        }
        // The list's data is shared rather than copied, so handing out the cached rows is cheap.
        rows[size_t(InboxSection::Issues)] = m_assignedRows->rows;
    }
    // The two sections read from the whole issue history are worked out only while they show:
    // neither does by default, and the inbox's own sync changes the history page by page.
    const QList<InboxSection> shown = sectionChoice().shown();
    const bool wantOpened = shown.contains(InboxSection::Opened);
    const bool wantUncategorised = shown.contains(InboxSection::Uncategorised);
    if (history && (wantOpened || wantUncategorised)) {
        const QDateTime windowStart = chosenMetricsWindow(m_stores.preferences, m_windowId).interval(now).start;
        // A window that ends now starts a little later at every rebuild: the rows are kept while
        // it starts in the same minute, or they would be worked out again at every change.
        const QDateTime windowMinute = QDateTime::fromSecsSinceEpoch(windowStart.toSecsSinceEpoch() / 60 * 60, Qt::UTC);
        const quint64 issuesRevision = m_stores.issues.revision(m_org);
        const quint64 configRevision = m_stores.configs.revision(m_org);
        const QSet<QString> &hidden = m_stores.hidden.keys();
        // Cached rows may cover more than is wanted, but not less. With only the opened issues
        // cached, showing the uncategorised ones forces a new pass; hiding a section again does
        // not, as its cached rows do no harm.
        const bool kept = m_issueRows && m_issueRows->history == history && m_issueRows->issuesRevision == issuesRevision
            && m_issueRows->configRevision == configRevision && m_issueRows->viewer == viewer->login
            && m_issueRows->windowStart == windowMinute && m_issueRows->hidden == hidden
            && (m_issueRows->hasOpened || !wantOpened) && (m_issueRows->hasUncategorised || !wantUncategorised);
        if (!kept) {
            // Filled by position, so the values have to follow the order of the fields in
            // IssueRows.
            IssueRows made { history, issuesRevision, configRevision, hidden, viewer->login, windowMinute, {}, {},
                             wantOpened, wantUncategorised };
            // The records are only pointed to. What the cache keeps are the rows made from them,
            // not these pointers.
            const QList<const IssueRecord *> inScope = inbox::issueRecordsInScope(*history, config, hidden);
            if (wantOpened)
                for (const IssueRecord *record : inbox::openedIssues(inScope, viewer->login))
                    made.opened.append(inboxrows::issueRow(*record, m_org));
            const InvestmentConfig investmentConfig
                = investments::effectiveConfig(config.get<InvestmentSettings>().investments);
            if (wantUncategorised)
                for (const IssueRecord *record : inbox::uncategorisedIssues(inScope, *history, investmentConfig, windowStart))
                    made.uncategorised.append(inboxrows::issueRow(*record, m_org));
            m_issueRows = std::move(made);
            ++m_issueSectionBuilds;
        }
        // A section that was not worked out has an empty list here; one that is cached but hidden
        // is left out later by reassemble().
        rows[size_t(InboxSection::Opened)] = m_issueRows->opened;
        rows[size_t(InboxSection::Uncategorised)] = m_issueRows->uncategorised;
    }
    // No harness store or no index yet leaves the section empty. The shared pointer in the
    // condition holds the index for the whole block.
    if (m_stores.harnesses)
        if (const std::shared_ptr<const HarnessIndex> index
            = m_stores.harnesses->combinedIndex(m_org, config.get<HarnessSettings>().harnesses())) {
            const QList<HarnessDocument> plans = index->documentsOfKind(HarnessKind::plans);
            for (const HarnessDocument *plan : inbox::ownPlans(plans, viewer->login))
                rows[size_t(InboxSection::Plans)].append(inboxrows::planRow(*plan));
        }
    // Set only once all rows are done, and before reassemble(), which hands it to the model.
    m_builtAt = now;
    reassemble();
    // A hidden page loads no details; showEvent() catches up on them.
    if (isVisible())
        refreshDetails();
}

// Turns the rows at hand into what the table shows, for a keystroke as well as at the end of
// rebuild(). It reads no store but the preferences and the sign-in, so it can run at every key.
void InboxPage::reassemble()
{
    if (!m_stores.auth.viewer())
        return;
    const inbox::SectionChoice choice = sectionChoice();
    // The time of the build is passed, not the present, so ages do not move while the user types.
    m_model->setSections(inbox::assemble(choice.shown(), choice.order(), m_rows, m_search->text()), m_builtAt);
    // The user cannot unfold a section, as the table's items are not expandable, so the sections
    // have to be opened after each new set.
    openSections(*m_table);
}

// Called after every rebuild of a visible page and when it is shown, so most of its work is
// finding out that nothing has to start.
void InboxPage::refreshDetails()
{
    // The checks of the listed pull requests that are not settled, one load after another.
    QStringList key;
    // All listed ids go into the key, settled or not. A pull request added, removed or moved
    // counts as another list; a change within one of them does not.
    for (const ListedPull &pull : std::as_const(m_detailsWanted))
        key.append(pull.id);
    // Rebuilds come often, and the loads may bring some about themselves. An unchanged list leaves
    // the running loads alone instead of starting them over each time.
    if (key == m_detailKey)
        return;
    m_detailKey = key;
    // Another list makes the loads of the one before moot.
    m_detailLoads.cancel();
    // The cancelled token stays with the old loads and ends them before their next item; the new
    // ones need their own.
    m_detailLoads = CancellationToken();
    QList<std::pair<QString, QDateTime>> unsettled;
    for (const ListedPull &pull : std::as_const(m_detailsWanted))
        if (pull.unsettled)
            unsettled.append({pull.id, pull.updatedAt});
    if (unsettled.isEmpty())
        return;
    // Captures nothing and takes everything as parameters: a coroutine keeps its parameters in its
    // own frame, while captures would vanish with the lambda when this function returns. The store
    // is passed by reference and has to outlive the loads.
    const auto load = [](DetailStore &details, QList<std::pair<QString, QDateTime>> items,
                         CancellationToken token) -> QCoro::Task<> {
        // A load under way is left to finish (the store would skip a second one of that id while
        // it runs); the next one does not start.
        for (const auto &[id, updated] : items) {
            token.throwIfCancelled();
            auto loading = details.load(id, updated, false);
            co_await std::move(loading);
        }
    };
    // Nobody waits for the result, so the token is the page's only hold on the loads.
    async::detach(load(m_stores.details, std::move(unsettled), m_detailLoads), lcApp(),
                  QStringLiteral("loading the inbox's pull requests"));
}

// Opens one row however many ids are given. A session is picked out first and goes to the session
// store; any other row is opened through its page.
void InboxPage::openRows(const QSet<QString> &ids)
{
    const InboxRow *item = m_model->firstOf(ids);
    if (!item)
        return;
    if (item->session) {
        // The session is chosen before the window is brought up, and also when no function for the
        // window is set.
        m_stores.sessions.showSession(*item->session);
        if (m_openSessions)
            m_openSessions();
        return;
    }
    if (item->page && m_navigate)
        m_navigate(*item->page);
}

std::unique_ptr<QMenu> InboxPage::rowMenu(const QSet<QString> &ids)
{
    // A session's row opens only in the sessions window: it has no menu.
    const InboxRow *item = m_model->firstOf(ids);
    if (!item || !item->page || !m_openElsewhere)
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    m_openElsewhere(*menu, *item->page);
    // The callback may add nothing for a destination; null then spares the caller an empty popup.
    if (menu->isEmpty())
        return nullptr;
    return menu;
}

// A view does not own its delegate and does not delete the one it replaces. The new one is set
// before the old is deleted, so the view at no time points at a deleted delegate.
void InboxPage::setAvatars(AvatarCache *avatars)
{
    QAbstractItemDelegate *old = m_table->itemDelegate();
    m_table->setItemDelegate(new TableCellDelegate(m_table, avatars));
    delete old;
}

QWidget *InboxPage::sectionChooser()
{
    if (m_chooser)
        return m_chooser;
    // Made without a parent, as a window of its own that closes on a click outside it; the
    // destructor deletes it.
    auto *chooser = new QFrame(nullptr, Qt::Popup);
    chooser->setFrameShape(QFrame::StyledPanel);
    m_chooser = chooser;
    m_chooser->setObjectName(QStringLiteral("inboxSections"));
    m_chooser->setFixedWidth(320);
    auto *column = new QVBoxLayout(m_chooser);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);
    column->addWidget(kit::label(QStringLiteral("Sections"), TextStyle::Headline, ThemeColor::TextPrimary, m_chooser));
    m_chooserList = new QListWidget(m_chooser);
    m_chooserList->setDragDropMode(QAbstractItemView::InternalMove);
    m_chooserList->setItemDelegate(new ChooserEntryDelegate(m_chooserList));
    // Room for all entries without scrolling, with 8 pixels to spare: seven entries give 30 * 7 +
    // 8 = 218.
    m_chooserList->setFixedHeight(30 * int(inbox::allSections.size()) + 8);
    column->addWidget(m_chooserList);
    auto *footer = new QHBoxLayout;
    footer->addWidget(kit::label(QStringLiteral("Drag to reorder."), TextStyle::Caption, ThemeColor::TextSecondary, m_chooser));
    footer->addStretch(1);
    m_usual = new QPushButton(QStringLiteral("Usual Sections"), m_chooser);
    footer->addWidget(m_usual);
    column->addLayout(footer);
    connect(m_usual, &QPushButton::clicked, this, [this] {
        sectionChoice().reset();
        refreshChooser();
        rebuild();
    });
    // Filling the list fires this signal too. Without the flag, refreshChooser() would store its
    // own entries as choices and call itself again.
    connect(m_chooserList, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (m_refreshingChooser)
            return;
        // Read before refreshChooser(), which clears the list and deletes this item.
        const auto section = InboxSection(item->data(Qt::UserRole).toInt());
        sectionChoice().setShown(section, item->checkState() == Qt::Checked);
        refreshChooser();
        // A full rebuild, as reassemble() would not do: a section that has just been switched on
        // may have no rows yet, since two of them are worked out only while shown.
        rebuild();
    });
    connect(m_chooserList->model(), &QAbstractItemModel::rowsMoved, this, [this] {
        // The list holds the new order; stored whole, as a move of each row would store it.
        QStringList titles;
        for (int i = 0; i < m_chooserList->count(); ++i)
            titles.append(inbox::title(InboxSection(m_chooserList->item(i)->data(Qt::UserRole).toInt())));
        // The key ends in the organisation, so each one keeps an order of its own.
        m_stores.preferences.setValue(QStringLiteral("inboxSectionOrder.") + m_org, titles.join(u','));
        refreshChooser();
        rebuild();
    });
    return m_chooser;
}

// Fills the list anew from the stored choice, which makes the preferences, not the widgets, the
// source of what is ticked and in which order. Callers therefore store a change before calling
// this.
void InboxPage::refreshChooser()
{
    if (!m_chooserList)
        return;
    m_refreshingChooser = true;
    const inbox::SectionChoice choice = sectionChoice();
    m_chooserList->clear();
    for (InboxSection section : choice.order()) {
        auto *item = new QListWidgetItem(inbox::title(section), m_chooserList);
        // The section's number travels with the entry through a drag; both handlers read it back
        // to tell which section an entry stands for.
        item->setData(Qt::UserRole, int(section));
        item->setToolTip(inbox::help(section));
        // Drops on an entry are not allowed, as that flag is missing, so a dragged entry lands
        // between two others instead of replacing one.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled | Qt::ItemIsSelectable);
        item->setCheckState(choice.isShown(section) ? Qt::Checked : Qt::Unchecked);
    }
    // The button is of use only while the choice differs from the usual one.
    m_usual->setEnabled(choice.isCustomised());
    m_refreshingChooser = false;
}
