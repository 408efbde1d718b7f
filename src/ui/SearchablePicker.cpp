/*
 * Puts up a button that opens a popup with a search field over a filterable list. Typed text,
 * arrow keys and real pointer moves all go into the list model, which holds the query and the
 * highlight, and the row delegate paints from the model's roles. A pick travels the other way as a
 * callback: the list calls its handler, and the button's handler closes the popup before telling
 * the owner. The button keeps its own choices, selection and loading flag, seeds each new popup
 * with them and forwards later changes while a popup exists.
 */
#include "ui/SearchablePicker.h"

#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/Kit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

using Kind = SearchableListModel::RowKind;

constexpr int kButtonSpacing = 4;
constexpr int kRowInsetX = 8;        // row content inside its background
constexpr int kRowInsetY = 3;
constexpr int kRowOutsetX = 5;       // row background inside the list
constexpr int kRowSpacing = 6;
// Equals kRowOutsetX + kRowInsetX (5 + 8), so a heading starts at the same x as the checkmark
// column of the rows under it. Change the three together.
constexpr int kHeadingInsetX = 13;
constexpr int kHeadingTop = 8;
constexpr int kHeadingBottom = 2;
constexpr int kNoteInset = 10;
constexpr int kListInsetY = 4;

// Shared by sizeHint() and paint(), so the height reserved for a heading matches the font it is
// drawn in.
QFont captionSemibold()
{
    return theme::font(TextStyle::Caption, QFont::DemiBold);
}

// Draws the list's rows: headings, choices with their checkmark and highlight, and the closing
// "No matches" or "Loading" row.
class RowDelegate final : public QStyledItemDelegate
{
public:
    explicit RowDelegate(QObject *parent)
        : QStyledItemDelegate(parent)
    {
        // Runs for the delegate's whole life. The spinner's angle comes from elapsed time and not
        // from a frame count, so extra or late repaints don't alter its speed.
        m_clock.start();
    }

    // Only the height depends on the kind. With a 16 pixel font a choice takes 16 + 2 * 3 = 22 and
    // a closing row 16 + 2 * 10 = 36. The insets added here are the ones paint() takes off again,
    // and SearchableList::sizeHint() sums these heights, so all three must agree.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QFontMetrics body(option.font);
        switch (static_cast<Kind>(index.data(SearchableListModel::KindRole).toInt())) {
        case Kind::Heading:
            return {option.rect.width(), QFontMetrics(captionSemibold()).height() + kHeadingTop + kHeadingBottom};
        case Kind::Choice:
            return {option.rect.width(), body.height() + 2 * kRowInsetY};
        case Kind::NoMatches:
        case Kind::Loading:
            return {option.rect.width(), body.height() + 2 * kNoteInset};
        }
        // Each enumerator returns above, so this is reached only by a kind number outside the
        // enum.
        return {};
    }

    // The view uses one painter for many rows. Each case therefore leaves by break and not by
    // return, so that restore() at the end undoes its pen, brush and font.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QString text = index.data(Qt::DisplayRole).toString();
        const QRect r = option.rect;
        const QColor secondary = theme::color(ThemeColor::TextSecondary);
        switch (static_cast<Kind>(index.data(SearchableListModel::KindRole).toInt())) {
        case Kind::Heading: {
            painter->setFont(captionSemibold());
            painter->setPen(secondary);
            const QRect box = r.adjusted(kHeadingInsetX, kHeadingTop, -kHeadingInsetX, -kHeadingBottom);
            painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                              painter->fontMetrics().elidedText(text, Qt::ElideRight, box.width()));
            break;
        }
        case Kind::Choice: {
            const bool highlighted = index.data(SearchableListModel::HighlightedRole).toBool();
            const bool selected = index.data(SearchableListModel::SelectedRole).toBool();
            // The row narrows in two steps: a 300 wide row gets a 290 wide background (5 off each
            // side) and 274 for its content (8 more off each side).
            const QRect background = r.adjusted(kRowOutsetX, 0, -kRowOutsetX, 0);
            if (highlighted) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(theme::color(ThemeColor::Accent));
                painter->drawRoundedRect(QRectF(background), theme::radius::medium, theme::radius::medium);
            }
            // Highlight and selection are independent. A row that is both draws its checkmark in
            // the on-accent ink too, so it stays readable on the filled background.
            const QColor ink = theme::color(highlighted ? ThemeColor::TextOnAccent : ThemeColor::TextPrimary);
            QRect content = background.adjusted(kRowInsetX, kRowInsetY, -kRowInsetX, -kRowInsetY);
            const int mark = theme::textSize(TextStyle::Caption);
            // The checkmark's place is kept on every row so that titles line up.
            if (selected) {
                const QPixmap check = Symbols::pixmap(u"checkmark", ink, QSize(mark, mark), painter->device()->devicePixelRatioF());
                painter->drawPixmap(content.left(), content.center().y() - mark / 2, check);
            }
            content.setLeft(content.left() + mark + kRowSpacing);
            painter->setFont(option.font);
            painter->setPen(ink);
            // Cutting in the middle keeps both ends of a title visible, which helps with path-like
            // titles that differ in their last component.
            painter->drawText(content, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                              painter->fontMetrics().elidedText(text, Qt::ElideMiddle, content.width()));
            break;
        }
        case Kind::NoMatches: {
            painter->setFont(option.font);
            painter->setPen(secondary);
            painter->drawText(r.adjusted(kNoteInset, kNoteInset, -kNoteInset, -kNoteInset),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
            break;
        }
        case Kind::Loading: {
            const QRect box = r.adjusted(kNoteInset, kNoteInset, -kNoteInset, -kNoteInset);
            const int side = QFontMetrics(option.font).height() - 4;
            const QRectF spinner(box.left() + 1, box.center().y() - side / 2.0, side, side);
            painter->setPen(QPen(secondary, 2, Qt::SolidLine, Qt::RoundCap));
            // One turn a second: at 250 ms this gives -90 degrees. Qt counts positive angles
            // counter-clockwise, so the minus sign makes the arc turn clockwise. drawArc() takes
            // sixteenths of a degree, hence the factors of 16; the arc spans three quarters of the
            // circle.
            const int start = static_cast<int>(-(m_clock.elapsed() % 1000) * 360 / 1000);
            painter->drawArc(spinner, start * 16, 270 * 16);
            painter->setFont(option.font);
            painter->drawText(box.adjusted(side + kRowSpacing + 2, 0, 0, 0),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
            break;
        }
        }
        painter->restore();
    }

private:
    QElapsedTimer m_clock;
};

// The search row's capsule.
class SearchRow final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { kit::paintSearchCapsule(this); }
};

} // namespace

// ---------------------------------------------------------------------------------------------

SearchableList::SearchableList(QList<SearchableChoice> choices, std::optional<QString> selection, QString prompt,
                               bool isLoading, SearchablePick onPick, QWidget *parent)
    : QFrame(parent, Qt::Popup)
    , m_model(new SearchableListModel(SearchableListState(std::move(choices), std::move(selection), isLoading), this))
    , m_onPick(std::move(onPick))
    , m_field(new QLineEdit(this))
    , m_clear(new QToolButton(this))
    , m_list(new QListView(this))
    , m_spinner(new QTimer(this))
{
    // Closing the popup also deletes it, so whoever keeps a pointer to it needs one that notices,
    // as the button does with its QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Search row: magnifier, field, and a clear button while there is a query.
    auto *search = new SearchRow(this);
    kit::searchRow(search, m_field, m_clear, prompt, QMargins(8, 5, 8, 5), 5);
    // The field holds the keyboard focus, so the filter must see arrows and Return before the line
    // edit does.
    m_field->installEventFilter(this);
    auto *searchBox = new QVBoxLayout;
    searchBox->setContentsMargins(10, 10, 10, 4);
    searchBox->addWidget(search);
    column->addLayout(searchBox);

    // The list, inset at top and bottom.
    auto *listBox = new QVBoxLayout;
    listBox->setContentsMargins(0, kListInsetY, 0, kListInsetY);
    m_list->setModel(m_model);
    // setItemDelegate() takes no ownership; the delegate is freed through its parent, the view.
    m_list->setItemDelegate(new RowDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    // Without tracking, move events arrive only while a mouse button is held, and hovering would
    // not move the highlight.
    m_list->setMouseTracking(true);
    // Hover follows real pointer moves only: the view's own "entered" also fires when the list
    // scrolls under a resting pointer, which would undo every arrow key.
    m_list->viewport()->installEventFilter(this);
    // A click on a row must not take the focus from the search field, or the arrow keys would stop
    // reaching the event filter.
    m_list->setFocusPolicy(Qt::NoFocus);
    // The view's own selection plays no part: both the checkmark and the highlight come from the
    // model's roles.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setUniformItemSizes(false);
    QPalette listPalette = m_list->palette();
    listPalette.setColor(QPalette::Base, Qt::transparent);
    m_list->setPalette(listPalette);
    m_list->viewport()->setAutoFillBackground(false);
    listBox->addWidget(m_list, 1);
    column->addLayout(listBox, 1);

    // Typing and the clear button both end up here, since clearing the field also emits
    // textChanged. The query goes to the model first because the height is computed from the rows
    // it leaves.
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_clear->setVisible(!text.isEmpty());
        m_model->setQuery(text);
        updateHeight();
    });
    connect(m_clear, &QToolButton::clicked, m_field, &QLineEdit::clear);
    // Headings and the closing rows yield no choice, so clicking them does nothing.
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (const auto choice = m_model->choiceAt(index.row()))
            pick(*choice);
    });
    connect(m_model, &SearchableListModel::highlightMoved, this, &SearchableList::scrollToHighlight);
    // Only repaints the viewport; the delegate works out the new angle from its clock. At 50 ms
    // per tick the arc advances 18 degrees.
    connect(m_spinner, &QTimer::timeout, m_list->viewport(), qOverload<>(&QWidget::update));
    m_spinner->setInterval(50);
    if (isLoading)
        m_spinner->start();
    updateHeight();
}

void SearchableList::setChoices(QList<SearchableChoice> choices)
{
    m_model->setChoices(std::move(choices));
    updateHeight();
}

void SearchableList::setSelection(std::optional<QString> selection)
{
    m_model->setSelection(std::move(selection));
}

// The loading row comes and goes with the flag, so the height is fitted again. The timer runs only
// while loading, which spares an idle list 20 repaints a second.
void SearchableList::setLoading(bool loading)
{
    m_model->setLoading(loading);
    if (loading)
        m_spinner->start();
    else
        m_spinner->stop();
    updateHeight();
}

// The highlight has to be set before the scroll, which looks up its row. Focus goes to the field
// because its key presses drive the list.
void SearchableList::open()
{
    m_model->open();
    scrollToHighlight();
    m_field->setFocus(Qt::PopupFocusReason);
}

QSize SearchableList::sizeHint() const
{
    int listHeight = 0;
    for (int row = 0; row < m_model->rowCount(); ++row)
        listHeight += m_list->sizeHintForRow(row);
    // The vertical margins around the field: 5 + 5 inside the capsule, then 10 above and 4 below
    // it. They repeat the numbers in the constructor and must change with them.
    const int searchHeight = m_field->sizeHint().height() + 10 + 10 + 4;
    const int height = searchHeight + listHeight + 2 * kListInsetY + 2 * frameWidth();
    // With a 20 pixel field, ten 22 pixel rows and a 1 pixel frame this is 44 + 220 + 8 + 2 = 274.
    // Thirty such rows would need 714, so the popup stops at kMaxHeight and the list scrolls.
    return {kWidth, std::clamp(height, kMinHeight, kMaxHeight)};
}

// Does nothing before the popup is shown; present() gives it its first size. Resizing keeps the
// top left corner, so the popup grows and shrinks at its lower edge.
void SearchableList::updateHeight()
{
    if (isVisible())
        resize(sizeHint());
}

// Returning true swallows the event; returning false, or falling through to the base class, lets
// the watched widget handle it as well.
bool SearchableList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::MouseMove) {
        const auto *move = static_cast<QMouseEvent *>(event);
        const QPoint at = move->position().toPoint();
        // A move event that reports the same viewport position is not a real move, as when rows
        // scroll under a resting pointer, and must not take the highlight back from the arrow
        // keys.
        if (at != m_lastPointer) {
            m_lastPointer = at;
            if (const auto choice = m_model->choiceAt(m_list->indexAt(at).row());
                choice && m_model->state().highlighted() != choice->id())
                m_model->hover(choice->id());
        }
        return false;
    }
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Down:
            // Both moves report true even at the ends of the list, so the arrows never reach the
            // field's text cursor.
            return m_model->moveDown();
        case Qt::Key_Up:
            return m_model->moveUp();
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (const auto choice = m_model->state().pickForReturn())
                pick(*choice);
            // Return is swallowed even when nothing is listed and no pick was made.
            return true;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

// A key the search field leaves unhandled is passed up to its parents, which is how Escape typed
// there arrives here.
void SearchableList::keyPressEvent(QKeyEvent *event)
{
    // Escape is the ordinary way to dismiss a popup: it closes without a pick.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}

// The handler may close this list. With WA_DeleteOnClose, close() defers the deletion to the event
// loop, so the list still exists when the call returns. An empty handler is skipped, since calling
// an empty std::function throws.
void SearchableList::pick(const SearchableChoice &choice)
{
    if (m_onPick)
        m_onPick(choice.value);
}

// Row -1 means that no listed row shows the highlight, and the list stays where it is.
// EnsureVisible scrolls no further than needed, so a row already in view causes no jump.
void SearchableList::scrollToHighlight()
{
    const int row = m_model->highlightedRow();
    if (row >= 0)
        m_list->scrollTo(m_model->index(row), QAbstractItemView::EnsureVisible);
}

// ---------------------------------------------------------------------------------------------

SearchablePicker::SearchablePicker(QList<SearchableChoice> choices, std::optional<QString> selection,
                                   QString prompt, bool isLoading, SearchablePick onPick, QWidget *parent)
    : QAbstractButton(parent)
    , m_choices(std::move(choices))
    , m_selection(std::move(selection))
    , m_prompt(std::move(prompt))
    , m_loading(isLoading)
    , m_onPick(std::move(onPick))
{
    setCursor(Qt::PointingHandCursor);
    // The height is fixed to the hint, while the width may shrink towards minimumSizeHint(), at
    // which point the label is cut.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &SearchablePicker::present);
}

// The label is derived from the choices, so a changed title can change the width the button asks
// for as well as its look.
void SearchablePicker::setChoices(QList<SearchableChoice> choices)
{
    m_choices = std::move(choices);
    if (m_popup)
        m_popup->setChoices(m_choices);
    updateGeometry();
    update();
}

void SearchablePicker::setSelection(std::optional<QString> selection)
{
    m_selection = std::move(selection);
    if (m_popup)
        m_popup->setSelection(m_selection);
    updateGeometry();
    update();
}

// The button's own label doesn't depend on loading, so no repaint or new geometry is needed here.
void SearchablePicker::setLoading(bool loading)
{
    m_loading = loading;
    if (m_popup)
        m_popup->setLoading(loading);
}

QString SearchablePicker::label() const
{
    return searchable::buttonLabel(m_choices, m_selection);
}

QString SearchablePicker::shownLabel() const
{
    const int chevron = theme::textSize(TextStyle::Caption2);
    // Takes off what sizeHint() adds: at 100 wide with a 10 pixel chevron, 86 remain for the text.
    // The lower bound of 0 covers a button narrower than its chevron and gap.
    return fontMetrics().elidedText(label(), Qt::ElideMiddle, std::max(0, width() - chevron - kButtonSpacing));
}

void SearchablePicker::present()
{
    if (isPresented())
        return;
    if (m_popup) // dismissed and not yet deleted: a new list starts afresh
        m_popup->deleteLater();
    // A pick closes the popup first and only then tells the owner.
    auto *popup = new SearchableList(m_choices, m_selection, m_prompt, m_loading,
                                     [this](const std::optional<QString> &value) {
                                         // The pointer is cleared before closing, so while the
                                         // owner's handler runs isPresented() is already false,
                                         // setSelection() no longer reaches the closing list, and
                                         // present() can open a new one.
                                         if (SearchableList *closing = m_popup.data()) {
                                             m_popup.clear();
                                             closing->close();
                                         }
                                         if (m_onPick)
                                             m_onPick(value);
                                     },
                                     this);
    m_popup = popup;
    connect(popup, &QObject::destroyed, this, [this] { update(); });
    const QSize size = popup->sizeHint();
    // Centred under the button: for a 100 wide button and the 320 wide list, x starts at (100 -
    // 320) / 2 = -110 relative to the button.
    QPoint at = mapToGlobal(QPoint((width() - size.width()) / 2, height()));
    if (const QScreen *s = screen()) {
        const QRect area = s->availableGeometry();
        // Keeps the list within the screen's sides. If the screen is narrower than the list, the
        // right limit would fall below the left one, which std::clamp does not allow; the inner
        // max prevents that and aligns the list to the left edge.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - size.width())));
    }
    // The geometry is set before show() so that the list appears in place, and open() comes last
    // so that it scrolls within the final size.
    popup->setGeometry(QRect(at, size));
    popup->show();
    popup->open();
}

QSize SearchablePicker::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int chevron = theme::textSize(TextStyle::Caption2);
    // The text's width rounded up: rounded to the nearest pixel it can fall short of what the
    // text needs, and the label would be cut at the very width it asked for.
    const int text = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(label())));
    // A label needing 57.3 pixels gives 58, plus 4 and a 10 pixel chevron: 72. At that width
    // shownLabel() gets 72 - 10 - 4 = 58 back, so the label is shown whole.
    return {text + kButtonSpacing + chevron, std::max(metrics.height(), chevron)};
}

// Leaves room for a wide letter on each side of the ellipsis, so a squeezed label still shows
// something of both ends.
QSize SearchablePicker::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    const int chevron = theme::textSize(TextStyle::Caption2);
    return {metrics.horizontalAdvance(QStringLiteral("M…M")) + kButtonSpacing + chevron,
            std::max(metrics.height(), chevron)};
}

// Steps in only when no tool tip was set; one set by the owner is shown by the base class.
bool SearchablePicker::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const QString whole = label();
        if (shownLabel() == whole) {
            // The label is fully visible, so there is nothing to add. Ignoring the event lets Qt
            // offer it to the parent widget, which may have a tool tip of its own.
            event->ignore();
            return true;
        }
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), whole, this, rect());
        return true;
    }
    return QAbstractButton::event(event);
}

void SearchablePicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int chevron = theme::textSize(TextStyle::Caption2);
    QRect textBox = rect().adjusted(0, 0, -(chevron + kButtonSpacing), 0);
    const QString shown = shownLabel();
    const int textWidth = fontMetrics().horizontalAdvance(shown);
    // The box shrinks to the text, so the chevron follows the label and does not stick to the
    // right edge of a wide button.
    textBox.setWidth(textWidth);
    painter.setPen(theme::color(isDown() ? ThemeColor::TextSecondary : ThemeColor::TextPrimary));
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    const QPixmap symbol = Symbols::pixmap(u"chevron.up.chevron.down", theme::color(ThemeColor::TextSecondary),
                                           QSize(chevron, chevron), devicePixelRatioF());
    // QRect::right() is left + width - 1, hence the + 1: a 58 wide text puts the chevron at 57 + 1
    // + 4 = 62.
    painter.drawPixmap(textBox.right() + 1 + kButtonSpacing, (height() - chevron) / 2, symbol);
}
