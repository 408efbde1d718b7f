/*
 * Turns one board of the store into the flat rows, header texts and menus of a page. Changing the
 * mode, grouping or sort goes through announce(), which rebuilds the rows and emits changed(); a
 * change to the board in the store does the same. Rows come from arrange(), which sorts and groups
 * the items of the applied query and caches the result per store revision. The filter has two
 * states: the text being typed, and the applied query that loading, items and rows go by.
 */
#include "boards/BoardPageModel.h"

#include "boards/BoardLogging.h"
#include "boards/ProjectStore.h"
#include "foundation/AsyncGuard.h"

#include <QPointer>
#include <QSet>

#include <algorithm>
#include <map>

namespace {

const QString statusField = QStringLiteral("Status");

// GitHub type names whose fields groupFields() offers, and through it the sort menu too.
const QSet<QString> groupTypes = {
    QStringLiteral("SINGLE_SELECT"), QStringLiteral("ITERATION"), QStringLiteral("ASSIGNEES"),
    QStringLiteral("LABELS"),        QStringLiteral("MILESTONE"), QStringLiteral("REPOSITORY"),
    QStringLiteral("TEXT"),          QStringLiteral("NUMBER"),    QStringLiteral("DATE"),
};

// Only spaces and tabs: a line break typed into the field stays part of the query.
QString trimBlanks(const QString &text)
{
    // The range [first, last) closes in from both ends: for "\t a b " it goes from [0, 6) to [2,
    // 5) and gives "a b". Text of blanks alone ends with first == last and gives an empty string.
    qsizetype first = 0;
    qsizetype last = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (first < last && blank(text.at(first)))
        ++first;
    while (last > first && blank(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}

// An invalid QColor means no colour: nothing grouped, a group without an option value, a field the
// board lacks, or an option without a colour, such as an iteration. The first option of the
// group's name decides.
QColor groupColor(const Board &board, const std::optional<QString> &field, const boardlayout::Group &group)
{
    if (!field || !group.value || !group.value->asOption())
        return {};
    const BoardField *known = board.field(*field);
    if (!known)
        return {};
    for (const BoardOption &option : known->options) {
        if (option.name == group.name)
            return option.color ? boardlayout::optionColor(option.color) : QColor();
    }
    return {};
}

QString countOf(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 items").arg(count);
}

} // namespace

//! What the rows are made from, and the inputs it was made from.
struct BoardPageModel::Arrangement
{
    // These five inputs are the key arrange() compares; a new input has to join them, or a stale
    // result is found.
    QString query;
    Mode mode = Mode::Table;
    std::optional<QString> groupBy;
    std::optional<QString> columnBy;
    QList<BoardView::Sort> sortBy;

    // Pointers into the store's items, as in groups and columns too: good only for the revision
    // they were made at.
    QList<const BoardItem *> sorted;
    QList<boardlayout::Group> groups;
    // One entry per lane, in step with groups: columns.at(i) splits groups.at(i). Empty outside
    // board mode.
    QList<QList<boardlayout::Group>> columns;
};

//! The arrangements made for one revision of the store, so that going back to a layout costs
//! nothing, and each query's items with their fields ranked, so that a new sort of them only
//! compares ranks.
struct BoardPageModel::Arrangements
{
    //! A few layouts to go back and forth between; the page shows one at a time.
    static constexpr size_t kept = 8;

    quint64 revision = 0;
    // By query text, so layouts that differ only in sort or grouping share one ranking.
    std::map<QString, boardlayout::ItemOrder> orders;
    //! The least recently shown first.
    std::vector<std::unique_ptr<Arrangement>> made;
};

BoardPageModel::BoardPageModel(ProjectStore &store, QString org, qint64 number, QObject *parent)
    : KeyedListModel<BoardPageRow>(parent)
    , m_store(store)
    , m_org(std::move(org))
    , m_number(number)
{
    const auto mine = [this](const QString &key) {
        if (key.isEmpty() || key == ProjectStore::boardKey(m_org, m_number))
            storeChanged();
    };
    connect(&m_store, &ProjectStore::cacheChanged, this, mine);
    connect(&m_store, &ProjectStore::errorChanged, this, mine);
    // A load starting or ending changes the rows only while there are no items to show.
    connect(&m_store, &ProjectStore::loadingChanged, this, [this](const QString &key) {
        if (key != ProjectStore::boardKey(m_org, m_number))
            return;
        if (!items())
            rebuildRows();
        Q_EMIT changed();
    });
    rebuildRows();
}

BoardPageModel::~BoardPageModel() = default;

// --- State ---------------------------------------------------------------------------------------

void BoardPageModel::select(const BoardView &view)
{
    // Set before setAppliedFilter() below, which may start a load: with a view chosen, load() does
    // not pick the first one again.
    m_viewID = view.id;
    m_filter = view.filter;
    m_mode = view.layout == BoardView::Layout::Board ? Mode::Board : Mode::Table;
    // Only the first grouping and the first column field of a view are used; a view grouped by two
    // fields is shown by one.
    m_groupBy = view.groupBy.isEmpty() ? std::nullopt : std::optional<QString>(view.groupBy.first());
    if (!view.columnBy.isEmpty())
        m_columnBy = view.columnBy.first();
    else if (view.layout == BoardView::Layout::Board)
        m_columnBy = statusField;
    else
        m_columnBy.reset();
    m_sortBy = view.sortBy;
    // The last read of the view: this may start a load, and a reference into the store's board
    // need not outlive that.
    setAppliedFilter(view.filter);
    announce();
}

void BoardPageModel::setFilter(const QString &text)
{
    // Typed text only: rows and loading go by m_appliedFilter, so nothing is rebuilt until
    // submitFilter().
    if (text == m_filter)
        return;
    m_filter = text;
    Q_EMIT changed();
}

void BoardPageModel::submitFilter()
{
    setAppliedFilter(trimBlanks(m_filter));
    announce();
}

void BoardPageModel::resetFilter()
{
    const BoardView *view = currentView();
    if (!view)
        return;
    m_filter = view->filter;
    setAppliedFilter(view->filter);
    announce();
}

void BoardPageModel::setMode(Mode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    announce();
}

void BoardPageModel::setGroupBy(const std::optional<QString> &field)
{
    if (field == m_groupBy)
        return;
    m_groupBy = field;
    announce();
}

void BoardPageModel::setColumnBy(const std::optional<QString> &field)
{
    if (field == m_columnBy)
        return;
    m_columnBy = field;
    announce();
}

// Choosing the field that already leads the sort flips its direction; any other starts ascending.
// Either way one key replaces the whole list: from [Priority descending, Status ascending],
// choosing Priority leaves [Priority ascending]. No field means the board's own order.
void BoardPageModel::chooseSort(const std::optional<QString> &field)
{
    if (!field)
        m_sortBy.clear();
    else if (!m_sortBy.isEmpty() && m_sortBy.first().field == *field)
        m_sortBy = {BoardView::Sort{*field, !m_sortBy.first().descending}};
    else
        m_sortBy = {BoardView::Sort{*field, false}};
    announce();
}

// Leaves the rows alone, so callers follow it with announce(). Before start() it only records the
// query, which the first load then asks for.
void BoardPageModel::setAppliedFilter(QString query)
{
    if (query == m_appliedFilter)
        return;
    m_appliedFilter = std::move(query);
    // The page's load follows the query it shows; the one for the query before is no longer awaited.
    if (m_started)
        load();
}

// --- The store's state ---------------------------------------------------------------------------

const Board *BoardPageModel::board() const
{
    const BoardCache *cache = m_store.cache(m_org, m_number);
    return cache ? &cache->board : nullptr;
}

const BoardItems *BoardPageModel::items() const
{
    return m_store.items(m_org, m_number, m_appliedFilter);
}

quint64 BoardPageModel::revision() const
{
    return m_store.revision();
}

bool BoardPageModel::isLoading() const
{
    return m_store.isLoading(m_org, m_number);
}

BoardPageModel::Content BoardPageModel::content() const
{
    if (board())
        return Content::Board;
    if (!m_store.error(m_org, m_number).isEmpty())
        return Content::Failed;
    return Content::LoadingProject;
}

QString BoardPageModel::errorText() const
{
    return m_store.error(m_org, m_number);
}

// Cached items win over a running load and over an error. Loading is checked along with the error,
// so a retry shows as loading even while the last error is still stored.
BoardPageModel::Items BoardPageModel::itemsState() const
{
    if (items())
        return Items::Shown;
    // A cached board whose items could not be read says why, rather than waiting for ever.
    if (!isLoading() && !errorText().isEmpty())
        return Items::Failed;
    return Items::Loading;
}

// Looked up by id each time, since the store may replace the board. Null when no view is chosen or
// the board no longer has it; resetFilter() then does nothing.
const BoardView *BoardPageModel::currentView() const
{
    const Board *shown = board();
    if (!shown || !m_viewID)
        return nullptr;
    for (const BoardView &view : shown->views) {
        if (view.id == *m_viewID)
            return &view;
    }
    return nullptr;
}

// --- Header --------------------------------------------------------------------------------------

QString BoardPageModel::countText() const
{
    const BoardItems *shown = items();
    if (!shown)
        return {};
    return QString::number(shown->items.size()) + QStringLiteral(" items");
}

QString BoardPageModel::partialText() const
{
    const BoardItems *shown = items();
    return shown ? shown->partialText() : QString();
}

QUrl BoardPageModel::webUrl() const
{
    const Board *shown = board();
    if (!shown)
        return {};
    if (const BoardView *view = currentView()) {
        // View 3 adds "/views/3" to the board's address. The test for an empty board address is
        // needed because "/views/3" alone is a valid relative URL.
        const QUrl atView(shown->url.toString() + QStringLiteral("/views/") + QString::number(view->number),
                          QUrl::StrictMode);
        if (atView.isValid() && !shown->url.isEmpty())
            return atView;
    }
    return shown->url;
}

bool BoardPageModel::showsReset() const
{
    // Compares the applied query, so typing alone does not bring up the reset.
    const BoardView *view = currentView();
    return view && m_appliedFilter != view->filter;
}

QStringList BoardPageModel::groupFields() const
{
    QStringList names;
    if (const Board *shown = board()) {
        for (const BoardField &field : shown->boardFields) {
            if (groupTypes.contains(field.dataType))
                names.append(field.name);
        }
    }
    return names;
}

QStringList BoardPageModel::columnFields() const
{
    QStringList names;
    if (const Board *shown = board()) {
        for (const BoardField &field : shown->boardFields) {
            if (field.dataType == u"SINGLE_SELECT" || field.dataType == u"ITERATION")
                names.append(field.name);
        }
    }
    return names;
}

QString BoardPageModel::menuTitle(const QString &title, const std::optional<QString> &choice)
{
    return title + QStringLiteral(": ") + (choice ? *choice : QStringLiteral("None"));
}

QString BoardPageModel::groupMenuTitle() const
{
    return menuTitle(m_mode == Mode::Board ? QStringLiteral("Swimlanes") : QStringLiteral("Group"), m_groupBy);
}

QString BoardPageModel::columnMenuTitle() const
{
    return menuTitle(QStringLiteral("Columns"), m_columnBy);
}

QList<BoardPageModel::MenuRow> BoardPageModel::groupMenu() const
{
    QList<MenuRow> rows{MenuRow{QStringLiteral("None"), !m_groupBy, std::nullopt}};
    for (const QString &name : groupFields())
        rows.append(MenuRow{name, m_groupBy == name, name});
    return rows;
}

QList<BoardPageModel::MenuRow> BoardPageModel::columnMenu() const
{
    QList<MenuRow> rows;
    for (const QString &name : columnFields())
        rows.append(MenuRow{name, m_columnBy == name, name});
    return rows;
}

QString BoardPageModel::sortMenuTitle() const
{
    if (m_sortBy.isEmpty())
        return QStringLiteral("Sort: Board order");
    const BoardView::Sort &first = m_sortBy.first();
    return QStringLiteral("Sort: ") + first.field + (first.descending ? QStringLiteral(" ↓") : QStringLiteral(" ↑"));
}

QList<BoardPageModel::MenuRow> BoardPageModel::sortMenu() const
{
    QList<MenuRow> rows{MenuRow{QStringLiteral("Board order"), m_sortBy.isEmpty(), std::nullopt}};
    for (const QString &name : groupFields()) {
        // Only the leading sort key is marked, with its direction. A sort by a field outside
        // groupFields() marks no row, though sortMenuTitle() still names it.
        const bool heads = !m_sortBy.isEmpty() && m_sortBy.first().field == name;
        const QString text = heads ? name + (m_sortBy.first().descending ? QStringLiteral(" ↓") : QStringLiteral(" ↑")) : name;
        rows.append(MenuRow{text, heads, name});
    }
    return rows;
}

// --- Loading -------------------------------------------------------------------------------------

void BoardPageModel::start()
{
    if (m_started)
        return;
    m_started = true;
    load();
}

void BoardPageModel::load()
{
    // Each load takes the next number and after a wait goes on only if that is still the latest:
    // if load 2 starts while load 1 waits, load 1 ends without choosing a view.
    const quint64 serial = ++m_loads;
    // The lambda captures nothing: what it needs is passed by value and lives in the coroutine's
    // frame, which can outlast this call. The page is a QPointer, as it may be destroyed during a
    // wait.
    auto task = [](QPointer<BoardPageModel> page, ProjectStore *store, QString org, qint64 number, QString query,
                   quint64 started) -> QCoro::Task<> {
        // Before a saved view is chosen, the board's structure first (one cheap request, none while
        // it is fresh): when the first view has a filter of its own, only its items are asked for,
        // rather than every item of the board and then the view's again.
        if (!page->m_viewID && query.isEmpty()) {
            auto structure = store->loadBoard(org, number, false);
            co_await std::move(structure);
            if (!page || page->m_loads != started || page->m_viewID)
                co_return;
            const Board *shown = page->board();
            // A first view with an empty filter falls through: its query is the one loaded below,
            // and it is chosen after that.
            if (shown && !shown->views.isEmpty() && !shown->views.first().filter.isEmpty()) {
                // A copy, as the original lies in the store's cache and select() starts a load and
                // emits changed() before it returns.
                const BoardView first = shown->views.first();
                page->select(first);
                co_return;
            }
        }
        auto loading = store->loadItems(org, number, query, false);
        co_await std::move(loading);
        // Gone, or its query replaced: this load no longer decides anything.
        if (!page || page->m_loads != started || page->m_viewID)
            co_return;
        const Board *shown = page->board();
        if (shown && !shown->views.isEmpty()) {
            const BoardView first = shown->views.first();
            page->select(first);
        }
    };
    async::detach(task(QPointer<BoardPageModel>(this), &m_store, m_org, m_number, m_appliedFilter, serial), lcBoards(),
                  QStringLiteral("loading a board"));
}

void BoardPageModel::retry()
{
    async::detach(m_store.loadItems(m_org, m_number, m_appliedFilter, true), lcBoards(),
                  QStringLiteral("loading a board again"));
}

// --- Arrangement ---------------------------------------------------------------------------------

void BoardPageModel::arrange() const
{
    // Points m_arrangement at a result for the present inputs, found or newly made. The accessors
    // below call it each time, so the setters need not invalidate anything. A new revision
    // discards everything, since the item pointers may dangle.
    const quint64 revision = m_store.revision();
    if (!m_arrangements || m_arrangements->revision != revision) {
        m_arrangement = nullptr;
        m_arrangements = std::make_unique<Arrangements>();
        m_arrangements->revision = revision;
    }
    std::vector<std::unique_ptr<Arrangement>> &made = m_arrangements->made;
    const auto found = std::find_if(made.begin(), made.end(), [this](const std::unique_ptr<Arrangement> &candidate) {
        return candidate->query == m_appliedFilter && candidate->mode == m_mode && candidate->groupBy == m_groupBy
            && candidate->columnBy == m_columnBy && candidate->sortBy == m_sortBy;
    });
    // A hit moves to the back: with [A, B, C], a hit on A gives [B, C, A]. Only the unique_ptrs
    // move, so references into an arrangement stay valid.
    if (found != made.end()) {
        // Last is the most recently shown.
        std::rotate(found, found + 1, made.end());
        m_arrangement = made.back().get();
        return;
    }
    auto next = std::make_unique<Arrangement>();
    next->query = m_appliedFilter;
    next->mode = m_mode;
    next->groupBy = m_groupBy;
    next->columnBy = m_columnBy;
    next->sortBy = m_sortBy;
    const Board *shown = board();
    const BoardItems *fetched = items();
    // Without a board or items the lists stay empty, and that result too is kept until the
    // revision changes.
    if (shown && fetched) {
        auto order = m_arrangements->orders.find(m_appliedFilter);
        if (order == m_arrangements->orders.end())
            order = m_arrangements->orders.emplace(m_appliedFilter, boardlayout::pointers(fetched->items)).first;
        // Time in status reads the items in the board's order.
        next->sorted = m_mode == Mode::Insights ? order->second.items() : order->second.sorted(m_sortBy);
        if (m_mode != Mode::Insights)
            next->groups = boardlayout::groups(next->sorted, m_groupBy, *shown, false);
        if (m_mode == Mode::Board) {
            // setMode() can switch to Board with no column field chosen, hence the fallback.
            // rebuildRows() uses the same one for heading colours, and the two have to agree.
            const QString columnField = m_columnBy.value_or(statusField);
            for (const boardlayout::Group &lane : std::as_const(next->groups))
                next->columns.append(boardlayout::groups(lane.items, columnField, *shown, true));
        }
    }
    // The front was shown longest ago, so a ninth layout pushes it out.
    if (made.size() == Arrangements::kept)
        made.erase(made.begin());
    made.push_back(std::move(next));
    m_arrangement = made.back().get();
    ++m_arrangementsMade;
}

const QList<const BoardItem *> &BoardPageModel::sortedItems() const
{
    arrange();
    return m_arrangement->sorted;
}

const QList<boardlayout::Group> &BoardPageModel::groups() const
{
    arrange();
    return m_arrangement->groups;
}

const QList<QList<boardlayout::Group>> &BoardPageModel::columns() const
{
    arrange();
    return m_arrangement->columns;
}

void BoardPageModel::storeChanged()
{
    rebuildRows();
    Q_EMIT changed();
}

void BoardPageModel::announce()
{
    rebuildRows();
    Q_EMIT changed();
}

void BoardPageModel::setKeepsRows(bool keeps)
{
    if (keeps == m_keepsRows)
        return;
    m_keepsRows = keeps;
    rebuildRows();
}

void BoardPageModel::release()
{
    // Rows hold their own text and ids and so stay as they are; the next accessor call arranges
    // anew.
    m_arrangement = nullptr;
    m_arrangements.reset();
}

void BoardPageModel::rebuildRows()
{
    QList<BoardPageRow> rows;
    const Board *shown = board();
    // Returns before groups() is called, so nothing is sorted or grouped for a page without rows.
    if (!m_keepsRows || !shown || m_mode == Mode::Insights || itemsState() != Items::Shown) {
        setRows(std::move(rows));
        return;
    }
    const BoardView *view = currentView();
    QStringList visible = view ? view->visibleFields : QStringList();
    visible.removeIf([](const QString &name) { return name.compare(QStringLiteral("Title"), Qt::CaseInsensitive) == 0; });

    // The path before the item's id keeps keys apart if one item stands under several headings.
    const auto addItems = [&](const QString &path, const boardlayout::Group &group) {
        for (const BoardItem *item : group.items) {
            QStringList parts;
            // An issue's line may read "owner/name#7 · Status: Done". A draft starts with "Draft",
            // an item with neither a number nor that kind starts with its fields, and fields
            // without a value are left out.
            if (item->repo && item->number)
                parts.append(*item->repo + u'#' + QString::number(*item->number));
            else if (item->kind == BoardItem::Kind::Draft)
                parts.append(QStringLiteral("Draft"));
            for (const QString &name : std::as_const(visible)) {
                if (const std::optional<IssueFieldValue> value = item->value(name))
                    parts.append(name + QStringLiteral(": ") + value->displayText());
            }
            rows.append(BoardPageRow{BoardPageRow::Kind::Item, path + item->id, item->title,
                                     parts.join(QStringLiteral(" · ")), QColor(), item->id});
        }
    };
    // columns() in the loop arranges again, but with unchanged inputs it finds the same
    // arrangement, so this reference stays good.
    const QList<boardlayout::Group> &lanes = groups();
    const bool grouped = m_groupBy.has_value();
    for (qsizetype i = 0; i < lanes.size(); ++i) {
        const boardlayout::Group &lane = lanes.at(i);
        // The separators keep the levels of a path apart: lane "Ana" and column "Done" give
        // "Ana\x1fDone\x1e" for the column's heading, and its items add their id to that.
        const QString lanePath = grouped ? lane.name + u'\x1f' : QString();
        if (grouped)
            rows.append(BoardPageRow{BoardPageRow::Kind::Heading, lanePath, lane.name, countOf(lane.items.size()),
                                     groupColor(*shown, m_groupBy, lane), QString()});
        if (m_mode != Mode::Board) {
            addItems(lanePath, lane);
            continue;
        }
        const QString columnField = m_columnBy.value_or(statusField);
        for (const boardlayout::Group &column : columns().at(i)) {
            const QString columnPath = lanePath + column.name + u'\x1e';
            const QString title = grouped ? lane.name + QStringLiteral(" › ") + column.name : column.name;
            rows.append(BoardPageRow{BoardPageRow::Kind::Heading, columnPath, title, countOf(column.items.size()),
                                     groupColor(*shown, columnField, column), QString()});
            addItems(columnPath, column);
        }
    }
    setRows(std::move(rows));
}

const BoardItem *BoardPageModel::itemAt(const QModelIndex &index) const
{
    // Rows keep an item's id, not a pointer, so a row that outlives the store's list finds nothing
    // instead of dangling. The search is linear, and the result points into the store.
    const BoardPageRow *row = rowAt(index);
    const BoardItems *fetched = items();
    if (!row || row->kind != BoardPageRow::Kind::Item || !fetched)
        return nullptr;
    for (const BoardItem &item : fetched->items) {
        if (item.id == row->itemID)
            return &item;
    }
    return nullptr;
}

std::optional<boardlayout::ItemReference> BoardPageModel::referenceAt(const QModelIndex &index) const
{
    const BoardItem *item = itemAt(index);
    return item ? boardlayout::reference(*item, m_org) : std::nullopt;
}

QVariant BoardPageModel::data(const QModelIndex &index, int role) const
{
    const BoardPageRow *row = rowAt(index);
    if (!row)
        return {};
    // A heading's detail is its item count, an item's is its line of field values; both appear
    // only as a tool tip.
    switch (role) {
    case Qt::DisplayRole: return row->title;
    case Qt::ToolTipRole: return row->detail;
    default: return {};
    }
}
