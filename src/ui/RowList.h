#pragma once

#include "ui/AvatarCache.h"
#include "ui/AvatarStack.h"

#include <QColor>
#include <QFont>
#include <QListView>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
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
    //! A flat button showing this symbol rather than a text (a fold chevron); empty for none.
    QString symbol;
    //! A check box drawn as a switch without a text: a capsule, filled with the accent while on,
    //! whose knob stands at the end it is switched to.
    bool asSwitch = false;
    QString toolTip;

    //! A check box showing `role` of the row (a Qt::CheckState for Qt::CheckStateRole, a Boolean
    //! for any other role); a click writes the opposite.
    static RowControl checkBox(const QModelIndex &index, int role, QString text = {}, QString toolTip = {});
    //! The same control drawn as a switch; its label is hidden, so `toolTip` names it.
    static RowControl switchToggle(const QModelIndex &index, int role, QString toolTip);
    //! A push button titled `text` whose click writes `setTo` into `role`.
    static RowControl button(int role, QVariant setTo, QString text);
    //! A flat button showing `symbol`, with `toolTip` as its help, whose click writes `setTo` into
    //! `role`.
    static RowControl symbolButton(int role, QVariant setTo, QString symbol, QString toolTip);
};

//! Lines a change added and removed, drawn as "+12 -3" in green and red, never cut.
struct RowLineCounts
{
    qint64 added = 0;
    qint64 removed = 0;
    friend bool operator==(const RowLineCounts &, const RowLineCounts &) = default;
};

//! A line beneath a one-line row (one commit of a run): a time in a column of its own, a text
//! that is a control when `role` is set (a click writes `setTo` into it), and line counts.
struct RowSubLine
{
    QString time;
    QString text;
    int role = 0;
    QVariant setTo;
    bool enabled = true;
    QString toolTip;
    std::optional<RowLineCounts> counts;
};

//! What a row shows, left to right: a leading control, a picture, a symbol, a title with an
//! optional secondary line and further lines beneath it, and trailing controls.
struct RowContent
{
    std::optional<RowControl> leading;
    //! A person's picture, drawn in a circle of avatarSize; none: no picture column.
    std::optional<QUrl> avatar;
    int avatarSize = 22;
    //! The picture is a control when this is a role: a click writes true into it (opens the
    //! person). `avatarEnabled` false shows the picture but takes no click.
    int avatarRole = 0;
    QString avatarToolTip;
    bool avatarEnabled = true;
    //! A text in a column of its own after the picture (a time of day), `timeWidth` wide (wider
    //! when the text needs it: it is never cut), in the secondary colour; empty for none.
    QString time;
    int timeWidth = 46;
    //! A symbol after the picture and time, `symbolSize` points square, in `symbolColor` (the
    //! secondary colour when that is not valid), with `symbolToolTip` when the pointer rests on
    //! it; empty for none.
    QString symbol;
    int symbolSize = 14;
    QColor symbolColor;
    QString symbolToolTip;
    QString title;
    //! The weight of the title's text (an epic's title is medium).
    QFont::Weight titleWeight = QFont::Normal;
    //! The title is a link when this is a role: a click on its text writes true into it.
    int titleRole = 0;
    //! A capsule before the title (an item's state), in `pillColor` on a faint fill of it; empty
    //! for none. `pillAfterTitle`: right after the title's text instead (a verdict on the item),
    //! the title giving way to it. `pillToolTip` shows when the pointer rests on it.
    QString pill;
    QColor pillColor;
    bool pillAfterTitle = false;
    QString pillToolTip;
    //! The line beneath the title, in caption size and the secondary colour; empty: one line.
    QString detail;
    //! Further lines beneath the detail, each like it.
    QStringList lines;
    //! The picture, symbol and controls stand at the top, beside the title, rather than in the
    //! middle of the row (for rows of several lines).
    bool alignTop = false;
    //! The people of the row (an issue's assignees) as overlapping pictures before the trailing
    //! controls, `facesSize` points across, as AvatarStack draws them; empty: none.
    QList<AvatarStack::Face> faces;
    int facesSize = 18;
    QList<RowControl> trailing;

    //! Everything on one line, as a timeline's rows read: `label` in medium weight before the
    //! title, then the detail in caption size (the first to give way when the row is short), the
    //! counts, the capsule (led by `pillSymbol`) and the trailing controls, each at its full size
    //! and 8 points apart; `subLines` beneath it, from `subLineIndent`. The picture and the symbol
    //! then stand centred in columns `avatarColumn` and `symbolColumn` wide, the symbol on a disc
    //! `symbolDisc` across. Lists that leave it off keep the two-line row.
    bool oneLine = false;
    QString label;
    //! The title's tooltip (its whole text, for a title cut short); one-line rows only.
    QString titleToolTip;
    QString pillSymbol;
    std::optional<RowLineCounts> counts;
    QList<RowSubLine> subLines;
    int subLineIndent = 0;
    int avatarColumn = 0;
    int symbolColumn = 0;
    int symbolDisc = 0;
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
    //! `faces` as AvatarStack::paintFaces draws them in `area`, the view repainted as each arrives.
    void paintFaces(QPainter *painter, const QRectF &area, const QList<AvatarStack::Face> &faces, double size) const;

private:
    AvatarCache &m_avatars;
    mutable QSet<QUrl> m_requested;
};

//! A capsule as the Pill widget draws it, for rows that paint theirs: `text` in the caption-2 font
//! and `color`, on a faint fill of that colour.
QSize capsuleSize(const QString &text);
//! Fills a selected row of a list that paints its own selection: the accent while its window is
//! active, grey otherwise. True when the row's texts then stand on the accent and take its text
//! colours (selectedRowText).
bool paintSelection(QPainter &painter, const QStyleOptionViewItem &option);
//! The colour of a text on the accent of a selected row: primary texts whole, secondary ones a
//! little faint.
QColor selectedRowText(bool secondary);
void paintCapsule(QPainter &painter, const QRect &box, const QString &text, const QColor &color);
//! A label's capsule, as LabelChip draws it: filled with `labelColor`, the text in black or white
//! as that colour is light or dark (labelTextColor).
void paintLabelCapsule(QPainter &painter, const QRect &box, const QString &text, const QColor &labelColor);

//! The delegate of a list whose rows are painted rather than made of widgets: a subclass says what
//! a row shows (content()), and this lays it out, paints it with the style's own check boxes and
//! buttons, and turns clicks on a control (and Space on the row's first control) into setData.
//! One delegate serves every row, so a list of thousands costs what its visible rows cost.
class RowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    //! Whether a row shows the pointer over it. The rows this draws do not: a scroll under a still
    //! pointer then repaints only what comes into sight (pagescroll::rowsShowNoHover). A subclass
    //! that draws the hover says so.
    enum class Hover { NotShown, Shown };

    //! Pictures come from `avatars` (the shared cache unless a test gives another), which must
    //! outlive the delegate.
    RowDelegate(QAbstractItemView *view, AvatarCache &avatars, Hover hover = Hover::NotShown);

    //! What the row of `index` shows.
    virtual RowContent content(const QModelIndex &index) const = 0;

    //! Space kept clear at both ends of every row, for a list that runs to the edges of its page.
    void setHorizontalInset(int inset) { m_horizontalInset = inset; }
    //! Space above and below every row's content; a settings form's by default.
    void setVerticalPadding(int padding) { m_verticalPadding = padding; }

    //! Where the control writing `role` is drawn in the row of `index` drawn in `rowRect` (a
    //! picture or a title that is a control included); an empty rectangle when the row has no such
    //! control.
    QRect controlRect(const QRect &rowRect, const QModelIndex &index, int role) const;
    //! Whether `pos` is over a link (a picture or a title that is a control) of the row of `index`
    //! drawn in `rowRect`: the pointer shows a hand there.
    bool isOverLink(const QRect &rowRect, const QModelIndex &index, const QPoint &pos) const;
    //! The tooltip the row of `index` drawn in `rowRect` shows at `pos`: a control's, the
    //! symbol's or the capsule's; empty where there is none.
    QString toolTipAt(const QRect &rowRect, const QModelIndex &index, const QPoint &pos) const;
    //! Where a part of the row of `index` drawn in `rowRect` is drawn (the title: its text);
    //! an empty rectangle when the row has no such part.
    //! FirstLine: the first of the further lines beneath the detail.
    //! Label, Detail, Counts: a one-line row's; SubLineTime, SubLineText, SubLineCounts: its first
    //! line beneath (subLineRect gives any other).
    enum class Part { Time, Symbol, Title, Pill, Faces, FirstLine, Label, Detail, Counts, SubLineTime, SubLineText, SubLineCounts };
    QRect partRect(const QRect &rowRect, const QModelIndex &index, Part part) const;
    //! Where line `line` beneath a one-line row draws `part` (SubLineTime, SubLineText or
    //! SubLineCounts); empty when there is no such line.
    QRect subLineRect(const QRect &rowRect, const QModelIndex &index, int line, Part part) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    //! The font of a row's time: the list's own, with digits of one width so times line up.
    QFont timeFont() const;

protected:
    //! Whether this delegate fills a selected row with the selection (paintSelection); the texts
    //! of such a row then take the accent's colours. Rows that leave the selection to the style
    //! keep theirs.
    virtual bool paintsSelection() const { return false; }
    //! The size a row showing `content` asks for: its texts measured, beside its controls.
    QSize contentSize(const RowContent &content) const;

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

private:
    struct Geometry;
    struct Hit;
    Geometry layout(const QRect &rowRect, const RowContent &content) const;
    Geometry oneLineLayout(const QRect &rowRect, const RowContent &content) const;
    void paintOneLine(QPainter *painter, const Geometry &geometry, const RowContent &content, const QColor &secondary) const;
    QSize oneLineSize(const RowContent &content) const;
    QSize controlSize(const RowControl &control) const;
    //! The controls of a row where they are drawn: its leading and trailing controls, and its
    //! picture and title where they are controls.
    QList<Hit> controls(const Geometry &geometry, const RowContent &content) const;
    std::optional<Hit> controlAt(const Geometry &geometry, const RowContent &content, const QPoint &pos) const;
    void paintControl(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
        const RowControl &control) const;

    QAbstractItemView *m_view;
    RowPictures *m_pictures;
    int m_horizontalInset = 0;
    int m_verticalPadding;
};

//! The delegate of painted rows that each hold one text field (a name, a path): a press on the
//! field opens a line edit there as the delegate's editor, with the cursor where the press was;
//! it writes Qt::EditRole at every keystroke, and is left alone while it reads what the model
//! holds, so typing is never disturbed by the change coming back.
class FieldRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit FieldRowDelegate(QAbstractItemView *view);

    //! Where the row of `index` drawn in `rowRect` shows its field; empty when it shows none.
    virtual QRect fieldRect(const QRect &rowRect, const QModelIndex &index) const = 0;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    //! The field's placeholder, font and name for the row of `index`, as the editor is made.
    virtual void prepareField(QLineEdit &field, const QModelIndex &index) const;
    //! Opens the field's editor for a press at `pos` (in the viewport).
    void openField(const QModelIndex &index, const QPoint &pos);
    QAbstractItemView *view() const { return m_view; }

private:
    QAbstractItemView *m_view;
    //! The editor made last, for the press that opened it to place its cursor.
    mutable QPointer<QLineEdit> m_opened;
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
    //! A context menu that depends on where in the row it is asked for (a row of several links):
    //! `pos` is in the viewport, the row's centre when asked from the keyboard. It stands in for
    //! the row menu.
    using RowMenuAt = std::function<void(QMenu &menu, const QModelIndex &index, const QPoint &pos)>;
    void setRowMenuAt(RowMenuAt menu) { m_rowMenuAt = std::move(menu); }
    //! For rows whose height follows the list's width (texts or chips that wrap): a change of
    //! width lays them out again, which a list flowing top to bottom does not do by itself.
    void setRowsFollowWidth(bool follow) { m_rowsFollowWidth = follow; }
    //! The context menu of the row of `index`, made afresh; null when it would be empty.
    std::unique_ptr<QMenu> menuFor(const QModelIndex &index);
    //! The context menu asked for at `pos` (in the viewport) over the row of `index`.
    std::unique_ptr<QMenu> menuFor(const QModelIndex &index, const QPoint &pos);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void updateGeometries() override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
        const QList<int> &roles = QList<int>()) override;

private:
    Sizing m_sizing;
    int m_contentHeight = 0;
    RowMenu m_rowMenu;
    RowMenuAt m_rowMenuAt;
    bool m_rowsFollowWidth = false;
};
