#pragma once

#include "details/DetailColumns.h"
#include "ui/RelativeDateText.h"
#include "workload/ItemRowsModel.h"

#include <QDateTime>
#include <QHash>
#include <QStyledItemDelegate>

#include <memory>

class AvatarCache;
class QMenu;
class RowPictures;

//! Paints one row of issues and pull requests: a pull request's status pill and the title; beneath,
//! "api#42", "by ana", "·", how long ago, the orange clock of a quiet pull request, the linked
//! count and an issue's first labels; the people's pictures overlapping at the trailing edge. A
//! hidden item's row is dimmed under the "eye.slash" mark.
class ItemRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    //! Pictures come from `avatars`, which outlives the delegate.
    ItemRowDelegate(QAbstractItemView *view, AvatarCache &avatars);

    //! One painted part of a row and its help text (empty for none).
    struct Part
    {
        QRect rect;
        QString text;
        QString help;
    };
    //! Where each part of the row of `index` lands in `rowRect`, left to right, the people last.
    QList<Part> parts(const QRect &rowRect, const QModelIndex &index) const;
    //! The same for the row of `content`, for lists that show the shared row among their own; a
    //! `hidden` row has its "eye.slash" mark among them, with the help "Hidden".
    QList<Part> parts(const QRect &rowRect, const ItemRowContent &content, bool hidden = false) const;
    //! Each part's text as painted, its help text after it in brackets ("link 2 [Linked issues]").
    QStringList texts(const QRect &rowRect, const ItemRowContent &content, bool hidden = false) const;
    //! Shows the help text of the part of the row of `content` under the pointer; whether one was.
    bool showHelp(QHelpEvent *event, QAbstractItemView *view, const QRect &rowRect, const ItemRowContent &content,
                  bool hidden = false) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    //! Paints the row of `content` in `rect`, for lists that show the shared row among rows of
    //! their own (a drill-down's).
    //! `onAccent`: the row stands on the selection's accent, and its texts take the accent's colours.
    void paintRow(QPainter *painter, const QRect &rect, const ItemRowContent &content, bool hidden,
                  bool onAccent = false) const;
    //! The height of a row.
    static int rowHeight();

protected:
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    struct Layout;
    //! `withHelp`: the parts' help texts too (for the pointer and readers), which a paint leaves out.
    Layout layout(const QRect &rowRect, const ItemRowContent &content, bool withHelp) const;

    RowPictures *m_pictures;
    //! Worked out again only once a text may have changed (as a RelativeDate view refreshes its
    //! own): a repaint of the rows after a scroll or a key reads what the last one made.
    relative::KeptDateTexts m_dateTexts;
};

//! A titled list of a column's issues and pull requests: its heading with the number of rows, and
//! the rows over an ItemRowsModel. Choosing a row opens its page; its context menu hides or unhides
//! the item and opens it on GitHub.
class ItemSection final : public QWidget
{
    Q_OBJECT
public:
    ItemSection(const QString &title, QList<ItemRowContent> items, const ColumnEnvironment &environment,
                QWidget *parent = nullptr);

    SectionHeader *header() const { return m_header; }
    ItemRowsModel *model() const { return m_model; }
    RowListView *view() const { return m_view; }
    ItemRowDelegate *delegate() const { return m_delegate; }
    //! What choosing the row does: opens its page.
    void activate(const QModelIndex &index);
    //! The row's context menu: the items that open it in a new tab or window (where the window
    //! offers them), "Hide" or "Unhide" (where items can be hidden), then "Open on GitHub"; null off
    //! the rows.
    std::unique_ptr<QMenu> menuFor(const QModelIndex &index);

private:
    SectionHeader *m_header;
    ItemRowsModel *m_model;
    RowListView *m_view;
    ItemRowDelegate *m_delegate;
    detailviews::Navigate m_navigate;
    detailviews::UrlOpener m_openUrl;
    std::function<void(QMenu &menu, const DetailSelection &destination)> m_openElsewhere;
};
