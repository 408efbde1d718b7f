#pragma once

#include "ui/AvatarCache.h"

#include <QColor>
#include <QListView>
#include <QSet>
#include <QStyledItemDelegate>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QStyleOptionViewItem;

//! A control a painted row draws and answers: a check box (with or without its text) or a push
//! button. Clicking it writes `setTo` into the model's `role` for the row; the model carries the
//! change out and announces the row's new state with dataChanged.
struct RowControl
{
    enum class Kind { CheckBox, Button };
    Kind kind = Kind::CheckBox;
    //! Which control of the row this is, and the role a click writes.
    int role = Qt::CheckStateRole;
    QVariant setTo;
    //! A check box's label (none: the box alone) or a button's title.
    QString text;
    bool checked = false;
    bool enabled = true;
    //! A button drawn as its text alone (a disclosure arrow), sized to it rather than to a push
    //! button's minimum width.
    bool flat = false;
    QString toolTip;

    //! A check box showing `role` of the row (a Qt::CheckState for Qt::CheckStateRole, a Boolean
    //! for any other role); a click writes the opposite.
    static RowControl checkBox(const QModelIndex &index, int role, QString text = {}, QString toolTip = {});
    //! A push button titled `text` whose click writes `setTo` into `role`.
    static RowControl button(int role, QVariant setTo, QString text);
};

//! What a row shows, left to right: a leading control, a picture, a title with an optional
//! secondary line beneath it, and trailing controls.
struct RowContent
{
    std::optional<RowControl> leading;
    //! A person's picture, drawn in a circle of avatarSize; none: no picture column.
    std::optional<QUrl> avatar;
    int avatarSize = 22;
    QString title;
    //! A capsule before the title (an item's state), in `pillColor` on a faint fill of it; empty
    //! for none.
    QString pill;
    QColor pillColor;
    //! The line beneath the title, in caption size and the secondary colour; empty: one line.
    QString detail;
    QList<RowControl> trailing;
};

//! The pictures of a painted list: each asked of the avatar cache once (a failed load is not
//! retried on every repaint), and the view repainted when one it asked for arrives.
class RowPictures final : public QObject
{
    Q_OBJECT
public:
    //! `avatars` outlives the pictures; `view` is repainted.
    RowPictures(QAbstractItemView *view, AvatarCache &avatars, QObject *parent = nullptr);

    //! The picture at `url` once loaded; empty meanwhile, and for no address.
    QImage picture(const QUrl &url) const;

private:
    AvatarCache &m_avatars;
    mutable QSet<QUrl> m_requested;
};

//! A capsule as the Pill widget draws it, for rows that paint theirs: `text` in the caption-2 font
//! and `color`, on a faint fill of that colour.
QSize capsuleSize(const QString &text);
void paintCapsule(QPainter &painter, const QRect &box, const QString &text, const QColor &color);

//! The delegate of a list whose rows are painted rather than made of widgets: a subclass says what
//! a row shows (content()), and this lays it out, paints it with the style's own check boxes and
//! buttons, and turns clicks on a control (and Space on the row's first control) into setData.
//! One delegate serves every row, so a list of thousands costs what its visible rows cost.
class RowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    //! Pictures come from `avatars` (the shared cache unless a test gives another), which must
    //! outlive the delegate.
    RowDelegate(QAbstractItemView *view, AvatarCache &avatars);

    //! What the row of `index` shows.
    virtual RowContent content(const QModelIndex &index) const = 0;

    //! Space kept clear at both ends of every row, for a list that runs to the edges of its page.
    void setHorizontalInset(int inset) { m_horizontalInset = inset; }

    //! Where the control writing `role` is drawn in the row of `index` drawn in `rowRect`; an
    //! empty rectangle when the row has no such control.
    QRect controlRect(const QRect &rowRect, const QModelIndex &index, int role) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    //! The size a row showing `content` asks for: its texts measured, beside its controls.
    QSize contentSize(const RowContent &content) const;

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

private:
    struct Geometry;
    Geometry layout(const QRect &rowRect, const RowContent &content) const;
    QSize controlSize(const RowControl &control) const;
    const RowControl *controlAt(const Geometry &geometry, const RowContent &content, const QPoint &pos) const;
    void paintControl(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
        const RowControl &control) const;

    QAbstractItemView *m_view;
    RowPictures *m_pictures;
    int m_horizontalInset = 0;
};

//! A list view for painted rows: no selection, no frame, drawn over the page's background.
//! FitsContent makes it as tall as its rows, for a list that sits among other sections of a page
//! that scrolls as a whole; Scrolls for a list that fills its place and scrolls itself.
class RowListView final : public QListView
{
    Q_OBJECT
public:
    enum class Sizing { Scrolls, FitsContent };
    //! Adds a row's items to its context menu (typically the core's item list through addItems).
    using RowMenu = std::function<void(QMenu &menu, const QModelIndex &index)>;

    explicit RowListView(Sizing sizing, QWidget *parent = nullptr);

    //! Gives rows a context menu; without one they have none.
    void setRowMenu(RowMenu menu) { m_rowMenu = std::move(menu); }
    //! The context menu of the row of `index`, made afresh; null when it would be empty.
    std::unique_ptr<QMenu> menuFor(const QModelIndex &index);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void updateGeometries() override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    Sizing m_sizing;
    int m_contentHeight = 0;
    RowMenu m_rowMenu;
};
