/*
 * Shows the selected file's diff as a list whose rows are painted by a delegate, and turns clicks
 * on painted controls into actions. The delegate's static rectangles serve both the painting and
 * the hit tests in eventFilter() and toolTipAt(), so a control answers where it is drawn. Drafted
 * comments go to the session store and discarded hunks to SessionChanges; the pane itself changes
 * neither the diff nor the comments. A reset of the model brings control back to refresh(), which
 * picks the placeholder or the diff and drops the hovered row.
 */
#include "sessions/views/DiffPane.h"

#include "foundation/AsyncGuard.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "sessions/CodeEditor.h"
#include "sessions/DiffRowsModel.h"
#include "sessions/SessionChanges.h"
#include "sessions/SessionLogging.h"
#include "sessions/SessionPaths.h"
#include "sessions/SessionStore.h"
#include "sessions/views/CommentEditor.h"
#include "sessions/views/SessionEmptyState.h"
#include "sessions/views/SessionOpenFile.h"
#include "ui/Interaction.h"
#include "ui/CodeFont.h"
#include "ui/Kit.h"
#include "ui/PathLabel.h"
#include "ui/ScreenFit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QScreen>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QHelpEvent>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int gutterWidth = 34;
constexpr int gutterSpace = 6;
const QColor addedGreen(12, 163, 12);
const QColor removedRed(208, 59, 59);

QFont diffFont()
{
    return theme::codeFont(theme::smallCodeSize);
}

// Takes the colour by value, so the shared constants keep their full opacity.
QColor withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(alpha);
    return colour;
}

// Draws one row of the diff (gutter, text, "Discard" on hunks) or one drafted comment under it.
class DiffRowDelegate final : public QStyledItemDelegate
{
public:
    // Holds the pane and the model by reference, so both must outlive it. The hovered row is read
    // from the pane while painting, which is why the pane has to repaint the viewport when that
    // row changes.
    DiffRowDelegate(const DiffPane &pane, const DiffRowsModel &model, QObject *parent)
        : QStyledItemDelegate(parent), m_pane(pane), m_model(model)
    {
    }

    static QRect gutter(const QRect &rect) { return {rect.left(), rect.top(), gutterWidth, rect.height()}; }
    // As wide as the word in the caption font plus 12, and set 6 in from the right edge. A change
    // here moves the painted word and its click area together.
    static QRect discard(const QRect &rect)
    {
        const QFontMetrics metrics(theme::font(TextStyle::Caption));
        const int width = metrics.horizontalAdvance(QStringLiteral("Discard")) + 12;
        return {rect.right() - 6 - width, rect.top(), width, rect.height()};
    }
    // Insets the box by 40 on the left, 8 on the right and 4 above and below; sizeHint() repeats
    // these numbers and must change with them.
    static QRect commentBox(const QRect &rect) { return rect.adjusted(40, 4, -8, -4); }
    static QRect remove(const QRect &rect)
    {
        const QRect box = commentBox(rect);
        return {box.right() - 8 - 16, box.top() + 8, 16, 16};
    }

    // A comment's height depends on how its text wraps, while diff lines share one height taken
    // from the font.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (const std::optional<DiffComment> comment = m_model.comment(index.row())) {
            const QFontMetrics metrics(theme::font(TextStyle::Callout));
            // Must equal the text width in paint(): 48 goes to the box's insets and 64 to the room
            // for the two icons, so a row 600 wide leaves 488. The floor of 80 keeps the width
            // positive in a very narrow list.
            const int width = std::max(80, option.rect.width() - 40 - 8 - 16 - 16 - 16 - 16);
            const QRect text = metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, comment->body);
            // The 24 added are 8 of padding above and below the text, and 4 above and below the
            // box.
            return {option.rect.width(), text.height() + 16 + 8};
        }
        return {option.rect.width(), QFontMetrics(diffFont()).height() + 2};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        const QRect rect = option.rect;
        if (const std::optional<DiffComment> comment = m_model.comment(index.row())) {
            const QRect box = commentBox(rect);
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(withAlpha(theme::color(ThemeColor::Accent), 0.08));
            painter->drawRoundedRect(box, 6, 6);
            Symbols::icon(u"text.bubble.fill", theme::color(ThemeColor::Accent)).paint(painter, box.left() + 8, box.top() + 8, 16, 16);
            painter->setFont(theme::font(TextStyle::Callout));
            painter->setPen(theme::color(ThemeColor::TextPrimary));
            painter->drawText(box.adjusted(32, 8, -32, -8), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, comment->body);
            Symbols::icon(u"xmark", theme::color(ThemeColor::TextSecondary)).paint(painter, remove(rect));
            // This early return needs its own restore() to match the save() at the top.
            painter->restore();
            return;
        }
        // A row is either a comment or a diff line, and comments have returned above, so there is
        // a line to read here.
        const DiffLine line = *m_model.diffRow(index.row());
        switch (line.kind) {
        case DiffLine::Kind::added:
            painter->fillRect(rect, withAlpha(addedGreen, 0.14));
            break;
        case DiffLine::Kind::removed:
            painter->fillRect(rect, withAlpha(removedRed, 0.14));
            break;
        case DiffLine::Kind::hunk:
            painter->fillRect(rect, withAlpha(theme::color(ThemeColor::TextSecondary), 0.10));
            break;
        case DiffLine::Kind::context:
        case DiffLine::Kind::note:
            break;
        }
        // Drawn over the tint of an added or removed line and translucent, so that both can still
        // be told apart when selected.
        if (option.state & QStyle::State_Selected)
            painter->fillRect(rect, withAlpha(option.palette.highlight().color(), 0.25));
        painter->setFont(diffFont());
        const std::optional<int> number = diffRowNumber(line);
        // Rows without a number get neither a number nor the comment icon, just as a click in
        // their gutter opens no editor.
        if (number) {
            if (m_pane.hoveredRow() == index.row()) {
                const QRect g = gutter(rect);
                // At most 14 and never taller than the row, so the icon stays inside the gutter;
                // in a row 10 high it is drawn 10 by 10.
                const int side = std::min(g.height(), 14);
                Symbols::icon(u"plus.bubble.fill", theme::color(ThemeColor::Accent))
                    .paint(painter, QRect(g.right() - side, g.top() + (g.height() - side) / 2, side, side));
            } else {
                painter->setPen(theme::color(ThemeColor::TextTertiary));
                painter->drawText(gutter(rect), Qt::AlignRight | Qt::AlignVCenter, QString::number(*number));
            }
        }
        const bool quiet = line.kind == DiffLine::Kind::hunk || line.kind == DiffLine::Kind::note;
        painter->setPen(theme::color(quiet ? ThemeColor::TextSecondary : ThemeColor::TextPrimary));
        QRect textRect = rect.adjusted(gutterWidth + gutterSpace, 0, -6, 0);
        const bool discardable = index.data(DiffRowsModel::DiscardableRole).toBool();
        // The code ends 4 before the button, so a long hunk line does not run under the word
        // "Discard".
        if (discardable)
            textRect.setRight(discard(rect).left() - 4);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, line.text.isEmpty() ? QStringLiteral(" ") : line.text);
        if (discardable) {
            painter->setFont(theme::font(TextStyle::Caption));
            painter->setPen(theme::color(ThemeColor::Link));
            painter->drawText(discard(rect), Qt::AlignCenter, QStringLiteral("Discard"));
        }
        painter->restore();
    }

private:
    const DiffPane &m_pane;
    const DiffRowsModel &m_model;
};

//! Shows the comment editor beside the row, before its leading edge and centred on it, so that
//! the line and those around it stay in view while the comment is written; under the row when the
//! screen has no room before it.
void showBesideRow(QWidget *popover, const QRect &row)
{
    // Settles the size first, because the test for room below needs the width.
    popover->adjustSize();
    const QScreen *screen = QGuiApplication::screenAt(row.center());
    // No screen holds the row's centre when it lies outside them all; the area is then invalid and
    // no limits are applied.
    const QRect area = screen ? screen->availableGeometry() : QRect();
    // A row starting at 300 with a popover 346 wide would begin at -46, left of a screen that
    // starts at 0, so this branch is taken; from 500 it begins at 154 and fits.
    if (area.isValid() && row.left() - popover->width() < area.left()) {
        screenfit::showPopoverAt(popover, row, screenfit::Edge::Leading);
        return;
    }
    const auto place = [popover, row, area] {
        const QSize size = popover->frameGeometry().size();
        QPoint at(row.left() - size.width(), row.center().y() - size.height() / 2);
        if (area.isValid())
            at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
        // The inner max keeps the upper bound from falling below the lower one when the popover is
        // taller than the screen, as std::clamp requires ordered bounds.
        popover->move(at);
    };
    place();
    popover->show();
    // Its size is settled once shown.
    place();
}

} // namespace

DiffPane::DiffPane(const SessionsEnvironment &environment, const CodeSession &session, SessionChanges &changes, QWidget *parent)
    : QWidget(parent)
    , m_environment(environment)
    , m_session(session)
    , m_changes(changes)
{
    setObjectName(QStringLiteral("diffPane"));
    m_model = new DiffRowsModel(changes, environment.store, session.id, this);
    // The order of the two addWidget() calls on this stack matters: refresh() selects the
    // placeholder as index 0 and the diff as index 1.
    m_stack = new QStackedLayout(this);
    m_placeholder = new SessionEmptyState(QStringLiteral("No file selected"), QStringLiteral("doc.text.magnifyingglass"),
                                          QStringLiteral("Pick a file to see its diff."), this);
    m_stack->addWidget(m_placeholder);

    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // A deep path keeps its file's name in view: it loses its head.
    m_header = new PathLabel(content, Qt::ElideLeft);
    m_header->setObjectName(QStringLiteral("diffHeader"));
    m_header->setFont(theme::codeFont(TextStyle::Callout));
    m_header->setContentsMargins(8, 5, 8, 5);
    column->addWidget(m_header);
    column->addWidget(kit::divider(Qt::Horizontal, content));
    m_list = new QListView(content);
    m_list->setObjectName(QStringLiteral("diffRows"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new DiffRowDelegate(*this, *m_model, m_list));
    // Comment rows wrap to their own heights, so the view must not reuse the height of one row for
    // the rest.
    m_list->setUniformItemSizes(false);
    // Rows are selected with the mouse or the keys and copied with the copy key, as text.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto *copy = new QAction(m_list);
    copy->setShortcut(QKeySequence::Copy);
    // Applies while the list itself has the focus, so the copy key keeps its usual meaning in the
    // comment editor's text.
    copy->setShortcutContext(Qt::WidgetShortcut);
    m_list->addAction(copy);
    connect(copy, &QAction::triggered, this, [this] {
        const QString text = selectedText();
        if (!text.isEmpty())
            QApplication::clipboard()->setText(text);
    });
    // Without tracking, mouse moves would arrive just while a button is held, and the hovered row
    // would not follow the pointer.
    m_list->setMouseTracking(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area's mouse and tooltip events arrive at its viewport, so the filter is installed
    // there and not on the list.
    m_list->viewport()->installEventFilter(this);
    m_list->setFrameShape(QFrame::NoFrame);
    column->addWidget(m_list, 1);
    m_stack->addWidget(content);

    connect(m_list, &QListView::customContextMenuRequested, this, [this](const QPoint &point) {
        const QModelIndex index = m_list->indexAt(point);
        if (!index.isValid())
            return;
        QMenu *menu = menuFor(index.row());
        // A row that offers nothing shows no menu; this one is deleted here because it will never
        // open and so never close.
        if (menu->isEmpty()) {
            menu->deleteLater();
            return;
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_list->viewport()->mapToGlobal(point));
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, &DiffPane::refresh);
    // A comment being written belongs to a line of the file selected until now, so a change of
    // selection closes its editor.
    connect(&changes, &SessionChanges::selectedChanged, this, &DiffPane::closeCommentEditor);
    refresh();
}

void DiffPane::refresh()
{
    const std::optional<ChangedFile> file = m_changes.selectedFile();
    m_stack->setCurrentIndex(file ? 1 : 0);
    if (file)
        m_header->setText(file->path);
    // After a reset the same row number may stand for another line, so the old hover is dropped
    // until the mouse moves again.
    m_hovered.reset();
}

// Gives the selected diff lines from top to bottom, joined by newlines. Each keeps its first
// character, which openCommentEditor() cuts off for a comment.
QString DiffPane::selectedText() const
{
    QList<int> rows;
    for (const QModelIndex &index : m_list->selectionModel()->selectedIndexes())
        rows.append(index.row());
    // The selection model promises no row order: rows selected as 7, 3, 5 are copied as 3, 5, 7.
    std::sort(rows.begin(), rows.end());
    QStringList lines;
    for (const int row : std::as_const(rows))
        if (const std::optional<DiffLine> line = m_model->diffRow(row))
            lines.append(line->text);
    return lines.join(u'\n');
}

CommentEditor *DiffPane::commentEditor() const
{
    return m_editor;
}

QMessageBox *DiffPane::failureAlert() const
{
    return m_failure;
}

// This rectangle and the two below are in viewport coordinates, like the event positions they are
// compared with. They move as the list scrolls, so take them afresh for each event.
QRect DiffPane::gutterRect(int row) const
{
    return DiffRowDelegate::gutter(m_list->visualRect(m_model->index(row)));
}

QRect DiffPane::discardRect(int row) const
{
    return DiffRowDelegate::discard(m_list->visualRect(m_model->index(row)));
}

QRect DiffPane::removeRect(int row) const
{
    return DiffRowDelegate::remove(m_list->visualRect(m_model->index(row)));
}

// Takes a point in the viewport and returns an empty string where no control lies, which the event
// filter reads as a request to hide the tooltip.
QString DiffPane::toolTipAt(const QPoint &point) const
{
    const QModelIndex index = m_list->indexAt(point);
    if (!index.isValid())
        return {};
    const int row = index.row();
    // A drafted comment's only control is its painted ×; a diff row's are its gutter and, on a
    // hunk, "Discard". The code itself has no tooltip.
    if (m_model->comment(row))
        return removeRect(row).contains(point) ? QStringLiteral("Remove this comment") : QString();
    const bool discardable = index.data(DiffRowsModel::DiscardableRole).toBool();
    if (discardable && discardRect(row).contains(point))
        return index.data(Qt::ToolTipRole).toString();
    const std::optional<DiffLine> line = m_model->diffRow(row);
    if (!discardable && line && diffRowNumber(*line) && gutterRect(row).contains(point))
        return index.data(Qt::ToolTipRole).toString();
    return {};
}

bool DiffPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_list->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = m_list->indexAt(help->pos());
        const QString text = index.isValid() ? toolTipAt(help->pos()) : QString();
        if (text.isEmpty()) {
            QToolTip::hideText();
            return true;
        }
        const int row = index.row();
        // Chooses in the same order as toolTipAt(), whose text is not empty here, so this is the
        // control under the pointer. Passing it to showText() hides the tip once the pointer
        // leaves that control.
        const QRect control = m_model->comment(row)                                      ? removeRect(row)
                              : index.data(DiffRowsModel::DiscardableRole).toBool() ? discardRect(row)
                                                                                         : gutterRect(row);
        QToolTip::showText(help->globalPos(), text, m_list->viewport(), control);
        return true;
    }
    case QEvent::MouseMove: {
        const QModelIndex index = m_list->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        const std::optional<int> row = index.isValid() ? std::optional(index.row()) : std::nullopt;
        // Repaints when the pointer enters another row or leaves the rows, not on each move within
        // one.
        if (row != m_hovered) {
            m_hovered = row;
            m_list->viewport()->update();
        }
        break;
    }
    case QEvent::Leave:
        m_hovered.reset();
        m_list->viewport()->update();
        break;
    // Acts on release and tests comment rows first, then the gutter, then "Discard". A click
    // elsewhere on a diff line goes on to the list.
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        const QPoint point = mouse->position().toPoint();
        const QModelIndex index = m_list->indexAt(point);
        if (!index.isValid())
            break;
        const int row = index.row();
        if (const std::optional<DiffComment> comment = m_model->comment(row)) {
            if (removeRect(row).contains(point))
                m_environment.store.removeDraftComment(comment->id, m_session.id);
            // A comment row ends here whether or not its × was hit, as the tests below apply to
            // diff lines.
            return true;
        }
        const std::optional<DiffLine> line = m_model->diffRow(row);
        if (line && diffRowNumber(*line) && gutterRect(row).contains(point)) {
            openCommentEditor(row);
            return true;
        }
        if (line && index.data(DiffRowsModel::DiscardableRole).toBool() && discardRect(row).contains(point)) {
            discardHunk(line->id);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Opens an editor for a numbered row of the selected file and does nothing for other rows or
// without a file. An editor already open is closed first, so at most one is in use.
void DiffPane::openCommentEditor(int row)
{
    const std::optional<DiffLine> line = m_model->diffRow(row);
    const std::optional<ChangedFile> file = m_changes.selectedFile();
    const std::optional<int> number = line ? diffRowNumber(*line) : std::nullopt;
    if (!number || !file)
        return;
    // Must come before m_commenting is set, because closing clears it.
    closeCommentEditor();
    m_commenting = line->id;
    const bool old = diffRowIsOld(*line);
    // Drops the first character of the row's text, so "+return x;" is stored as "return x;".
    const QString code = line->text.mid(1);
    const DiffLine commented = *line;
    const ChangedFile target = *file;
    const QString worktreeName = m_model->worktreeName();
    // The callback holds copies of the file, the worktree's name and the line's data, so it does
    // not depend on the model's rows, which can be reset while the user types.
    m_editor = new CommentEditor(
        file->path + u':' + QString::number(*number),
        [this, target, worktreeName, number, old, code](const QString &body) {
            DiffComment comment{QUuid::createUuid(), target.worktree, worktreeName, target.path, *number, old, code, body};
            m_environment.store.addDraftComment(comment, m_session.id);
            // Runs inside the editor's own submit(). With WA_DeleteOnClose, close() defers the
            // deletion to the event loop, so the editor still exists when that call returns.
            closeCommentEditor();
        },
        [this] { closeCommentEditor(); }, this);
    m_editor->setWindowFlags(Qt::Popup);
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_editor, &QObject::destroyed, this, [this] { m_commenting.reset(); });
    const QRect rowRect = m_list->visualRect(m_model->index(row));
    // visualRect() is relative to the viewport, while the popup is placed on the screen, so the
    // corner is mapped and the size kept.
    showBesideRow(m_editor, QRect(m_list->viewport()->mapToGlobal(rowRect.topLeft()), rowRect.size()));
    m_editor->textArea()->setFocus();
}

void DiffPane::closeCommentEditor()
{
    m_commenting.reset();
    if (m_editor)
        m_editor->close();
}

// Returns a new menu owned by the pane, empty for a row without a number; the caller decides when
// it is deleted.
QMenu *DiffPane::menuFor(int row)
{
    auto *menu = new QMenu(this);
    const std::optional<DiffLine> line = m_model->diffRow(row);
    const std::optional<int> number = line ? diffRowNumber(*line) : std::nullopt;
    if (!number)
        return menu;
    // A line without a new line number has no place in the file as it now stands, so it can be
    // commented on but not opened.
    if (line->newLine) {
        const CodeEditor editor = codeeditor::chosen(m_environment.preferences);
        const int newLine = *line->newLine;
        menu->addAction(QStringLiteral("Open in ") + codeeditor::title(editor), this, [this, newLine] { openInEditor(newLine); });
    }
    menu->addAction(QStringLiteral("Comment on This Line"), this, [this, row] { openCommentEditor(row); });
    return menu;
}

void DiffPane::openInEditor(int line)
{
    const std::optional<ChangedFile> file = m_changes.selectedFile();
    if (!file)
        return;
    // The file's path is relative to its worktree: "/work/api" and "src/a.cpp" open
    // "/work/api/src/a.cpp".
    sessionviews::openSessionFile(m_environment, m_session, file->worktree + u'/' + file->path, line);
}

// Returns at once while the revert goes on in a detached coroutine. Success needs no work here; a
// failure brings up a message box.
void DiffPane::discardHunk(int diffLineId)
{
    // The button's own tooltip says what it does; like the other quick actions of the diff it
    // runs at once, and the refreshed diff shows what is left.
    const QPointer<DiffPane> self(this);
    // State is passed as parameters, which live in the coroutine's frame, since the lambda itself
    // ends with this function. The session is a copy for the same reason.
    auto reverting = [](QPointer<DiffPane> pane, SessionChanges *changes, int id, CodeSession session) -> QCoro::Task<> {
        auto running = changes->revertHunk(id, session);
        const std::optional<QString> failure = co_await std::move(running);
        // The pane may be gone after the wait; a failure then has no window to appear in and is
        // not shown.
        if (!failure || !pane)
            co_return;
        pane->m_failure = new QMessageBox(QMessageBox::Warning, QStringLiteral("Couldn't do that"), *failure, QMessageBox::Ok, pane);
        pane->m_failure->setObjectName(QStringLiteral("discardHunkFailure"));
        pane->m_failure->setAttribute(Qt::WA_DeleteOnClose);
        // open() returns without waiting for an answer, so no nested event loop runs inside the
        // coroutine; the box deletes itself when closed.
        pane->m_failure->open();
    };
    async::detach(reverting(self, &m_changes, diffLineId, m_session), lcSessions(), QStringLiteral("discarding a hunk"));
}
