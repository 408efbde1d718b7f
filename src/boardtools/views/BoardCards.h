#pragma once

#include "boards/BoardItems.h"
#include "boardtools/BoardCells.h"
#include "ui/AvatarStack.h"
#include "ui/CardHeights.h"
#include "ui/EstimatedCardList.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <optional>

class AvatarCache;
class QMenu;
struct BoardCardLook;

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
//! painted or measured), and its height once per width. A column of thousands is laid out from
//! the heights of a few cards spread over it; the others are measured as they come into sight.
class BoardCardModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    using Measure = std::function<int(const BoardCardData &, int)>;
    //! How many cards, spread over the column, give the height a card not yet measured is laid out at.
    static constexpr qsizetype kSample = CardHeights::kSample;

    using QAbstractListModel::QAbstractListModel;
    void setCards(QList<BoardCardData> cards);
    //! `count` cards, the one at a row made by `make` when first read.
    void setCards(qsizetype count, std::function<BoardCardData(qsizetype row)> make);
    const BoardCardData &card(int row) const;
    //! The card's height at `width`, worked out by `measure` the first time it is asked at that width.
    int height(int row, int width, const Measure &measure) const;
    //! The height the card is laid out at: its own once measured at `width`, else the sample's mean.
    int layoutHeight(int row, int width, const Measure &measure) const;
    bool isMeasured(int row, int width) const;
    //! How many cards are measured at the width last asked.
    qsizetype measured() const;
    using Look = std::function<BoardCardLook(const BoardCardData &, int)>;
    //! How the card is painted at `width` (its parts and texts laid out), worked out by `make` the
    //! first time it is painted at that width; `fonts` says which fonts it was set in, a look of
    //! other fonts is made again.
    const BoardCardLook &look(int row, int width, quint64 fonts, const Look &make) const;
    //! How many cards' looks are kept at the width last painted at.
    qsizetype looksKept() const;
    //! How many looks have been worked out since the cards were set.
    quint64 looksMade() const { return m_looksMade; }
    //! While set, the sizes the delegate gives are the layout heights (the list is laying out).
    void setEstimating(bool estimating) { m_estimating = estimating; }
    bool isEstimating() const { return m_estimating; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    //! `measure` as the heights ask for it: by row.
    CardHeights::Measure byRow(const Measure &measure) const;

    mutable QList<std::optional<BoardCardData>> m_cards;
    std::function<BoardCardData(qsizetype row)> m_make;
    mutable CardHeights m_heights;
    bool m_estimating = false;
    mutable QList<std::shared_ptr<const BoardCardLook>> m_looks;
    mutable int m_looksWidth = -1;
    mutable quint64 m_looksMade = 0;
};

//! Paints a card: its repository and number with the assignees' faces, its title (three lines at
//! most) and its field chips (faces, label chips, a progress bar or a value with its dot).
class BoardCardDelegate final : public QStyledItemDelegate
{
public:
    BoardCardDelegate(AvatarCache &avatars, QObject *parent = nullptr);
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    //! A chip's size on a card, its capsule's padding included: faces stand 20 points tall in it.
    static QSizeF chipSize(const boardcells::FieldCell &cell);
    //! A chip's text as painted: names, "66%", the value; empty for faces.
    static QString chipText(const boardcells::FieldCell &cell);

private:
    AvatarCache &m_avatars;
};

//! One column's cards as an item view: a card is painted only when it is in sight, never a widget
//! of its own. A click opens the card's item; its menu offers opening it elsewhere.
class BoardCardList final : public EstimatedCardList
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
    //! Measures the cards coming into sight before they are painted.
    void paintEvent(QPaintEvent *event) override;
    bool isEstimating() const override { return m_cards->isEstimating(); }
    void setEstimating(bool estimating) const override { m_cards->setEstimating(estimating); }
    bool isMeasured(int row) const override;
    //! The sum of the cards' layout heights.
    int fittedHeight() override;

private:
    BoardCardModel *m_cards;
    int m_fittedWidth = -1;
};
