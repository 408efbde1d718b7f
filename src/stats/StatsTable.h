#pragma once

#include "stats/StatsCells.h"

#include <QAbstractScrollArea>
#include <QAbstractTableModel>
#include <QCache>
#include <QHash>
#include <QRectF>
#include <QRegion>
#include <QSet>
#include <QUrl>

#include <functional>
#include <optional>

class AvatarCache;
class QMenu;
class QElapsedTimer;
class QPainter;
class QTimer;
class QVariantAnimation;

class StatsTable;

//! The cells of a stats table as shown (rows in the table's order, one column per column), for
//! what reads the table without seeing it: its text, its tooltip (the cell's help) and its
//! accessible name (Qt::AccessibleTextRole: the cell's own, else its text).
class StatsTableModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit StatsTableModel(const StatsTable &table, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    //! The table's content or order changed.
    void refresh();

private:
    const StatsTable &m_table;
};

//! The one sortable table of the stats pages (to a screen reader, an accessible table of its
//! headings and cells): a row of group headings (when any column has a
//! group), a row of column headings that sort on a click, a divider and the rows, painted, every
//! other row striped and the selected one tinted. It scrolls sideways only; the page scrolls it up
//! and down with the rest. The sort and the selection are the page's: a heading click sorts the
//! table and says so (sortChanged), a row click says which row (rowClicked).
class StatsTable final : public QAbstractScrollArea
{
    Q_OBJECT
public:
    //! Paints a task gauge (the ring and "done/total") at the leading edge of `rect`, as its cells
    //! show one; a view of one document's tasks draws with it too.
    static void paintGauge(QPainter &painter, const GaugeCell &cell, const QRectF &rect);
    //! Paints a bar cell (the duration, then its bar against the column's scale; "-" without a
    //! value) in `rect`, as its cells show one; a grid of a few rows draws with it too.
    static void paintBar(QPainter &painter, const BarCell &cell, const QRectF &rect);
    explicit StatsTable(QWidget *parent = nullptr);

    void setContent(StatsTableContent content);
    const StatsTableContent &content() const { return m_content; }

    void setSort(std::optional<StatsSort> sort);
    const std::optional<StatsSort> &sort() const { return m_sort; }

    //! The row to tint; none, or an id of no row, tints nothing.
    void setSelectedID(std::optional<QString> id);
    const std::optional<QString> &selectedID() const { return m_selectedID; }

    //! Person cells show the person's picture (22 points) from `avatars`, which outlives the table;
    //! without, the name alone.
    void setAvatars(AvatarCache *avatars);
    AvatarCache *avatars() const { return m_avatars; }

    //! Fills a row's context menu; without it, a secondary click opens nothing.
    void setContextMenu(std::function<void(QMenu &menu, const QString &rowID)> fill);
    //! Fills `menu` as a secondary click on the row of `rowID` does.
    void fillContextMenu(QMenu &menu, const QString &rowID) const
    {
        if (m_contextMenu)
            m_contextMenu(menu, rowID);
    }

    //! The shown cells as a model (text, tooltip and accessible name), kept in step with the table.
    StatsTableModel *model() const { return m_model; }

    //! The ids of the rows in the order they are shown.
    QList<QString> displayedIDs() const;
    //! What a shown row's cell holds.
    StatsCell cell(qsizetype position, const QString &columnID) const;
    //! The fill behind the shown row at `position`: the accent (0.22) when selected, the quaternary
    //! colour (0.35) at odd positions, none otherwise.
    std::optional<QColor> rowFill(qsizetype position) const;

    //! Where things stand in the viewport as it is scrolled now.
    QRect headingRect(const QString &columnID) const;
    QRect rowRect(qsizetype position) const;
    //! The group heading segments: one per run, its title part (without the separator); empty
    //! without groups.
    QList<QRect> groupHeadingRects() const;
    //! The edges the columns stand at now.
    stats::ColumnEdges edges() const;
    //! The shown position of the row at `point` (viewport coordinates), if any.
    std::optional<qsizetype> positionAt(const QPoint &point) const;
    //! The column at `point` (viewport coordinates), if any.
    std::optional<qsizetype> columnAt(const QPoint &point) const;

    //! Lets a row grow past the usual height to hold a detail that wraps onto more than one line
    //! (see TextCell::detailLines); off, every row is as tall as the others.
    void setRowsGrow(bool grow);
    //! The lines a detail takes in `width`, at most `most`, the last cut at its end.
    static QStringList detailLines(const QString &detail, double width, int most);
    //! The font a text or number cell's main text is drawn in.
    static QFont cellFont(const StatsCell &cell);
    //! The font of a text cell's trailing text.
    static QFont trailingFont(const TextCell &text);

    //! Drawn at half opacity (while what it shows is being brought up to date), as a whole.
    //! Eased: the opacity moves there over a fifth of a second, slowing as it arrives.
    enum class Fade { AtOnce, Eased };
    void setFaded(bool faded, Fade fade = Fade::AtOnce);
    //! The opacity it is drawn at once any easing has finished.
    double opacity() const { return m_faded ? fadedOpacity : 1.0; }
    //! The opacity it is drawn at now.
    double shownOpacity() const { return m_shownOpacity; }
    const QVariantAnimation *fadeAnimation() const { return m_fade; }
    static constexpr double fadedOpacity = 0.5;

    //! Whether rows in sight wait for a later turn to be drawn: a paint on screen draws for a few
    //! milliseconds and leaves the rest of what is in sight to the turns after it.
    bool hasRowsToPaint() const { return !m_deferred.isEmpty(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    //! The height a table of these columns and `rows` rows takes at `width`, with the bar under it
    //! when it is narrower than its columns: for the room of a table not made yet.
    static int heightFor(const QList<StatsColumnShape> &columns, qsizetype rows, int width);

Q_SIGNALS:
    void sortChanged(const StatsSort &sort);
    void rowClicked(const QString &rowID);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    //! The help of `cell` in `column` at the viewport's `x`: its trailing text's own over that text;
    //! without help of its own, a text cut at the column's edge, whole.
    QString tooltipAt(const StatsCell &cell, qsizetype column, int x) const;
    bool hasGroups() const;
    int groupRowHeight() const;
    int bodyTop() const;
    int contentHeight() const;
    void relayout();
    //! The bar under the rows and the table's height for its width now.
    void fitToWidth();
    //! Tells the model, and a screen reader when one listens, that the shown cells changed.
    void contentChanged();
    //! The cells of content row `row`, one per column: made on first use and kept (the rows used
    //! last, a few screenfuls) until the content changes, so that a repaint does not format every
    //! cell's texts again.
    const QList<StatsCell> &rowCells(qsizetype row) const;
    void paintCell(QPainter &painter, const StatsCell &cell, const QRectF &rect) const;
    static void paintSpark(QPainter &painter, const SparkCell &cell, const QRectF &rect);
    void paintFieldForm(QPainter &painter, const FieldFormCell &cell, const QRectF &rect) const;
    //! `url`'s picture was drawn at `place` without it: asked for once, and its arrival repaints
    //! that place.
    void waitForPicture(const QUrl &url, const QRectF &place) const;
    //! Whether this paint goes to the window on screen, where rows past the paint's budget may wait
    //! for a later turn (a grab or a render paints every row at once).
    bool paintsOnScreen(const QPainter &painter) const;
    void paintRows(QPainter &painter, const QRegion &region, bool budgeted, const QElapsedTimer &spent);
    //! How far column `column` is moved left by a sideways scroll of `offset`: the first column
    //! stays in view.
    static double shiftOf(qsizetype column, double offset);
    //! The right edge of the first column while the table is scrolled sideways, else 0.
    double frozenEdge(const stats::ColumnEdges &e) const;
    //! A row's rectangle at `top` (viewport coordinates), as scrolled now.
    QRectF rowBand(const stats::ColumnEdges &e, double top, double height) const;
    //! What of column `column` shows between `top` and `top + height` (viewport coordinates).
    QRectF cellClip(const stats::ColumnEdges &e, qsizetype column, double top, double height) const;

    StatsTableContent m_content;
    std::optional<StatsSort> m_sort;
    std::optional<QString> m_selectedID;
    std::function<void(QMenu &, const QString &)> m_contextMenu;
    AvatarCache *m_avatars = nullptr;
    mutable QSet<QUrl> m_requestedPictures;
    //! Where each picture not yet arrived was drawn without it, in the table's unscrolled
    //! coordinates: what its arrival repaints.
    mutable QHash<QUrl, QRegion> m_waitingPictures;
    mutable QCache<qsizetype, QList<StatsCell>> m_rowCells;
    //! The rows in sight left for a later turn (viewport coordinates): a first paint of a large
    //! table shapes every text and cuts every picture round in sight, a screenful of work.
    QRegion m_deferred;
    QTimer *m_paintRest = nullptr;
    bool m_faded = false;
    double m_shownOpacity = 1.0;
    QVariantAnimation *m_fade = nullptr;
    QList<qsizetype> m_order;
    StatsTableModel *m_model;
    bool m_rowsGrow = false;
    //! With growing rows: the top of each shown row from the body's top, and the bottom of the
    //! last, for the order and width they were worked out for.
    mutable QList<double> m_rowTops;
    mutable int m_rowTopsWidth = -1;
    //! Where the shown row at `position` starts below the body's top, and how tall it is.
    double rowTop(qsizetype position) const;
    double rowHeight(qsizetype position) const;
    //! The height the row of content row `row` needs at these column widths.
    double neededHeight(qsizetype row, const stats::ColumnEdges &edges) const;
};
