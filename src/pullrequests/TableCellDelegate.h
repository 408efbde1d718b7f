#pragma once

#include <QFont>
#include <QHash>
#include <QStyledItemDelegate>

#include <optional>

class AvatarCache;
class FrozenColumn;
class QAbstractItemView;
class QTreeView;
class RowPictures;

//! Paints the cells of the inbox and pull-request tables from their models' `tablecells` roles:
//! a section's row as its bold heading; an item's cell as, left to right, the dot, the people's
//! pictures, a symbol, the text in its colour (or the lines added and removed), and a trailing
//! symbol; or the text and symbol on a capsule (the Claude review badge). A hidden item's cells
//! are faded. Hovering a symbol with help of its own shows that help, anywhere else the cell's.
class TableCellDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    //! Pictures come from `avatars` (which outlives the delegate); none: every picture is the
    //! placeholder.
    TableCellDelegate(QAbstractItemView *view, AvatarCache *avatars);

    //! Where each part of the cell of `index` is drawn within `cell`; empty for a part it lacks.
    struct Layout
    {
        QRect dot;
        QList<QRect> avatars;
        QRect symbol;
        QRect text;
        QRect lines;
        QRect trailing;
        QRect capsule;
        //! Whether the whole text fits in `text` (otherwise it is drawn elided).
        bool textFits = true;
    };
    Layout layout(const QRect &cell, const QModelIndex &index) const;
    //! The help shown at `pos` (within the cell drawn in `cell`).
    QString helpAt(const QRect &cell, const QModelIndex &index, const QPoint &pos) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    //! The roles a cell is drawn from, read once per paint.
    struct Parts;
    static Parts partsOf(const QModelIndex &index);
    Layout layout(const QRect &cell, const Parts &parts) const;
    //! The width of `text` in the view's font (or its digits font), measured once per text and font.
    int textWidth(const QString &text, bool digits) const;
    //! The view's font in the monospaced family: digits of one width.
    const QFont &digitsFont() const;

    QAbstractItemView *m_view;
    RowPictures *m_pictures = nullptr;
    mutable std::optional<QFont> m_measuredFont;
    mutable QFont m_digitsFont;
    mutable QHash<QString, int> m_widths;
    mutable QHash<QString, int> m_digitWidths;
};

//! Shows every section of a table in sections (a top-level row each, its items under it) open,
//! its heading across the table. Each section is opened on its own: opening all at once marks every
//! row as opened, which a table of thousands of rows paid for again at every change.
void openSections(QTreeView &table);

//! Keeps the first shown column of `table` in view while it scrolls sideways, drawn as the table
//! draws its cells.
FrozenColumn *freezeFirstColumn(QTreeView &table);
