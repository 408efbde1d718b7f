/*
 * Feeds a two-level item view: sections at the top, inbox rows beneath them, with cell values
 * computed on request from the rows. Two lists are kept in step: m_built holds the sections as
 * handed in, and m_sections holds the same sections with their rows in the chosen column order.
 * Every index, row count and cell reads m_sections, while firstOf reads m_built. New content
 * arrives through setSections, which either resets the model or reports just the rows that differ;
 * sort rebuilds m_sections from m_built and carries persistent indexes along.
 */
#include "pullrequests/InboxTableModel.h"

#include "foundation/NaturalOrder.h"
#include "details/DetailTexts.h"
#include "platform/Theme.h"
#include "pullrequests/PullRequestFilters.h"
#include "pullrequests/TableCells.h"
#include "ui/ChartPalette.h"
#include "ui/RelativeDateText.h"

#include <QLocale>
#include <QPoint>
#include <QUrl>
#include <QTimeZone>

#include <algorithm>

using Column = InboxTableModel::Column;

InboxTableModel::InboxTableModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

QString InboxTableModel::header(Column column)
{
    // Indexed by the enum's numeric value, so the entries must stay in the order of Column, with
    // one for each.
    static const char *const headers[] = {"Title", "Claude", "Repository", "Number", "Who", "Checks", "State", "Since", "Size"};
    return QString::fromLatin1(headers[int(column)]);
}

QString InboxTableModel::identifier(Column column)
{
    // Derived from the header text, so rewording a header changes the identifier too: "Repository"
    // gives "repository".
    return header(column).toLower();
}

bool InboxTableModel::sorts(Column column)
{
    // The badges come from m_badges and not from the row, so two rows hold nothing to compare in
    // this column.
    return column != Column::Claude;
}

bool InboxTableModel::lessThan(Column column, const InboxRow &a, const InboxRow &b)
{
    const auto text = [](const QString &x, const QString &y) { return naturalCompare(x, y) < 0; };
    switch (column) {
    case Column::Title: return text(a.title, b.title);
    case Column::Claude: return false;
    case Column::Repository: return text(a.repository(), b.repository());
    // A row without a number counts as -1, so it comes before #1 when ascending and after it when
    // descending.
    case Column::Number: return a.number().value_or(-1) < b.number().value_or(-1);
    case Column::Who: return text(a.whoSortKey(), b.whoSortKey());
    case Column::Checks: return a.checksSortValue() < b.checksSortValue();
    case Column::State: return text(a.state, b.state);
    case Column::Since: {
        // A missing date is replaced by one hundreds of millions of years back, so undated rows
        // lead in ascending order.
        const QDateTime past = QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::min() / 2, QTimeZone::utc());
        return a.since.value_or(past) < b.since.value_or(past);
    }
    case Column::Size: {
        // Orders by lines touched in total: 10 added and 5 removed compare as 15. A row without a
        // size gives -1, which keeps it apart from a change of 0 lines.
        const auto size = [](const InboxRow &row) { return row.size ? row.size->first + row.size->second : qint64(-1); };
        return size(a) < size(b);
    }
    }
    return false;
}

std::pair<int, int> InboxTableModel::widths(Column column)
{
    // Pairs of minimum and ideal in the order of Column, so a new column needs its entry at the
    // same position here as in the enum.
    static constexpr std::pair<int, int> widths[] = {{220, 420}, {60, 110}, {60, 100}, {50, 70}, {50, 70},
                                                     {60, 90},   {100, 200}, {70, 100}, {70, 90}};
    return widths[int(column)];
}

namespace {

//! Whether two rows of one item show alike in every column (the session's and the page it opens
//! aside, which no cell shows).
bool looksAlike(const InboxRow &a, const InboxRow &b)
{
    // Sizes first, since the loop below indexes both lists with the same position.
    if (a.people.size() != b.people.size())
        return false;
    for (qsizetype i = 0; i < a.people.size(); ++i)
        if (a.people[i].login != b.people[i].login || a.people[i].name != b.people[i].name)
            return false;
    return a.title == b.title && a.reference == b.reference && a.checks == b.checks && a.state == b.state
        && a.stateColor == b.stateColor && a.tint == b.tint && a.since == b.since && a.sinceLabel == b.sinceLabel
        && a.size == b.size && a.flags == b.flags;
}

//! Whether `a` and `b` hold the same items in the same sections, in the same order.
bool sameItems(const QList<InboxTableSection> &a, const QList<InboxTableSection> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype s = 0; s < a.size(); ++s) {
        // Equal row counts are established before the ids are compared, so b[s].rows[r] stays in
        // range. setSections relies on the same guarantee when it pairs old and new rows by
        // position.
        if (a[s].section != b[s].section || a[s].rows.size() != b[s].rows.size())
            return false;
        for (qsizetype r = 0; r < a[s].rows.size(); ++r)
            if (a[s].rows[r].id != b[s].rows[r].id)
                return false;
    }
    return true;
}

} // namespace

void InboxTableModel::setSections(QList<InboxTableSection> sections, const QDateTime &now)
{
    // Sorted before the comparison because m_sections is in sorted order too. If a changed value
    // moves a row under the current sort, the ids no longer line up and the reset path is taken.
    QList<InboxTableSection> shown = sorted(sections);
    if (!sameItems(m_sections, shown)) {
        // Both lists and the clock change between begin and end, so a view that asks again after
        // the reset finds them consistent.
        beginResetModel();
        m_built = std::move(sections);
        m_sections = std::move(shown);
        m_now = now;
        m_dates.setNow(now);
        endResetModel();
        return;
    }
    // The same items where they were (a detail's checks, the sync's next page, a key that kept
    // every row): the rows that look otherwise are told, and the view keeps its layout, its open
    // sections and its place, and draws those rows alone. A reset laid the table out again and
    // drew all of it.
    const QList<InboxTableSection> before = std::exchange(m_sections, std::move(shown));
    // Copied before setNow, because telling whether a row's age text changed needs the wording
    // under the old time as well as the new.
    const relative::DateTexts dates = m_dates;
    m_built = std::move(sections);
    m_now = now;
    m_dates.setNow(now);
    QList<QModelIndex> changed;
    for (qsizetype s = 0; s < m_sections.size(); ++s) {
        const QModelIndex parent = index(int(s), 0);
        const QList<InboxRow> &rows = m_sections[s].rows;
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const InboxRow &was = before[s].rows[r];
            const InboxRow &is = rows[r];
            // The date can be the same while its text moves on with the clock, so the two texts
            // are compared. When either date is missing this counts as the same age, and
            // looksAlike catches a date that appeared or vanished.
            const bool sameAge = !was.since || !is.since || dates.text(*was.since) == m_dates.text(*is.since);
            if (!looksAlike(was, is) || !sameAge)
                changed.append(index(int(r), 0, parent));
        }
    }
    // A view draws again only the cell a one-cell change names, but all it shows for a wider one:
    // a few rows are told cell by cell, many (a minute that ages them all) at once.
    constexpr qsizetype cellByCell = 64;
    // With 64 changed rows the loop at the end sends 64 × 9 = 576 one-cell signals; with 65 rows
    // this branch sends one range per section touched.
    if (changed.size() > cellByCell) {
        // A range names rows of one section.
        for (qsizetype first = 0; first < changed.size();) {
            // The changed rows were gathered section by section, so those with the same parent
            // stand next to each other. The range runs from the first to the last of them and may
            // cover unchanged rows: changes in rows 2 and 5 announce rows 2 to 5.
            qsizetype last = first;
            while (last + 1 < changed.size() && changed[last + 1].parent() == changed[first].parent())
                ++last;
            Q_EMIT dataChanged(changed[first], changed[last].siblingAtColumn(columns - 1));
            first = last + 1;
        }
        return;
    }
    for (const QModelIndex &row : std::as_const(changed))
        for (int column = 0; column < columns; ++column)
            Q_EMIT dataChanged(row.siblingAtColumn(column), row.siblingAtColumn(column));
}

// Null for a section header, an invalid index or a position out of range. The pointer leads into
// m_sections, so it must not be kept across setSections or sort, which replace that list.
const InboxRow *InboxTableModel::row(const QModelIndex &index) const
{
    if (!index.isValid() || index.internalId() == 0)
        return nullptr;
    const int section = int(index.internalId() - 1);
    if (section >= m_sections.size() || index.row() >= m_sections[section].rows.size())
        return nullptr;
    return &m_sections[section].rows[index.row()];
}

// The pointer leads into m_built and lasts only until the next setSections. Null when no row has
// one of the ids.
const InboxRow *InboxTableModel::firstOf(const QSet<QString> &ids) const
{
    // In each section's own order: the column sort does not decide which row acts.
    for (const InboxTableSection &section : m_built)
        for (const InboxRow &each : section.rows)
            if (ids.contains(each.id))
                return &each;
    return nullptr;
}

// The internal id tells the levels apart: 0 marks a section, and n + 1 marks a row under section
// n. The fourth row of the second section is therefore row 3 with internal id 2. The shift by one
// keeps rows of section 0 distinct from sections.
QModelIndex InboxTableModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= columns)
        return {};
    if (!parent.isValid())
        return row < m_sections.size() ? createIndex(row, column, quintptr(0)) : QModelIndex();
    // Item rows have no children, so a parent that is itself an item row yields an invalid index.
    if (parent.internalId() != 0 || parent.row() >= m_sections.size() || row >= m_sections[parent.row()].rows.size())
        return {};
    return createIndex(row, column, quintptr(parent.row() + 1));
}

QModelIndex InboxTableModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    // Undoes the shift made in index: internal id 2 leads back to section 1. The parent is given
    // in column 0, the only column that rowCount lets have children.
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int InboxTableModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_sections.size());
    // Only column 0 of a section has children, as Qt's tree models conventionally do; item rows
    // have none.
    if (parent.internalId() != 0 || parent.column() != 0 || parent.row() >= m_sections.size())
        return 0;
    return int(m_sections[parent.row()].rows.size());
}

int InboxTableModel::columnCount(const QModelIndex &) const
{
    return columns;
}

void InboxTableModel::setReviewBadges(const ReviewBadges *badges)
{
    // Drops the previous source's connections to this model before the new one is followed, so
    // that a replaced source no longer reaches it. m_badges is a QPointer and turns null by itself
    // if the source is destroyed.
    if (m_badges)
        disconnect(m_badges, nullptr, this, nullptr);
    m_badges = badges;
    if (badges)
        badges->follow(this, int(Column::Claude));
}

QVariant InboxTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // Section rows carry just their header text, in the first column.
    if (index.internalId() == 0)
        return role == Qt::DisplayRole && index.column() == 0 ? QVariant(m_sections[index.row()].header()) : QVariant();
    const InboxRow *item = row(index);
    if (!item)
        return {};
    const auto column = Column(index.column());
    // A review badge belongs to a pull request: keyed by its node id, not the row's.
    if (column == Column::Claude && m_badges)
        if (const std::optional<QString> pull = item->pullRequestId())
            if (const std::optional<QVariant> badge = m_badges->cell(*pull, role))
                return *badge;
    if (role == IdRole)
        return item->id;
    switch (column) {
    case Column::Title:
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole: return item->title;
        case tablecells::DotRole: return item->tint;
        default: return {};
        }
    case Column::Claude: return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    case Column::Repository:
    case Column::Number:
        switch (role) {
        case Qt::DisplayRole:
            if (column == Column::Repository)
                return item->repository();
            // The number is shown with its sign, as in "#42", and a row without one shows empty
            // text.
            return item->number() ? u'#' + QString::number(*item->number()) : QString();
        case Qt::ForegroundRole: return theme::color(ThemeColor::TextSecondary);
        case tablecells::DigitsRole: return column == Column::Number ? QVariant(true) : QVariant();
        default: return {};
        }
    case Column::Who:
        switch (role) {
        // The cell is painted from AvatarsRole; the names appear in the tooltip.
        case Qt::DisplayRole: return QString();
        case Qt::ToolTipRole: {
            QStringList names;
            for (const Person &person : item->people)
                names.append(pullrequestfilters::displayName(person));
            return names.join(QStringLiteral(", "));
        }
        case tablecells::AvatarsRole: {
            QVariantList pictures;
            for (const Person &person : item->people)
                pictures.append(person.avatarUrl ? person.avatarUrl->toUrl() : QUrl());
            return pictures;
        }
        default: return {};
        }
    case Column::Checks: {
        // Without checks the cell has empty text and no colour or symbol. Returning here also
        // protects the dereferences below; Since and Size do the same.
        if (!item->checks)
            return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
        const detailtexts::ChecksLook look = detailtexts::checksLook(*item->checks);
        switch (role) {
        case Qt::DisplayRole: return look.text;
        case Qt::ForegroundRole:
        case tablecells::SymbolColorRole: return tablecells::checksColor(*item->checks);
        case tablecells::SymbolRole: return look.symbol;
        default: return {};
        }
    }
    case Column::State:
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole: return item->state;
        case Qt::ForegroundRole: return item->stateColor;
        // Symbol, colour and help all hang on the flags being non-empty, so they appear and vanish
        // together. The help lists one flag per line.
        case tablecells::SymbolRole: return item->flags.isEmpty() ? QVariant() : QVariant(tablecells::flagSymbol);
        case tablecells::SymbolColorRole: return item->flags.isEmpty() ? QVariant() : QVariant(chart::amber());
        case tablecells::SymbolHelpRole: return item->flags.isEmpty() ? QVariant() : QVariant(item->flags.join(u'\n'));
        default: return {};
        }
    case Column::Since:
        if (!item->since)
            return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
        switch (role) {
        // Worded against the time last given to setSections, not the clock at painting, so the
        // text changes only when setSections announces it.
        case Qt::DisplayRole: return m_dates.text(*item->since);
        case Qt::ForegroundRole: return theme::color(ThemeColor::TextSecondary);
        case Qt::ToolTipRole: return item->sinceLabel + u' ' + relative::helpText(*item->since, QTimeZone::systemTimeZone(), QLocale());
        default: return {};
        }
    case Column::Size:
        if (!item->size)
            return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
        switch (role) {
        case Qt::DisplayRole: return tablecells::addedText(item->size->first) + u' ' + tablecells::removedText(item->size->second);
        // The two counts travel as a point: x is the lines added, y the lines removed.
        case tablecells::LinesRole: return QPoint(int(item->size->first), int(item->size->second));
        default: return {};
        }
    }
    return {};
}

QVariant InboxTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columns)
        return {};
    return header(Column(section));
}

void InboxTableModel::sort(int column, Qt::SortOrder order)
{
    // An unsortable or out-of-range column, -1 included, leaves the present order as it is.
    if (column < 0 || column >= columns || !sorts(Column(column)))
        return;
    // A change of layout, not a reset: the sections stay open and the selection follows its rows.
    Q_EMIT layoutAboutToBeChanged();
    // Taken after layoutAboutToBeChanged, since views may create persistent indexes in answer to
    // that signal.
    const QModelIndexList before = persistentIndexList();
    QStringList ids;
    // Ids are noted before the rows move, because an index is only a position. Section headers get
    // an empty id and stay put, as sorting never reorders sections.
    for (const QModelIndex &each : before)
        ids.append(row(each) ? row(each)->id : QString());
    m_sort = std::pair{column, order};
    applySort();
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i) {
        QModelIndex moved = before[i];
        if (!ids[i].isEmpty()) {
            const int section = before[i].parent().row();
            const QList<InboxRow> &rows = m_sections[section].rows;
            const auto found = std::find_if(rows.cbegin(), rows.cend(), [&](const InboxRow &each) { return each.id == ids[i]; });
            // The item is looked up by id within its own section and keeps its column. If it stood
            // in row 0 and now stands in row 4, the index moves to row 4.
            moved = index(int(found - rows.cbegin()), before[i].column(), index(section, 0));
        }
        after.append(moved);
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged();
}

void InboxTableModel::applySort()
{
    // Starts from m_built each time, not from the last order shown, so ties fall back to the order
    // handed in and not to that of an earlier sort.
    m_sections = sorted(m_built);
}

QList<InboxTableSection> InboxTableModel::sorted(QList<InboxTableSection> sections) const
{
    // Until sort has accepted a column, the rows stay in the order they were given.
    if (!m_sort)
        return sections;
    const auto column = Column(m_sort->first);
    const bool descending = m_sort->second == Qt::DescendingOrder;
    for (InboxTableSection &section : sections)
        std::stable_sort(section.rows.begin(), section.rows.end(), [column, descending](const InboxRow &a, const InboxRow &b) {
            // Descending swaps the arguments instead of reversing the result. Equal rows thus keep
            // their given order in both directions, which the stable sort preserves.
            return descending ? lessThan(column, b, a) : lessThan(column, a, b);
        });
    return sections;
}
