/*
 * Turns timeline items into rows with their texts worked out in advance, and takes the reader's
 * actions as writes to roles. The rows derive from three things, the items, the options and the
 * set of unfolded identities, so a change to any of them has to be followed by publish(), which
 * rebuilds them all. Writing a person, link or commit alters nothing here and only emits a signal;
 * writing Unfolded changes the set and publishes again.
 */
#include "issues/TimelineListModel.h"
#include "foundation/Dates.h"

#include <QLocale>

// Converted to the local zone before the date is dropped: 09:00 UTC reads as 11:00 two hours east.
QString timelineTimeText(const QDateTime &at)
{
    return dates::shortTime(at.toLocalTime().time());
}

QString TimelineRow::personName() const
{
    if (item.person.login.isEmpty())
        return item.person.name.value_or(QString());
    return item.person.login;
}

// Both signs are written out here, so `removed` is a count and not a negative change: -3 would
// come out as "--3".
QString linesText(qint64 added, qint64 removed)
{
    const QLocale locale;
    return u'+' + locale.toString(added) + QStringLiteral(" -") + locale.toString(removed);
}

// The separator stands only between parts, so an item without notes shows its reference alone.
QString timelineDetail(const StandupItem &item, bool showAllCommits)
{
    QStringList parts{item.subjectShortReference()};
    parts += item.detailNotes(showAllCommits);
    return parts.join(QStringLiteral(" · "));
}

TimelineListModel::TimelineListModel(QList<StandupItem> items, Options options, QObject *parent)
    : KeyedListModel(parent)
    , m_items(std::move(items))
    , m_options(options)
{
    publish();
}

// The unfolded identities are kept, so an entry that comes back under the same identity is still
// unfolded.
void TimelineListModel::setItems(QList<StandupItem> items)
{
    m_items = std::move(items);
    publish();
}

// Both are replaced before the one publish(), so no rows are ever built from new items and old
// options.
void TimelineListModel::setContent(QList<StandupItem> items, Options options)
{
    m_items = std::move(items);
    m_options = options;
    publish();
}

void TimelineListModel::publish()
{
    QList<TimelineRow> rows;
    rows.reserve(m_items.size());
    for (const StandupItem &item : std::as_const(m_items)) {
        const bool commits = item.kind == StandupItem::Kind::Commits;
        // Three commits while not all are shown: folded they offer the toggle and list nothing,
        // unfolded they offer it and list all three. With showAllCommits they are listed without a
        // toggle. A lone commit has no toggle.
        rows.append(TimelineRow{
            .item = item,
            .listsCommits = commits && (m_options.showAllCommits || m_unfolded.contains(item.identity())),
            .foldable = commits && item.commits.size() >= 2 && !m_options.showAllCommits,
            .title = item.rowTitle(m_options.showAllCommits),
            .label = item.label(),
            .detail = timelineDetail(item, m_options.showAllCommits),
            .time = timelineTimeText(item.at),
        });
    }
    setRows(std::move(rows));
}

// The Person role is empty for someone known by name only, while the tooltip still gives that
// name. Commit can be written but not read.
QVariant TimelineListModel::data(const QModelIndex &index, int role) const
{
    const TimelineRow *row = rowAt(index);
    if (!row)
        return {};
    switch (role) {
    case Qt::DisplayRole: return row->title;
    case Qt::ToolTipRole: return row->personName();
    case timelineroles::Identity: return row->key();
    case timelineroles::Person: return row->item.person.login;
    case timelineroles::Link: return row->item.subject.url();
    case timelineroles::Unfolded: return row->listsCommits;
    case timelineroles::Foldable: return row->foldable;
    default: return {};
    }
}

// Returns true only when something was emitted or changed.
bool TimelineListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const TimelineRow *row = rowAt(index);
    if (!row)
        return false;
    switch (role) {
    case timelineroles::Person: {
        // A copy, so that the login stays valid if a listener replaces the rows.
        const QString login = row->item.person.login;
        if (login.isEmpty())
            return false;
        Q_EMIT personOpened(login);
        return true;
    }
    case timelineroles::Link: {
        if (row->item.subject.id().isEmpty())
            return false;
        Q_EMIT subjectOpened(index.row());
        return true;
    }
    case timelineroles::Commit: {
        const int position = value.toInt();
        // Listeners index the commits with this position unchecked, so it must be in range here.
        // Folded commits cannot be opened.
        if (!row->listsCommits || position < 0 || position >= row->item.commits.size())
            return false;
        Q_EMIT commitOpened(index.row(), position);
        return true;
    }
    case timelineroles::Unfolded: {
        // A foldable row lists its commits exactly when its identity is in m_unfolded, so an equal
        // value would change nothing and is refused without publishing.
        if (!row->foldable || value.toBool() == row->listsCommits)
            return false;
        if (value.toBool())
            m_unfolded.insert(row->key());
        else
            m_unfolded.remove(row->key());
        // Comes after the last use of `row`, since it replaces the rows that pointer leads into.
        publish();
        return true;
    }
    default:
        return false;
    }
}

// Editable marks the rows whose Unfolded role can be written. setData() does not consult the
// flags, so people and links open on other rows too. Rows are not selectable.
Qt::ItemFlags TimelineListModel::flags(const QModelIndex &index) const
{
    const TimelineRow *row = rowAt(index);
    if (!row)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (row->foldable)
        flags |= Qt::ItemIsEditable;
    return flags;
}
