#include "fieldviews/views/FieldViewPage.h"

#include "boards/BoardModel.h"
#include "boards/ProjectStore.h"
#include "details/DetailStore.h"
#include "fieldviews/FieldViewServices.h"
#include "fieldviews/FieldViewSettings.h"
#include "fieldviews/views/FieldWriteSheet.h"
#include "fieldviews/views/FieldViewEditor.h"
#include "foundation/Logging.h"
#include "github/AuthStore.h"
#include "github/GitHubHosts.h"
#include "harness/HarnessConfig.h"
#include "harness/HarnessStore.h"
#include "issues/IssueStore.h"
#include "issues/ItemSelections.h"
#include "issues/IssueWorkflow.h"
#include "metrics/MetricsWindow.h"
#include "org/OrgConfigStore.h"
#include "org/UnreadableTeamFilesNotice.h"
#include "org/OrgStore.h"
#include "platform/Preferences.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/AvatarCache.h"
#include "ui/CentredColumn.h"
#include "ui/FrozenColumn.h"
#include "ui/Kit.h"
#include "ui/PageScrollArea.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QStyleOptionViewItem>
#include <QScrollBar>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStyleHints>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <cmath>
#include <utility>


namespace {

//! The search field and its clear button on the capsule the app's search rows share.
class SearchCapsule final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { kit::paintSearchCapsule(this); }
};

} // namespace

// --- The page ------------------------------------------------------------------------------------

FieldViewPage::FieldViewPage(Inputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_in(std::move(inputs))
    , m_stack(new QStackedWidget(this))
    , m_model(new FieldOutlineModel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    m_searchKeysSoon.setSingleShot(true);
    m_searchKeysSoon.setInterval(0);
    connect(&m_searchKeysSoon, &QTimer::timeout, this, &FieldViewPage::makeSearchKeys);
    m_searchSoon.setSingleShot(true);
    m_searchSoon.setInterval(0);
    m_drawPickSoon.setSingleShot(true);
    m_drawPickSoon.setInterval(0);
    connect(&m_drawPickSoon, &QTimer::timeout, this, [this] {
        if (!m_picked)
            return;
        render();
        m_storePickSoon.start();
    });
    m_storePickSoon.setSingleShot(true);
    m_storePickSoon.setInterval(0);
    connect(&m_storePickSoon, &QTimer::timeout, this, &FieldViewPage::storePick);
    connect(&m_searchSoon, &QTimer::timeout, this, [this] { render(Redraw::search); });
    m_chipMenusSoon.setSingleShot(true);
    connect(&m_chipMenusSoon, &QTimer::timeout, this, &FieldViewPage::prepareChipMenu);

    // 0: the view is gone, or the views it was among did not read.
    auto *missingTitle = kit::label(QStringLiteral("No such view"), TextStyle::Title3);
    m_missingText = kit::label(QStringLiteral("It was deleted."), TextStyle::Body, ThemeColor::TextSecondary);
    m_teamFile = new UnreadableTeamFilesNotice(m_in.configs, m_in.org, fieldviews::teamFile);
    m_stack->addWidget(
        kit::emptyState(m_stack, QStringLiteral("square.grid.3x3"), {missingTitle, m_missingText, m_teamFile}));

    // 1: the page column.
    auto *column = new QWidget(m_stack);
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(14, 8, 14, 8);
    toolbar->setSpacing(10);
    m_layouts = new QButtonGroup(column);
    m_layouts->setExclusive(true);
    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    for (FieldViewLayout each : fieldview::allLayouts) {
        auto *button = new QToolButton(column);
        button->setCheckable(true);
        button->setIcon(Symbols::icon(fieldview::systemImage(each)));
        button->setAccessibleName(fieldview::rawText(each));
        button->setToolTip(QStringLiteral("Outline, Board, Table, Grid (the first two groupings) or Aging"));
        m_layouts->addButton(button, int(each));
        segments->addWidget(button);
    }
    toolbar->addLayout(segments);
    m_sort = new QToolButton(column);
    m_sort->setText(QStringLiteral("Sort"));
    m_sort->setIcon(Symbols::icon(u"arrow.up.arrow.down"));
    m_sort->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_sort->setPopupMode(QToolButton::InstantPopup);
    toolbar->addWidget(m_sort);
    m_fields = new QToolButton(column);
    m_fields->setText(QStringLiteral("Fields"));
    m_fields->setIcon(Symbols::icon(u"rectangle.and.text.magnifyingglass"));
    m_fields->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_fields->setPopupMode(QToolButton::InstantPopup);
    toolbar->addWidget(m_fields);
    connect(m_layouts, &QButtonGroup::idClicked, this, [this](int id) {
        if (!m_view || m_view->layout == FieldViewLayout(id))
            return;
        FieldView changed = *m_view;
        changed.layout = FieldViewLayout(id);
        save(changed);
    });
    m_measure = new QComboBox(column);
    for (FieldMeasure each : fieldview::allMeasures)
        m_measure->addItem(fieldview::rawText(each), int(each));
    m_measure->setToolTip(QStringLiteral("What each group shows beside its count"));
    // Titled for assistive technologies; the items say enough on screen.
    m_measure->setAccessibleName(QStringLiteral("Measure"));
    connect(m_measure, &QComboBox::activated, this, [this](int index) {
        if (!m_view)
            return;
        FieldView changed = *m_view;
        changed.measure = FieldMeasure(m_measure->itemData(index).toInt());
        if (changed != *m_view)
            save(changed);
    });
    toolbar->addWidget(m_measure);
    toolbar->addSpacing(8);
    toolbar->addStretch();
    m_count = kit::label({}, TextStyle::Body, ThemeColor::TextSecondary);
    // The count changes with every search keystroke: digits of one width keep the row still.
    kit::useMonospacedDigits(m_count);
    toolbar->addWidget(m_count);
    m_fillIn = new QToolButton(column);
    m_fillIn->setText(QStringLiteral("Fill In"));
    m_fillIn->setIcon(Symbols::icon(u"rectangle.and.pencil.and.ellipsis"));
    m_fillIn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_fillIn->setPopupMode(QToolButton::InstantPopup);
    m_fillIn->setToolTip(QStringLiteral("Go through the issues here missing a field (or several), one at a time"));
    toolbar->addWidget(m_fillIn);
    // Each toolbar menu stays, made again from the view as it opens after a change.
    using Each = std::pair<QToolButton *, ToolbarMenu>;
    for (const Each &each : {Each{m_sort, ToolbarMenu::sort}, Each{m_fields, ToolbarMenu::fields}, Each{m_fillIn, ToolbarMenu::fillIn}}) {
        auto *menu = new QMenu(each.first);
        connect(menu, &QMenu::aboutToShow, this, [this, which = each.second] { fillToolbarMenu(which); });
        each.first->setMenu(menu);
    }
    m_boardFields = new QPushButton(Symbols::icon(u"square.grid.3x1.below.line.grid.1x2"), QStringLiteral("Board Fields"), column);
    m_boardFields->setToolTip(QStringLiteral("Add, rename and reorder the board's fields and their options"));
    connect(m_boardFields, &QPushButton::clicked, this, [this] {
        if (m_view && m_view->projectNumber && m_in.services && m_in.services->openBoardFields)
            m_in.services->openBoardFields(m_in.org, *m_view->projectNumber, this);
    });
    toolbar->addWidget(m_boardFields);
    m_editView = new QPushButton(Symbols::icon(u"slider.horizontal.3"), QStringLiteral("Edit View"), column);
    m_editView->setToolTip(QStringLiteral("Change what this view groups and filters by"));
    connect(m_editView, &QPushButton::clicked, this, [this] { editView(); });
    toolbar->addWidget(m_editView);
    col->addLayout(toolbar);

    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(14, 0, 14, 8);
    searchRow->setSpacing(8);
    auto *capsule = new SearchCapsule(column);
    m_search = new QLineEdit(capsule);
    auto *clearSearch = new QToolButton(capsule);
    kit::searchRow(capsule, m_search, clearSearch, QStringLiteral("Title or number"), QMargins(8, 3, 8, 3), 4);
    m_search->setAccessibleName(QStringLiteral("Search"));
    m_search->setFixedWidth(160);
    // The row is in the callout size, as the chips made later are; the field and the link have
    // style sheets of their own, so each is told.
    m_search->setFont(theme::font(TextStyle::Callout));
    // As wide as what it holds: a wider row's room goes to the space after the chips.
    capsule->setSizePolicy(QSizePolicy::Fixed, capsule->sizePolicy().verticalPolicy());
    connect(clearSearch, &QToolButton::clicked, m_search, &QLineEdit::clear);
    // Any character shows the clear button, a space too; the issues follow every keystroke.
    // The field tells a key's edit before the change it makes.
    connect(m_search, &QLineEdit::textEdited, this, [this] { m_searchTyped = true; });
    connect(m_search, &QLineEdit::textChanged, this, [this, clearSearch](const QString &text) {
        // Every layout on screen draws what the letter changes (a board every card it brings): the
        // letter is drawn in its own turn, the issues in the next, so that typing keeps to a frame.
        // The clear button comes with the issues: showing it makes the capsule taller.
        if (std::exchange(m_searchTyped, false) && isVisible()) {
            m_searchSoon.start();
            return;
        }
        clearSearch->setVisible(!text.isEmpty());
        if (m_view && m_view->layout == FieldViewLayout::board && m_boardView->isVisible()) {
            m_searchSoon.start();
            return;
        }
        render(Redraw::search);
    });
    connect(&m_searchSoon, &QTimer::timeout, clearSearch,
            [this, clearSearch] { clearSearch->setVisible(!m_search->text().isEmpty()); });
    searchRow->addWidget(capsule);
    m_chipRow = new QHBoxLayout;
    m_chipRow->setSpacing(8);
    searchRow->addLayout(m_chipRow);
    searchRow->addStretch();
    m_clearAll = new kit::LinkButton(QStringLiteral("Clear All"), column);
    m_clearAll->setFont(theme::font(TextStyle::Callout));
    connect(m_clearAll, &QPushButton::clicked, this, [this] {
        if (!m_view)
            return;
        FieldView changed = *m_view;
        changed.filters.clear();
        save(changed);
    });
    searchRow->addWidget(m_clearAll);
    col->addLayout(searchRow);
    col->addWidget(kit::divider());

    m_area = new QStackedWidget(column);
    col->addWidget(m_area, 1);

    // Area 0: nothing to group by.
    auto *ungroupedTitle = kit::label(QStringLiteral("Nothing to group by"), TextStyle::Title3);
    auto *ungroupedEdit = new QPushButton(QStringLiteral("Edit View"));
    connect(ungroupedEdit, &QPushButton::clicked, this, [this] { editView(); });
    m_area->addWidget(kit::emptyState(m_area, QStringLiteral("square.grid.3x3"), {ungroupedTitle, ungroupedEdit}));

    // Area 1: the outline with its header and the selection bar.
    auto *outline = new QWidget(m_area);
    auto *out = new QVBoxLayout(outline);
    out->setContentsMargins(0, 0, 0, 0);
    out->setSpacing(0);
    // The grid and its "Pick a cell" sit above the list, shown for the grid layout only.
    m_gridPart = new QWidget(outline);
    auto *gridColumn = new QVBoxLayout(m_gridPart);
    gridColumn->setContentsMargins(0, 0, 0, 0);
    gridColumn->setSpacing(0);
    m_gridModel = new FieldGridModel(this);
    m_grid = new QTreeView(m_gridPart);
    m_grid->setHeader(new FieldGridHeader(m_grid));
    m_grid->setRootIsDecorated(false);
    m_grid->setModel(m_gridModel);
    pagescroll::reachEndsByKey(m_grid);
    m_grid->setItemDelegate(new FieldGridDelegate(m_grid));
    connect(m_grid->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { fitGridHeight(); });
    m_grid->header()->installEventFilter(this);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setUniformRowHeights(true);
    m_grid->header()->setStretchLastSection(false);
    m_grid->header()->setDefaultAlignment(Qt::AlignCenter);
    // The rows' names stay in view while a grid of many columns scrolls sideways.
    auto *names = new FrozenColumn(m_grid);
    names->setItemDelegate(new FieldGridDelegate(names));
    names->header()->setDefaultAlignment(m_grid->header()->defaultAlignment());
    connect(m_grid, &QTreeView::clicked, this, [this](const QModelIndex &index) {
        if (index.column() > 0 && (index.flags() & Qt::ItemIsEnabled))
            pickCell(index.row(), index.column() - 1);
    });
    // The table keeps 16 points from the page's edges and the divider under it.
    auto *gridRoom = new QVBoxLayout;
    gridRoom->setContentsMargins(16, 16, 16, 16);
    gridRoom->addWidget(m_grid);
    gridColumn->addLayout(gridRoom);
    gridColumn->addWidget(kit::divider());
    // As tall as the table needs: the room left goes to the cell's list below.
    m_gridPart->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    out->addWidget(m_gridPart);
    m_pickCell = kit::emptyState(outline, QStringLiteral("square.grid.3x3.middle.filled"),
                            {kit::label(QStringLiteral("Pick a cell"), TextStyle::Title3),
                             kit::label(QStringLiteral("Its issues are listed here, to open or change."), TextStyle::Body,
                                        ThemeColor::TextSecondary)});
    out->addWidget(m_pickCell, 1);
    m_listPart = new QWidget(outline);
    out->addWidget(m_listPart, 1);
    out = new QVBoxLayout(m_listPart);
    out->setContentsMargins(0, 0, 0, 0);
    out->setSpacing(0);

    auto *headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(14, 6, 14, 6);
    m_header = kit::label({}, TextStyle::Headline, ThemeColor::TextSecondary);
    headerRow->addWidget(m_header);
    headerRow->addStretch();
    m_expandAll = new kit::LinkButton(QStringLiteral("Expand All"), outline);
    kit::setTextStyle(m_expandAll, TextStyle::Caption, ThemeColor::Link);
    connect(m_expandAll, &QPushButton::clicked, this, [this] {
        if (!m_expanded.isEmpty())
            m_expanded.clear();
        else
            for (const QString &key : fieldviewpage::allGroupKeys(m_groups))
                m_expanded.insert(key);
        render();
    });
    headerRow->addWidget(m_expandAll);
    out->addLayout(headerRow);
    m_empty = kit::label({}, TextStyle::Body, ThemeColor::TextSecondary);
    m_empty->setContentsMargins(14, 6, 14, 6);
    out->addWidget(m_empty);
    m_tree = new QTreeView(outline);
    m_tree->setModel(m_model);
    pagescroll::reachEndsByKey(m_tree);
    m_tree->setHeaderHidden(true);
    m_tree->setUniformRowHeights(false);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setItemDelegate(makeFieldRowDelegate(m_tree, avatars()));
    m_tree->viewport()->installEventFilter(this);
    if (m_in.avatars)
        connect(m_in.avatars, &AvatarCache::loaded, m_tree->viewport(), qOverload<>(&QWidget::update));
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->setExpandsOnDoubleClick(false);
    out->addWidget(m_tree, 1);
    connect(m_tree, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        if (!m_applying) {
            m_expanded.insert(index.data(FieldOutlineModel::GroupKeyRole).toString());
            m_expandAll->setText(QStringLiteral("Collapse All"));
        }
    });
    connect(m_tree, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        if (!m_applying) {
            m_expanded.remove(index.data(FieldOutlineModel::GroupKeyRole).toString());
            m_expandAll->setText(m_expanded.isEmpty() ? QStringLiteral("Expand All") : QStringLiteral("Collapse All"));
        }
    });
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &added, const QItemSelection &removed) {
                if (m_applying)
                    return;
                // Ids the list does not show stay selected: only rows that changed count.
                for (const QModelIndex &index : removed.indexes())
                    m_selected.remove(index.data(FieldOutlineModel::IssueIdRole).toString());
                for (const QModelIndex &index : added.indexes()) {
                    const QString id = index.data(FieldOutlineModel::IssueIdRole).toString();
                    if (!id.isEmpty())
                        m_selected.insert(id);
                }
                applySelection();
                rebuildSelectionBar();
            });
    m_tree->installEventFilter(this);
    connect(m_tree, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        if (const IssueRecord *issue = m_model->issueAt(index)) {
            const QSet<QString> before = m_press.id == issue->id ? m_press.selected : m_selected;
            const QSet<QString> ids = before.contains(issue->id) ? before : QSet<QString>{issue->id};
            // The selection opened stays selected, as it was before the double-click.
            if (ids.size() > 1) {
                if (ids != m_selected)
                    setSelected(ids);
                m_press.opened = true;
            }
            openSelection(ids);
        } else if (index.isValid()) {
            m_tree->setExpanded(index, !m_tree->isExpanded(index));
        }
    });
    connect(m_tree, &QTreeView::customContextMenuRequested, this, [this](const QPoint &at) {
        const QModelIndex index = m_tree->indexAt(at);
        QMenu *menu = nullptr;
        if (m_model->groupAt(index)) {
            menu = groupMenu(index);
        } else if (const IssueRecord *issue = m_model->issueAt(index)) {
            const QSet<QString> ids = m_selected.contains(issue->id) ? m_selected : QSet<QString>{issue->id};
            menu = setMenu(fieldviewpage::chosen(m_listIssues, ids));
        }
        if (menu) {
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(m_tree->viewport()->mapToGlobal(at));
        }
    });

    m_bar = new QWidget(outline);
    auto *barColumn = new QVBoxLayout(m_bar);
    barColumn->setContentsMargins(0, 0, 0, 0);
    barColumn->setSpacing(0);
    barColumn->addWidget(kit::divider());
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(16, 10, 16, 10);
    bar->setSpacing(12);
    m_barCount = kit::label({});
    kit::useMonospacedDigits(m_barCount);
    bar->addWidget(m_barCount);
    m_selectAll = new QPushButton(m_bar);
    connect(m_selectAll, &QPushButton::clicked, this, [this] {
        QSet<QString> all;
        for (const IssueRecord &issue : std::as_const(m_listIssues))
            all.insert(issue.id);
        setSelected(std::move(all));
    });
    bar->addWidget(m_selectAll);
    m_clear = new QPushButton(QStringLiteral("Clear"), m_bar);
    connect(m_clear, &QPushButton::clicked, this, [this] { setSelected({}); });
    bar->addWidget(m_clear);
    bar->addStretch();
    m_setField = new QToolButton(m_bar);
    m_setField->setIcon(Symbols::icon(u"square.and.pencil"));
    m_setField->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_setField->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(m_setField);
    barColumn->addLayout(bar);
    col->addWidget(m_bar);
    m_area->addWidget(outline);

    // Area 2: the board, the table and the aging chart.
    m_layoutArea = new QStackedWidget(m_area);
    m_boardView = new FieldBoardView(m_layoutArea);
    m_tableView = new FieldTableView(m_in.preferences, layoutActions(), avatars(), m_layoutArea);
    m_tableView->onSelectionChanged = [this](QSet<QString> ids) {
        // Ids the table does not show stay selected.
        for (const IssueRecord &issue : std::as_const(m_pageIssues))
            m_selected.remove(issue.id);
        m_selected.unite(ids);
        rebuildSelectionBar();
    };
    m_agingView = new FieldAgingView(avatars(), m_layoutArea);
    m_layoutArea->addWidget(m_boardView);
    m_layoutArea->addWidget(m_tableView);
    m_layoutArea->addWidget(m_agingView);
    m_area->addWidget(m_layoutArea);

    // Area 3: a grid with one grouping asks for its columns.
    m_columnsText = kit::label({}, TextStyle::Body, ThemeColor::TextSecondary);
    m_columns = new QToolButton(m_area);
    m_columns->setText(QStringLiteral("Columns"));
    m_columns->setPopupMode(QToolButton::InstantPopup);
    m_area->addWidget(kit::emptyState(m_area, QStringLiteral("square.grid.3x3"),
                                 {kit::label(QStringLiteral("Pick the grid's columns"), TextStyle::Title3), m_columnsText,
                                  m_columns}));

    m_stack->addWidget(column);

    connect(&m_in.issues, &IssueStore::historyChanged, this, [this](const QString &login) {
        if (login == m_in.org)
            render();
    });
    connect(&m_in.configs, &OrgConfigStore::settingsChanged, this, [this](const OrgConfigChange &change) {
        if (change.org != m_in.org)
            return;
        // Another view's save (its layout, a filter, a search) leaves this page's view as it was.
        const bool onlyViews = !change.shared
            && change.slices == QList<orgconfig::SliceId> { orgconfig::sliceId<FieldViewSettings>() };
        if (onlyViews && fieldviews::find(m_in.configs, m_in.org, m_in.id) == m_view)
            return;
        render();
        if (m_started)
            loadBoards();
    });
    connect(&m_in.projects, &ProjectStore::cacheChanged, this, [this] {
        // Only what the view's own board defines is read here: another board taken in, or this
        // one's items or the same fields read again, leave the page as drawn. The cache may have
        // moved the board meanwhile, so the kept scope follows it.
        const Board *board = cachedBoard();
        if (m_scope && (board ? m_scope->definition && *m_scope->definition == *board : !m_scope->definition)) {
            m_scope->board = board;
            m_scope->index->context().setBoardRecord(board);
            return;
        }
        // A board read again may sit where the last one did: its values are worked out anew.
        m_scope.reset();
        render();
    });
    // The chips name members from the snapshot and "Me" from the signed-in user.
    connect(&m_in.orgs, &OrgStore::snapshotChanged, this, [this](const QString &login) {
        if (login == m_in.org)
            render();
    });
    connect(&m_in.auth, &AuthStore::viewerChanged, this, [this] { render(); });
    connect(&m_in.harness, &HarnessStore::indexChanged, this, [this](const QString &org, const QString &) {
        if (org == m_in.org)
            render();
    });

    render();
}

FieldViewPage::~FieldViewPage()
{
    // A pick made just before the page goes is kept all the same; the page hears of it no more.
    disconnect(&m_in.configs, nullptr, this, nullptr);
    storePick();
}

QString FieldViewPage::state() const
{
    if (m_stack->currentIndex() == 0)
        return QStringLiteral("missing");
    switch (m_area->currentIndex()) {
    case 0:
        return QStringLiteral("ungrouped");
    case 1:
        return m_view && m_view->layout == FieldViewLayout::grid ? QStringLiteral("grid") : QStringLiteral("outline");
    case 3:
        return QStringLiteral("columns");
    default:
        return m_layoutArea->currentWidget() == m_boardView   ? QStringLiteral("board")
               : m_layoutArea->currentWidget() == m_tableView ? QStringLiteral("table")
                                                              : QStringLiteral("aging");
    }
}

const Board *FieldViewPage::cachedBoard() const
{
    if (!m_view || !m_view->projectNumber)
        return nullptr;
    const BoardCache *cache = m_in.projects.cache(m_in.org, *m_view->projectNumber);
    return cache ? &cache->board : nullptr;
}

QList<IssueRecord> FieldViewPage::orderedIssues() const
{
    if (!m_view)
        return {};
    // In the context the page was drawn in: its values are worked out already, and the order is
    // the one shown. A fresh context worked out every issue's values again at each opening.
    if (m_scope)
        return fieldviewpage::orderedIssues(*m_view, m_pageIssues, m_scope->index->context());
    const OrgConfig config = m_in.configs.config(m_in.org);
    FieldContext context(m_view->projectNumber, config.get<IssueWorkflowSettings>().issueWorkflow.value_or(IssueWorkflow{}),
                         QDateTime::currentDateTimeUtc(), m_in.issues.history(m_in.org));
    context.setBoardRecord(cachedBoard());
    return fieldviewpage::orderedIssues(*m_view, m_pageIssues, context);
}

void FieldViewPage::render(Redraw redraw)
{
    // Whatever draws the page reads the search as it is now.
    m_searchSoon.stop();
    const std::optional<FieldView> before = m_view;
    // A chip's pick not yet stored is what the page shows; a view deleted meanwhile drops it.
    m_view = fieldviews::find(m_in.configs, m_in.org, m_in.id);
    if (!m_view)
        m_picked.reset();
    else if (m_picked)
        m_view = m_picked;
    // Any change of the view drops the grid's pick: its keys may be others now.
    if (before && m_view != before)
        m_cell.reset();
    if (!m_view) {
        m_missingText->setHidden(fieldviews::readProblem(m_in.configs, m_in.org).has_value());
        m_stack->setCurrentIndex(0);
        return;
    }
    m_stack->setCurrentIndex(1);
    const FieldView &view = *m_view;
    const OrgConfig config = m_in.configs.config(m_in.org);
    const IssueHistory *history = m_in.issues.history(m_in.org);
    const std::shared_ptr<const HarnessIndex> index =
        m_in.harness.combinedIndex(m_in.org, config.get<HarnessSettings>().harnesses());
    const IssueWorkflow workflow = config.get<IssueWorkflowSettings>().issueWorkflow.value_or(IssueWorkflow {});
    const quint64 revision = m_in.issues.revision(m_in.org);
    const bool scopeKept = m_scope && m_scope->projectNumber == view.projectNumber && m_scope->state == view.state
        && m_scope->history == history && m_scope->issuesRevision == revision && m_scope->workflow == workflow
        && m_scope->board == cachedBoard() && m_scope->harness == index;
    if (!scopeKept) {
        // One context per scope, so each issue's signals are worked out once and never go stale.
        auto context = std::make_shared<FieldContext>(
            view.projectNumber, workflow, QDateTime::currentDateTimeUtc(), history, index.get());
        context->setBoardRecord(cachedBoard());
        const Board *board = cachedBoard();
        m_scope = KeptScope { view.projectNumber, view.state, history, revision, workflow, board,
                              board ? std::make_shared<const Board>(*board) : nullptr, index,
                              std::make_shared<FieldViewIndex>(view.projectNumber, view.state, history, std::move(context),
                                                                FieldViewIndex::HistoryRevision { &m_in.issues, m_in.org, revision }) };
        ++m_scopes;
        m_kept.reset();
    }
    if (!m_kept || m_kept->filters != view.filters || m_kept->sort != view.sort) {
        m_kept = KeptSelection { view.filters, view.sort, m_scope->index->viewIssues(view.filters, view.sort), {} };
        redraw = Redraw::all;
        // The search keys are made in a turn of their own, ahead of the first letter typed.
        m_searchKeysSoon.start();
    }
    FieldContext &context = m_scope->index->context();
    if (view.layout != FieldViewLayout::aging)
        prepareAging();
    const QString search = m_search->text();
    if (!search.isEmpty())
        makeSearchKeys();
    m_pageIssues = fieldviewpage::searched(m_kept->issues, m_kept->searchKeys, search);
    // The Fill In counts are of the page's issues, so they follow the search as well as the view.
    m_staleToolbarMenus.at(std::size_t(ToolbarMenu::fillIn)) = true;

    if (QAbstractButton *button = m_layouts->button(int(view.layout)))
        button->setChecked(true);
    m_measure->setCurrentIndex(m_measure->findData(int(view.measure)));
    m_count->setText(fieldviewpage::issueCount(m_pageIssues.size()));
    m_boardFields->setVisible(view.projectNumber.has_value() && m_in.services && m_in.services->openBoardFields);
    if (redraw == Redraw::all) {
        BarsDrawn bars{view, m_scopes, search,
                       m_in.auth.viewer() ? std::optional<QString>(m_in.auth.viewer()->login) : std::nullopt,
                       m_in.orgs.snapshotRevision(m_in.org)};
        bars.view.layout = FieldViewLayout::outline;
        if (bars != m_barsDrawn) {
            toolbarMenusChanged();
            rebuildFilterBar();
            m_barsDrawn = std::move(bars);
        }
    }

    if (view.dimensions.isEmpty()) {
        m_area->setCurrentIndex(0);
        rebuildSelectionBar();
        return;
    }
    const Board *board = cachedBoard();
    const bool grid = view.layout == FieldViewLayout::grid;
    if (grid && view.dimensions.size() == 1) {
        m_columnsText->setText(QStringLiteral("Rows are ") + kit::outsideName(view.dimensions.first().label())
                               + QStringLiteral(". Choose what the columns are."));
        auto *menu = new QMenu(m_columns);
        for (const FieldKey &key : fieldviewpage::columnChoices(view, board)) {
            FieldView changed = view;
            changed.dimensions.append(key);
            connect(menu->addAction(kit::buttonText(kit::outsideName(key.label()))), &QAction::triggered, this,
                    [this, changed] { save(changed); });
        }
        if (QMenu *old = m_columns->menu())
            old->deleteLater();
        m_columns->setMenu(menu);
        m_area->setCurrentIndex(3);
        rebuildSelectionBar();
        return;
    }
    if (view.layout != FieldViewLayout::outline && !grid)
        m_listIssues = m_pageIssues;
    // The board, table and aging layouts each stand in the layout area with the selection bar and
    // the inspector kept current.
    const auto showLayout = [this](QWidget *layout) {
        m_layoutArea->setCurrentWidget(layout);
        m_area->setCurrentIndex(2);
        rebuildSelectionBar();
        if (m_inspected)
            rebuildInspector();
    };
    if (view.layout == FieldViewLayout::board) {
        m_boardView->setInputs({m_pageIssues, view, board ? std::optional<Board>(*board) : std::nullopt, layoutActions(),
                                avatars(), m_scope->index->sharedContext()},
                               context);
        showLayout(m_boardView);
        return;
    }
    if (view.layout == FieldViewLayout::table) {
        m_tableView->setInputs(m_pageIssues, view, context);
        m_tableView->setSelectedIds(m_selected);
        showLayout(m_tableView);
        return;
    }
    if (view.layout == FieldViewLayout::aging) {
        m_agingView->setInputs({m_pageIssues, view, history,
                                config.get<IssueWorkflowSettings>().issueWorkflow.value_or(IssueWorkflow{}), layoutActions(),
                                m_scopes},
                               context);
        showLayout(m_agingView);
        return;
    }
    m_area->setCurrentIndex(1);
    m_gridPart->setVisible(grid);
    QList<FieldKey> keys = view.dimensions;
    std::optional<QString> title;
    m_listIssues = m_pageIssues;
    if (grid) {
        rebuildGrid(view, context);
        m_pickCell->setVisible(!m_cell);
        m_listPart->setVisible(m_cell.has_value());
        keys = view.dimensions.mid(2);
        if (m_cell) {
            m_listIssues = fieldviewpage::cellIssues(m_pageIssues, view, context, m_cell->first, m_cell->second);
            title = fieldviewpage::cellTitle(m_cell->first, m_cell->second);
        } else {
            m_listIssues.clear();
        }
    } else {
        m_pickCell->hide();
        m_listPart->show();
    }
    m_groups = fieldviewmodels::buildFieldGroups(m_listIssues, keys, context, view.groupOrder, view.measure);
    m_model->setInputs({m_listIssues, keys, m_groups, view.shownFields, view.measure, board, m_scope->index->sharedContext()},
                       context);
    m_header->setText(fieldviewpage::listHeader(title, m_listIssues.size()));
    m_expandAll->setVisible(!keys.isEmpty());
    m_expandAll->setText(m_expanded.isEmpty() ? QStringLiteral("Expand All") : QStringLiteral("Collapse All"));
    m_empty->setVisible(m_listIssues.isEmpty());
    m_empty->setText(history ? QStringLiteral("No issues match.") : QStringLiteral("Loading issues."));
    applyExpansion();
    applySelection();
    rebuildSelectionBar();
    if (m_inspected)
        rebuildInspector();
}

void FieldViewPage::makeSearchKeys()
{
    if (m_kept && m_kept->searchKeys.size() != m_kept->issues.size())
        m_kept->searchKeys = fieldviewpage::searchKeys(m_kept->issues);
}

void FieldViewPage::applyExpansion()
{
    m_applying = true;
    for (const QModelIndex &index : m_model->groupRows())
        m_tree->setExpanded(index, m_expanded.contains(index.data(FieldOutlineModel::GroupKeyRole).toString()));
    m_applying = false;
}

void FieldViewPage::applySelection()
{
    m_applying = true;
    QItemSelection selection;
    for (const QString &id : std::as_const(m_selected)) {
        for (const QModelIndex &index : m_model->rowsOf(id))
            selection.select(index, index);
    }
    m_tree->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    m_applying = false;
}

void FieldViewPage::setSelected(QSet<QString> ids)
{
    m_selected = std::move(ids);
    applySelection();
    m_tableView->setSelectedIds(m_selected);
    rebuildSelectionBar();
}

void FieldViewPage::setGroupExpanded(const QString &key, bool open)
{
    if (open)
        m_expanded.insert(key);
    else
        m_expanded.remove(key);
    render();
}

QString FieldViewPage::assigneeName(const QString &login) const
{
    if (const OrgSnapshot *snapshot = m_in.orgs.snapshot(m_in.org)) {
        for (const Person &member : snapshot->members) {
            if (member.login == login)
                return member.name && !member.name->isEmpty() ? *member.name : login;
        }
    }
    return login;
}

void FieldViewPage::rebuildGrid(const FieldView &view, FieldContext &context)
{
    m_gridModel->setInputs(m_pageIssues, view, context, m_cell);
    QHeaderView *header = m_grid->header();
    for (int column = 0; column < m_gridModel->columnCount(); ++column) {
        const int width = column == 0 ? 220 : column == m_gridModel->columnCount() - 1 ? 60 : 84;
        header->resizeSection(column, width);
    }
    fitGridHeight();
}

void FieldViewPage::fitGridHeight()
{
    // The header's height as laid out: asking for its hint here would measure it again.
    int height = 2 * m_grid->frameWidth() + (m_grid->header()->isHidden() ? 0 : m_grid->header()->height());
    if (m_gridModel->rowCount() > 0 && m_gridModel->columnCount() > 1) {
        QStyleOptionViewItem option;
        option.initFrom(m_grid);
        height += m_gridModel->rowCount() * m_grid->itemDelegate()->sizeHint(option, m_gridModel->index(0, 1)).height();
    }
    if (m_grid->horizontalScrollBar()->maximum() > 0)
        height += m_grid->horizontalScrollBar()->sizeHint().height();
    m_grid->setFixedHeight(std::min(height, 360));
}

FieldAvatars FieldViewPage::avatars() const
{
    Preferences *preferences = &m_in.preferences;
    return {m_in.avatars, [preferences](const QString &login) {
                return github::loginAvatarUrl(*preferences, login).value_or(QUrl());
            }};
}

FieldActions FieldViewPage::layoutActions()
{
    return {[this](const IssueRecord &issue) {
                if (m_in.makeInspector)
                    inspect(issue);
                else if (m_in.openIssue)
                    m_in.openIssue(issue);
            },
            [this](const QList<IssueRecord> &issues) { return setMenu(issues); },
            [this](QList<FieldChange> changes) { propose(std::move(changes)); }};
}

void FieldViewPage::pickCell(int row, int column)
{
    const fieldgrid::Grid &grid = m_gridModel->grid();
    if (row < 0 || row >= grid.rows.size() || column < 0 || column >= grid.columns.size()
        || grid.cells.at(row).at(column).isEmpty())
        return;
    const std::pair<FieldValue, FieldValue> cell{grid.rows.at(row), grid.columns.at(column)};
    if (m_cell == cell)
        m_cell.reset();
    else
        m_cell = cell;
    render();
}

QString FieldViewPage::columnsDescription() const
{
    return m_columnsText->text();
}

QString FieldViewPage::toolbarCount() const
{
    return m_count->text();
}

QString FieldViewPage::listHeader() const
{
    return m_header->text();
}

QString FieldViewPage::emptyText() const
{
    return m_listIssues.isEmpty() ? m_empty->text() : QString();
}

QToolButton *FieldViewPage::layoutButton(FieldViewLayout layout) const
{
    return qobject_cast<QToolButton *>(m_layouts->button(int(layout)));
}

bool FieldViewPage::showsSelectionBar() const
{
    return !m_bar->isHidden();
}

QString FieldViewPage::selectionCount() const
{
    return m_barCount->text();
}

void FieldViewPage::rebuildSelectionBar()
{
    // The bar stays while anything is selected, even ids the list does not show; the grid's bar
    // belongs to its cell's list.
    const bool listed = m_area->currentIndex() == 1 && !m_listPart->isHidden();
    const bool table = m_area->currentIndex() == 2 && m_layoutArea->currentWidget() == m_tableView;
    m_bar->setHidden(m_selected.isEmpty() || !(listed || table));
    if (m_selected.isEmpty() || !m_view)
        return;
    const QList<IssueRecord> chosen = fieldviewpage::chosen(m_listIssues, m_selected);
    m_barCount->setText(QString::number(chosen.size()) + QStringLiteral(" selected"));
    m_selectAll->setText(QStringLiteral("Select All ") + QString::number(m_listIssues.size()));
    m_selectAll->setEnabled(chosen.size() != m_listIssues.size());
    m_setField->setText(chosen.size() == 1 ? QStringLiteral("Set Field")
                                           : QStringLiteral("Set Field on ") + QString::number(chosen.size()));
    m_setField->setEnabled(cachedBoard() != nullptr);
    if (QMenu *old = m_setField->menu())
        old->deleteLater();
    QMenu *menu = setMenu(chosen);
    menu->setParent(m_setField, menu->windowFlags());
    m_setField->setMenu(menu);
}

bool FieldViewPage::outlineEvent(QObject *watched, QEvent *event)
{
    if (!m_tree || !m_model)
        return false;
    if (watched == m_tree->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<const QMouseEvent *>(event);
        const IssueRecord *issue = m_model->issueAt(m_tree->indexAt(press->position().toPoint()));
        const QString id = issue ? issue->id : QString();
        // Some systems send a double-click's second press too; it comes after the first left its row alone.
        const bool second = !id.isEmpty() && id == m_press.id
            && press->timestamp() - m_press.at <= quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        if (!second)
            m_press.selected = m_selected;
        m_press.id = id;
        m_press.at = press->timestamp();
        m_press.opened = false;
        return false;
    }
    // The release that ends the double-click would leave its row alone selected again.
    if (watched == m_tree->viewport() && event->type() == QEvent::MouseButtonRelease && m_press.opened) {
        m_press.opened = false;
        return true;
    }
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<const QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || modifiers != Qt::NoModifier)
            return false;
        // The list's primary action: the selected issues this list shows, one in the inspector,
        // several each in a window of its own.
        if (!fieldviewpage::chosen(m_listIssues, m_selected).isEmpty()) {
            openSelection(m_selected);
            return true;
        }
        const QModelIndex current = m_tree->currentIndex();
        if (m_model->groupAt(current)) {
            m_tree->setExpanded(current, !m_tree->isExpanded(current));
            return true;
        }
    }
    return false;
}

void FieldViewPage::openSelection(const QSet<QString> &ids)
{
    const QList<IssueRecord> chosen = fieldviewpage::chosen(m_listIssues, ids);
    if (chosen.size() > 1) {
        // Several: each in a window of its own, in list order; the inspector stays as it is.
        if (m_in.openWindow)
            for (const IssueRecord &issue : chosen)
                m_in.openWindow(issue);
        return;
    }
    if (chosen.isEmpty())
        return;
    if (m_in.makeInspector)
        inspect(chosen.first());
    else if (m_in.openIssue)
        m_in.openIssue(chosen.first());
}

void FieldViewPage::save(const FieldView &view)
{
    // Any other change is made from the view as drawn, the chip's pick in it; one that leaves the
    // stored view as it was is drawn here, as no signal comes.
    const bool picked = std::exchange(m_picked, std::nullopt).has_value();
    const bool stored = m_in.configs.updateSlice<FieldViewSettings>(
        m_in.org, [&view](FieldViewSettings &settings) { settings.saveFieldView(view); });
    if (picked && !stored)
        render();
}

void FieldViewPage::saveFromBars(FieldView view)
{
    if (m_view)
        view.layout = m_view->layout;
    save(view);
}

void FieldViewPage::editView()
{
    if (!m_view || m_editor)
        return;
    m_editor = new FieldViewEditor(
        {m_in.issues, m_in.projects, m_in.configs, m_in.harness}, m_in.org, *m_view,
        [this](const FieldView &view) {
            save(view);
            if (m_editor)
                m_editor->deleteLater();
        },
        [this] {
            if (m_editor)
                m_editor->deleteLater();
        },
        this);
    m_editor->setWindowTitle(QStringLiteral("Edit View"));
    m_editor->setWindowModality(Qt::WindowModal);
    m_editor->show();
}

void FieldViewPage::startFillIn(FieldFillInRequest request)
{
    if (m_fillInSheet)
        m_fillInSheet->deleteLater();
    const Board *board = cachedBoard();
    m_fillInSheet = new FieldFillInSheet(
        std::move(request), board ? std::optional<Board>(*board) : std::nullopt,
        [this](QList<FieldChange> changes) {
            // The write sheet takes the fill-in's place; the fill-in waits hidden with its picks,
            // to come back when nothing was written.
            if (m_fillInSheet)
                m_fillInSheet->hide();
            propose(std::move(changes), true);
        },
        [this] {
            if (m_fillInSheet)
                m_fillInSheet->deleteLater();
        },
        this);
    m_fillInSheet->setAuthorName([this](const QString &login) { return assigneeName(login); });
    m_fillInSheet->setCardSources({m_in.avatars,
                                   [this](const QString &login) -> std::optional<QUrl> {
                                       // A member's own picture, else the one GitHub keeps by login.
                                       if (const OrgSnapshot *snapshot = m_in.orgs.snapshot(m_in.org)) {
                                           for (const Person &member : snapshot->members) {
                                               if (member.login == login && member.avatarUrl)
                                                   return member.avatarUrl->toUrl();
                                           }
                                       }
                                       return github::loginAvatarUrl(m_in.preferences, login);
                                   },
                                   m_in.details});
    m_fillInSheet->setWindowModality(Qt::WindowModal);
    m_fillInSheet->show();
}

void FieldViewPage::propose(QList<FieldChange> changes, bool fromFillIn)
{
    // A change that would change nothing is no change: no sheet opens.
    if (changes.isEmpty())
        return;
    if (m_sheet)
        m_sheet->deleteLater();
    m_writing = std::move(changes);
    m_sheetFromFillIn = fromFillIn;
    const Board *board = cachedBoard();
    m_sheet = FieldWriteSheet{m_in.auth, m_in.issues, m_in.projects, m_in.org, m_writing,
                              board ? std::optional<Board>(*board) : std::nullopt}
                  .make([this] { writeSheetClosed(); }, this);
    m_sheet->show();
}

void FieldViewPage::writeSheetClosed()
{
    const int written = m_sheet ? m_sheet->run().written() : 0;
    m_writing.clear();
    if (m_sheet)
        m_sheet->deleteLater();
    if (m_sheetFromFillIn) {
        // Closed before anything was written: back to the walk, picks and all.
        if (m_fillInSheet) {
            if (written == 0)
                m_fillInSheet->show();
            else
                m_fillInSheet->deleteLater();
        }
        return;
    }
    // Written or not, the selection was what the sheet was for: a cancelled write starts afresh.
    setSelected({});
}

void FieldViewPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Menus left stale, or not yet drawn ahead, while the page was hidden are made once it has
    // been on screen a moment.
    if (chipMenusToPrepare())
        m_chipMenusSoon.start(chipMenusQuiet);
    if (m_started || !m_view)
        return;
    m_started = true;
    if (m_view->layout != FieldViewLayout::aging)
        prepareAging();
    loadBoards();
    syncIssues();
    loadHarness();
}

void FieldViewPage::prepareAging()
{
    // The chart times every completed issue of the history: that is done on a worker while the
    // page shows another layout, so that a switch to the chart finds it done.
    if (!m_started || !m_scope)
        return;
    m_agingView->prepare(m_scope->history, m_scope->workflow, m_scope->index->context().now(), m_scopes);
}

void FieldViewPage::loadBoards()
{
    if (!m_view)
        return;
    // Restarted only when the view's board changes.
    if (m_boardTaskKey && *m_boardTaskKey == m_view->projectNumber)
        return;
    m_boardTaskKey = m_view->projectNumber;
    async::detach(
        // The task outlives the page, and the list load may end after the store has gone.
        [](QPointer<ProjectStore> projects, QString org, std::optional<qint64> number) -> QCoro::Task<> {
            auto list = projects->loadBoardList(org);
            co_await std::move(list);
            if (number && projects) {
                auto board = projects->loadBoard(org, *number, false);
                co_await std::move(board);
            }
        }(QPointer<ProjectStore>(&m_in.projects), m_in.org, m_view->projectNumber),
        lcApp(), QStringLiteral("the field view's board"));
}

void FieldViewPage::syncIssues()
{
    const qint64 days = chosenMetricsWindow(m_in.preferences, m_in.windowId).fetchDays(QDateTime::currentDateTimeUtc());
    auto syncing = m_in.issues.sync(m_in.org, int(days), false);
    async::detach(std::move(syncing), lcApp(), QStringLiteral("the field view's issues"));
}

void FieldViewPage::loadHarness()
{
    const QList<HarnessConfig> harnesses = m_in.configs.config(m_in.org).get<HarnessSettings>().harnesses();
    if (harnesses.isEmpty())
        return;
    auto loading = m_in.harness.loadConfigs(m_in.org, harnesses, false);
    async::detach(std::move(loading), lcApp(), QStringLiteral("the field view's harness"));
}
