#pragma once

#include "overview/StatTiles.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

class QGridLayout;
class QLabel;
class QMenu;
struct DetailSelection;

namespace kit {
class Label;
class SymbolView;
}

//! One stat tile: its title (with a chevron when it has a drill), its value with the change against
//! the period before, and a line of detail, on a rounded background. A clickable tile is a button:
//! a click, Space or Return asks for its drill; while that drill is shown it looks selected; its
//! context menu opens the drill in another tab or window.
class StatTileView final : public QWidget
{
    Q_OBJECT

public:
    explicit StatTileView(QWidget *parent = nullptr);

    const StatTile &tile() const { return m_tile; }
    void setTile(const StatTile &value);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    QString titleText() const;
    QString valueText() const;
    //! Empty without a detail or a change.
    QString detailText() const;
    QString changeText() const;
    //! The change's colour (red worse, green better, secondary without a judgement).
    QColor changeColor() const;
    bool showsChevron() const;

    //! Adds "Open in New Tab" and "Open in New Window" for a destination; unset: no menu.
    void setAddOpenElsewhere(std::function<void(QMenu &, const DetailSelection &)> add) { m_addOpenElsewhere = std::move(add); }
    //! The menu a right-click shows: the open-elsewhere items for the tile's drill; empty for a tile
    //! that does not open.
    std::unique_ptr<QMenu> contextMenu() const;

Q_SIGNALS:
    void activated(const MetricDrill &drill);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    StatTile m_tile;
    bool m_selected = false;
    std::function<void(QMenu &, const DetailSelection &)> m_addOpenElsewhere;
    kit::Label *m_title = nullptr;
    kit::SymbolView *m_chevron = nullptr;
    kit::Label *m_value = nullptr;
    QLabel *m_change = nullptr;
    kit::Label *m_detail = nullptr;
};

//! Tiles in as many equal columns as fit at 190 points (or the width set) with 12 between them (at
//! least one, at most one per tile), filled row by row with the rows as evenly filled as they go;
//! one tile more than fits stays on the row while the tiles can narrow to 170 points. New tiles
//! update the views in place.
class TileGrid final : public QWidget
{
    Q_OBJECT

public:
    explicit TileGrid(QWidget *parent = nullptr);

    void setTiles(const QList<StatTile> &tiles);
    //! The narrowest a column may be before the tiles take another row: 190 points unless set (the
    //! Actions pages' grids take 160). Below 170 no tile narrows further to keep one more on a row.
    void setMinimumColumnWidth(int width);
    int minimumColumnWidth() const { return m_minimumWidth; }
    const QList<StatTileView *> &tiles() const { return m_tiles; }
    int columns() const { return m_columns; }
    //! Marks the tile whose drill is shown (none: no tile).
    void setSelectedDrill(const std::optional<MetricDrill> &drill);
    //! Gives every tile, present and future, its open-elsewhere menu items.
    void setAddOpenElsewhere(std::function<void(QMenu &, const DetailSelection &)> add);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    //! How many columns the tiles stand in at `width`.
    int columnsAt(int width) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void activated(const MetricDrill &drill);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOut();

    QList<StatTileView *> m_tiles;
    std::optional<MetricDrill> m_selected;
    std::function<void(QMenu &, const DetailSelection &)> m_addOpenElsewhere;
    int m_columns = 1;
    int m_minimumWidth = 190;
};
