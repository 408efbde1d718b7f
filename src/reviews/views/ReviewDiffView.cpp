/*
 * Shows one file's diff as a list in which a delegate paints the diff lines, while findings, own
 * comments and the message are real widgets set on their items. The model turns file, findings and
 * draft into one flat list of items, and rebuild() refills it and makes the widgets. A click in
 * the gutter opens a popup editor; its text goes into the draft in the store, and the store's
 * change signal asks for the new build. Two counts meet here: the index of an item in the list and
 * the row of a line in the file's diff, which drift apart as soon as a card stands between lines.
 */
#include "reviews/views/ReviewDiffView.h"

#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "reviews/views/ReviewCards.h"
#include "sessions/SessionStore.h"
#include "platform/Clipboard.h"
#include "ui/CodeFont.h"
#include "ui/Kit.h"
#include "ui/PathLabel.h"
#include "ui/ScreenFit.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace reviews {

namespace {

// Serves three uses that must agree: the width kept free for the line number, the start of the
// code, and the zone where a click opens the editor.
constexpr int gutterWidth = 40;
// Equal to the gutter's width, so a card under a line starts where the code does.
constexpr int cardLeading = 40;
constexpr int cardTrailing = 8;

// Replaces the colour's own alpha, whatever it was.
QColor alpha(QColor colour, qreal a)
{
    colour.setAlphaF(float(a));
    return colour;
}

// Paints the diff rows; the cards are the items' own widgets, and take the height they ask for.
class DiffDelegate final : public QStyledItemDelegate
{
public:
    // The view is the delegate's parent and so deletes it. The callback is given a row of the
    // diff, not the index of an item.
    DiffDelegate(QListView *view, std::function<void(int row)> clickGutter)
        : QStyledItemDelegate(view)
        , m_view(view)
        , m_clickGutter(std::move(clickGutter))
    {
    }

    // Diff lines share one fixed height, while the other items ask their widget. The answer for
    // those changes with the width of the viewport and with the state of the card, so the list has
    // to be laid out again after either changes.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto kind = ReviewDiffModel::ItemKind(index.data(ReviewDiffModel::KindRole).toInt());
        if (kind == ReviewDiffModel::ItemKind::row) {
            const QFontMetrics metrics(theme::codeFont(theme::smallCodeSize));
            return {option.rect.width(), metrics.height() + 2};
        }
        QWidget *widget = m_view->indexWidget(index);
        // The floor of 100 keeps the inner width positive while the viewport is still tiny: 100 -
        // 48 leaves 52.
        const int width = std::max(100, m_view->viewport()->width());
        // The model has its items before rebuild() has set their widgets, so a size may be asked
        // for too early. This height is a placeholder until the layout at the end of rebuild().
        if (!widget)
            return {width, 24};
        const bool underRow = kind == ReviewDiffModel::ItemKind::rowFinding || kind == ReviewDiffModel::ItemKind::ownComment;
        // In a viewport of 600 a card under a line is measured at 600 - 48 = 552 and gets 8 pixels
        // of extra height; a message or an unplaced finding is measured at 584 and gets 16.
        const int inner = width - (underRow ? cardLeading + cardTrailing : 16);
        // Wrapped text grows taller as it gets narrower, so such a widget is asked for its height
        // at this width; others just give their size hint.
        const int height = widget->hasHeightForWidth() ? widget->heightForWidth(inner) : widget->sizeHint().height();
        return {width, height + (underRow ? 8 : 16)};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto kind = ReviewDiffModel::ItemKind(index.data(ReviewDiffModel::KindRole).toInt());
        // The other items are covered by their own widgets, so nothing is painted beneath them,
        // not even a selection.
        if (kind != ReviewDiffModel::ItemKind::row)
            return;
        const auto line = DiffLine::Kind(index.data(ReviewDiffModel::LineKindRole).toInt());
        QColor background = Qt::transparent;
        if (line == DiffLine::Kind::added)
            background = alpha(color(Tint::green), 0.14);
        else if (line == DiffLine::Kind::removed)
            background = alpha(color(Tint::red), 0.14);
        else if (line == DiffLine::Kind::hunk)
            background = alpha(theme::color(ThemeColor::TextSecondary), 0.1);
        painter->fillRect(option.rect, background);
        const bool selected = option.state & QStyle::State_Selected;
        // On the accent of a focused selection every part takes the colour that reads on it.
        const bool onAccent = selected && m_view->hasFocus();
        // Painted after the line's tint, so on a selected line the selection covers the green or
        // red.
        if (selected)
            painter->fillRect(option.rect, theme::color(onAccent ? ThemeColor::SelectionBackground : ThemeColor::SelectionBackgroundInactive));
        painter->setFont(theme::codeFont(theme::smallCodeSize));
        const QVariant gutter = index.data(ReviewDiffModel::GutterRole);
        // The gutter's content ends 6 pixels before the code starts.
        const QRect gutterRect(option.rect.left(), option.rect.top(), gutterWidth - 6, option.rect.height());
        // An invalid gutter value marks a line that takes no comment. It shows neither number nor
        // symbol, and editorEvent() refuses clicks on it by the same test.
        if (gutter.isValid()) {
            // Hovering anywhere on the line, not just over the gutter, swaps the number for the
            // symbol.
            if (option.state & QStyle::State_MouseOver) {
                const int side = std::min(14, gutterRect.height());
                // QRect::right() is the last pixel inside, hence the + 1. For a gutter from 0 to
                // 33 and a side of 14 the symbol starts at 33 + 1 - 14 = 20 and ends at 33.
                const QRect mark(gutterRect.right() + 1 - side, gutterRect.center().y() - side / 2, side, side);
                painter->drawPixmap(mark, Symbols::pixmap(u"plus.bubble.fill", theme::color(onAccent ? ThemeColor::TextOnAccent : ThemeColor::Accent), mark.size(),
                                                          m_view->devicePixelRatioF()));
            } else {
                painter->setPen(theme::color(onAccent ? ThemeColor::TextOnAccent : ThemeColor::TextTertiary));
                painter->drawText(gutterRect, Qt::AlignRight | Qt::AlignVCenter, gutter.toString());
            }
        }
        painter->setPen(theme::color(onAccent                       ? ThemeColor::TextOnAccent
                                     : line == DiffLine::Kind::hunk ? ThemeColor::TextSecondary
                                                                    : ThemeColor::TextPrimary));
        painter->drawText(option.rect.adjusted(gutterWidth, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
    }

    // Acts on the release of the button only. Returning false leaves an event to the view, so
    // pressing and dragging still select lines.
    bool editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option, const QModelIndex &index) override
    {
        if (event->type() != QEvent::MouseButtonRelease)
            return false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->position().x() - option.rect.left() > gutterWidth)
            return false;
        if (ReviewDiffModel::ItemKind(index.data(ReviewDiffModel::KindRole).toInt()) != ReviewDiffModel::ItemKind::row
            || !index.data(ReviewDiffModel::GutterRole).isValid())
            return false;
        // The cast holds only while the list shows the ReviewDiffModel directly; a proxy model in
        // between would break it. The item is then translated to its diff row: with one card after
        // diff row 2, item 4 is diff row 3.
        const auto *model = static_cast<const ReviewDiffModel *>(index.model());
        m_clickGutter(model->items()[index.row()].row);
        return true;
    }

private:
    QListView *m_view;
    std::function<void(int)> m_clickGutter;
};

} // namespace

ReviewDiffView::ReviewDiffView(SessionStore &store, const QUuid &session, const ReviewedPullRequest::File &file,
                               const QList<SessionTranscript::Finding> &findings, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_session(session)
    , m_file(file)
    , m_findings(findings)
{
    setObjectName(QStringLiteral("reviewDiff"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *headerRow = new QWidget(this);
    auto *row = new QHBoxLayout(headerRow);
    row->setContentsMargins(10, 6, 10, 6);
    // A deep path keeps its file's name in view: it loses its head.
    auto *path = new PathLabel(headerRow, Qt::ElideLeft);
    path->setFont(theme::codeFont(TextStyle::Callout));
    path->setText(file.path);
    m_header = path;
    m_header->setObjectName(QStringLiteral("diffHeaderPath"));
    row->addWidget(m_header, 1);
    QLabel *plus = kit::label(u'+' + QString::number(file.additions), TextStyle::Callout, ThemeColor::TextPrimary, headerRow);
    plus->setObjectName(QStringLiteral("diffAdditions"));
    plus->setStyleSheet(QStringLiteral("color: rgb(12,163,12);"));
    QLabel *minus = kit::label(u'-' + QString::number(file.deletions), TextStyle::Callout, ThemeColor::TextPrimary, headerRow);
    minus->setObjectName(QStringLiteral("diffDeletions"));
    minus->setStyleSheet(QStringLiteral("color: rgb(208,59,59);"));
    row->addWidget(plus);
    row->addWidget(minus);
    column->addWidget(headerRow);
    column->addWidget(kit::divider(Qt::Horizontal, this));

    m_model = new ReviewDiffModel(this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("diffRows"));
    m_list->setModel(m_model);
    // Lets the list follow the mouse with no button pressed, which the symbol shown on hover in
    // the gutter depends on.
    m_list->setMouseTracking(true);
    // Rows are selected to be copied (Ctrl+C, or Copy in the context menu).
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *copy = new QAction(QStringLiteral("Copy"), m_list);
    copy->setShortcut(QKeySequence::Copy);
    // Limits the shortcut to when the list itself has the focus, so Ctrl+C in a card's editor
    // still copies from that editor.
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, &ReviewDiffView::copySelection);
    m_list->addAction(copy);
    // Cards can be much taller than a line; scrolling item by item would jump over a whole card at
    // once.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Lays the items out again when the list is resized, so the cards are measured at the new
    // width.
    m_list->setResizeMode(QListView::Adjust);
    m_list->setFrameShape(QFrame::NoFrame);
    // The bar always shows, so the width the cards were measured at is the width they get.
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setItemDelegate(new DiffDelegate(m_list, [this](int diffRow) { openEditor(diffRow); }));
    column->addWidget(m_list, 1);

    // Not connected to rebuild() directly: a build puts new cards in place of the old, and the
    // change reported here can come from inside a card's own click handler, as in
    // FindingCard::save().
    connect(&m_store, &SessionStore::reviewDraftsChanged, this, m_rebuildSoon.requester());
    rebuild();
}

void ReviewDiffView::copySelection()
{
    const QString text = m_model->copiedText(m_list->selectionModel()->selectedIndexes());
    // A selection that yields no text leaves the clipboard as it was.
    if (!text.isEmpty())
        clipboard::copyText(text);
}

void ReviewDiffView::setFindings(const QList<SessionTranscript::Finding> &findings)
{
    // Equal findings must not cause a rebuild: it makes new cards, and text being typed into an
    // open one would be lost.
    if (findings == m_findings)
        return;
    m_findings = findings;
    rebuild();
}

// Returns the holder that rebuild() put on the item, with the card as its child, or null for a
// plain diff line.
QWidget *ReviewDiffView::itemWidget(int item) const
{
    return m_list->indexWidget(m_model->index(item));
}

void ReviewDiffView::rebuild()
{
    // Read before the content changes, since the new content and its layout can move the scroll
    // bar.
    const int scrolled = m_list->verticalScrollBar()->value();
    m_model->setContent(m_file, m_findings, draftOf(m_store, m_session));
    const QList<ReviewDiffModel::Item> &items = m_model->items();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const ReviewDiffModel::Item &item = items[i];
        QWidget *widget = nullptr;
        QWidget *holder = new QWidget;
        auto *margins = new QHBoxLayout(holder);
        switch (item.kind) {
        // A diff line needs no widget. The holder has no parent yet, so it must be deleted by
        // hand; the continue belongs to the loop, not to the switch.
        case ReviewDiffModel::ItemKind::row: delete holder; continue;
        case ReviewDiffModel::ItemKind::message:
            widget = kit::label(ReviewDiffModel::emptyText(m_file), TextStyle::Body, ThemeColor::TextSecondary, holder)->wrapping();
            widget->setObjectName(QStringLiteral("diffMessage"));
            margins->setContentsMargins(16, 16, 16, 16);
            break;
        case ReviewDiffModel::ItemKind::unplacedFinding:
            // The index fits because the model was filled from this same list just above. The card
            // shows its location since no line above it does; under a line that would be
            // repetition, hence false in the next case.
            widget = new FindingCard(m_store, m_session, m_findings[item.finding], true, holder);
            margins->setContentsMargins(8, 8, 8, 8);
            break;
        case ReviewDiffModel::ItemKind::rowFinding:
            widget = new FindingCard(m_store, m_session, m_findings[item.finding], false, holder);
            margins->setContentsMargins(cardLeading, 4, cardTrailing, 4);
            break;
        case ReviewDiffModel::ItemKind::ownComment: {
            // Searched in the model's draft, not in the store's, as the items are built from the
            // former. The result is used without a test, so the item's id has to be in that draft.
            const ReviewDraft &draft = m_model->draft();
            const auto found = std::find_if(draft.comments.cbegin(), draft.comments.cend(),
                                            [&item](const ReviewDraft::Comment &c) { return c.id == item.comment; });
            widget = new OwnCommentCard(m_store, m_session, *found, holder);
            margins->setContentsMargins(cardLeading, 4, cardTrailing, 4);
            break;
        }
        }
        margins->addWidget(widget);
        // A card that changes its height (editing a finding) asks its row to be laid out again.
        holder->installEventFilter(this);
        // The list takes ownership of the holder, and the delegate measures this widget from now
        // on.
        m_list->setIndexWidget(m_model->index(int(i)), holder);
    }
    // Must come before the scroll bar is set: only now are the real heights known, and setValue()
    // cuts its value to the range of the current layout.
    m_list->doItemsLayout();
    m_list->verticalScrollBar()->setValue(scrolled);
}

// Several layout requests in a row lead to one new layout, as the flag blocks further ones until
// it has run. It is queued because a filter sees the event before the holder does, so the holder
// has not yet adapted. The event is passed on, or the holder never would.
bool ReviewDiffView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest && watched->isWidgetType() && !m_relayoutQueued) {
        m_relayoutQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the layout, so that a request raised by the layout itself can
                // queue another round.
                m_relayoutQueued = false;
                const int scrolled = m_list->verticalScrollBar()->value();
                m_list->doItemsLayout();
                m_list->verticalScrollBar()->setValue(scrolled);
            },
            Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

// Takes a row of the diff. A row out of range, or a line without an anchor, opens nothing.
void ReviewDiffView::openEditor(int row)
{
    if (row < 0 || row >= m_file.lines.size())
        return;
    // Copied, since the callback uses it later, when the popup's text is added.
    const DiffLine line = m_file.lines[row];
    const std::optional<ReviewDiffModel::Anchor> anchor = ReviewDiffModel::anchor(line);
    if (!anchor)
        return;
    if (m_popup)
        m_popup->deleteLater();
    // Framed: over the diff's rows of the same shades its edge would not show otherwise.
    auto *popup = new QFrame(this, Qt::Popup);
    popup->setFrameShape(QFrame::StyledPanel);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setObjectName(QStringLiteral("commentPopover"));
    auto *layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    // The popup deletes itself on closing, and the guard then turns null, so a late callback does
    // not touch a dead widget.
    const QPointer<QWidget> guard(popup);
    m_editor = new ReviewCommentEditor(
        m_file.path + u':' + QString::number(anchor->line),
        [this, line, guard](const QString &text) {
            // If no comment can be made from the line and text, nothing is stored, yet the popup
            // closes all the same.
            if (const std::optional<ReviewDraft::Comment> comment = ReviewDiffModel::commentOn(m_file.path, line, text))
                addComment(m_store, m_session, *comment);
            if (guard)
                guard->close();
        },
        [guard] {
            if (guard)
                guard->close();
        },
        popup);
    layout->addWidget(m_editor);
    m_popup = popup;
    // Translates the diff row back to its item, because the list can only locate items.
    int item = 0;
    const QList<ReviewDiffModel::Item> &items = m_model->items();
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items[i].kind == ReviewDiffModel::ItemKind::row && items[i].row == row)
            item = int(i);
    // visualRect() is relative to the viewport, so the viewport, not the list, has to map it to
    // the screen.
    const QRect at = m_list->visualRect(m_model->index(item));
    screenfit::showPopoverAt(popup, QRect(m_list->viewport()->mapToGlobal(at.topLeft()), at.size()), screenfit::Edge::Leading);
}

} // namespace reviews
