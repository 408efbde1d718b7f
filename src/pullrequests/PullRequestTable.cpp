#include "pullrequests/PullRequestTable.h"


#include "details/SnapshotItems.h"
#include "foundation/NaturalOrder.h"
#include "platform/Theme.h"
#include "ui/RelativeDateText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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
    return pr->author ? pullrequestfilters::displayName(*pr->author).toLower() : QString();
}

QList<Person> PullRequestTableRow::allReviewers() const
{
    QList<Person> people;
    QSet<QString> seen;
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
    PullRequestTableContent content;
    QList<PullRequestTableRow> openRows;
    QList<PullRequestTableRow> mergedRows;
    for (const QList<const PullRequest *> *list : {&open, &merged})
        for (const PullRequest *pull : *list) {
            if (!PullRequestFilters::includes(filters.state, *pull))
                continue;
            content.statePool.append(pull);
            if (!filters.matches(*pull))
                continue;
            ++content.filteredCount;
            (pull->mergedAt ? mergedRows : openRows).append(PullRequestTableRow{pull});
        }
    std::stable_sort(openRows.begin(), openRows.end(), [](const PullRequestTableRow &a, const PullRequestTableRow &b) {
        return a.pr->updatedAt > b.pr->updatedAt;
    });
    std::stable_sort(mergedRows.begin(), mergedRows.end(),
                     [](const PullRequestTableRow &a, const PullRequestTableRow &b) { return *a.pr->mergedAt > *b.pr->mergedAt; });
    if (filters.state != PullRequestFilters::State::Merged && !openRows.isEmpty())
        content.sections.append({QStringLiteral("Open"), std::move(openRows)});
    if (filters.state != PullRequestFilters::State::Open && !mergedRows.isEmpty())
        content.sections.append({QStringLiteral("Merged in the last ") + QString::number(lookbackDays) + QStringLiteral(" days"),
                                 std::move(mergedRows)});
    return content;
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

QList<Column> decodeColumns(const QByteArray &data)
{
    QList<Column> all;
    for (const ColumnInfo &each : columns)
        all.append(each.column);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (data.isEmpty() || error.error != QJsonParseError::NoError || !document.isObject())
        return all;
    const QJsonValue shown = document.object().value(QStringLiteral("shown"));
    if (!shown.isArray())
        return all;
    QList<Column> result;
    for (const QJsonValue &value : shown.toArray()) {
        const auto found = std::find_if(columns.cbegin(), columns.cend(), [&value](const ColumnInfo &each) {
            return value.toString() == QLatin1String(each.identifier);
        });
        if (found == columns.cend() || result.contains(found->column))
            return all;
        result.append(found->column);
    }
    return result.isEmpty() ? all : result;
}

QByteArray encodeColumns(const QList<Column> &shown)
{
    QJsonArray list;
    for (Column column : shown)
        list.append(identifier(column));
    return QJsonDocument(QJsonObject{{QStringLiteral("shown"), list}}).toJson(QJsonDocument::Compact);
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

void PullRequestTableModel::setContent(PullRequestTableContent content, const QSet<QString> &hidden, const QDateTime &now)
{
    beginResetModel();
    m_content = std::move(content);
    m_built.clear();
    for (const PullRequestTableSection &section : m_content.sections)
        m_built.append(section.rows);
    m_hidden = hidden;
    m_now = now;
    applySort();
    endResetModel();
}

void PullRequestTableModel::setHidden(const QSet<QString> &hidden)
{
    m_hidden = hidden;
    for (int section = 0; section < m_content.sections.size(); ++section) {
        const QModelIndex parentIndex = index(section, 0);
        const int rows = int(m_content.sections[section].rows.size());
        if (rows > 0)
            Q_EMIT dataChanged(index(0, 0, parentIndex), index(rows - 1, pullrequesttable::columnCount - 1, parentIndex));
    }
}

void PullRequestTableModel::setReviewBadges(const ReviewBadges *badges)
{
    if (m_badges)
        disconnect(m_badges, nullptr, this, nullptr);
    m_badges = badges;
    if (badges)
        badges->follow(this, int(pullrequesttable::Column::Claude));
}

const PullRequest *PullRequestTableModel::pullRequest(const QModelIndex &index) const
{
    if (!index.isValid() || !index.parent().isValid())
        return nullptr;
    const int section = index.parent().row();
    if (section >= m_content.sections.size() || index.row() >= m_content.sections[section].rows.size())
        return nullptr;
    return m_content.sections[section].rows[index.row()].pr;
}

const PullRequest *PullRequestTableModel::firstOf(const QSet<QString> &ids) const
{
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
    if (parent.internalId() != 0 || section >= m_content.sections.size() || row >= m_content.sections[section].rows.size())
        return {};
    return createIndex(row, column, quintptr(section + 1));
}

QModelIndex PullRequestTableModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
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
    if (column == Column::Claude && m_badges)
        if (const std::optional<QVariant> badge = m_badges->cell(pull->id, role))
            return *badge;
    switch (role) {
    case IdRole: return pull->id;
    case HiddenRole: return m_hidden.contains(pull->id);
    case StatusColorRole: return int(pull->statusColorRole());
    case StaleRole: return column == Column::Status && isStale(*pull, m_now);
    case PeopleRole: {
        QStringList logins;
        if (column == Column::Author && pull->author)
            logins.append(pull->author->login);
        if (column == Column::Reviewers)
            for (const Person &person : row.allReviewers())
                logins.append(person.login);
        return logins;
    }
    case Qt::DisplayRole:
        switch (column) {
        case Column::Title: return pull->title;
        case Column::Claude: return QString();
        case Column::Repository: return row.repository();
        case Column::Number: return u'#' + QString::number(pull->number);
        case Column::Author: return pull->author ? pullrequestfilters::displayName(*pull->author) : QString();
        case Column::Reviewers: return QString();
        case Column::Status: return pull->statusLabel();
        case Column::Linked: return pull->linkedIssues.isEmpty() ? QString() : QString::number(pull->linkedIssues.size());
        case Column::Updated: return relative::dateText(row.updated(), m_now, QTimeZone::systemTimeZone());
        case Column::Size:
            return u'+' + QString::number(pull->additions) + QStringLiteral(" \u2212") + QString::number(pull->deletions);
        }
        return {};
    case Qt::ToolTipRole:
        switch (column) {
        case Column::Title: return pull->title;
        case Column::Author: return pull->author ? pullrequestfilters::displayName(*pull->author) : QString();
        case Column::Reviewers: {
            QStringList names;
            for (const Person &person : row.allReviewers())
                names.append(pullrequestfilters::displayName(person));
            return names.join(QStringLiteral(", "));
        }
        case Column::Status: return isStale(*pull, m_now) ? staleHelp() : QString();
        case Column::Linked: return linkedHelp(*pull);
        case Column::Updated: return pull->isMerged() ? QStringLiteral("Merged") : QStringLiteral("Last updated");
        default: return {};
        }
    default: return {};
    }
}

QVariant PullRequestTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= pullrequesttable::columnCount)
        return {};
    return pullrequesttable::header(Column(section));
}

void PullRequestTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= pullrequesttable::columnCount || !pullrequesttable::sorts(Column(column)))
        return;
    Q_EMIT layoutAboutToBeChanged();
    m_sort = std::pair{column, order};
    const QModelIndexList before = persistentIndexList();
    QList<QString> ids;
    for (const QModelIndex &each : before)
        ids.append(pullRequest(each) ? pullRequest(each)->id : QString());
    applySort();
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i) {
        QModelIndex moved = before[i];
        if (!ids[i].isEmpty()) {
            const int section = before[i].parent().row();
            const QList<PullRequestTableRow> &rows = m_content.sections[section].rows;
            const auto found = std::find_if(rows.cbegin(), rows.cend(),
                                            [&](const PullRequestTableRow &row) { return row.id() == ids[i]; });
            moved = index(int(found - rows.cbegin()), before[i].column(), index(section, 0));
        }
        after.append(moved);
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged();
}

void PullRequestTableModel::applySort()
{
    for (int section = 0; section < m_content.sections.size(); ++section) {
        QList<PullRequestTableRow> rows = m_built[section];
        if (m_sort) {
            const auto column = Column(m_sort->first);
            const bool descending = m_sort->second == Qt::DescendingOrder;
            std::stable_sort(rows.begin(), rows.end(), [column, descending](const PullRequestTableRow &a, const PullRequestTableRow &b) {
                return descending ? pullrequesttable::lessThan(column, b, a) : pullrequesttable::lessThan(column, a, b);
            });
        }
        m_content.sections[section].rows = std::move(rows);
    }
}
