#pragma once

#include "foundation/LatestResult.h"
#include "shell/Registries.h"
#include "worklog/WorkLogGrid.h"
#include "worklog/views/ActivityViews.h"
#include "worklog/views/WorkLogPages.h"
#include "ui/BandsAhead.h"

#include <QHash>
#include <QPixmap>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

class QButtonGroup;
class SegmentedPicker;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

//! The work log painted in one pass: a header of column labels, a row per person (name, then a
//! cell per column with its packed dots over the day-off shading and the person's mark), and the
//! legend; the dot under the pointer shows its summary, a click opens its pull request.
class WorkLogGridView final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int nameWidth = 170;
    static constexpr int headerHeight = 44;
    static constexpr int rowHeight = 104;
    static constexpr int legendHeight = 40;

    struct Row
    {
        Person person;
        //! Per column: its dots (none when empty), whether the day is off, the person's mark.
        QList<QList<PackedDot>> cells;
        QList<bool> dayOff;
        QList<std::optional<TimelineMark>> marks;
        friend bool operator==(const Row &, const Row &) = default;
    };

    explicit WorkLogGridView(QWidget *parent = nullptr);

    void setContent(QList<WorkLogColumn> columns, WorkLogScale scale, QList<Row> rows, QTimeZone zone);
    //! The card shown over the cells while a dot is hovered: the dot's summary in at most two
    //! lines, on a card 220 points wide centred on the cell, in the half of the cell away from the
    //! dot.
    struct HoverCard
    {
        QString text;
        //! In the view's coordinates; it may reach over the neighbouring cells.
        QRectF rect;
    };
    static constexpr double cardWidth = 220;

    void setOpen(std::function<void(const WorkLogPullRequest &)> open) { m_open = std::move(open); }
    void setMenus(ActivityMenus menus) { m_menus = std::move(menus); }
    //! Where the people's pictures come from; none: the placeholder.
    void setAvatars(AvatarCache *avatars);

    const QList<Row> &rows() const { return m_rows; }
    const QList<WorkLogColumn> &columns() const { return m_columns; }
    //! The cell rectangle of a row and column, in the view's coordinates.
    QRectF cellRect(int row, int column) const;
    //! The dot under a point, if any.
    const PackedDot *dotAt(QPointF point) const;
    //! The summary of the dot under the pointer, as the hover card shows it.
    QString hoverText() const;
    //! The card of the dot under the pointer; none while no dot is hovered.
    std::optional<HoverCard> hoverCard() const;
    //! The whole label of the cut mark of the cell under a point (not over a dot); empty where
    //! none is cut.
    QString markHelpAt(QPointF point) const;
    //! The row whose name cell is under a point; -1 for none.
    int personAt(QPointF point) const;
    //! The context menu of what is under a point: a name cell's, a dot's; null over anything else.
    std::unique_ptr<QMenu> menuAt(QPointF point);

    QSize sizeHint() const override;
    //! As tall as its rows and legend: the scroll area around it scrolls the rest.
    QSize minimumSizeHint() const override;

    //! How many rows a paint has drawn afresh rather than shown as last drawn (for tests): once per
    //! row shown after a change of the content, the width, the look or a picture, and for the row
    //! of the hovered dot at each paint, unless it was drawn ahead; not per scroll or repaint of
    //! rows already drawn.
    int rowDrawings() const { return m_rowDrawings; }
    //! How many rows were drawn ahead of sight while the window was idle (for tests).
    int rowsDrawnAhead() const { return m_rowsDrawnAhead; }
    //! Whether every row near sight (a screen either side, and a screen at each end) is drawn.
    bool isDrawnAhead() const { return nextRowAhead() < 0; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    //! The row and column of the cell under a point, if any.
    std::optional<std::pair<int, int>> cellAt(QPointF point) const;
    //! No dot hovered and no hover card, as when the pointer leaves.
    void forgetHover();
    //! Draws row `r` (its person cell, its cells and the line under it) where it stands in the
    //! view, its cells' dots dimmed beside `hovered` when that is one of them.
    void paintRow(QPainter &painter, int r, const PackedDot *hovered) const;
    //! Row `r` as last drawn, drawn now when it is not kept (counted in `drawings`).
    const QPixmap &rowPicture(int r, int &drawings);
    //! Whether row `r` is kept as drawn at the view's width and pixel ratio.
    bool isRowKept(int r) const;
    //! The rows as bands of the view, for what is kept near sight.
    bandsahead::Bands rowBands() const;
    //! The nearest row near sight not kept yet; -1 when none (or the view is hidden).
    int nextRowAhead() const;
    //! The card of the dot at `point`; none where there is no dot.
    std::optional<HoverCard> hoverCardAt(QPointF point) const;
    //! What a hover of the dot at `point` paints over: its cell and its card.
    QRect hoverArea(QPointF point) const;
    void forgetPictures() { m_rowPictures.clear(); }

    QList<WorkLogColumn> m_columns;
    WorkLogScale m_scale = WorkLogScale::Days;
    QList<Row> m_rows;
    QTimeZone m_zone;
    std::optional<QString> m_hovered;
    QPointF m_hoverAt;
    std::function<void(const WorkLogPullRequest &)> m_open;
    ActivityMenus m_menus;
    PersonPictures m_pictures;
    //! The rows as last drawn, at the view's width and pixel ratio, for the rows near those shown:
    //! a scroll or a hover repaints the rows it passes over with a copy instead of their dots.
    QHash<int, QPixmap> m_rowPictures;
    LegendNote m_note;
    int m_rowDrawings = 0;
    int m_rowsDrawnAhead = 0;
    //! Draws the rows a scroll, End or Home will bring into sight, one a turn while the window is
    //! idle: drawn in the scroll's own turn, the rows End uncovered or a few turns of the wheel
    //! brought in took the frame.
    QTimer m_drawAhead;
};

//! What one of the Activity page's views shows, worked out on a worker: the rows of the work log,
//! the lanes of the threads or the punchcards, for its columns.
struct ActivityContent
{
    ActivityView view = ActivityView::WorkLog;
    QList<WorkLogColumn> columns;
    WorkLogScale scale = WorkLogScale::Days;
    QTimeZone zone;
    QList<WorkLogGridView::Row> rows;
    QList<ThreadsView::Lane> lanes;
    QList<PunchcardsView::Card> cards;
};

//! The Activity page: the work log of the organisation's people over 14 days or 12 weeks, with its
//! view, scale and paging controls; loading and error states while the history has not arrived.
//! Each view's figures are worked out on a worker from copies; while new ones are made the view
//! keeps showing its last ones (none before its first) and the page says it is working them out.
class ActivityPage final : public QWidget
{
    Q_OBJECT
public:
    ActivityPage(WorkLogPages::Stores stores, PageEnvironment environment, QWidget *parent = nullptr);
    //! Stops the workers still making figures for it.
    ~ActivityPage() override;

    void setClock(std::function<QDateTime()> clock);
    void setZone(QTimeZone zone);

    ActivityView view() const { return m_view; }
    WorkLogScale scale() const;
    int pagesBack() const { return m_pagesBack; }
    QList<WorkLogColumn> columns() const;
    WorkLogGridView *grid() const { return m_grid; }
    ThreadsView *threads() const { return m_threads; }
    PunchcardsView *punchcards() const { return m_punchcards; }
    QLabel *rangeLabel() const { return m_range; }
    //! The small indicator beside the range while the organisation's work log syncs.
    QWidget *syncIndicator() const { return m_syncing; }
    QPushButton *earlierButton() const { return m_earlier; }
    QPushButton *todayButton() const { return m_today; }
    QPushButton *laterButton() const { return m_later; }
    //! The state's title: "Loading recent activity", or "Couldn't load the work log".
    QLabel *stateLabel() const { return m_state; }
    //! Under a work log that could not load, the store's sentence as it stands; hidden otherwise.
    QLabel *stateDetail() const { return m_stateDetail; }
    //! The warning symbol over a work log that could not load, and the spinner over one loading.
    QLabel *stateSymbol() const { return m_stateSymbol; }
    QWidget *loadingIndicator() const { return m_loading; }
    //! "Working out…" beside the range while the shown view's new figures are being made.
    QLabel *workingLabel() const { return m_working; }
    //! Whether the shown view's figures are those of what it shows now.
    bool isCurrent() const;

    void setView(ActivityView view);
    void setChosenScale(WorkLogScale scale);
    void goEarlier();
    void goLater();
    void goToday();

    //! How many times the shown content was worked out (tests prove it is once per change).
    int computations() const { return m_computations; }

Q_SIGNALS:
    //! The work log's grid arrived from its worker.
    void gridChanged();
    //! A view's figures arrived from its worker (the grid's as well).
    void contentChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    //! Everything the shown content is worked out from.
    struct Inputs
    {
        quint64 revision = 0;
        QList<WorkLogColumn> columns;
        WorkLogScale scale = WorkLogScale::Days;
        ActivityView view = ActivityView::WorkLog;
        QList<Person> people;
        QSet<QString> hidden;
        NameSet excluded;
        std::optional<NameSet> focus;
        quint64 datesRevision = 0;
        quint64 holidaysRevision = 0;
        //! The minute, for the threads' open bars.
        qint64 minute = 0;
        friend bool operator==(const Inputs &, const Inputs &) = default;
    };

    void rebuild();
    void startSync();
    void rebuildScales();
    //! Hands a view the figures its worker made, and shows them when it is the view in front.
    void land(ActivityView view);
    //! The view in front, and "Working out…" while its figures are not those of what it shows.
    void showCurrent();

    WorkLogPages::Stores m_stores;
    PageEnvironment m_environment;
    std::function<QDateTime()> m_clock;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    ActivityView m_view = ActivityView::WorkLog;
    WorkLogScale m_chosen = WorkLogScale::Days;
    int m_pagesBack = 0;
    QString m_syncKey;
    SegmentedPicker *m_views = nullptr;
    QButtonGroup *m_scales = nullptr;
    QWidget *m_scaleBar = nullptr;
    QLabel *m_range = nullptr;
    QWidget *m_syncing = nullptr;
    QPushButton *m_earlier = nullptr;
    QPushButton *m_today = nullptr;
    QPushButton *m_later = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_state = nullptr;
    QLabel *m_stateDetail = nullptr;
    QLabel *m_stateSymbol = nullptr;
    QWidget *m_loading = nullptr;
    QPushButton *m_retry = nullptr;
    QLabel *m_working = nullptr;
    WorkLogGridView *m_grid = nullptr;
    //! Per view: what its figures were last asked for, the figures, and the flag that stops the
    //! worker of figures no longer wanted.
    struct Figures
    {
        std::optional<Inputs> asked;
        std::unique_ptr<async::LatestResult<Inputs, ActivityContent>> result;
        std::shared_ptr<std::atomic_bool> cancelled;
    };
    std::array<Figures, activityview::all.size()> m_figures;
    int m_computations = 0;
    //! A change came while the page was hidden: it is worked out when the page shows.
    bool m_stale = false;
    quint64 m_datesRevision = 0;
    quint64 m_holidaysRevision = 0;
    ThreadsView *m_threads = nullptr;
    PunchcardsView *m_punchcards = nullptr;
};
