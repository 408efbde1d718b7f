#pragma once

#include "issues/IssueFilters.h"
#include "issues/IssueReference.h"
#include "issues/IssueResultModel.h"
#include "issues/KeptIssueIndex.h"
#include "workload/OffBoard.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class HiddenStore;
class IssueStore;
class Preferences;

//! One row of the off-board list: one issue as its row shows it, made when it is asked for.
struct OffBoardRow
{
    IssueReference reference;
    //! "acme/api#12 by ana · opened", the date, then " · on Roadmap · bug, ui".
    QString detailPrefix;
    QDateTime date;
    QString detailSuffix;
    QStringList assignees;
    bool selected = false;

    friend bool operator==(const OffBoardRow &, const OffBoardRow &) = default;
};

//! The organisation's issues on no board, or not on a chosen one: the candidates (state, board,
//! team, hidden items), narrowed by the filter bar, and the user's selection among them.
//!
//! The history is sorted and indexed for filtering by a KeptIssueIndex (a large one on a worker;
//! "Loading issues." until the first index is ready). The candidates are a walk over the index,
//! once per change of their inputs (the index, the state, the board, the team, the hidden keys,
//! "showHidden"); the filters only narrow them, in one pass over the index's entries. Rows are made
//! when the view asks for them.
//!
//! The selection is a set of ids that outlives filtering: an id whose issue is not shown stays
//! selected but counts nowhere and is never added. Changing the board or the state empties it.
//! Main thread only.
class OffBoardModel final : public IssueResultModel
{
    Q_OBJECT

public:
    //! The open boards of an organisation, as far as they are known.
    using BoardList = std::function<QList<OrgBoard>(const QString &org)>;
    //! The key of this list's filters among the window's values.
    static inline const QString filtersKey = QStringLiteral("offBoard");

    OffBoardModel(IssueStore &issues, HiddenStore &hidden, Preferences &preferences, QString org,
                  std::optional<QSet<QString>> team, std::optional<WindowState> window, BoardList boards,
                  QObject *parent = nullptr);

    const QString &org() const { return m_org; }

    // --- Choices ---------------------------------------------------------------------------------

    const IssueFilters &filters() const { return m_filters; }
    //! Stores the filters with the window; a change of state empties the selection.
    void setFilters(const IssueFilters &filters);
    const std::optional<qint64> &board() const { return m_board; }
    //! Another board empties the selection.
    void setBoard(std::optional<qint64> board);
    QList<OrgBoard> boards() const;
    //! Tells the model the board list may read differently.
    void boardsChanged();
    const std::optional<QSet<QString>> &team() const { return m_team; }
    //! Lists only issues assigned to one of `team` (none: every issue); another team empties the
    //! selection.
    void setTeam(std::optional<QSet<QString>> team);
    //! The signed-in user's login: the assignee menu then leads with "Me"; none while nobody is
    //! signed in.
    const std::optional<QString> &me() const { return m_me; }
    void setMe(std::optional<QString> me);

    // --- What was worked out ---------------------------------------------------------------------

    const QList<const IssueRecord *> &candidates() const { return m_candidates; }
    //! The options of each filter menu over the candidates.
    const FilterOptions &options(IssueFilters::Key key) const { return filterResult().optionsOf(key); }
    bool hasHistory() const;
    std::optional<QString> boardTitle() const;
    QString headerText() const;
    //! The line shown instead of rows; the failed first sync's sentence while there is no history.
    QString emptyText() const;
    //! Whether the first sync failed, so the page offers to try again.
    bool failed() const;
    QString footerText() const;
    int candidateComputations() const { return m_computations; }

    // --- Selection -------------------------------------------------------------------------------

    const QSet<QString> &selection() const { return m_selection; }
    void setSelection(QSet<QString> ids);
    //! The shown issues whose id is selected, in list order.
    QList<const IssueRecord *> selectedIssues() const;
    //! Selects exactly the shown issues.
    void selectAll();
    void clearSelection();
    bool canSelectAll() const;
    //! What a context menu opened on `clicked` (none: off the rows) acts on.
    QList<const IssueRecord *> menuIssues(const std::optional<QString> &clicked) const;
    //! The row of `index` as it shows, or none for an index of another model or out of range.
    std::optional<OffBoardRow> rowAt(const QModelIndex &index) const;
    //! Every row as it shows, in list order.
    QList<OffBoardRow> rows() const;
    QModelIndex indexOf(const QString &id) const { return indexOfId(id); }

    QVariant data(const QModelIndex &index, int role) const override;

Q_SIGNALS:
    //! The header, empty line, footer or board list may read differently.
    void summaryChanged();
    void selectionChanged();

private:
    void recomputeCandidates();
    void refilter();
    OffBoardScope scope() const;

    OffBoardRow rowOf(const IssueRecord &record) const;

    IssueStore &m_issues;
    HiddenStore &m_hidden;
    Preferences &m_preferences;
    QString m_org;
    std::optional<QSet<QString>> m_team;
    std::optional<QString> m_me;
    StoredIssueFilters m_stored;
    BoardList m_boards;

    IssueFilters m_filters;
    std::optional<qint64> m_board;
    QSet<QString> m_selection;

    //! Every record pointer here points into its history.
    KeptIssueIndex m_kept;
    struct Inputs
    {
        quint64 index = 0;
        IssueFilters::State state = IssueFilters::State::Open;
        OffBoardScope scope;
        friend bool operator==(const Inputs &, const Inputs &) = default;
    };
    std::optional<Inputs> m_inputs;
    int m_computations = 0;
    QList<const IssueRecord *> m_candidates;
    //! The candidates as indexes into the index's entries.
    QList<int> m_candidateEntries;
};
