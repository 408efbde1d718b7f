/*
 * Shows a session's changed files above the diff of the selected one, with stage, discard, commit
 * and push actions and a bar for drafted comments. SessionChanges holds the mode, the selection
 * and the last read; clicks write to it and call reload(), and its signals come back through
 * refresh(), which picks the page and restores the list's selection. A reset of the file model
 * rebuilds the worktree header widgets. Git actions go through runAction(), which awaits them and
 * reports a failure in an alert. The comments bar follows the store's drafts and terminals
 * separately.
 */
#include "sessions/views/SessionChangesPane.h"

#include "foundation/AsyncGuard.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "sessions/ChangedFilesModel.h"
#include "sessions/CodeEditor.h"
#include "sessions/SessionChanges.h"
#include "sessions/SessionLogging.h"
#include "sessions/SessionPrompts.h"
#include "sessions/SessionStore.h"
#include "sessions/views/NotSentNote.h"
#include "sessions/views/CommitSheet.h"
#include "sessions/views/DiffPane.h"
#include "sessions/views/SessionEmptyState.h"
#include "sessions/views/SessionOpenFile.h"
#include "ui/CodeFont.h"
#include "ui/Interaction.h"
#include "ui/Kit.h"
#include "ui/Spinner.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Fixed colours, the same in every theme, shared by the status letters, the line counts and the
// "staged" mark.
const QColor paletteGreen(12, 163, 12);
const QColor paletteRed(208, 59, 59);

// There is no default case, so a compiler can point out a status that is added later. The return
// after the switch only serves a value outside the enumeration.
QColor letterColour(ChangedFile::Status status)
{
    switch (status) {
    case ChangedFile::Status::modified:
        return theme::color(ThemeColor::Orange);
    case ChangedFile::Status::deleted:
        return paletteRed;
    case ChangedFile::Status::added:
    case ChangedFile::Status::untracked:
        return paletteGreen;
    }
    return theme::color(ThemeColor::Orange);
}

// Draws a changed-file row: letter, name, folder, "staged", counts. Worktree rows carry a header
// widget of their own; "No changes" rows are plain secondary text.
class ChangedFileDelegate final : public QStyledItemDelegate
{
public:
    ChangedFileDelegate(const ChangedFilesModel &model, QObject *parent) : QStyledItemDelegate(parent), m_model(model) {}

    // Rows differ in height: a file row fits the callout font plus 6 pixels, while a worktree row
    // is at least 28 high to leave room for the header widget with its buttons. The view's uniform
    // row heights must stay off for this to work.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), QFontMetrics(theme::font(TextStyle::Callout)).height() + 6));
        if (m_model.worktree(index))
            size.setHeight(std::max(size.height(), 28));
        return size;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The header widget set on this index covers the row, so anything painted here would only
        // lie behind it.
        if (m_model.worktree(index))
            return;
        const std::optional<ChangedFile> file = m_model.file(index);
        if (!file) {
            painter->save();
            painter->setFont(theme::font(TextStyle::Callout));
            painter->setPen(theme::color(ThemeColor::TextSecondary));
            painter->drawText(option.rect.adjusted(6, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("No changes"));
            painter->restore();
            return;
        }
        // The style draws the row's background only: its text (the file's path, which the style
        // would fill in from the index) is drawn below in parts.
        QStyleOptionViewItem base = option;
        // initStyleOption() fills in the text from the index, so the text has to be cleared after
        // this call, not before.
        initStyleOption(&base, index);
        base.text.clear();
        base.features &= ~QStyleOptionViewItem::HasDisplay;
        const QWidget *view = option.widget;
        (view ? view->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &base, painter, view);
        // Painted over the style's own background, so a selected row has exactly the highlight
        // colour that the text colours below are chosen for.
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, option.palette.highlight());
        const ChangedFileRowText text = changedFileRowText(*file, index.data(ChangedFilesModel::ShowsStagedRole).toBool());
        // On the selection's colour the letter's and the counts' colours would not read (green on
        // blue): every part takes the selection's text colour there, as the file's name does.
        const bool onAccent = option.state & QStyle::State_Selected;
        const QColor selectedText = option.palette.highlightedText().color();
        const auto tone = [&](const QColor &colour) { return onAccent ? selectedText : colour; };
        painter->save();
        // Positions for a row 300 wide that starts at 0: the letter is centred in the 12 pixels
        // from x = 4, and the name starts at 4 + 12 + 6 = 22. The right limit starts at 293, as
        // QRect::right() is the last pixel inside.
        QRect rect = option.rect.adjusted(4, 0, -6, 0);
        QFont letterFont = theme::codeFont(TextStyle::Caption);
        letterFont.setWeight(QFont::DemiBold);
        painter->setFont(letterFont);
        painter->setPen(tone(letterColour(file->status)));
        painter->drawText(QRect(rect.left(), rect.top(), 12, rect.height()), Qt::AlignCenter, text.letter);
        rect.setLeft(rect.left() + 12 + 6);

        const QFont callout = theme::font(TextStyle::Callout);
        const QFontMetrics metrics(callout);
        // Trailing items first, so that the name and folder take what is left.
        int right = rect.right();
        // Draws one item against the right limit and moves that limit left past it and a gap of 6.
        // With the limit at 293, a count 18 wide is drawn from 275 and leaves the limit at 269.
        // Empty values take no room, so rows without a count have no hole.
        const auto drawTrailing = [&](const QString &value, const QColor &colour, const QFont &font) {
            if (value.isEmpty())
                return;
            const int width = QFontMetrics(font).horizontalAdvance(value);
            painter->setFont(font);
            painter->setPen(colour);
            painter->drawText(QRect(right - width, rect.top(), width, rect.height()), Qt::AlignRight | Qt::AlignVCenter, value);
            right -= width + 6;
        };
        // Counts in digits of one width, so that they line up from row to row.
        const QFont counts = kit::withMonospacedDigits(callout);
        // Drawn from the right edge inwards, so on screen the order from left to right is staged,
        // binary, added, removed.
        drawTrailing(text.removed, tone(paletteRed), counts);
        drawTrailing(text.added, tone(paletteGreen), counts);
        drawTrailing(text.binary, tone(theme::color(ThemeColor::TextSecondary)), callout);
        drawTrailing(text.staged, tone(paletteGreen), theme::font(TextStyle::Caption));
        right -= 4;

        painter->setFont(callout);
        const QColor primary = (option.state & QStyle::State_Selected) ? option.palette.highlightedText().color()
                                                                       : theme::color(ThemeColor::TextPrimary);
        painter->setPen(primary);
        // The name has first claim on the remaining width and loses its end when too long. The
        // width is kept at zero or more, since the trailing items can use up a very narrow row.
        const QString name = metrics.elidedText(text.name, Qt::ElideRight, std::max(0, right - rect.left()));
        const int nameWidth = metrics.horizontalAdvance(name);
        painter->drawText(QRect(rect.left(), rect.top(), nameWidth, rect.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
        if (!text.folder.isEmpty()) {
            const int left = rect.left() + nameWidth + 6;
            // The folder gets what the name left over and is cut at its start, which keeps the
            // nearest directories readable.
            const QString folder = metrics.elidedText(text.folder, Qt::ElideLeft, std::max(0, right - left));
            painter->setPen(tone(theme::color(ThemeColor::TextSecondary)));
            painter->drawText(QRect(left, rect.top(), right - left, rect.height()), Qt::AlignLeft | Qt::AlignVCenter, folder);
        }
        painter->restore();
    }

private:
    // A reference, not a copy: the delegate has to see the model as it is at each paint. Both the
    // model and the view that owns this delegate belong to the pane.
    const ChangedFilesModel &m_model;
};

} // namespace

// Uses only the last part of the path: "src/app/main.cpp" gives "Discard the changes to
// main.cpp?". A path without a slash is used whole.
QString SessionChangesPane::discardTitle(const ChangedFile &file)
{
    const qsizetype slash = file.path.lastIndexOf(u'/');
    return QStringLiteral("Discard the changes to ") + (slash < 0 ? file.path : file.path.mid(slash + 1)) + u'?';
}

// A count of one or more wins, with or without an upstream: 1 gives "1 not pushed" and 3 gives "3
// not pushed". With a count of zero or an unknown count, the upstream decides between "Pushed" and
// "Not pushed yet".
QString SessionChangesPane::pushState(const WorktreeChanges &worktree)
{
    if (worktree.unpushed && *worktree.unpushed >= 1)
        return *worktree.unpushed == 1 ? QStringLiteral("1 not pushed") : QString::number(*worktree.unpushed) + QStringLiteral(" not pushed");
    return worktree.hasUpstream ? QStringLiteral("Pushed") : QStringLiteral("Not pushed yet");
}

// Push is left out only when there is an upstream and no commit is known to be missing from it.
// With an upstream, 0 or an unknown count gives false and 2 gives true; without one the answer is
// true even at 0, since the branch itself has yet to be pushed.
bool SessionChangesPane::offersPush(const WorktreeChanges &worktree)
{
    return !(worktree.hasUpstream && (!worktree.unpushed || *worktree.unpushed < 1));
}

// Builds every page and bar once, and later changes only switch, fill or hide them. The
// connections come after the widgets, and three calls at the end show what the changes and the
// store already hold, because the signals only tell of later changes. Nothing in this constructor
// calls reload().
SessionChangesPane::SessionChangesPane(const SessionsEnvironment &environment, const CodeSession &session,
                                       SessionChanges &changes, QWidget *parent)
    : QWidget(parent)
    , m_environment(environment)
    , m_session(session)
    , m_changes(changes)
{
    setObjectName(QStringLiteral("changesPane"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *picker = new QWidget(this);
    picker->setToolTip(QStringLiteral("Branch: everything since it left the default branch. Uncommitted: what isn't "
                                      "committed yet, to stage, discard and commit."));
    auto *pickerRow = new QHBoxLayout(picker);
    pickerRow->setContentsMargins(8, 6, 8, 6);
    pickerRow->setSpacing(0);
    m_modes = new QButtonGroup(this);
    m_modes->setExclusive(true);
    for (const bool uncommitted : {false, true}) {
        auto *button = new QPushButton(uncommitted ? QStringLiteral("Uncommitted") : QStringLiteral("Branch"), picker);
        button->setObjectName(uncommitted ? QStringLiteral("uncommitted") : QStringLiteral("branch"));
        button->setCheckable(true);
        button->setFlat(false);
        // The ids carry the mode: 0 is Branch and 1 is Uncommitted. The click handler and
        // modeButton() both rely on these numbers.
        m_modes->addButton(button, uncommitted ? 1 : 0);
        pickerRow->addWidget(button, 1);
    }
    column->addWidget(picker);
    column->addWidget(kit::divider(Qt::Horizontal, this));

    auto *area = new QWidget(this);
    m_stack = new QStackedLayout(area);
    m_errorState = new SessionEmptyState(QStringLiteral("Couldn't read the changes"), QStringLiteral("exclamationmark.triangle"),
                                         QString(), area);
    m_errorState->setObjectName(QStringLiteral("changesError"));
    connect(m_errorState->addAction(QStringLiteral("Try Again")), &QPushButton::clicked, this, &SessionChangesPane::reload);
    m_stack->addWidget(m_errorState);
    auto *loading = new QWidget(area);
    loading->setObjectName(QStringLiteral("changesLoading"));
    auto *loadingLayout = new QVBoxLayout(loading);
    m_spinner = new Spinner(16, loading);
    loadingLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    // Has to stay the second page added: refresh() selects the loading page by its index 1, not by
    // a pointer.
    m_stack->addWidget(loading);
    m_emptyState = new SessionEmptyState(
        QStringLiteral("No worktrees yet"), QStringLiteral("arrow.triangle.branch"),
        QStringLiteral("Claude adds a worktree for each repo the issue touches, and what it changes shows here as it works."), area);
    m_emptyState->setObjectName(QStringLiteral("noWorktrees"));
    m_stack->addWidget(m_emptyState);

    m_split = new QWidget(area);
    m_split->setObjectName(QStringLiteral("changesSplit"));
    auto *splitColumn = new QVBoxLayout(m_split);
    splitColumn->setContentsMargins(0, 0, 0, 0);
    splitColumn->setSpacing(0);
    auto *splitter = new QSplitter(Qt::Vertical, m_split);
    m_model = new ChangedFilesModel(changes, this);
    m_files = new QTreeView(splitter);
    m_files->setObjectName(QStringLiteral("changedFiles"));
    m_files->setModel(m_model);
    m_files->setHeaderHidden(true);
    m_files->setRootIsDecorated(false);
    // The worktrees stay open: the user can't fold them, and rebuildHeaders() expands them after
    // each reset.
    m_files->setItemsExpandable(false);
    m_files->setIndentation(0);
    m_files->setUniformRowHeights(false);
    m_files->setSelectionMode(QAbstractItemView::SingleSelection);
    m_files->setItemDelegate(new ChangedFileDelegate(*m_model, m_files));
    m_files->setContextMenuPolicy(Qt::CustomContextMenu);
    m_files->setMinimumHeight(120);
    m_files->setFrameShape(QFrame::NoFrame);
    splitter->addWidget(m_files);
    m_diff = new DiffPane(environment, session, changes, splitter);
    m_diff->setMinimumHeight(120);
    splitter->addWidget(m_diff);
    splitter->setSizes({240, 400});
    splitColumn->addWidget(splitter, 1);
    m_stack->addWidget(m_split);
    column->addWidget(area, 1);

    // The strip under the split: drafted comments, then the last read's failure.
    m_commentsBar = new QWidget(this);
    m_commentsBar->setObjectName(QStringLiteral("commentsBar"));
    auto *barColumn = new QVBoxLayout(m_commentsBar);
    barColumn->setContentsMargins(0, 0, 0, 0);
    barColumn->setSpacing(0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 8);
    auto *bubble = new QLabel(m_commentsBar);
    bubble->setPixmap(Symbols::icon(u"text.bubble").pixmap(14, 14));
    bar->addWidget(bubble);
    m_commentsLabel = kit::label(QString(), TextStyle::Body, ThemeColor::TextPrimary, m_commentsBar);
    m_commentsLabel->setObjectName(QStringLiteral("commentsCount"));
    bar->addWidget(m_commentsLabel);
    bar->addStretch(1);
    m_discardComments = new QPushButton(QStringLiteral("Discard"), m_commentsBar);
    m_discardComments->setObjectName(QStringLiteral("discardComments"));
    bar->addWidget(m_discardComments);
    m_sendComments = new QPushButton(QStringLiteral("Send to Claude"), m_commentsBar);
    m_sendComments->setObjectName(QStringLiteral("sendComments"));
    m_sendComments->setDefault(true);
    bar->addWidget(m_sendComments);
    barColumn->addLayout(bar);
    m_notSent = new NotSentNote(m_commentsBar);
    m_notSent->setContentsMargins(8, 0, 8, 8);
    barColumn->addWidget(m_notSent);
    barColumn->addWidget(kit::divider(Qt::Horizontal, m_commentsBar));
    column->addWidget(m_commentsBar);
    m_errorLine = kit::label(QString(), TextStyle::Caption, ThemeColor::TextSecondary, this)->wrapping();
    m_errorLine->setObjectName(QStringLiteral("changesErrorLine"));
    m_errorLine->setContentsMargins(8, 8, 8, 8);
    // Room for two lines of text plus the margins of 8 above and below. With a line spacing of 15
    // that is 46 pixels, so a long failure can't push the split away.
    m_errorLine->setMaximumHeight(2 * m_errorLine->fontMetrics().lineSpacing() + 16);
    column->addWidget(m_errorLine);

    // idClicked comes only from the user, not from setChecked(), so refresh() can check a button
    // without landing here. A click on the button already checked does arrive, and the comparison
    // of modes stops it from starting a needless read.
    connect(m_modes, &QButtonGroup::idClicked, this, [this](int id) {
        const SessionChanges::Mode mode = id == 1 ? SessionChanges::Mode::uncommitted : SessionChanges::Mode::branch;
        if (mode == m_changes.mode())
            return;
        m_changes.setMode(mode);
        reload();
    });
    // The selection model is made by setModel(), so this connection has to come after it. A row
    // without a file gives no id, which clears the selection in the changes. An id that is already
    // selected starts no new read.
    connect(m_files->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (m_selecting)
            return;
        const std::optional<ChangedFile> file = m_model->file(current);
        const std::optional<QString> id = file ? std::optional(file->id()) : std::nullopt;
        if (id == m_changes.selected())
            return;
        m_changes.setSelected(id);
        reload();
    });
    connect(m_files, &QTreeView::customContextMenuRequested, this, [this](const QPoint &point) {
        const QModelIndex index = m_files->indexAt(point);
        if (!m_model->file(index))
            return;
        QMenu *menu = menuFor(index);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // The point arrives in the viewport's coordinates, so it is mapped from there and not from
        // the tree view. popup() returns at once, which is why the menu is set to delete itself
        // when it closes.
        menu->popup(m_files->viewport()->mapToGlobal(point));
    });
    connect(m_discardComments, &QPushButton::clicked, this, [this] { m_environment.store.clearDraftComments(m_session.id); });
    connect(m_sendComments, &QPushButton::clicked, this, &SessionChangesPane::sendComments);
    // Connected after the view got its model, so the view has handled the reset first. That reset
    // drops the old index widgets, and headers put in before it would be lost.
    connect(m_model, &QAbstractItemModel::modelReset, this, &SessionChangesPane::rebuildHeaders);
    // All five signals have the same type, which lets one list hold them. Each leads to a full
    // refresh(), so the order in which they arrive does not matter.
    for (auto signal : {&SessionChanges::errorChanged, &SessionChanges::loadedChanged, &SessionChanges::worktreesChanged,
                        &SessionChanges::modeChanged, &SessionChanges::selectedChanged})
        connect(&changes, signal, this, &SessionChangesPane::refresh);
    connect(&environment.store, &SessionStore::draftsChanged, this, [this](const QUuid &id) {
        if (id == m_session.id)
            refreshComments();
    });
    // Whether the terminal runs decides if the comments can be sent, so the button has to follow
    // it as well as the drafts.
    connect(&environment.store, &SessionStore::terminalsChanged, this, [this](const QUuid &id) {
        if (id == m_session.id)
            refreshComments();
    });
    rebuildHeaders();
    refresh();
    refreshComments();
}

QMessageBox *SessionChangesPane::discardQuestion() const
{
    return m_discardQuestion;
}

QMessageBox *SessionChangesPane::actionAlert() const
{
    return m_alert;
}

CommitSheet *SessionChangesPane::commitSheet() const
{
    return m_sheet;
}

// The cast holds because only the two QPushButtons made in the constructor are in the group.
QPushButton *SessionChangesPane::modeButton(bool uncommitted) const
{
    return static_cast<QPushButton *>(m_modes->button(uncommitted ? 1 : 0));
}

// Gives the object name of the page shown: "changesError", "changesLoading", "noWorktrees" or
// "changesSplit".
QString SessionChangesPane::currentArea() const
{
    return m_stack->currentWidget()->objectName();
}

// Null for a row that has no header, a row out of range included.
QWidget *SessionChangesPane::worktreeHeader(int row) const
{
    return m_files->indexWidget(m_model->index(row, 0));
}

// Brings the whole view in line with the changes and can be called at any time, as it starts no
// read.
void SessionChangesPane::refresh()
{
    modeButton(m_changes.mode() == SessionChanges::Mode::uncommitted)->setChecked(true);
    // The error is tested before the loading state, so a first read that fails shows "Try Again"
    // and not an endless spinner. When worktrees are already known, a failed read doesn't replace
    // them: the error goes to the line under the split instead.
    if (m_changes.error() && m_changes.worktrees().isEmpty()) {
        m_errorState->setContent(QStringLiteral("Couldn't read the changes"),
                                 m_session.connect ? QStringLiteral("server.rack") : QStringLiteral("exclamationmark.triangle"),
                                 *m_changes.error());
        m_stack->setCurrentWidget(m_errorState);
    } else if (!m_changes.loaded()) {
        m_stack->setCurrentIndex(1);
    } else if (m_changes.worktrees().isEmpty()) {
        m_stack->setCurrentWidget(m_emptyState);
    } else {
        m_stack->setCurrentWidget(m_split);
    }
    m_errorLine->setVisible(m_changes.error().has_value() && !m_changes.worktrees().isEmpty());
    m_errorLine->setText(m_changes.error().value_or(QString()));

    // Keep the list's selection on the model's, without starting a reload of its own.
    m_selecting = true;
    const QModelIndex selected = m_changes.selected() ? m_model->indexOfFile(*m_changes.selected()) : QModelIndex();
    if (selected.isValid())
        m_files->setCurrentIndex(selected);
    else
        m_files->clearSelection();
    m_selecting = false;
}

// Makes a header widget for each top-level row and puts it over that row. Needed after every
// reset, which both collapses the tree and discards the widgets.
void SessionChangesPane::rebuildHeaders()
{
    m_files->expandAll();
    const bool uncommitted = m_changes.mode() == SessionChanges::Mode::uncommitted;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_model->index(row, 0);
        // Top-level rows are taken to be worktrees, so the result is used without a test. It is
        // copied because the button handlers below keep it: an index held for later would not
        // survive the next reset.
        const WorktreeChanges tree = *m_model->worktree(index);
        auto *header = new QWidget(m_files);
        header->setObjectName(QStringLiteral("worktreeHeader"));
        auto *line = new QHBoxLayout(header);
        line->setContentsMargins(6, 2, 6, 2);
        line->setSpacing(8);
        // A long branch name gives way to the push state and buttons, cut with "…".
        auto *name = kit::label(QString(), TextStyle::Headline, ThemeColor::TextPrimary, header);
        name->setObjectName(QStringLiteral("worktreeName"));
        name->setName(tree.name);
        line->addWidget(name, 1);
        const bool behind = tree.unpushed && *tree.unpushed >= 1;
        auto *push = kit::label(pushState(tree), TextStyle::Callout, behind ? ThemeColor::Orange : ThemeColor::TextSecondary, header);
        push->setObjectName(QStringLiteral("pushState"));
        push->setToolTip(QStringLiteral("Commits on this branch that aren't on GitHub yet"));
        line->addWidget(push);
        if (!uncommitted) {
            auto *against = kit::label(QStringLiteral("against ") + tree.baseLabel, TextStyle::Callout, ThemeColor::TextSecondary, header);
            against->setObjectName(QStringLiteral("against"));
            line->addWidget(against);
        } else {
            // Commit is offered only with at least one staged file in this worktree. Staging
            // therefore reaches the button through a new read and the reset that follows it, not
            // directly.
            if (std::any_of(tree.files.cbegin(), tree.files.cend(), [](const ChangedFile &file) { return file.isStaged; })) {
                auto *commit = new QPushButton(QStringLiteral("Commit"), header);
                commit->setObjectName(QStringLiteral("commitWorktree"));
                connect(commit, &QPushButton::clicked, this, [this, tree] { openCommitSheet(tree); });
                line->addWidget(commit);
            }
            if (offersPush(tree)) {
                auto *pushButton = new QPushButton(QStringLiteral("Push"), header);
                pushButton->setObjectName(QStringLiteral("pushWorktree"));
                connect(pushButton, &QPushButton::clicked, this, [this, tree] {
                    runAction(QStringLiteral("pushing a worktree"), [this, tree] { return m_changes.push(tree, m_session); });
                });
                line->addWidget(pushButton);
            }
        }
        // The view takes ownership of the header and deletes it when the row is reset or gets
        // another widget.
        m_files->setIndexWidget(index, header);
    }
}

// A session without drafts gives an empty list, which hides the whole bar, the "not sent" note
// included. While the terminal isn't running the comments stay visible, but the button is disabled
// and its tooltip says why.
void SessionChangesPane::refreshComments()
{
    const QList<DiffComment> comments = m_environment.store.drafts().value(m_session.id);
    m_commentsBar->setVisible(!comments.isEmpty());
    m_commentsLabel->setText(comments.size() == 1 ? QStringLiteral("1 comment")
                                                  : QString::number(comments.size()) + QStringLiteral(" comments"));
    const bool running = m_environment.store.isTerminalRunning(m_session.id);
    m_sendComments->setEnabled(running);
    m_sendComments->setToolTip(running ? QStringLiteral("Paste the comments into claude's prompt. If it's working, it reads them when it's done.")
                                       : QStringLiteral("Start the session first"));
}

QLabel *SessionChangesPane::notSentNote() const
{
    return m_notSent;
}

void SessionChangesPane::sendComments()
{
    const QList<DiffComment> comments = m_environment.store.drafts().value(m_session.id);
    if (comments.isEmpty())
        return;
    // Refused, the comments stay drafted: they were not sent.
    if (m_notSent->record(m_environment.store.sendText(sessionprompts::diffCommentsPrompt(comments, m_session), m_session.id)))
        m_environment.store.clearDraftComments(m_session.id);
}

// Starts the read and returns at once. Its outcome is not awaited here: it arrives through the
// signals of the changes, which call refresh().
void SessionChangesPane::reload()
{
    async::detach(m_changes.reload(m_session), lcSessions(), QStringLiteral("reading a session's changes"));
}

// Calls the action straight away, then waits for its task without blocking the interface. A result
// without a value means success, and a text is the failure to show.
void SessionChangesPane::runAction(const QString &what, std::function<QCoro::Task<std::optional<QString>>()> action)
{
    // The coroutine captures nothing and gets all it needs as parameters, which are stored in its
    // own frame. Captures would live in the lambda object, which is gone when runAction() returns
    // while the task is still waiting.
    auto running = [](QPointer<SessionChangesPane> pane, QCoro::Task<std::optional<QString>> task) -> QCoro::Task<> {
        const std::optional<QString> result = co_await std::move(task);
        // The pane can be closed while git is still working. The QPointer is null by then, and the
        // result is dropped.
        if (pane)
            pane->showActionResult(result);
    };
    async::detach(running(this, action()), lcSessions(), what);
}

void SessionChangesPane::showActionResult(const std::optional<QString> &result)
{
    // The last action to finish decides: a success closes an alert still open.
    if (m_alert)
        m_alert->close();
    if (!result)
        return;
    m_alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Couldn't do that"), *result, QMessageBox::Ok, this);
    m_alert->setObjectName(QStringLiteral("actionAlert"));
    m_alert->setAttribute(Qt::WA_DeleteOnClose);
    m_alert->open();
}

// Never returns null: a row without a file gives an empty menu. The menu is a child of the pane,
// and the caller decides when to show and delete it.
QMenu *SessionChangesPane::menuFor(const QModelIndex &index)
{
    auto *menu = new QMenu(this);
    const std::optional<ChangedFile> file = m_model->file(index);
    if (!file)
        return menu;
    // Copied into the actions, so they act on the file that was clicked even if a read replaces
    // the rows while the menu is open.
    const ChangedFile target = *file;
    // Staging and discarding are offered only in the uncommitted mode; in the branch mode the menu
    // has just the editor and the path.
    if (m_changes.mode() == SessionChanges::Mode::uncommitted) {
        if (target.isStaged)
            menu->addAction(QStringLiteral("Unstage"), this, [this, target] {
                runAction(QStringLiteral("unstaging a file"), [this, target] { return m_changes.unstage(target, m_session); });
            });
        else
            menu->addAction(QStringLiteral("Stage"), this, [this, target] {
                runAction(QStringLiteral("staging a file"), [this, target] { return m_changes.stage(target, m_session); });
            });
        kit::addDestructiveAction(
            menu, target.status == ChangedFile::Status::untracked ? QStringLiteral("Delete File") : QStringLiteral("Discard Changes"), this,
            [this, target] { confirmDiscard(target); });
        menu->addSeparator();
    }
    const CodeEditor editor = codeeditor::chosen(m_environment.preferences);
    menu->addAction(QStringLiteral("Open in ") + codeeditor::title(editor), this, [this, target] {
        sessionviews::openSessionFile(m_environment, m_session, target.worktree + u'/' + target.path, std::nullopt);
    });
    menu->addAction(QStringLiteral("Copy Path"), this, [target] {
        QApplication::clipboard()->clear();
        // The full path is the worktree's folder joined with the file's path inside it:
        // "/work/api" and "src/a.cpp" give "/work/api/src/a.cpp".
        QApplication::clipboard()->setText(target.worktree + u'/' + target.path);
    });
    return menu;
}

// Nothing is discarded here: the question opens without blocking, and the work starts only when it
// is confirmed. While one question is open, another call returns that one, whichever file it is
// given.
QMessageBox *SessionChangesPane::confirmDiscard(const ChangedFile &file)
{
    if (m_discardQuestion)
        return m_discardQuestion;
    // An untracked file has no earlier version in git to go back to, so the question and the
    // button speak of deleting it.
    const bool untracked = file.status == ChangedFile::Status::untracked;
    m_discardQuestion = new QMessageBox(QMessageBox::Warning, discardTitle(file), discardTitle(file), QMessageBox::Cancel, this);
    m_discardQuestion->setInformativeText(untracked ? QStringLiteral("It's new and not in git, so it's deleted.")
                                                    : QStringLiteral("It goes back to its last commit, staged changes included. Claude isn't told."));
    m_discardQuestion->setObjectName(QStringLiteral("discardQuestion"));
    QPushButton *confirm = kit::addDestructiveButton(m_discardQuestion, untracked ? QStringLiteral("Delete File") : QStringLiteral("Discard Changes"));
    confirm->setObjectName(QStringLiteral("confirmDiscard"));
    m_discardQuestion->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<QMessageBox> question = m_discardQuestion;
    // The file is held by value, so what is discarded is the file named in the question, whatever
    // has been selected since. The clicked button is compared with the confirm button, so Cancel
    // and Escape both do nothing.
    connect(m_discardQuestion, &QMessageBox::finished, this, [this, question, confirm, file] {
        if (question && question->clickedButton() == confirm)
            runAction(QStringLiteral("discarding a file"), [this, file] { return m_changes.discard(file, m_session); });
    });
    m_discardQuestion->open();
    return m_discardQuestion;
}

// One sheet at a time: while it is open, a further call returns it unchanged, whichever worktree
// is passed. The sheet deletes itself on closing, and the next call then makes a new one from the
// worktree as it was when its header was built.
CommitSheet *SessionChangesPane::openCommitSheet(const WorktreeChanges &worktree)
{
    if (m_sheet)
        return m_sheet;
    m_sheet = new CommitSheet(m_environment, m_session, m_changes, worktree, this);
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet->open();
    return m_sheet;
}
