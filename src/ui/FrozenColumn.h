#pragma once

#include <QTreeView>

//! Keeps the first shown column of a table in view while the table scrolls sideways: a second view
//! of the same model over the table's leading edge, showing that column only. It shares the
//! table's selection, follows its vertical scrolling, its open rows, the width, order and
//! visibility of its columns and its sort, and hands clicks, activations and context menus to the
//! table as if they had been made on it. The table keeps the keyboard focus.
class FrozenColumn final : public QTreeView
{
    Q_OBJECT

public:
    //! Over `table` (its parent), which has its model and selection model already. The cells are
    //! drawn by the view's own delegate: give it one made for this view where the table has one.
    explicit FrozenColumn(QTreeView *table);

    //! The logical index of the column shown: the table's first visible column (-1: none).
    int column() const { return m_column; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    //! Selected rows are drawn as the table draws them: it holds the focus for both.
    void initViewItemOption(QStyleOptionViewItem *option) const override;
    //! A rule down the trailing edge, between the column and the table scrolled under it.
    void paintEvent(QPaintEvent *event) override;
    //! A key that reaches this view is the table's: it moves and scrolls both alike.
    void keyPressEvent(QKeyEvent *event) override;

private:
    //! Shows the table's first visible column only, as wide as it is, over the table's leading edge.
    void follow();
    void place();

    QTreeView *m_table;
    int m_column = -1;
    bool m_syncing = false;
};
