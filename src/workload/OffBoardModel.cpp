/*
 * Keeps the list of issues missing from a board in step with the issue history, the hidden store,
 * the preferences and the filter bar. The work has two stages: recomputeCandidates() narrows the
 * history by state, team, hidden keys and board, and refilter() applies the filters to what is
 * left and publishes the result. The first stage ends in the second, and each setter starts at the
 * one its change calls for. The selection is a set of ids kept apart from the rows and matched
 * with the shown records whenever it is used.
 */
#include "workload/OffBoardModel.h"

#include "issues/IssueStore.h"
#include "issues/OpenIssuesModel.h"
#include "platform/Preferences.h"
#include "storage/HiddenStore.h"

namespace {

//! The user preference that lists hidden issues as well.
const QString showHiddenKey = QStringLiteral("showHidden");

} // namespace

// The filters are read from m_stored and m_kept is given m_org. Members are initialised in the
// order of their declaration, so the class must declare m_stored before m_filters, and m_org
// before m_kept.
OffBoardModel::OffBoardModel(IssueStore &issues, HiddenStore &hidden, Preferences &preferences, QString org,
                             std::optional<QSet<QString>> team, std::optional<WindowState> window, BoardList boards,
                             QObject *parent)
    : IssueResultModel(parent)
    , m_issues(issues)
    , m_hidden(hidden)
    , m_preferences(preferences)
    , m_org(std::move(org))
    , m_team(std::move(team))
    , m_stored(filtersKey, std::move(window))
    , m_boards(std::move(boards))
    , m_filters(m_stored.filters())
    , m_kept(issues, m_org)
{
    // Connected before rebuild() is called below, so that an index finished within that call
    // already reaches recomputeCandidates() and sets m_inputs, which the last check looks at.
    connect(&m_kept, &KeptIssueIndex::indexChanged, this, &OffBoardModel::recomputeCandidates);
    // An error changes no rows, just what failed() and emptyText() answer.
    connect(&m_issues, &IssueStore::errorsChanged, this, &OffBoardModel::summaryChanged);
    connect(&m_hidden, &HiddenStore::keysChanged, this, &OffBoardModel::recomputeCandidates);
    connect(&m_preferences, &Preferences::changed, this, [this](const QString &key) {
        if (key == showHiddenKey)
            recomputeCandidates();
    });
    // People are shown by login here, so the search reads logins only.
    m_kept.rebuild();
    // A large history is indexed on a worker: until then the list says it is loading.
    if (!m_inputs)
        recomputeCandidates();
}

void OffBoardModel::setFilters(const IssueFilters &filters)
{
    // The answer has three cases: none ends the call, true means the candidates must be picked
    // anew, and false that filtering the present ones is enough, which also keeps the selection.
    const std::optional<bool> stateChanged = m_stored.adopt(m_filters, filters);
    if (!stateChanged)
        return;
    if (*stateChanged) {
        clearSelection();
        recomputeCandidates();
    } else {
        refilter();
    }
}

void OffBoardModel::setBoard(std::optional<qint64> board)
{
    if (board == m_board)
        return;
    m_board = board;
    // Listeners of selectionChanged run here with the new board set but the former rows still in
    // place.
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

void OffBoardModel::setMe(std::optional<QString> me)
{
    if (me == m_me)
        return;
    // The filters alone depend on who this is, so the candidates and the selection stand.
    m_me = std::move(me);
    refilter();
}

QList<OrgBoard> OffBoardModel::boards() const
{
    // The list is asked for at each call and not kept, so boardsChanged() has nothing to update
    // and just announces that the texts may differ.
    return m_boards ? m_boards(m_org) : QList<OrgBoard>{};
}

void OffBoardModel::boardsChanged()
{
    Q_EMIT summaryChanged();
}

bool OffBoardModel::hasHistory() const
{
    return m_kept.hasHistory();
}

std::optional<QString> OffBoardModel::boardTitle() const
{
    return offboard::boardTitle(m_board, boards());
}

QString OffBoardModel::headerText() const
{
    return offboard::headerText(shown().size(), boardTitle());
}

bool OffBoardModel::failed() const
{
    // Once there is a history an error no longer counts as failure, since the issues at hand can
    // still be listed.
    return !hasHistory() && m_issues.error(m_org).has_value();
}

QString OffBoardModel::emptyText() const
{
    if (failed())
        return *m_issues.error(m_org);
    return shown().isEmpty() ? offboard::emptyText(hasHistory(), m_filters, boardTitle()) : QString();
}

QString OffBoardModel::footerText() const
{
    return openissues::footerText(m_kept.history(), m_filters.state);
}

void OffBoardModel::setSelection(QSet<QString> ids)
{
    // Stops here for an equal set, so clearing an empty selection sends no signal.
    if (ids == m_selection)
        return;
    // The rows' texts do not show the selection: the view does, from selectionChanged.
    m_selection = std::move(ids);
    Q_EMIT selectionChanged();
}

QList<const IssueRecord *> OffBoardModel::selectedIssues() const
{
    return offboard::affected(shown(), m_selection);
}

void OffBoardModel::selectAll()
{
    // Starts from an empty set, so ids selected earlier but no longer shown drop out.
    QSet<QString> ids;
    ids.reserve(shown().size());
    for (const IssueRecord *record : shown())
        ids.insert(record->id);
    setSelection(std::move(ids));
}

void OffBoardModel::clearSelection()
{
    setSelection({});
}

bool OffBoardModel::canSelectAll() const
{
    // Compares the selected issues that are shown, not the size of the set: with three ids
    // selected, one of them filtered out, and three rows shown, 2 differs from 3 and there is more
    // to select. An empty list gives 0 and 0, so nothing to select.
    return selectedIssues().size() != shown().size();
}

QList<const IssueRecord *> OffBoardModel::menuIssues(const std::optional<QString> &clicked) const
{
    return offboard::affected(shown(), offboard::menuTargets(clicked, m_selection));
}

OffBoardRow OffBoardModel::rowOf(const IssueRecord &record) const
{
    OffBoardRow row;
    row.reference = IssueReference{m_org, record.id, record.number, record.title, record.repo, record.url.toUrl()};
    row.detailPrefix = offboard::detailPrefix(record);
    // Must follow the same choice as detailPrefix(), whose "closed" or "opened" stands right
    // before this date.
    row.date = record.closedAt ? *record.closedAt : record.createdAt;
    row.detailSuffix = offboard::detailSuffix(record);
    row.assignees = record.assignees;
    row.selected = m_selection.contains(record.id);
    return row;
}

std::optional<OffBoardRow> OffBoardModel::rowAt(const QModelIndex &index) const
{
    const IssueRecord *record = recordAt(index);
    return record ? std::optional(rowOf(*record)) : std::nullopt;
}

QList<OffBoardRow> OffBoardModel::rows() const
{
    QList<OffBoardRow> out;
    out.reserve(shown().size());
    for (const IssueRecord *record : shown())
        out.append(rowOf(*record));
    return out;
}

QVariant OffBoardModel::data(const QModelIndex &index, int role) const
{
    const IssueRecord *record = recordAt(index);
    if (!record)
        return {};
    if (role == Qt::DisplayRole)
        return record->title;
    return {};
}

OffBoardScope OffBoardModel::scope() const
{
    return OffBoardScope{m_board, m_team, m_hidden.keys(), m_preferences.boolValue(showHiddenKey)};
}

void OffBoardModel::recomputeCandidates()
{
    Inputs inputs{m_kept.revision(), m_filters.state, scope()};
    // Equal inputs mean the candidates still hold, and the costly pass is skipped. Whatever the
    // pool depends on has to be part of Inputs, or a change of it would leave old candidates in
    // the list; the revision stands for the history itself.
    if (m_inputs != inputs) {
        m_inputs = inputs;
        const std::optional<qint64> board = m_board;
        m_candidateEntries = m_kept.pool(offboard::poolRules(m_filters.state, inputs.scope),
                                         [board](const IssueFilterIndex::Entry &entry) {
                                             return offboard::isOffBoard(*entry.record, board);
                                         });
        m_candidates = m_kept.records(m_candidateEntries);
        // Counts the passes really made, not the calls.
        ++m_computations;
    }
    // Runs even when the candidates stood, so every call ends with a fresh result and
    // summaryChanged.
    refilter();
}

void OffBoardModel::refilter()
{
    // Logins are shown as they are: no names.
    setResult(filterIssues(m_filters, m_kept.index(), m_candidateEntries, {}, m_me));
    Q_EMIT summaryChanged();
}
