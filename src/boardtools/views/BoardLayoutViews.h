#pragma once

#include "boards/ProjectBoardView.h"
#include "boardtools/BoardCells.h"
#include "boardtools/BoardInsights.h"
#include "foundation/Async.h"
#include "stats/StatsCells.h"

#include <QLayout>
#include <QSet>

#include <functional>
#include <optional>

class AvatarCache;
class IssueStore;
class Preferences;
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

//! The table layout: the items by group, a header that collapses each, one sortable table per
//! group sharing one sort.
class BoardTableView final : public BoardLayoutPane
{
    Q_OBJECT
public:
    //! Faces come from `avatars` when given (it outlives the view).
    BoardTableView(QString org, std::function<void(const BoardItem &)> open, QWidget *parent = nullptr,
                   AvatarCache *avatars = nullptr);
    void showPage(const BoardPageModel &model) override;

    //! The group headers' buttons and tables, in order, for the groups shown.
    QList<QPushButton *> headers() const { return m_headers; }
    QList<StatsTable *> tables() const { return m_tables; }
    const QSet<QString> &collapsed() const { return m_collapsed; }

private:
    void rebuild();

    QString m_org;
    std::function<void(const BoardItem &)> m_open;
    AvatarCache *m_avatars = nullptr;
    const BoardPageModel *m_model = nullptr;
    std::optional<StatsSort> m_sort;
    QSet<QString> m_collapsed;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_column = nullptr;
    QList<QPushButton *> m_headers;
    QList<StatsTable *> m_tables;
};

//! The columns layout: swimlanes of columns of cards, a column for every option.
class BoardColumnsView final : public BoardLayoutPane
{
    Q_OBJECT
public:
    BoardColumnsView(AvatarCache &avatars, std::function<void(const BoardItem &)> open, QWidget *parent = nullptr);
    void showPage(const BoardPageModel &model) override;

    //! The cards shown, by item id, in lane and column order.
    QList<QString> cards() const { return m_cards; }
    //! The columns' card lists, in lane and column order.
    QList<class BoardCardList *> cardLists() const { return m_lists; }
    //! The column headers' texts, lane by lane.
    QStringList columnTitles() const { return m_columnTitles; }

private:
    AvatarCache &m_avatars;
    std::function<void(const BoardItem &)> m_open;
    QWidget *m_body = nullptr;
    QList<QString> m_cards;
    QList<class BoardCardList *> m_lists;
    QStringList m_columnTitles;
};

//! The insights layout: for each status, the items in it now and the time issues stayed in it.
class BoardInsightsView final : public BoardLayoutPane
{
    Q_OBJECT
public:
    BoardInsightsView(IssueStore &issues, Preferences &preferences, QString org, QString windowId, QWidget *parent = nullptr);
    ~BoardInsightsView() override { m_sync.cancel(); }
    void showPage(const BoardPageModel &model) override;

    StatsTable *table() const { return m_table; }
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
    StatsTable *m_table = nullptr;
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
