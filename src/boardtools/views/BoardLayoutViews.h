#pragma once

#include "boards/ProjectBoardView.h"
#include "boardtools/BoardCells.h"
#include "boardtools/BoardInsights.h"
#include "foundation/Async.h"
#include "stats/StatsCells.h"

#include <QHash>
#include <QLayout>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class AvatarCache;
class IssueStore;
class LazyStack;
class Preferences;
class QGridLayout;
class QLabel;
class QVBoxLayout;
class StatsTable;
class Shell;

//! Children side by side, a new row when the next would pass the right edge.
class FlowRow final : public QLayout
{
public:
    explicit FlowRow(double spacing, QWidget *parent = nullptr);
    ~FlowRow() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    void setGeometry(const QRect &rect) override;

private:
    QList<QSizeF> sizes() const;
    double m_spacing;
    QList<QLayoutItem *> m_items;
};

//! A field column's cell of the board table: faces, label chips or a progress bar for those
//! fields, else the value's text (with its option's dot).
StatsCell boardTableCell(const Board &board, const BoardItem &item, const QString &field);

//! What a layout of the page was last drawn from: a change of the page that leaves all of these
//! as they were (a key typed into the filter, a load starting) draws nothing again.
struct BoardPaneKey
{
    bool shown = false;
    quint64 revision = 0;
    QString query;
    BoardPageModel::Mode mode = BoardPageModel::Mode::Table;
    std::optional<QString> groupBy;
    std::optional<QString> columnBy;
    QList<BoardView::Sort> sortBy;
    QStringList visibleFields;

    static BoardPaneKey of(const BoardPageModel &model);
    //! Whether `model` shows other than what `shown` was drawn from; `shown` then becomes that.
    static bool renew(std::optional<BoardPaneKey> &shown, const BoardPageModel &model);
    friend bool operator==(const BoardPaneKey &, const BoardPaneKey &) = default;
};

//! The page's items as a layout keeps them: the store's list of them, held by the layout too (a
//! copy of the list shares its items, none is copied one by one), so that nothing it makes later
//! points into a cache the store has since replaced, and the groups as places in that list.
struct BoardPaneItems
{
    struct Group
    {
        QString name;
        std::optional<IssueFieldValue> value;
        QList<qsizetype> rows;
    };
    Board board;
    //! In the order the store holds them; the groups' places give the page's order.
    QList<BoardItem> items;

    //! The page's items; `places` turns its groups into places in them.
    static std::shared_ptr<const BoardPaneItems> of(const BoardPageModel &model);
    //! `groups` (pointing into the page's items, as the store holds them now) as places in `items`.
    QList<Group> places(const QList<boardlayout::Group> &groups) const;
};

//! The table layout: the items by group, a header that collapses each, one sortable table per
//! group sharing one sort. The groups are made as they come into sight.
class BoardTableView final : public BoardLayoutPane
{
    Q_OBJECT
public:
    //! Faces come from `avatars` when given (it outlives the view).
    BoardTableView(QString org, std::function<void(const BoardItem &)> open, QWidget *parent = nullptr,
                   AvatarCache *avatars = nullptr);
    void showPage(const BoardPageModel &model) override;

    //! The group headers' buttons and tables, in order, for the groups made so far.
    QList<QPushButton *> headers() const;
    QList<StatsTable *> tables() const;
    const QSet<QString> &collapsed() const { return m_collapsed; }
    //! The groups of the arrangement shown, made or not.
    qsizetype groupCount() const { return m_groups.size(); }
    LazyStack *stack() const { return m_stack; }

private:
    struct Made
    {
        QPointer<QPushButton> header;
        QPointer<StatsTable> table;
    };
    QWidget *makeGroup(qsizetype index, QWidget *parent);
    QSize expectedSize(qsizetype index) const;

    QString m_org;
    std::function<void(const BoardItem &)> m_open;
    AvatarCache *m_avatars = nullptr;
    std::optional<BoardPaneKey> m_shownKey;
    std::shared_ptr<const BoardPaneItems> m_items;
    QList<BoardPaneItems::Group> m_groups;
    std::optional<QString> m_groupBy;
    QList<StatsColumnShape> m_shapes;
    std::optional<StatsSort> m_sort;
    QSet<QString> m_collapsed;
    LazyStack *m_stack = nullptr;
    QList<Made> m_made;
};

//! The columns layout: swimlanes of columns of cards, a column for every option. The lanes are
//! made as they come into sight, and each column's cards as the column's list paints them.
class BoardColumnsView final : public BoardLayoutPane
{
    Q_OBJECT
public:
    BoardColumnsView(AvatarCache &avatars, std::function<void(const BoardItem &)> open, QWidget *parent = nullptr);
    void showPage(const BoardPageModel &model) override;

    //! The cards of the arrangement, by item id, in lane and column order (made or not).
    QList<QString> cards() const { return m_cards; }
    //! The card lists of the lanes made so far, in lane and column order.
    QList<class BoardCardList *> cardLists() const;
    //! The column headers' texts, lane by lane.
    QStringList columnTitles() const { return m_columnTitles; }
    LazyStack *stack() const { return m_stack; }

private:
    struct Lane
    {
        BoardPaneItems::Group lane;
        QList<BoardPaneItems::Group> columns;
    };
    QWidget *makeLane(qsizetype index, QWidget *parent);
    QSize expectedSize(qsizetype index) const;

    AvatarCache &m_avatars;
    std::function<void(const BoardItem &)> m_open;
    std::optional<BoardPaneKey> m_shownKey;
    std::shared_ptr<const BoardPaneItems> m_items;
    QList<Lane> m_lanes;
    QString m_columnBy;
    std::optional<QString> m_swimlaneBy;
    QStringList m_shownFields;
    LazyStack *m_stack = nullptr;
    QList<QList<QPointer<class BoardCardList>>> m_lists;
    QList<QString> m_cards;
    QStringList m_columnTitles;
};

//! The insights layout: for each status, the items in it now and the time issues stayed in it.
//! The insights' figures as a plain grid: a heading row, a divider and a row per status in the
//! order given: the status with its option's dot, how many items have it now, the median time
//! as a bar, the 75th percentile and the spells. It sorts nothing and nothing in it takes a click.
class BoardInsightsGrid final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kBarWidth = 220;

    explicit BoardInsightsGrid(QWidget *parent = nullptr);
    void setRows(const QList<boardinsights::Row> &rows);

    const QList<boardinsights::Row> &rows() const { return m_rows; }
    QStringList headings() const;
    //! The statuses in the order shown.
    QStringList statuses() const;
    //! Row `position`'s texts as shown: now, p75 and spells.
    QStringList figures(qsizetype position) const;
    //! The colour of row `position`'s dot.
    QColor dot(qsizetype position) const;
    //! Row `position`'s median bar and its scale, shared by every row.
    BarCell median(qsizetype position) const;

private:
    QGridLayout *m_grid;
    QList<boardinsights::Row> m_rows;
    BarScale m_scale;
    //! Each shown row's widgets, left to right.
    QList<QList<QWidget *>> m_cells;
};

class BoardInsightsView final : public BoardLayoutPane
{
    Q_OBJECT
public:
    BoardInsightsView(IssueStore &issues, Preferences &preferences, QString org, QString windowId, QWidget *parent = nullptr);
    ~BoardInsightsView() override { m_sync.cancel(); }
    void showPage(const BoardPageModel &model) override;

    BoardInsightsGrid *grid() const { return m_grid; }
    QString caption() const;
    bool showsLoading() const;

    //! How the rows are worked out; boardinsights::rows unless a test counts its calls.
    using RowsFunction = std::function<QList<boardinsights::Row>(const Board &, const QList<BoardItem> &, const IssueHistory *,
                                                                 const QDateTime &)>;
    //! Replaces how the rows are worked out, and works them out again with it.
    void setRowsFunction(RowsFunction rows);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void redraw();

    //! What the rows are made of: they are worked out again only when one of these changes.
    struct RowsKey
    {
        Board board;
        QList<BoardItem> items;
        quint64 revision = 0;
        bool hasHistory = false;
        QDateTime windowStart;

        friend bool operator==(const RowsKey &, const RowsKey &) = default;
    };

    IssueStore &m_issues;
    Preferences &m_preferences;
    QString m_org;
    QString m_windowId;
    const BoardPageModel *m_model = nullptr;
    QLabel *m_caption = nullptr;
    QWidget *m_loading = nullptr;
    BoardInsightsGrid *m_grid = nullptr;
    CancellationToken m_sync;
    RowsFunction m_rows;
    std::optional<RowsKey> m_shownRows;
};

namespace boardtoolsviews {
//! The board page's table, columns and insights layouts over these stores.
BoardLayoutPanes layoutPanes(IssueStore &issues, Preferences &preferences, AvatarCache &avatars);
//! Gives the board page its layouts.
void registerLayouts(Shell &shell);
} // namespace boardtoolsviews
