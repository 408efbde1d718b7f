#pragma once

#include "boards/BoardItems.h"
#include "boardtools/BoardCells.h"
#include "ui/AvatarStack.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

class AvatarCache;
class QMenu;

//! What one card shows, worked out once when its column is filled.
struct BoardCardData
{
    BoardItem item;
    //! "app#42"; empty without a repository or a number.
    QString reference;
    QList<AvatarStack::Face> assignees;
    //! The chips of the shown fields that have a value, in the view's order.
    QList<std::pair<QString, boardcells::FieldCell>> chips;

    //! The card of `item` with chips for `fields` (those it has a value for).
    static BoardCardData of(const Board &board, const BoardItem &item, const QStringList &fields);
};

//! The cards of one column of the board layout. A card is worked out when it is first read (to be
//! painted or measured), and its height once per width.
class BoardCardModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setCards(QList<BoardCardData> cards);
    //! `count` cards, the one at a row made by `make` when first read.
    void setCards(qsizetype count, std::function<BoardCardData(qsizetype row)> make);
    const BoardCardData &card(int row) const;
    //! The card's height at `width`, worked out by `measure` the first time it is asked at that width.
    int height(int row, int width, const std::function<int(const BoardCardData &, int)> &measure) const;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    mutable QList<std::optional<BoardCardData>> m_cards;
    std::function<BoardCardData(qsizetype row)> m_make;
    mutable QList<int> m_heights;
    mutable int m_heightsWidth = -1;
};

//! Paints a card: its repository and number with the assignees' faces, its title (three lines at
//! most) and its field chips (faces, label chips, a progress bar or a value with its dot).
class BoardCardDelegate final : public QStyledItemDelegate
{
public:
    BoardCardDelegate(AvatarCache &avatars, QObject *parent = nullptr);
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    //! A chip's text as painted: names, "66%", the value; empty for faces.
    static QString chipText(const boardcells::FieldCell &cell);

private:
    AvatarCache &m_avatars;
};

//! One column's cards as an item view: a card is painted only when it is in sight, never a widget
//! of its own. A click opens the card's item; its menu offers opening it elsewhere.
class BoardCardList final : public QListView
{
    Q_OBJECT
public:
    BoardCardList(AvatarCache &avatars, QWidget *parent = nullptr);

    void setCards(QList<BoardCardData> cards);
    void setCards(qsizetype count, std::function<BoardCardData(qsizetype row)> make);
    BoardCardModel &cards() const { return *m_cards; }
    //! Sized to its cards: it has no scrolling of its own.
    void fitToCards();

    std::function<void(const BoardItem &)> onOpen;
    std::function<void(QMenu &menu, const BoardItem &item)> itemMenu;

    //! The menu's items for the card at `row`, for tests and for the menu itself.
    void fillMenu(QMenu &menu, int row) const;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    BoardCardModel *m_cards;
    int m_fittedWidth = -1;
};
