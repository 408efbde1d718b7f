/*
 * Builds the pull-request table and serves it to a view as a two-level tree. build() tests each
 * pull request against the filters and sorts the passing ones into sections; setContent() takes
 * that result, keeps the rows as built beside the rows as shown, and applySort() derives the
 * second from the first. data() then answers each cell from the shown rows, the hidden ids, the
 * review badges and the moment given to setNow(). Rows hold plain pointers, so the pull requests
 * must outlive the content and the model's use of it.
 */
#include "pullrequests/PullRequestTable.h"


#include "details/SnapshotItems.h"
#include "foundation/NaturalOrder.h"
#include "platform/Theme.h"
#include "pullrequests/TableCells.h"
#include "ui/ColumnChoice.h"
#include "ui/RelativeDateText.h"

#include <QPoint>
#include <QUrl>
#include <QTimeZone>

#include <algorithm>
#include <array>

using pullrequesttable::Column;

QString PullRequestTableRow::repository() const
{
    return pullrequestfilters::repositoryName(pr->repo);
}

QString PullRequestTableRow::author() const
{
    // Lower case serves the sort key only; the Author cell shows the display name as it is.
    return pr->author ? pullrequestfilters::displayName(*pr->author).toLower() : QString();
}

QList<Person> PullRequestTableRow::allReviewers() const
{
    QList<Person> people;
    QSet<QString> seen;
    // Requested reviewers come first, so they keep their place when they also reviewed: requested
    // a, b and reviewers b, c give a, b, c. reviewerCount() is the size of this list, here 3, so
    // sorting agrees with the pictures shown.
    for (const QList<Person> *list : {&pr->requestedReviewers, &pr->reviewers})
        for (const Person &person : *list)
            if (!seen.contains(person.login)) {
                seen.insert(person.login);
                people.append(person);
            }
    return people;
}

QString PullRequestTableContent::emptyTitle() const
{
    if (filteredCount > 0)
        return {};
    return statePool.isEmpty() ? QStringLiteral("No pull requests") : QStringLiteral("No pull requests match");
}

namespace pullrequesttable {

PullRequestTableContent build(const QList<const PullRequest *> &open, const QList<const PullRequest *> &merged,
                              qint64 lookbackDays, const PullRequestFilters &filters)
{
    // This index lives for one call, so every text is made anew each time; the overload below
    // reuses the texts of an index that is kept. The content still points at the pull requests
    // after the index is gone.
    PullRequestSearchIndex index;
    index.update(open, merged);
    return build(index, lookbackDays, filters);
}

PullRequestTableContent build(const PullRequestSearchIndex &index, qint64 lookbackDays, const PullRequestFilters &filters)
{
    using Passes = PullRequestTableContent::Passes;
    PullRequestTableContent content;
    const QList<const PullRequest *> &pulls = index.pulls();
    const QStringList words = pullrequestsearch::words(filters.search);
    // What each indexed pull request passes, by its position; those out of the state pass nothing.
    QList<Passes> passesAt(pulls.size(), 0);
    for (qsizetype position = 0; position < pulls.size(); ++position) {
        const PullRequest &pull = *pulls[position];
        // A skipped position keeps 0 in passesAt, which never equals passesAll, so rows() leaves
        // it out as well.
        if (!PullRequestFilters::includes(filters.state, pull))
            continue;
        Passes passes = 0;
        // All tests run even after one has failed, because options() needs to know which ones each
        // pull request passes.
        for (PullRequestFilters::Key key : PullRequestFilters::allKeys)
            if (filters.passes(key, pull))
                passes |= PullRequestTableContent::keyBit(key);
        if (words.isEmpty() || pullrequestsearch::matches(words, index.text(position)))
            passes |= PullRequestTableContent::searchBit;
        content.statePool.append(&pull);
        content.passes.append(passes);
        passesAt[position] = passes;
    }
    // Walking an order the index has already sorted gives rows in table order with no sort here.
    const auto rows = [&](const QList<qsizetype> &order) {
        QList<PullRequestTableRow> listed;
        for (qsizetype position : order)
            if (passesAt[position] == PullRequestTableContent::passesAll)
                listed.append(PullRequestTableRow{pulls[position]});
        return listed;
    };
    QList<PullRequestTableRow> openRows = rows(index.openOrder());
    QList<PullRequestTableRow> mergedRows = rows(index.mergedOrder());
    // Read the sizes before the lists are moved into their sections below.
    content.filteredCount = openRows.size() + mergedRows.size();
    if (filters.state != PullRequestFilters::State::Merged && !openRows.isEmpty())
        content.sections.append({QStringLiteral("Open"), std::move(openRows)});
    // lookbackDays only words the title; no pull request is dropped here for its age.
    if (filters.state != PullRequestFilters::State::Open && !mergedRows.isEmpty())
        content.sections.append({QStringLiteral("Merged in the last ") + QString::number(lookbackDays) + QStringLiteral(" days"),
                                 std::move(mergedRows)});
    return content;
}

// Leaves the key's own test out, so its menu still counts pull requests that its present choice
// removes. With three keys and the search, passesAll is 15; for the key with bit 2 the wanted bits
// are 13. Passes of 13 count, passes of 9 do not. `passes` must run parallel to `statePool`.
FilterOptions options(PullRequestFilters::Key key, const QList<const PullRequest *> &statePool,
                      const QList<PullRequestTableContent::Passes> &passes, const std::optional<QString> &me)
{
    // Every test but the key's own.
    const auto wanted = PullRequestTableContent::Passes(PullRequestTableContent::passesAll & ~PullRequestTableContent::keyBit(key));
    QList<const PullRequest *> passing;
    for (qsizetype i = 0; i < statePool.size(); ++i)
        if ((passes[i] & wanted) == wanted)
            passing.append(statePool[i]);
    return PullRequestFilters::count(key, passing, me);
}

namespace {

struct ColumnInfo
{
    Column column;
    const char *header;
    const char *identifier;
    int minimum;
    int ideal;
};

// The entries must stand in the order of Column, since info() uses the enum value as the index.
// The identifiers are what the stored column choice is written with, so changing one affects
// choices already stored. The two numbers are the minimum and ideal widths.
constexpr std::array<ColumnInfo, columnCount> columns{{
    {Column::Title, "Title", "title", 220, 440},
    {Column::Claude, "Claude", "claude", 60, 110},
    {Column::Repository, "Repository", "repository", 60, 100},
    {Column::Number, "Number", "number", 50, 70},
    {Column::Author, "Author", "author", 80, 140},
    {Column::Reviewers, "Reviewers", "reviewers", 60, 90},
    {Column::Status, "Status", "status", 90, 150},
    {Column::Linked, "Linked", "linked", 50, 60},
    {Column::Updated, "Updated", "updated", 70, 100},
    {Column::Size, "Size", "size", 70, 90},
}};

const ColumnInfo &info(Column column)
{
    return columns[size_t(column)];
}

template<typename T>
bool lessBy(const T &a, const T &b)
{
    return a < b;
}

bool lessText(const QString &a, const QString &b)
{
    return naturalCompare(a, b) < 0;
}

} // namespace

QString header(Column column)
{
    return QString::fromLatin1(info(column).header);
}

QString identifier(Column column)
{
    return QString::fromLatin1(info(column).identifier);
}

std::pair<int, int> widths(Column column)
{
    return {info(column).minimum, info(column).ideal};
}

bool sorts(Column column)
{
    return column != Column::Claude;
}

bool lessThan(Column column, const PullRequestTableRow &a, const PullRequestTableRow &b)
{
    switch (column) {
    case Column::Title: return lessText(a.title(), b.title());
    // No row is less than another, so all of them tie and a stable sort would leave them in place.
    case Column::Claude: return false;
    case Column::Repository: return lessText(a.repository(), b.repository());
    case Column::Number: return lessBy(a.number(), b.number());
    case Column::Author: return lessText(a.author(), b.author());
    case Column::Reviewers: return lessBy(a.reviewerCount(), b.reviewerCount());
    case Column::Status: return lessText(a.status(), b.status());
    case Column::Linked: return lessBy(a.linkedCount(), b.linkedCount());
    case Column::Updated: return lessBy(a.updated(), b.updated());
    case Column::Size: return lessBy(a.size(), b.size());
    }
    return false;
}

QStringList identifiers()
{
    QStringList all;
    for (const ColumnInfo &each : columns)
        all.append(QString::fromLatin1(each.identifier));
    return all;
}

QList<Column> decodeColumns(const QByteArray &data)
{
    QList<Column> shown;
    // The decoded numbers are positions in identifiers(), which follows the order of `columns`,
    // and so can be cast to Column. encodeColumns() does the reverse.
    for (int column : columnchoice::decode(data, identifiers()))
        shown.append(Column(column));
    return shown;
}

QByteArray encodeColumns(const QList<Column> &shown)
{
    QList<int> indexes;
    for (Column column : shown)
        indexes.append(int(column));
    return columnchoice::encode(indexes, identifiers());
}

QString linkedHelp(const PullRequest &pull)
{
    QStringList numbers;
    for (const LinkedItem &item : pull.linkedIssues)
        numbers.append(u'#' + QString::number(item.number));
    return numbers.join(QStringLiteral(", "));
}

QString staleHelp()
{
    return QStringLiteral("No activity for ") + QString::number(staleDays) + QStringLiteral(" days");
}

} // namespace pullrequesttable

PullRequestTableModel::PullRequestTableModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

namespace {

//! Whether the two list the same rows in the same sections.
bool sameRows(const QList<PullRequestTableSection> &a, const QList<QList<PullRequestTableRow>> &built)
{
    if (a.size() != built.size())
        return false;
    for (qsizetype section = 0; section < a.size(); ++section) {
        const QList<PullRequestTableRow> &rows = a[section].rows;
        // Rows are compared by address, not by id: a new snapshot with the same pull requests in
        // new objects counts as different and leads to a reset, which replaces the old pointers.
        if (!std::equal(rows.cbegin(), rows.cend(), built[section].cbegin(), built[section].cend(),
                        [](const PullRequestTableRow &x, const PullRequestTableRow &y) { return x.pr == y.pr; }))
            return false;
    }
    return true;
}

} // namespace

void PullRequestTableModel::setContent(PullRequestTableContent content, const QSet<QString> &hidden, const QDateTime &now)
{
    // A key that leaves the same rows (a longer word matching the same ones, or still none) changes
    // no row: the view keeps its rows, and its owner draws them again, their ages counted from `now`.
    // (Announcing every row as changed made the view measure each of them, at more than a reset.)
    const bool sameListing = sameRows(content.sections, m_built) && [&] {
        // Runs only once sameRows() has found equal section counts, so the same index is valid in
        // both contents.
        for (qsizetype section = 0; section < content.sections.size(); ++section)
            if (content.sections[section].title != m_content.sections[section].title)
                return false;
        return true;
    }();
    if (sameListing) {
        // The new content arrives in built order while the view shows the sorted one, so the shown
        // rows are set aside before m_content is replaced. m_built needs no change, as it already
        // equals the new rows.
        const QList<PullRequestTableSection> shown = m_content.sections;
        m_content = std::move(content);
        // Each section's rows stay in the order shown.
        for (qsizetype section = 0; section < shown.size(); ++section)
            m_content.sections[section].rows = shown[section].rows;
        // The time is set before setHidden() announces changes, so that a cell read in answer
        // already uses it.
        setNow(now);
        if (hidden != m_hidden)
            setHidden(hidden);
        return;
    }
    // Everything the view can ask about changes between the begin and end of the reset, as its old
    // indexes no longer apply.
    beginResetModel();
    m_content = std::move(content);
    m_built.clear();
    // Must be filled before applySort(), which reads m_built for each section. The chosen sort
    // column outlives the content and is applied again there.
    for (const PullRequestTableSection &section : m_content.sections)
        m_built.append(section.rows);
    m_hidden = hidden;
    setNow(now);
    applySort();
    endResetModel();
}

void PullRequestTableModel::setNow(const QDateTime &now)
{
    // An invalid time is never treated as unchanged, so the cutoff and the date texts are made
    // even if the first moment given is invalid.
    if (now == m_now && m_now.isValid())
        return;
    m_now = now;
    // The cutoff and the date texts move together, so a row's age and its stale mark count from
    // the same moment. No signal is sent from here; redrawing is left to the caller.
    m_stale = StaleCutoff(now);
    m_dates.setNow(now);
}

void PullRequestTableModel::setHidden(const QSet<QString> &hidden)
{
    m_hidden = hidden;
    for (int section = 0; section < m_content.sections.size(); ++section) {
        const QModelIndex parentIndex = index(section, 0);
        const int rows = int(m_content.sections[section].rows.size());
        // One signal for each section, since the two corners of a change must share a parent. A
        // section of 3 rows reports from row 0, column 0 to row 2, column 9.
        if (rows > 0)
            Q_EMIT dataChanged(index(0, 0, parentIndex), index(rows - 1, pullrequesttable::columnCount - 1, parentIndex));
    }
}

void PullRequestTableModel::setReviewBadges(const ReviewBadges *badges)
{
    // Cuts the former source's signals to this model before another is followed. m_badges is a
    // QPointer and turns null when the badges are destroyed, so neither this nor data() touches a
    // dead object.
    if (m_badges)
        disconnect(m_badges, nullptr, this, nullptr);
    m_badges = badges;
    if (badges)
        badges->follow(this, int(pullrequesttable::Column::Claude));
}

const PullRequest *PullRequestTableModel::pullRequest(const QModelIndex &index) const
{
    // A section's row has no parent and therefore gives null here.
    if (!index.isValid() || !index.parent().isValid())
        return nullptr;
    const int section = index.parent().row();
    if (section >= m_content.sections.size() || index.row() >= m_content.sections[section].rows.size())
        return nullptr;
    return m_content.sections[section].rows[index.row()].pr;
}

const PullRequest *PullRequestTableModel::firstOf(const QSet<QString> &ids) const
{
    // Goes by the rows as shown, so after a sort another pull request may come first.
    for (const PullRequestTableSection &section : m_content.sections)
        for (const PullRequestTableRow &row : section.rows)
            if (ids.contains(row.id()))
                return row.pr;
    return nullptr;
}

QModelIndex PullRequestTableModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= pullrequesttable::columnCount)
        return {};
    if (!parent.isValid())
        return row < m_content.sections.size() ? createIndex(row, column, quintptr(0)) : QModelIndex();
    // A pull request's row keeps its section's number, plus one, as its internal id.
    const int section = parent.row();
    // A non-zero internal id marks the parent as a pull request, which has no rows under it.
    if (parent.internalId() != 0 || section >= m_content.sections.size() || row >= m_content.sections[section].rows.size())
        return {};
    // The added one keeps 0 free to mark section rows. A pull request in section 1 gets internal
    // id 2, and parent() takes one off to reach row 1 again.
    return createIndex(row, column, quintptr(section + 1));
}

QModelIndex PullRequestTableModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    // The parent is always given in column 0, the only column for which rowCount() reports
    // children.
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int PullRequestTableModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_content.sections.size());
    if (parent.internalId() != 0 || parent.column() != 0 || parent.row() >= m_content.sections.size())
        return 0;
    return int(m_content.sections[parent.row()].rows.size());
}

int PullRequestTableModel::columnCount(const QModelIndex &) const
{
    return pullrequesttable::columnCount;
}

QVariant PullRequestTableModel::data(const QModelIndex &index, int role) const
{
    using namespace pullrequesttable;
    if (!index.isValid())
        return {};
    // Section rows answer for their text in the first column and nothing else.
    if (index.internalId() == 0) {
        if (role == Qt::DisplayRole && index.column() == 0 && index.row() < m_content.sections.size())
            return m_content.sections[index.row()].header();
        return {};
    }
    const PullRequest *pull = pullRequest(index);
    if (!pull)
        return {};
    const PullRequestTableRow row{pull};
    const auto column = Column(index.column());
    // The badges are asked first, for every role; only when they give no answer for a role does
    // the cell fall through to the answers below.
    if (column == Column::Claude && m_badges)
        if (const std::optional<QVariant> badge = m_badges->cell(pull->id, role))
            return *badge;
    const bool hidden = m_hidden.contains(pull->id);
    // These roles are settled before the switch on the column, because the id and the hidden state
    // are the same in all cells of a row. Staleness is reported by the Status cell alone.
    switch (role) {
    case IdRole: return pull->id;
    case HiddenRole:
    case tablecells::FadedRole: return hidden;
    case StaleRole: return column == Column::Status && m_stale.isStale(*pull);
    default: break;
    }
    const auto people = [](const QList<Person> &list) {
        QVariantList pictures;
        // Someone without a picture still gets an empty URL, so the list keeps one entry per
        // person in the same order.
        for (const Person &person : list)
            pictures.append(person.avatarUrl ? person.avatarUrl->toUrl() : QUrl());
        return pictures;
    };
    const QColor secondary = theme::color(ThemeColor::TextSecondary);
    switch (column) {
    case Column::Title:
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole: return pull->title;
        case tablecells::DotRole: return theme::color(pull->statusColorRole());
        default: return {};
        }
    case Column::Claude: return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    case Column::Repository:
    case Column::Number:
        switch (role) {
        case Qt::DisplayRole: return column == Column::Repository ? row.repository() : u'#' + QString::number(pull->number);
        case Qt::ForegroundRole: return secondary;
        case tablecells::DigitsRole: return column == Column::Number ? QVariant(true) : QVariant();
        default: return {};
        }
    case Column::Author: {
        // Returns before the author is read, as the code below dereferences it.
        if (!pull->author)
            return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
        const QString name = pullrequestfilters::displayName(*pull->author);
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole: return name;
        case tablecells::AvatarsRole: return people({*pull->author});
        default: return {};
        }
    }
    case Column::Reviewers:
        switch (role) {
        // The text is empty because the people are shown as pictures; their names appear in the
        // tooltip, in the same order.
        case Qt::DisplayRole: return QString();
        case Qt::ToolTipRole: {
            QStringList names;
            for (const Person &person : row.allReviewers())
                names.append(pullrequestfilters::displayName(person));
            return names.join(QStringLiteral(", "));
        }
        case tablecells::AvatarsRole: return people(row.allReviewers());
        default: return {};
        }
    case Column::Status: {
        // One result drives the tooltip, symbol and colour, so the mark and its explanation appear
        // together.
        const bool stale = m_stale.isStale(*pull);
        switch (role) {
        case Qt::DisplayRole: return pull->statusLabel();
        case Qt::ForegroundRole: return theme::color(pull->statusColorRole());
        case Qt::ToolTipRole:
        case tablecells::TrailingHelpRole: return stale ? staleHelp() : QString();
        case tablecells::TrailingSymbolRole: return stale ? QVariant(tablecells::staleSymbol) : QVariant();
        case tablecells::TrailingColorRole: return stale ? QVariant(theme::color(ThemeColor::Orange)) : QVariant();
        default: return {};
        }
    }
    case Column::Linked:
        if (pull->linkedIssues.isEmpty())
            return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
        switch (role) {
        case Qt::DisplayRole: return QString::number(pull->linkedIssues.size());
        case Qt::ForegroundRole:
        case tablecells::SymbolColorRole: return secondary;
        case tablecells::SymbolRole: return QStringLiteral("link");
        case Qt::ToolTipRole: return linkedHelp(*pull);
        default: return {};
        }
    case Column::Updated:
        switch (role) {
        // Shows the merge time for a merged pull request and the last update otherwise, relative
        // to the moment from setNow(). The Updated column sorts by the same value.
        case Qt::DisplayRole: return m_dates.text(row.updated());
        case Qt::ForegroundRole: return secondary;
        case Qt::ToolTipRole: return pull->isMerged() ? QStringLiteral("Merged") : QStringLiteral("Last updated");
        default: return {};
        }
    case Column::Size:
        switch (role) {
        case Qt::DisplayRole: return tablecells::addedText(pull->additions) + u' ' + tablecells::removedText(pull->deletions);
        case tablecells::LinesRole: return QPoint(int(pull->additions), int(pull->deletions));
        default: return {};
        }
    }
    return {};
}

QVariant PullRequestTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= pullrequesttable::columnCount)
        return {};
    return pullrequesttable::header(Column(section));
}

void PullRequestTableModel::sort(int column, Qt::SortOrder order)
{
    // Returns before m_sort is touched, so asking for the Claude column keeps the sort already in
    // force.
    if (column < 0 || column >= pullrequesttable::columnCount || !pullrequesttable::sorts(Column(column)))
        return;
    // Has to come before the persistent indexes are read, because views may create some in answer
    // to this signal.
    Q_EMIT layoutAboutToBeChanged();
    m_sort = std::pair{column, order};
    const QModelIndexList before = persistentIndexList();
    QList<QString> ids;
    // Ids are noted before the rows move, since an index finds its pull request by row number and
    // would reach another one afterwards. Section rows get an empty id and stay where they are.
    for (const QModelIndex &each : before)
        ids.append(pullRequest(each) ? pullRequest(each)->id : QString());
    applySort();
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i) {
        QModelIndex moved = before[i];
        if (!ids[i].isEmpty()) {
            const int section = before[i].parent().row();
            const QList<PullRequestTableRow> &rows = m_content.sections[section].rows;
            // Sorting only reorders rows within a section, so the id is still there. If x stood
            // first in x, y, z and the order becomes z, x, y, its index moves from row 0 to row 1.
            const auto found = std::find_if(rows.cbegin(), rows.cend(),
                                            [&](const PullRequestTableRow &row) { return row.id() == ids[i]; });
            moved = index(int(found - rows.cbegin()), before[i].column(), index(section, 0));
        }
        after.append(moved);
    }
    // Selections and other persistent indexes must point at the new rows before layoutChanged()
    // lets the view read them.
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged();
}

void PullRequestTableModel::applySort()
{
    for (int section = 0; section < m_content.sections.size(); ++section) {
        // Starts from the built order and not the shown one, so an earlier sort leaves no trace in
        // how ties fall. Without a chosen column this restores the built order.
        QList<PullRequestTableRow> rows = m_built[section];
        if (m_sort) {
            const auto column = Column(m_sort->first);
            const bool descending = m_sort->second == Qt::DescendingOrder;
            std::stable_sort(rows.begin(), rows.end(), [column, descending](const PullRequestTableRow &a, const PullRequestTableRow &b) {
                // Descending swaps the arguments instead of reversing the result, so ties still
                // keep the built order: numbers 5, 7, 7 become 7, 7, 5 with the two sevens in
                // their first order. Negating lessThan() would call equal rows less than each
                // other, which std::stable_sort does not allow.
                return descending ? pullrequesttable::lessThan(column, b, a) : pullrequesttable::lessThan(column, a, b);
            });
        }
        m_content.sections[section].rows = std::move(rows);
    }
}
