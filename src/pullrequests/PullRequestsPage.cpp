/*
 * Shows pull requests as a filter bar over a sectioned table, with the stored filters deciding
 * what is listed. An edit in the bar reads those filters, changes its own part and goes through
 * applyFilters, which stores them and calls rebuild. That builds the content from the search
 * index, brings the bar in line, hands the rows to the model and picks the table or the empty
 * sentence. A new workload refreshes the index first and then takes the same path. Choices in the
 * table leave through the navigate callback, which is held back while rebuild restores a
 * selection.
 */
#include "pullrequests/PullRequestsPage.h"

#include "github/GitHubHosts.h"
#include "github/AuthStore.h"
#include "issues/IssueFilterBar.h"
#include "org/OrgSelections.h"
#include "org/SnapshotFetch.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "pullrequests/TableCellDelegate.h"
#include "storage/HiddenStore.h"
#include "ui/Banner.h"
#include "ui/FrozenColumn.h"
#include "ui/HeaderColumns.h"
#include "ui/Interaction.h"
#include "ui/Kit.h"
#include "ui/PageScrollArea.h"
#include "ui/ScrollBars.h"
#include "workload/Workload.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

using pullrequesttable::Column;

// Starts with an empty workload, so that rebuild has a source to read before setWorkload is first
// called.
PullRequestsPage::PullRequestsPage(AuthStore &auth, HiddenStore &hidden, StoredPullRequestFilters stored, Columns columns,
                                   Navigate navigate, QWidget *parent)
    : QWidget(parent)
    , m_auth(auth)
    , m_hidden(hidden)
    , m_stored(std::move(stored))
    , m_columns(std::move(columns))
    , m_navigate(std::move(navigate))
    , m_openUrl([](const QUrl &url) { github::openOnWebHost(url); })
    , m_workload(std::make_shared<Workload>())
{
    setObjectName(QStringLiteral("pullRequestsPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(8);
    m_search = new FilterSearchField(QStringLiteral("Title, number, person or repo"), bar);
    // The table is filtered and drawn again in a turn after the key's, which draws the letter.
    m_search->followKeysSoon();
    row->addWidget(m_search);
    for (PullRequestFilters::Key key : PullRequestFilters::allKeys) {
        auto *menu = new FilterMenu(bar);
        // The key's enum value is its slot, so the values must stay within the four places of the
        // array.
        m_menus[size_t(key)] = menu;
        row->addWidget(menu);
        connect(menu, &FilterMenu::pickedEdited, this, [this, key](const QSet<QString> &picked) {
            // Read afresh: the stored filters are what an edit changes.
            PullRequestFilters next = m_stored.filters();
            next.setPicked(key, picked);
            applyFilters(next);
        });
    }
    row->addStretch(1);
    m_clearAll = new kit::LinkButton(QStringLiteral("Clear All"), bar);
    row->addWidget(m_clearAll);
    connect(m_clearAll, &QPushButton::clicked, this, [this] {
        // Starts from default filters and carries over the state alone: with Merged chosen and an
        // author picked, the author goes and Merged stays.
        PullRequestFilters next;
        next.state = m_stored.filters().state;
        applyFilters(next);
    });
    connect(m_search, &FilterSearchField::textEdited, this, [this](const QString &text) {
        PullRequestFilters next = m_stored.filters();
        next.search = text;
        applyFilters(next);
    });
    m_states = new QButtonGroup(this);
    m_states->setExclusive(true);
    auto *segments = new QWidget(bar);
    segments->setAccessibleName(QStringLiteral("State"));
    auto *segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    for (PullRequestFilters::State state : PullRequestFilters::allStates) {
        auto *button = new QToolButton(segments);
        button->setText(rawValue(state));
        button->setCheckable(true);
        // The button's id is the state's enum value; idClicked, stateButton and refreshBar convert
        // between the two by a cast.
        m_states->addButton(button, int(state));
        segmentRow->addWidget(button);
    }
    segments->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(segments);
    connect(m_states, &QButtonGroup::idClicked, this, [this](int id) {
        PullRequestFilters next = m_stored.filters();
        next.state = PullRequestFilters::State(id);
        applyFilters(next);
    });
    column->addWidget(bar);
    column->addWidget(kit::divider(Qt::Horizontal, this));
    // Stays in the layout while empty; with no margin above or below it takes no height until
    // showSearchNotices fills it.
    m_notices = new QVBoxLayout;
    m_notices->setContentsMargins(12, 0, 12, 0);
    m_notices->setSpacing(6);
    column->addLayout(m_notices);

    m_body = new QStackedWidget(this);
    m_model = new PullRequestTableModel(this);
    m_table = new QTreeView(m_body);
    m_table->setObjectName(QStringLiteral("pullRequestTable"));
    m_table->setModel(m_model);
    pagescroll::reachEndsByKey(m_table);
    m_table->setItemDelegate(new TableCellDelegate(m_table, nullptr));
    m_table->setRootIsDecorated(false);
    m_table->setItemsExpandable(false);
    // The view measures one row and uses that height for the rest, so section rows and pull
    // request rows must be equally high.
    m_table->setUniformRowHeights(true);
    kit::flatScrollBars(m_table);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // No column sorts until the user clicks a header: each section keeps its own order first.
    m_table->header()->setSortIndicator(-1, Qt::AscendingOrder);
    // Turning sorting on sorts at once by the header's current indicator, so the indicator has to
    // be cleared before this.
    m_table->setSortingEnabled(true);
    m_table->header()->setStretchLastSection(false);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->header()->setMinimumSectionSize(20);
    // Filled in enum order, so that a place in this list, a logical section of the header and a
    // Column value are the same number. shownColumns and setShownColumns rely on that when they
    // cast.
    QList<HeaderColumns::Column> columnList;
    for (int i = 0; i < pullrequesttable::columnCount; ++i) {
        const auto [minimum, ideal] = pullrequesttable::widths(Column(i));
        columnList.append({pullrequesttable::header(Column(i)), pullrequesttable::identifier(Column(i)), minimum, ideal,
                           pullrequesttable::sorts(Column(i))});
    }
    m_headerColumns = new HeaderColumns(m_table->header(), std::move(columnList), {m_columns.read, m_columns.write});
    // A right click opens a row's menu and nothing else: selecting the row would open it too.
    kit::keepSelectionOnRightClick(m_table);
    kit::keepSelectionOnRightClick(freezeFirstColumn(*m_table));
    // The table must be added first and the empty page second: rebuild switches between them by
    // the indexes 0 and 1.
    m_body->addWidget(m_table);
    auto *empty = new QWidget(m_body);
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    auto *symbol = new QLabel(empty);
    symbol->setPixmap(Symbols::icon(QStringLiteral("arrow.triangle.pull")).pixmap(40, 40));
    symbol->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(symbol);
    m_empty = kit::label(QString(), TextStyle::Title2, ThemeColor::TextSecondary, empty);
    m_empty->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(m_empty);
    emptyColumn->addStretch(1);
    m_body->addWidget(empty);
    column->addWidget(m_body, 1);

    // setModel gives the view a new selection model, so this connection has to come after it.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &PullRequestsPage::selectionChanged);
    // Also opens a row that is already selected, for which no selection change would be reported.
    // A row without a pull request does nothing.
    connect(m_table, &QTreeView::activated, this, [this](const QModelIndex &index) {
        if (const PullRequest *pull = m_model->pullRequest(index); pull && m_navigate)
            m_navigate(PullRequestSelection{pull->id});
    });
    // A click in this column opens something only where a badge is shown, so the status is asked
    // first. The badges are held by a QPointer and may be gone by the time of the click.
    connect(m_table, &QTreeView::clicked, this, [this](const QModelIndex &index) {
        const PullRequest *pull = m_model->pullRequest(index);
        if (pull && index.column() == int(pullrequesttable::Column::Claude) && m_badges && m_badges->status && m_badges->open
            && m_badges->status(pull->id))
            m_badges->open(pull->id);
    });
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint &point) {
        const QModelIndex index = m_table->indexAt(point);
        const PullRequest *clicked = m_model->pullRequest(index);
        if (!clicked)
            return;
        // The menu is for the clicked row, or for the whole selection when that row is part of it.
        // With A and B selected, a right click on C gives {C} and one on A gives {A, B}.
        QSet<QString> ids{clicked->id};
        if (m_table->selectionModel()->isRowSelected(index.row(), index.parent()))
            for (const QModelIndex &selected : m_table->selectionModel()->selectedRows())
                if (const PullRequest *pull = m_model->pullRequest(selected))
                    ids.insert(pull->id);
        // For a scroll area the signal's point is in viewport coordinates, so indexAt takes it as
        // it is and the viewport maps it to the screen. The call blocks until the menu closes,
        // after which the pointer deletes it.
        if (std::unique_ptr<QMenu> menu = menuFor(ids))
            menu->exec(m_table->viewport()->mapToGlobal(point));
    });
    // Hiding changes the model alone: the filters and the index do not depend on it, so no rebuild
    // is needed.
    connect(&m_hidden, &HiddenStore::keysChanged, this, [this] { m_model->setHidden(m_hidden.keys()); });
    connect(&m_auth, &AuthStore::viewerChanged, this, &PullRequestsPage::rebuild);

    // Comes last, because it uses the bar, the model, the table and the empty label made above.
    rebuild();
}

// The page keeps the pointer for clicks and the model gets it for the cells, so both have to
// change together; null turns off both.
void PullRequestsPage::setReviewBadges(const ReviewBadges *badges)
{
    m_badges = badges;
    m_model->setReviewBadges(badges);
}

PullRequestsPage::~PullRequestsPage() = default;

// Copies the workload, so the caller's may go afterwards. The index and m_workload must both be
// replaced before the rebuild, which reads the rows from one and the lookback days from the other.
void PullRequestsPage::setWorkload(const Workload &workload)
{
    // The index compares the last workload's pull requests with these: the workload owning them
    // stays alive (held by the index) until it has.
    auto next = std::make_shared<Workload>(workload);
    m_index.update(next->openPullRequests(), next->mergedPullRequests(), next);
    m_workload = std::move(next);
    // A list GitHub's search cut short is said here too, as the overview says it: the counts in
    // the sections are of what came, not of every pull request.
    QStringList notices;
    for (const QString &shortfall : pullRequestShortfalls(m_workload->source()))
        notices.append(searchLimitNotice(shortfall));
    showSearchNotices(notices);
    rebuild();
}

// Returns early when the texts are the same, so that a refresh with unchanged limits leaves the
// banners standing.
void PullRequestsPage::showSearchNotices(const QStringList &notices)
{
    if (notices == m_shownNotices)
        return;
    // takeAt takes the item out of the layout but leaves its banner a child of the page, so the
    // banner and the item are deleted separately.
    while (QLayoutItem *item = m_notices->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString &notice : notices) {
        auto *banner = new Banner(notice, QStringLiteral("exclamationmark.triangle.fill"), theme::color(ThemeColor::Orange),
                                  {}, this);
        banner->setObjectName(QStringLiteral("searchLimitNotice"));
        m_notices->addWidget(banner);
        // A child made after its parent is on screen stays hidden until it is shown.
        banner->show();
    }
    // The space above and below exists only with notices: two banners take 8, the first, 6, the
    // second and 8 again, while none take nothing.
    m_notices->setContentsMargins(12, notices.isEmpty() ? 0 : 8, 12, notices.isEmpty() ? 0 : 8);
    m_shownNotices = notices;
}

// Stores first, because rebuild reads the filters back from the store and not from this argument.
void PullRequestsPage::applyFilters(const PullRequestFilters &filters)
{
    m_stored.store(filters);
    rebuild();
}

QAbstractButton *PullRequestsPage::stateButton(PullRequestFilters::State state) const
{
    return m_states->button(int(state));
}

QString PullRequestsPage::emptyTitle() const
{
    return m_body->currentWidget() == m_table ? QString() : m_empty->text();
}

// Replaces the rows from the stored filters, the index and the workload. It may run at any time
// after construction and does not navigate, even when it selects rows again.
void PullRequestsPage::rebuild()
{
    const PullRequestFilters filters = m_stored.filters();
    PullRequestTableContent content = pullrequesttable::build(m_index, m_workload->source().lookbackDays, filters);
    // The bar and the empty title below take what they need from the content before it is moved
    // into the model.
    refreshBar(content, filters);
    // The selection is kept across a rebuild by id, without showing anything anew.
    QSet<QString> selected;
    // Collected before setContent replaces the rows, and as ids, since the old indexes mean
    // nothing for the new content.
    for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
        if (const PullRequest *pull = m_model->pullRequest(index))
            selected.insert(pull->id);
    const QString emptyTitle = content.emptyTitle();
    m_model->setContent(std::move(content), m_hidden.keys(), QDateTime::currentDateTimeUtc());
    m_table->viewport()->update();
    openSections(*m_table);
    // select reports its change at once, and selectionChanged would take a restored single row for
    // the user's choice and navigate to it again.
    m_restoringSelection = true;
    // A selected pull request that the filters no longer list is simply not found and drops out of
    // the selection. With nothing selected the loop ends before its first section.
    for (int section = 0; !selected.isEmpty() && section < m_model->rowCount(); ++section) {
        const QModelIndex parent = m_model->index(section, 0);
        for (int row = 0; row < m_model->rowCount(parent); ++row)
            if (selected.contains(m_model->pullRequest(m_model->index(row, 0, parent))->id))
                m_table->selectionModel()->select(m_model->index(row, 0, parent),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    m_restoringSelection = false;
    m_empty->setText(emptyTitle);
    // An empty title means there are rows to show: 0 is the table, 1 the page with the sentence.
    m_body->setCurrentIndex(emptyTitle.isEmpty() ? 0 : 1);
}

// Brings the controls in line with the stored filters, whether the change came from the bar or
// from another caller of applyFilters.
void PullRequestsPage::refreshBar(const PullRequestTableContent &content, const PullRequestFilters &filters)
{
    // The login is copied out because the menus' counting functions keep it and run later. A
    // change of viewer rebuilds the page and so hands them the new one.
    const std::optional<QString> me = m_auth.viewer() ? std::optional(m_auth.viewer()->login) : std::nullopt;
    // Counted when a menu opens: a key in the search filters every pull request, and counting four
    // menus over them as well took several times as long again. The count holds the workload, which
    // owns the pull requests the pool points at.
    for (PullRequestFilters::Key key : PullRequestFilters::allKeys)
        m_menus[size_t(key)]->setContent(
            rawValue(key),
            [key, pool = content.statePool, passes = content.passes, me, workload = m_workload] {
                return pullrequesttable::options(key, pool, passes, me);
            },
            filters.picked(key));
    // Left alone when it already holds the text, as it does when the edit came from the field
    // itself.
    if (m_search->text() != filters.search)
        m_search->setText(filters.search);
    m_clearAll->setVisible(filters.isFiltering());
    // Checking a button from code does not emit idClicked, so this does not lead back into
    // applyFilters; the exclusive group unchecks the other button.
    if (QAbstractButton *button = m_states->button(int(filters.state)))
        button->setChecked(true);
}

// Looks at the whole selection, not at what changed. With A selected, adding B makes two rows and
// nothing opens; taking A out again leaves B alone, and B opens.
void PullRequestsPage::selectionChanged()
{
    if (m_restoringSelection || !m_navigate)
        return;
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    if (rows.size() != 1)
        return;
    if (const PullRequest *pull = m_model->pullRequest(rows.first()))
        m_navigate(PullRequestSelection{pull->id});
}

// Returns null when the model finds none of the ids, and the caller then shows no menu.
std::unique_ptr<QMenu> PullRequestsPage::menuFor(const QSet<QString> &ids)
{
    const PullRequest *pull = m_model->firstOf(ids);
    if (!pull)
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    // The actions hold copies of the id and the address, because the model may get new content
    // while the menu is open and the pull request pointer would not outlast it.
    const QString id = pull->id;
    const QUrl url = pull->url.toUrl();
    if (m_openElsewhere)
        m_openElsewhere(*menu, PullRequestSelection{id});
    // The wording is fixed when the menu is made. The model learns of the toggle through the
    // page's connection to keysChanged.
    menu->addAction(m_hidden.isHidden(id) ? QStringLiteral("Unhide") : QStringLiteral("Hide"), this,
                    [this, id] { m_hidden.toggle(id); });
    menu->addAction(QStringLiteral("Open on GitHub"), this, [this, url] {
        if (m_openUrl)
            m_openUrl(url);
    });
    return menu;
}

QList<Column> PullRequestsPage::shownColumns() const
{
    QList<Column> shown;
    for (int logical : m_headerColumns->shown())
        shown.append(Column(logical));
    return shown;
}

void PullRequestsPage::setShownColumns(const QList<Column> &columns)
{
    QList<int> logical;
    for (Column column : columns)
        logical.append(int(column));
    m_headerColumns->setShown(logical);
}

// A view does not own its delegate, so the old one is deleted here, and only once the view has the
// new one.
void PullRequestsPage::setAvatars(AvatarCache *avatars)
{
    QAbstractItemDelegate *old = m_table->itemDelegate();
    m_table->setItemDelegate(new TableCellDelegate(m_table, avatars));
    delete old;
}
