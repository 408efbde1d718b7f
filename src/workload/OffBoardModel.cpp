#include "workload/OffBoardModel.h"

#include "issues/IssueStore.h"
#include "issues/OpenIssuesModel.h"
#include "platform/Preferences.h"
#include "storage/HiddenStore.h"

namespace {

//! The user preference that lists hidden issues as well.
const QString showHiddenKey = QStringLiteral("showHidden");

} // namespace

OffBoardModel::OffBoardModel(IssueStore &issues, HiddenStore &hidden, Preferences &preferences, QString org,
                             std::optional<QSet<QString>> team, std::optional<WindowState> window, BoardList boards,
                             QObject *parent)
    : KeyedListModel<OffBoardRow>(parent)
    , m_issues(issues)
    , m_hidden(hidden)
    , m_preferences(preferences)
    , m_org(std::move(org))
    , m_team(std::move(team))
    , m_stored(filtersKey, std::move(window))
    , m_boards(std::move(boards))
    , m_filters(m_stored.filters())
{
    connect(&m_issues, &IssueStore::historyChanged, this, [this](const QString &login) {
        if (login.isEmpty() || login == m_org)
            recomputeCandidates();
    });
    connect(&m_issues, &IssueStore::errorsChanged, this, &OffBoardModel::summaryChanged);
    connect(&m_hidden, &HiddenStore::keysChanged, this, &OffBoardModel::recomputeCandidates);
    connect(&m_preferences, &Preferences::changed, this, [this](const QString &key) {
        if (key == showHiddenKey)
            recomputeCandidates();
    });
    recomputeCandidates();
}

void OffBoardModel::setFilters(const IssueFilters &filters)
{
    const std::optional<bool> stateChanged = m_stored.adopt(m_filters, filters);
    if (!stateChanged)
        return;
    if (*stateChanged)
        clearSelection();
    recomputeCandidates();
}

void OffBoardModel::setBoard(std::optional<qint64> board)
{
    if (board == m_board)
        return;
    m_board = board;
    clearSelection();
    recomputeCandidates();
}

void OffBoardModel::setTeam(std::optional<QSet<QString>> team)
{
    if (team == m_team)
        return;
    m_team = std::move(team);
    clearSelection();
    recomputeCandidates();
}

QList<OrgBoard> OffBoardModel::boards() const
{
    return m_boards ? m_boards(m_org) : QList<OrgBoard>{};
}

void OffBoardModel::boardsChanged()
{
    Q_EMIT summaryChanged();
}

bool OffBoardModel::hasHistory() const
{
    return m_issues.history(m_org) != nullptr;
}

std::optional<QString> OffBoardModel::boardTitle() const
{
    return offboard::boardTitle(m_board, boards());
}

QString OffBoardModel::headerText() const
{
    return offboard::headerText(m_shown.size(), boardTitle());
}

bool OffBoardModel::failed() const
{
    return !hasHistory() && m_issues.error(m_org).has_value();
}

QString OffBoardModel::emptyText() const
{
    if (failed())
        return *m_issues.error(m_org);
    return m_shown.isEmpty() ? offboard::emptyText(hasHistory(), m_filters, boardTitle()) : QString();
}

QString OffBoardModel::footerText() const
{
    return openissues::footerText(m_issues.history(m_org), m_filters.state);
}

void OffBoardModel::setSelection(QSet<QString> ids)
{
    if (ids == m_selection)
        return;
    m_selection = std::move(ids);
    refilter();
    Q_EMIT selectionChanged();
}

QList<const IssueRecord *> OffBoardModel::selectedIssues() const
{
    return offboard::affected(m_shown, m_selection);
}

void OffBoardModel::selectAll()
{
    QSet<QString> ids;
    for (const IssueRecord *record : std::as_const(m_shown))
        ids.insert(record->id);
    setSelection(std::move(ids));
}

void OffBoardModel::clearSelection()
{
    setSelection({});
}

bool OffBoardModel::canSelectAll() const
{
    return selectedIssues().size() != m_shown.size();
}

QList<const IssueRecord *> OffBoardModel::menuIssues(const std::optional<QString> &clicked) const
{
    return offboard::affected(m_shown, offboard::menuTargets(clicked, m_selection));
}

const IssueRecord *OffBoardModel::recordAt(const QModelIndex &index) const
{
    const OffBoardRow *row = rowAt(index);
    return row ? m_shown.value(index.row(), nullptr) : nullptr;
}

QVariant OffBoardModel::data(const QModelIndex &index, int role) const
{
    const OffBoardRow *row = rowAt(index);
    if (!row)
        return {};
    if (role == Qt::DisplayRole)
        return row->reference.title;
    return {};
}

OffBoardScope OffBoardModel::scope() const
{
    return OffBoardScope{m_board, m_team, m_hidden.keys(), m_preferences.boolValue(showHiddenKey)};
}

void OffBoardModel::recomputeCandidates()
{
    Inputs inputs{m_issues.revision(m_org), m_filters.state, scope()};
    if (m_inputs != inputs) {
        m_inputs = inputs;
        const IssueHistory *history = m_issues.history(m_org);
        m_candidates = history ? offboard::candidates(*history, m_filters.state, inputs.scope)
                               : QList<const IssueRecord *>{};
        ++m_computations;
    }
    refilter();
}

void OffBoardModel::refilter()
{
    // People are shown by login here, so the search reads logins only.
    m_result = filterIssues(m_filters, m_candidates, {}, std::nullopt);
    m_shown = m_result.shown;
    QList<OffBoardRow> rows;
    rows.reserve(m_shown.size());
    for (const IssueRecord *record : std::as_const(m_shown)) {
        OffBoardRow row;
        row.reference = IssueReference{m_org, record->id, record->number, record->title, record->repo, record->url.toUrl()};
        row.detailPrefix = offboard::detailPrefix(*record);
        row.date = record->closedAt ? *record->closedAt : record->createdAt;
        row.detailSuffix = offboard::detailSuffix(*record);
        row.assignees = record->assignees;
        row.selected = m_selection.contains(record->id);
        rows.append(std::move(row));
    }
    setRows(std::move(rows));
    Q_EMIT summaryChanged();
}
