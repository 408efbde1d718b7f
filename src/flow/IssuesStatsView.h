#pragma once

#include "flow/IssueFlowReport.h"
#include "flow/IssueFlowTexts.h"
#include "ui/AvatarStack.h"

#include <QAbstractListModel>
#include <QMenu>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AvatarCache;
class CycleScatter;
class IssueStore;
class OpenClosedCharts;
class OrgConfigStore;
class Preferences;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QListView;
class QStackedLayout;
class QTimer;
class QToolButton;
class StatsTable;
class WipChart;

namespace kit {
class Label;
}

//! The issues in progress now as the list shows them: filtered, ordered, each with its placement.
class InProgressModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    //! ChipKindRole: how the chip is drawn, the placement's rank (0 a value on a capsule, 1 no
    //! value, 2 not on the board); absent without a chip.
    enum Role { CaptionRole = Qt::UserRole + 1, ChipRole, DurationRole, ChipKindRole };

    using QAbstractListModel::QAbstractListModel;
    void setRows(QList<IssueTiming> rows, QString key, std::function<QString(qint64)> boardTitle, QDateTime now);
    //! Who a login is: the organisation's member of that login, else the login alone with its
    //! picture at GitHub's web host.
    void setPersonOf(std::function<Person(const QString &login)> personOf) { m_personOf = std::move(personOf); }
    const QList<IssueTiming> &rows() const { return m_rows; }
    //! The assignees of row `row`, in the record's order, as their pictures show them.
    QList<AvatarStack::Face> assignees(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<IssueTiming> m_rows;
    QString m_key;
    std::function<QString(qint64)> m_boardTitle;
    std::function<Person(const QString &)> m_personOf;
    QDateTime m_now;
};

//! The issue flow page of an organisation: tiles, the opened-and-closed, in-progress and cycle-time
//! charts, the issues in progress now (searchable, ordered by time or a board field) and the
//! breakdown by type, label or repository. It asks for the issue sync when shown and when the
//! window's metrics window changes; its numbers come from an IssueFlowReport, computed once per
//! change of the history, window, team or settings, never while painting.
class IssuesStatsView final : public QWidget
{
    Q_OBJECT
public:
    //! The font of an in-progress row's time at its trailing edge.
    static QFont durationFont();

    struct Inputs
    {
        IssueStore &issues;
        OrgConfigStore &configs;
        Preferences &preferences;
        AvatarCache &avatars;
        QString org;
        //! The window whose "metricsWindowDays" the page follows; empty: the user's.
        QString windowId;
        //! The team the window narrows to, read when the numbers are computed; null: none.
        std::function<std::optional<Team>()> team;
        //! Asks the issue store to sync `days` back (forced for a retry).
        std::function<void(const QString &org, int days, bool force)> sync;
        //! Opens an issue: pushes its page in a window with a page stack, else its own window.
        std::function<void(const IssueRecord &record)> openIssue;
        //! Adds the items that open an issue in a new tab or window to a row's menu; unset: none.
        std::function<void(QMenu &menu, const IssueRecord &record)> addOpenElsewhere = {};
        //! The organisation's member of a login, for an assignee's name and picture; unset or none:
        //! the login alone.
        std::function<std::optional<Person>(const QString &login)> member = {};
    };

    //! How long after the last key of a run the in-progress search filters the list.
    static constexpr std::chrono::milliseconds searchSettle{40};

    explicit IssuesStatsView(Inputs inputs, QWidget *parent = nullptr);
    ~IssuesStatsView() override;

    IssueFlowReport &report() { return m_report; }
    //! What the page shows now, for tests: "loading", "error" or "sections".
    QString state() const;
    QString loadingText() const;
    bool showsFallbackNotice() const;
    bool showsUpdating() const;
    QList<issueflow::Tile> tiles() const { return m_tiles; }
    OpenClosedCharts *openClosedCharts() const { return m_openClosed; }
    WipChart *wipChart() const { return m_wip; }
    CycleScatter *cycleScatter() const { return m_scatter; }
    StatsTable *breakdown() const { return m_breakdown; }
    InProgressModel &inProgress() { return m_inProgressModel; }
    QListView *inProgressList() const { return m_list; }
    QLineEdit *searchField() const { return m_search; }
    //! Whether a change of the search waits to filter the list.
    bool searchPending() const;
    QComboBox *orderPicker() const { return m_order; }
    QToolButton *directionButton() const { return m_direction; }
    //! The symbol the direction button shows: "arrow.up" while ascending, "arrow.down" while descending.
    QString directionSymbol() const;
    QButtonGroup *granularityPicker() const { return m_granularityGroup; }
    QButtonGroup *groupingPicker() const { return m_groupingGroup; }
    QString inProgressEmptyText() const;
    //! The context menu of the in-progress list's row `row`; null when it offers nothing.
    std::unique_ptr<QMenu> inProgressMenu(int row) const;
    //! Asks for the sync again, as showing the page does.
    void requestSync(bool force = false);
    //! The window's team changed: read it again and compute for it.
    void teamChanged();
    //! How many columns the tile grid has at the page's width: as many of at least 170 points as fit.
    int tileColumns() const;
    static int tileColumns(int width);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void readInputs();
    void refreshState();
    void applyMetrics();
    void layoutTiles();
    int m_laidOutColumns = 0;
    void applyBuckets();
    void applyBreakdown();
    void applyInProgress();
    void storeOrder();
    MetricsWindow window() const;

    Inputs m_in;
    IssueFlowReport m_report;
    QList<issueflow::Tile> m_tiles;
    Granularity m_granularity = Granularity::Week;
    IssueMetrics::Grouping m_grouping = IssueMetrics::Grouping::Type;
    QString m_orderKey;
    bool m_descending = false;
    qint64 m_syncedWindow = 0;
    //! The figures the in-progress list and the order picker were last made from.
    std::shared_ptr<const IssueMetrics> m_inProgressFor;
    bool m_inProgressApplied = false;
    //! Every issue in progress of those figures, in the order m_orderedAs names (key, descending):
    //! a search key only filters it, since what it keeps stays in that order.
    QList<IssueTiming> m_ordered;
    std::optional<std::pair<QString, bool>> m_orderedAs;

    QStackedLayout *m_stack = nullptr;
    kit::Label *m_loading = nullptr;
    QWidget *m_loadingRow = nullptr;
    QWidget *m_errorHolder = nullptr;
    QWidget *m_sections = nullptr;
    QWidget *m_first = nullptr;
    kit::Label *m_notice = nullptr;
    QWidget *m_tileGrid = nullptr;
    QWidget *m_updating = nullptr;
    OpenClosedCharts *m_openClosed = nullptr;
    WipChart *m_wip = nullptr;
    CycleScatter *m_scatter = nullptr;
    StatsTable *m_breakdown = nullptr;
    kit::Label *m_inProgressCount = nullptr;
    QLineEdit *m_search = nullptr;
    //! Runs the search's filter keysSettle after the last key of a run, in a turn of its own.
    QTimer *m_searchSettle = nullptr;
    QComboBox *m_order = nullptr;
    QToolButton *m_direction = nullptr;
    QButtonGroup *m_granularityGroup = nullptr;
    QButtonGroup *m_groupingGroup = nullptr;
    QListView *m_list = nullptr;
    kit::Label *m_listEmpty = nullptr;
    InProgressModel m_inProgressModel;
};
