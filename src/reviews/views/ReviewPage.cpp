/*
 * Builds the page for one pull request under review: a header with status and actions, the file
 * list beside the selected file's diff, and the conversation with the reviewer underneath. What it
 * shows comes from the session store, from the pull request that load() fetches, and from the
 * page's own choices of file and conversation. Store signals, a new selection and a finished load
 * lead to refresh(), which derives the widgets from that state again and then has showDetail()
 * keep or replace the right-hand pane. The free functions word the reviewer's status, with
 * reviewerStatus() settling which state wins when several apply. load() runs as a coroutine that
 * can outlast the page, so it checks that the page still exists before touching it.
 */
#include "reviews/views/ReviewPage.h"

#include "foundation/AsyncGuard.h"
#include "foundation/Logging.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "reviews/ReviewModels.h"
#include "reviews/views/PostReviewSheet.h"
#include "reviews/views/ReviewCards.h"
#include "reviews/views/ReviewDiffView.h"
#include "sessions/SessionActions.h"
#include "sessions/SessionStore.h"
#include "sessions/views/NotSentNote.h"
#include "sessions/views/SessionComposer.h"
#include "sessions/views/TerminalHost.h"
#include "ui/ClampedText.h"
#include "ui/Kit.h"
#include "ui/MarkdownText.h"
#include "ui/RelativeDateText.h"
#include "ui/Spinner.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimeZone>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace reviews {

namespace {

// Takes `now` from the caller, so that the texts made in one refresh are measured from the same
// moment.
QString relativeText(const QDateTime &date, const QDateTime &now)
{
    return relative::dateText(date, now, QTimeZone::systemTimeZone());
}

// Raises the first character and those that follow white space, and leaves the rest as they are:
// "merged" gives "Merged", "not open" gives "Not Open".
QString capitalisedWords(const QString &text)
{
    QString out;
    bool start = true;
    for (const QChar c : text) {
        out += start ? c.toUpper() : c;
        start = c.isSpace();
    }
    return out;
}

// The alpha is written on Qt's 0 to 255 scale, not as a CSS fraction: a fill at 0.18 opacity comes
// out as about 46. Both style sheets and the rich text of the counts take this form.
QString css(const QColor &colour)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(colour.alpha());
}

// A file row: the name over its folder, the open findings' badge and the own-comment mark.
class FileDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Must agree with paint(): the general row has one line, a file row a second one for its
    // folder. With a font 16 high that gives 26 and 42; of the 10 added, paint() uses 4 above and
    // 4 below the text.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // No width of its own: the list gives every row its full width, and a row that asked for
        // the width it was last drawn at could make the list scroll sideways, its bar over the badges.
        const int lines = index.data(ReviewFilesModel::GeneralRole).toBool() ? 1 : 2;
        return {0, option.fontMetrics.height() * lines + 10};
    }

    // Works from the right edge inwards. The comment mark and the badge each cut their width off
    // `area`, so the name and folder drawn last are elided to what is left and never run under
    // them.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem plain = option;
        // initStyleOption() fills in the text and icon from the model. Both are emptied again, so
        // that the style draws just the row's background and selection, and the text isn't painted
        // twice.
        initStyleOption(&plain, index);
        plain.text.clear();
        plain.icon = QIcon();
        option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &plain, painter, option.widget);
        QRect area = option.rect.adjusted(8, 4, -8, -4);
        // The painter is shared with the view's other rows, so the hint, fonts, pens and brush set
        // from here on are undone by the restore() at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const qreal ratio = option.widget->devicePixelRatioF();
        const QFont caption = theme::font(TextStyle::Caption);
        const int captionSide = QFontMetrics(caption).height();
        if (index.data(ReviewFilesModel::OwnCommentRole).toBool()) {
            // QRect's right() is the last column inside the rectangle, hence the + 1: with a right
            // edge of 200 and a side of 14 the mark covers columns 187 to 200.
            const QRect mark(area.right() - captionSide + 1, area.center().y() - captionSide / 2, captionSide, captionSide);
            painter->drawPixmap(mark, Symbols::pixmap(u"text.bubble.fill", theme::color(ThemeColor::Accent), mark.size(), ratio));
            area.setRight(mark.left() - 6);
        }
        // A count of zero draws no capsule and takes no room, so the name gets the full width.
        const int badge = index.data(ReviewFilesModel::BadgeCountRole).toInt();
        if (badge > 0) {
            const QString text = QString::number(badge);
            // Digits of one width, so the counts down the list line up.
            const QFont font = kit::withMonospacedDigits(theme::font(TextStyle::Caption, QFont::DemiBold));
            painter->setFont(font);
            // 6 points of room on either side of the digits.
            const int width = QFontMetrics(font).horizontalAdvance(text) + 12;
            const QRect capsule(area.right() - width, area.center().y() - 8, width, 16);
            // The model picks the colour; at a quarter of its opacity it stays a tint behind
            // digits drawn in the primary text colour.
            QColor fill = index.data(ReviewFilesModel::BadgeColorRole).value<QColor>();
            fill.setAlphaF(0.25f);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            // The radius is half the height of 16, which makes the ends full half circles however
            // wide the number is.
            painter->drawRoundedRect(capsule, 8, 8);
            painter->setPen(theme::color(ThemeColor::TextPrimary));
            painter->drawText(capsule, Qt::AlignCenter, text);
            area.setRight(capsule.left() - 4);
        }
        const bool general = index.data(ReviewFilesModel::GeneralRole).toBool();
        if (general) {
            const int side = option.fontMetrics.height();
            const QRect symbol(area.left(), area.top() + (option.fontMetrics.height() - side) / 2, side, side);
            painter->drawPixmap(symbol, Symbols::pixmap(u"text.bubble", theme::color(ThemeColor::TextSecondary), symbol.size(), ratio));
            // right() + 1 is the first column past the symbol, and 6 more are the gap before the
            // text.
            area.setLeft(symbol.right() + 1 + 6);
        }
        // Set again here because the badge may have left its own font and pen on the painter.
        painter->setFont(option.font);
        painter->setPen(theme::color(general ? ThemeColor::TextSecondary : ThemeColor::TextPrimary));
        const QFontMetrics metrics(option.font);
        const QRect first(area.left(), area.top(), area.width(), metrics.height());
        // A name loses its end when it is too long, while the folder below loses its start, so the
        // folders nearest to the file stay readable.
        painter->drawText(first, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(index.data().toString(), Qt::ElideRight, area.width()));
        if (!general) {
            painter->setFont(caption);
            painter->setPen(theme::color(ThemeColor::TextSecondary));
            const QFontMetrics small(caption);
            // Starts one past first.bottom(), the last row of the name's rectangle, so the two
            // lines touch without overlapping.
            painter->drawText(QRect(area.left(), first.bottom() + 1, area.width(), small.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              small.elidedText(index.data(ReviewFilesModel::FolderRole).toString(), Qt::ElideLeft, area.width()));
        }
        painter->restore();
    }
};

QPushButton *bordered(const QString &text, const QString &symbol, QWidget *parent)
{
    auto *button = new QPushButton(symbol.isEmpty() ? QIcon() : Symbols::icon(symbol), text, parent);
    return button;
}

} // namespace

// Words what the reviewer is doing from the last event of its transcript alone. A tool event named
// "Read" with the text "main.cpp" gives "Read: main.cpp". A session with no transcript and one
// with an empty transcript read the same.
QString activityText(const SessionStore &store, const QUuid &session)
{
    const auto transcript = store.transcripts().constFind(session);
    if (transcript == store.transcripts().cend() || transcript->events.isEmpty())
        return QStringLiteral("Starting");
    // last() needs a list that isn't empty, which the check above has made sure of.
    const SessionTranscript::Event &last = transcript->events.last();
    // There is no default case, so a compiler that checks switches over enums can point here when
    // a new event type is added. The return after the switch covers a value outside the listed
    // ones.
    switch (last.kind.type) {
    case SessionTranscript::EventKind::Type::Prompt: return QStringLiteral("Reading the PR");
    case SessionTranscript::EventKind::Type::Reply: return QStringLiteral("Writing the review");
    case SessionTranscript::EventKind::Type::Tool: return last.kind.toolName + QStringLiteral(": ") + last.text;
    }
    return QStringLiteral("Starting");
}

QString shownStatus(const QString &label, const QFontMetrics &metrics, int room)
{
    // One line: a command's line breaks would make the header grow.
    QString line = label;
    line.replace(u'\n', u' ');
    // Cut in the middle, so both the start of a command and its end, often the file it works on,
    // stay visible. refresh() compares the result with the full label to decide whether a tooltip
    // is needed.
    return metrics.elidedText(line, Qt::ElideMiddle, room);
}

// The order of the checks is the order of precedence: archived, posted (unless working), not
// running, working, waiting for the user, review ready. Moving one changes what shows when two
// apply: a session that has a review but has stopped reads "Not running", not "Review ready".
std::optional<ReviewerStatus> reviewerStatus(const SessionStore &store, const CodeSession &session,
                                             const std::optional<SessionTranscript::ReviewResult> &review, const QDateTime &now)
{
    if (session.archivedAt)
        return ReviewerStatus{QStringLiteral("Finished ") + relativeText(*session.archivedAt, now), QStringLiteral("archivebox"),
                              Tint::secondary};
    const bool running = store.isTerminalRunning(session.id);
    // A session without a recorded state counts as stopped.
    const SessionState state = store.state(session.id).value_or(SessionState::stopped);
    // The state counts as working only together with a running terminal, so one left at "working"
    // after the terminal ended doesn't keep the spinner turning.
    const bool working = running && (state == SessionState::starting || state == SessionState::working);
    // While the reviewer works, its activity takes the place of the posted badge; once it is idle
    // or stopped the badge returns. The page's posted button is set separately and stays through
    // both.
    if (!working)
        if (const std::optional<Badge> posted = postedState(draftOf(store, session.id)))
            return ReviewerStatus{posted->label, posted->symbol, posted->tint};
    if (!running)
        return ReviewerStatus{QStringLiteral("Not running"), QStringLiteral("pause.circle"), Tint::secondary};
    // The symbol is left empty, which makes refresh() hide the symbol's label, and the last field
    // turns the spinner on in its place.
    if (working)
        return ReviewerStatus{activityText(store, session.id), {}, Tint::secondary, true};
    if (state == SessionState::needsYou)
        return ReviewerStatus{QStringLiteral("Needs you"), QStringLiteral("questionmark.bubble.fill"), Tint::orange};
    if (review)
        return ReviewerStatus{QStringLiteral("Review ready"), QStringLiteral("checkmark.seal.fill"), Tint::green};
    // Running, idle and without a review: there is nothing to tell, and refresh() hides the status
    // label.
    return std::nullopt;
}

// Makes the widgets once, connects them, then calls refresh() to fill them and load() to fetch the
// pull request. The detail stack and the conversation pane are left empty here, as refresh() fills
// both on demand.
ReviewPage::ReviewPage(Inputs inputs, CodeSession session, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_session(std::move(session))
{
    setObjectName(QStringLiteral("reviewPage"));
    // A session that has no reviewOf falls back to its issue; load() and refresh() make the same
    // choice.
    const PullRequestReference reference = m_session.reviewOf.value_or(m_session.issue);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("reviewHeader"));
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(14, 14, 14, 14);
    headerColumn->setSpacing(10);
    // A plain QBoxLayout and not a QHBoxLayout, since arrangeHeader() turns its direction at run
    // time.
    m_top = new QBoxLayout(QBoxLayout::LeftToRight);
    m_top->setSpacing(10);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    // A link in the text's own colour: the title reads as the page's heading. Two lines at most; a
    // longer title shows whole on hover, beside the link's help.
    m_title = new ClampedLink(reference.title, reference.url, QStringLiteral("Open the pull request on GitHub"),
                              theme::color(ThemeColor::TextPrimary), 2, header);
    m_title->setObjectName(QStringLiteral("reviewTitle"));
    m_title->setFont(theme::font(TextStyle::Title3, QFont::DemiBold));
    // openUrl is a callback that may be empty, so each use on this page tests it first.
    connect(m_title, &QLabel::linkActivated, this, [this](const QString &link) {
        if (m_inputs.environment.openUrl)
            m_inputs.environment.openUrl(QUrl(link));
    });
    titles->addWidget(m_title);
    auto *facts = new QHBoxLayout;
    facts->setSpacing(8);
    m_repoLink = new kit::LinkButton(reference.displayText(), header);
    m_repoLink->setObjectName(QStringLiteral("reviewRepoLink"));
    m_repoLink->setFont(theme::font(TextStyle::Callout));
    m_repoLink->setTint(ThemeColor::TextSecondary);
    m_repoLink->setIcon(Symbols::icon(u"arrow.up.right.square", theme::color(ThemeColor::TextSecondary)));
    m_repoLink->setToolTip(QStringLiteral("Open the pull request on GitHub"));
    connect(m_repoLink, &QPushButton::clicked, this, [this, url = reference.url] {
        if (m_inputs.environment.openUrl)
            m_inputs.environment.openUrl(url);
    });
    facts->addWidget(m_repoLink, 0, Qt::AlignTop);
    m_counts = kit::label(QString(), TextStyle::Callout, ThemeColor::TextSecondary, header)->wrapping();
    m_counts->setObjectName(QStringLiteral("reviewCounts"));
    // refresh() writes coloured spans into this label, so text that comes from GitHub has to be
    // escaped before it goes in.
    m_counts->setTextFormat(Qt::RichText);
    facts->addWidget(m_counts, 1);
    titles->addLayout(facts);
    m_top->addLayout(titles, 1);
    // The status and the actions stand beside the titles, or under them where the page is too
    // narrow for both (arrangeHeader).
    m_actions = new QWidget(header);
    m_actions->setObjectName(QStringLiteral("reviewActions"));
    auto *actionRow = new QHBoxLayout(m_actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(10);
    m_top->addWidget(m_actions, 0, Qt::AlignLeft);
    m_statusSpinner = new Spinner(10, m_actions);
    actionRow->addWidget(m_statusSpinner);
    m_statusSymbol = new QLabel(m_actions);
    m_statusSymbol->setObjectName(QStringLiteral("reviewerStatusSymbol"));
    actionRow->addWidget(m_statusSymbol);
    m_status = kit::label(QString(), TextStyle::Callout, ThemeColor::TextSecondary, m_actions);
    m_status->setObjectName(QStringLiteral("reviewerStatus"));
    // Bounds the status in the action row, so a long command line can't push the buttons away.
    m_status->setMaximumWidth(260);
    actionRow->addWidget(m_status);
    m_toggle = new QToolButton(m_actions);
    m_toggle->setText(QStringLiteral("Conversation"));
    m_toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    actionRow->addWidget(m_toggle);
    m_openOnGitHub = bordered(QStringLiteral("Open on GitHub"), QStringLiteral("arrow.up.right.square"), m_actions);
    actionRow->addWidget(m_openOnGitHub);
    m_again = bordered(QStringLiteral("Review Again"), {}, m_actions);
    m_again->setToolTip(QStringLiteral("Ask claude to review the PR again, as it is now"));
    actionRow->addWidget(m_again);
    m_posted = bordered(QString(), {}, m_actions);
    m_posted->setObjectName(QStringLiteral("postedLink"));
    m_posted->setFlat(true);
    m_posted->setToolTip(QStringLiteral("Open the review on GitHub"));
    actionRow->addWidget(m_posted);
    m_finish = bordered(QStringLiteral("Finish"), {}, m_actions);
    m_finish->setToolTip(QStringLiteral("End the reviewer and keep the review in your history"));
    actionRow->addWidget(m_finish);
    m_resume = bordered(QStringLiteral("Resume"), {}, m_actions);
    m_resume->setToolTip(QStringLiteral("Take it out of the history and pick the conversation back up"));
    actionRow->addWidget(m_resume);
    m_post = bordered(QStringLiteral("Post Review"), {}, m_actions);
    kit::prominent(m_post);
    actionRow->addWidget(m_post);
    headerColumn->addLayout(m_top);

    m_verdictRow = new QWidget(header);
    auto *verdictRow = new QHBoxLayout(m_verdictRow);
    verdictRow->setContentsMargins(0, 0, 0, 0);
    verdictRow->setSpacing(10);
    m_verdict = kit::label(QString(), TextStyle::Caption, ThemeColor::TextPrimary, m_verdictRow);
    m_verdict->setObjectName(QStringLiteral("verdictBadge"));
    verdictRow->addWidget(m_verdict, 0, Qt::AlignTop);
    m_summary = new MarkdownText(m_verdictRow);
    m_summary->setReflows(false);
    verdictRow->addWidget(m_summary, 1);
    headerColumn->addWidget(m_verdictRow);
    m_errorLabel = kit::label(QString(), TextStyle::Caption, ThemeColor::Red, header)->wrapping();
    m_errorLabel->setObjectName(QStringLiteral("reviewError"));
    headerColumn->addWidget(m_errorLabel);
    m_notSent = new NotSentNote(header);
    headerColumn->addWidget(m_notSent);
    outer->addWidget(header);
    outer->addWidget(kit::divider(Qt::Horizontal, this));

    auto *vertical = new QSplitter(Qt::Vertical, this);
    vertical->setChildrenCollapsible(false);
    auto *horizontal = new QSplitter(Qt::Horizontal, vertical);
    horizontal->setChildrenCollapsible(false);
    horizontal->setMinimumHeight(260);
    m_fileStack = new QStackedWidget(horizontal);
    m_fileStack->setMinimumWidth(220);
    m_fileStack->setMaximumWidth(420);
    auto *loading = new QWidget(m_fileStack);
    auto *loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(new Spinner(16, loading), 0, Qt::AlignCenter);
    loadingColumn->addStretch(1);
    // The order matters: this pane is index 0 and the file list, added after it, is index 1.
    // refresh() switches between them by number.
    m_fileStack->addWidget(loading);
    m_filesModel = new ReviewFilesModel(this);
    m_files = new QListView(m_fileStack);
    m_files->setObjectName(QStringLiteral("reviewFiles"));
    // setModel() gives the view a new selection model, so the currentChanged connection below has
    // to come after this line.
    m_files->setModel(m_filesModel);
    m_files->setItemDelegate(new FileDelegate(m_files));
    m_files->setSelectionMode(QAbstractItemView::SingleSelection);
    m_files->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_files->setResizeMode(QListView::Adjust);
    m_fileStack->addWidget(m_files);
    horizontal->addWidget(m_fileStack);
    m_detailStack = new QStackedWidget(horizontal);
    m_detailStack->setMinimumWidth(420);
    horizontal->addWidget(m_detailStack);
    horizontal->setSizes({280, 800});
    vertical->addWidget(horizontal);

    // Starts with an empty layout. refresh() takes an item count of zero as the sign that the
    // terminal and the composer haven't been made yet.
    m_conversation = new QWidget(vertical);
    m_conversation->setObjectName(QStringLiteral("conversationPane"));
    m_conversation->setMinimumHeight(160);
    auto *conversation = new QVBoxLayout(m_conversation);
    conversation->setContentsMargins(0, 0, 0, 0);
    conversation->setSpacing(0);
    vertical->addWidget(m_conversation);
    vertical->setSizes({600, 240});
    outer->addWidget(vertical, 1);

    // An invalid index, as when the list loses its current row, is ignored: m_selected keeps the
    // path, and refresh() can find its row again once the model has new content.
    connect(m_files->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (current.isValid())
            selectFile(current.data(ReviewFilesModel::SelectionRole).toString());
    });
    // From the first click on, the user's choice overrides the default that showsConversation()
    // works out.
    connect(m_toggle, &QToolButton::clicked, this, [this] {
        m_conversationChoice = !showsConversation();
        refresh();
    });
    connect(m_openOnGitHub, &QPushButton::clicked, this, [this, url = reference.url] {
        if (m_inputs.environment.openUrl)
            m_inputs.environment.openUrl(url);
    });
    connect(m_again, &QPushButton::clicked, this, [this] {
        // The pull request is fetched again only if record() returns true for the outcome of
        // sending; otherwise the page keeps what it has loaded.
        if (m_notSent->record(m_inputs.environment.store.sendText(reviewAgainText, m_session.id)))
            load();
    });
    connect(m_posted, &QPushButton::clicked, this, [this] {
        // The draft is read at the time of the click, because the address of the posted review can
        // appear or change while the page is open.
        const ReviewDraft draft = draftOf(m_inputs.environment.store, m_session.id);
        if (draft.posted && m_inputs.environment.openUrl)
            m_inputs.environment.openUrl(*draft.posted);
    });
    connect(m_finish, &QPushButton::clicked, this, [this] {
        auto *question = new QMessageBox(QMessageBox::Question, QStringLiteral("Finish this review?"),
                                         QStringLiteral("The reviewer is ended and its checkout removed. The review, your decisions "
                                                        "and comments stay in Agents › Reviews, to read again or resume."),
                                         QMessageBox::Cancel, this);
        question->setObjectName(QStringLiteral("finishQuestion"));
        QPushButton *confirm = question->addButton(QStringLiteral("Finish Review"), QMessageBox::AcceptRole);
        // open() below returns at once, so the box has to outlive this handler; this attribute
        // deletes it when it closes. Cancel has no handler of its own and leaves the session as it
        // is.
        question->setAttribute(Qt::WA_DeleteOnClose);
        connect(confirm, &QPushButton::clicked, this, [this] {
            if (SessionActions *actions = m_inputs.environment.actions) {
                // The lambda captures nothing and takes its values as parameters. Parameters are
                // copied into the coroutine's frame, while captures would live in the lambda
                // object, which is gone before the task has finished.
                auto finishing = [](SessionActions *owner, QUuid id) -> QCoro::Task<> {
                    auto task = owner->finishSession(id);
                    co_await std::move(task);
                };
                async::detach(finishing(actions, m_session.id), lcApp(), QStringLiteral("finishing a review"));
            }
        });
        question->open();
    });
    connect(m_resume, &QPushButton::clicked, this, [this] {
        if (SessionActions *actions = m_inputs.environment.actions)
            actions->unarchive(m_session.id);
        // Shows the conversation whatever the default would be, so the refresh() that follows
        // makes the terminal if there isn't one yet.
        m_conversationChoice = true;
        refresh();
    });
    connect(m_post, &QPushButton::clicked, this, &ReviewPage::openPostSheet);

    // One user action can set off several of these signals. They go through refreshSoon(), not
    // straight to refresh(), so that they share a request.
    SessionStore &store = m_inputs.environment.store;
    connect(&store, &SessionStore::transcriptsChanged, this, &ReviewPage::refreshSoon);
    connect(&store, &SessionStore::statesChanged, this, &ReviewPage::refreshSoon);
    connect(&store, &SessionStore::reviewDraftsChanged, this, &ReviewPage::refreshSoon);
    connect(&store, &SessionStore::sessionsChanged, this, &ReviewPage::refreshSoon);
    connect(&store, &SessionStore::terminalsChanged, this, &ReviewPage::refreshSoon);
    // Comes before load(), so the page shows its loading state while the fetch is under way.
    refresh();
    load();
}

// Prefers the store's copy, which carries later changes such as archiving, and falls back to the
// copy given at construction when the store doesn't have the session. The reference can point into
// the store, so ask again after a change and don't keep it.
const CodeSession &ReviewPage::session() const
{
    if (const CodeSession *stored = m_inputs.environment.store.session(m_session.id))
        return *stored;
    return m_session;
}

// Read from the store on each call and not cached, so a refresh after a store signal sees the
// newest result.
std::optional<SessionTranscript::ReviewResult> ReviewPage::review() const
{
    return reviews::reviewOf(m_inputs.environment.store, session());
}

// An explicit choice wins. Otherwise an archived session hides the conversation, a running one
// shows it, and a stopped one shows it only while it has no stored review result, when the
// terminal is all there is to look at.
bool ReviewPage::showsConversation() const
{
    if (m_conversationChoice)
        return *m_conversationChoice;
    const CodeSession &current = session();
    return !current.archivedAt && (m_inputs.environment.store.isTerminalRunning(current.id) || !current.reviewResult);
}

// Fetches the pull request without blocking the page. On success the new data replaces the old and
// the error is cleared; on an APIError the data already loaded stays and the message is kept for
// the header. Both ways end in refresh().
void ReviewPage::load()
{
    const std::optional<GitHubAPI> api = m_inputs.api ? m_inputs.api() : std::nullopt;
    if (!api)
        return;
    const PullRequestReference reference = m_session.reviewOf.value_or(m_session.issue);
    // The lambda captures nothing: all it needs comes in as parameters, which the coroutine keeps
    // until it is done. The page comes as a QPointer with a weak flag, as it may be closed while
    // the request is under way.
    auto loading = [](std::weak_ptr<bool> alive, QPointer<ReviewPage> page, GitHubAPI access,
                      PullRequestReference pull) -> QCoro::Task<> {
        try {
            auto fetch = fetchPullRequestForReview(std::move(access), pull.repo, pull.number);
            ReviewedPullRequest loaded = co_await std::move(fetch);
            // Nothing of the page may be touched after the co_await before this test; the error
            // path needs the same one.
            if (alive.expired() || !page)
                co_return;
            page->m_pullRequest = std::move(loaded);
            page->m_error.reset();
            // Picks the first file on the first load alone. A later load leaves the user's
            // selection, and a pull request without files leaves none.
            if (!page->m_selected && !page->m_pullRequest->files.isEmpty())
                page->m_selected = page->m_pullRequest->files.first().path;
        } catch (const APIError &error) {
            if (alive.expired() || !page)
                co_return;
            page->m_error = error.message();
        }
        page->refresh();
    };
    async::detach(loading(m_alive, this, *api, reference), lcApp(), QStringLiteral("loading a pull request for review"));
}

// Reached from the list's currentChanged. The early return spares a refresh when the selection
// comes round to the one already shown.
void ReviewPage::selectFile(const QString &selection)
{
    if (m_selected == selection)
        return;
    m_selected = selection;
    refresh();
}

QWidget *ReviewPage::detail() const
{
    return m_detail;
}

// Null while another kind of pane, or none, is shown, since qobject_cast gives null for both;
// showDetail() relies on this.
ReviewDiffView *ReviewPage::diff() const
{
    return qobject_cast<ReviewDiffView *>(m_detail.data());
}

void ReviewPage::openPostSheet()
{
    // The sheet needs the loaded pull request, which is dereferenced below, and m_sheet keeps a
    // second one from opening over the first.
    if (!m_pullRequest || m_sheet)
        return;
    auto *sheet = new PostReviewSheet({m_inputs.environment.store, m_inputs.api, m_inputs.login}, session(), *m_pullRequest, review(), this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet = sheet;
    sheet->open();
}

void ReviewPage::refreshSoon()
{
    m_refreshSoon.request();
}

// Returned without a parent: the caller takes it over, as showDetail() does by adding it to the
// detail stack. An empty description leaves its label out.
QWidget *ReviewPage::unavailable(const QString &title, const QString &symbol, const QString &description)
{
    auto *pane = new QWidget;
    auto *column = new QVBoxLayout(pane);
    column->addStretch(1);
    auto *icon = new QLabel(pane);
    icon->setPixmap(Symbols::icon(symbol).pixmap(32, 32));
    column->addWidget(icon, 0, Qt::AlignCenter);
    QLabel *heading = kit::label(title, TextStyle::Title3, ThemeColor::TextPrimary, pane);
    heading->setObjectName(QStringLiteral("unavailableTitle"));
    column->addWidget(heading, 0, Qt::AlignCenter);
    if (!description.isEmpty())
        column->addWidget(kit::label(description, TextStyle::Body, ThemeColor::TextSecondary, pane)->wrapping(), 0, Qt::AlignCenter);
    column->addStretch(1);
    return pane;
}

// Needs a loaded pull request, as m_pullRequest is dereferenced unchecked; showDetail() calls it
// only once there is one. The findings are fixed when the pane is made, so a change in them calls
// for a new pane. The caller takes ownership.
QWidget *ReviewPage::makeGeneralPane()
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("generalFindings"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->addWidget(kit::label(QStringLiteral("These go in the review's body, as GitHub only takes comments on lines the diff shows."),
                                 TextStyle::Callout, ThemeColor::TextSecondary, content)
                          ->wrapping());
    const std::optional<SessionTranscript::ReviewResult> current = review();
    const QList<SessionTranscript::Finding> findings = current ? current->findings : QList<SessionTranscript::Finding>{};
    for (const SessionTranscript::Finding &finding : generalFindings(findings, *m_pullRequest))
        column->addWidget(new FindingCard(m_inputs.environment.store, m_session.id, finding, true, content));
    column->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

// Names the wanted pane with a key and rebuilds only when the key or the file's content differs
// from what is shown. Refreshes are frequent, and a rebuild each time would lose the scroll
// position and an open comment editor.
void ReviewPage::showDetail()
{
    const std::optional<SessionTranscript::ReviewResult> current = review();
    const QList<SessionTranscript::Finding> findings = current ? current->findings : QList<SessionTranscript::Finding>{};
    // Selecting src/a.cpp gives "file:src/a.cpp". The general key carries a hash of the findings,
    // so that pane is remade when they change; the file key doesn't, because an open diff takes
    // new findings in place.
    QString key;
    const ReviewedPullRequest::File *file = m_pullRequest && m_selected ? m_pullRequest->file(*m_selected) : nullptr;
    if (!m_pullRequest)
        key = m_error ? QStringLiteral("error:") + *m_error : QStringLiteral("loading");
    else if (m_selected == generalSelection)
        key = QStringLiteral("general:") + QString::number(qHash(findings));
    else if (file)
        key = QStringLiteral("file:") + file->path;
    else
        key = QStringLiteral("pick");
    // A copy of the file, compared below with the one shown: after a reload the path can be the
    // same while the diff has changed, and then the view has to be made again.
    const std::optional<ReviewedPullRequest::File> shownFile = file ? std::optional(*file) : std::nullopt;
    if (key == m_detailKey && m_detail && shownFile == m_detailFile) {
        // With key and file unchanged, a diff is handed its current findings and the other panes
        // need nothing.
        if (ReviewDiffView *shown = diff())
            shown->setFindings(fileFindings(findings, file->path));
        return;
    }
    m_detailKey = key;
    m_detailFile = shownFile;
    if (m_detail) {
        m_detailStack->removeWidget(m_detail);
        // Deleted later and not at once, as this can run from a signal sent by something inside
        // the old pane.
        m_detail->deleteLater();
    }
    QWidget *made = nullptr;
    if (!m_pullRequest && m_error) {
        made = unavailable(QStringLiteral("Couldn't load the PR"), QStringLiteral("exclamationmark.triangle"), *m_error);
    } else if (!m_pullRequest) {
        made = new QWidget;
        auto *column = new QVBoxLayout(made);
        column->addWidget(new Spinner(16, made), 0, Qt::AlignCenter);
    } else if (m_selected == generalSelection) {
        made = makeGeneralPane();
    } else if (file) {
        made = new ReviewDiffView(m_inputs.environment.store, m_session.id, *file, fileFindings(findings, file->path));
    } else {
        // Reached when nothing is selected, or when the selected path isn't in the pull request,
        // as can happen after a reload.
        made = unavailable(QStringLiteral("Pick a file"), QStringLiteral("doc.text.magnifyingglass"), {});
    }
    m_detail = made;
    // The stack becomes the pane's parent here, which settles the ownership of the widgets made
    // above without one.
    m_detailStack->addWidget(made);
    m_detailStack->setCurrentWidget(made);
}

void ReviewPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrangeHeader();
}

// Chooses whether the actions stand beside the titles or under them. It runs on a resize and at
// the end of the header's part of refresh(), since either the page's width or the row's own width
// can change the answer.
void ReviewPage::arrangeHeader()
{
    // Beside the titles while they keep a useful width; under them otherwise, so that the two never
    // lie over each other in a narrow window.
    const int titleRoom = 280;
    // Takes off the header's left and right margins of 14.
    const int room = width() - 2 * 14;
    // The row's width beside the titles, 10 points between its shown items, whatever they stand
    // apart now.
    QLayout *row = m_actions->layout();
    // Starts at -1 because n shown items have n - 1 gaps; with none shown, the max() below turns
    // it into 0. isHidden() is asked and not isVisible(), which would be false for all items until
    // the page itself is on screen.
    int gaps = -1;
    for (int i = 0; i < row->count(); ++i)
        if (const QWidget *item = row->itemAt(i)->widget(); item && !item->isHidden())
            ++gaps;
    // The size hint holds the present spacing, so the difference to 10 is added back. Five shown
    // items at spacing 4 with a hint of 500 give 500 + 4 * 6 = 524, the same as measured at 10.
    // Otherwise the limit would depend on the present arrangement and the header could flip back
    // and forth.
    const int besideWidth = m_actions->sizeHint().width() + std::max(gaps, 0) * (10 - row->spacing());
    // With a row 524 wide and a spacing of 10 the room has to be at least 280 + 10 + 524 = 814,
    // which is a page 842 wide.
    const bool beside = room >= titleRoom + m_top->spacing() + besideWidth;
    const auto direction = beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // Nothing is laid out again unless the direction changes, so the frequent calls cost little.
    if (m_top->direction() != direction) {
        // Under the titles the row has the page's whole width only: closer together, it fits a
        // narrow window.
        row->setSpacing(beside ? 10 : 4);
        // Takes up the new spacing before the direction turns, so that the outer layout works with
        // the row's new width.
        row->activate();
        m_top->setDirection(direction);
        // Laid out again now, not a turn later, so that the header's new height is taken at once.
        layout()->activate();
    }
}

// Brings the whole page in line with the store, the loaded pull request and the user's choices. It
// can run at any time and as often as needed: it sets values and keeps no record of what changed.
// The order counts in places: the header's texts and visibility come before arrangeHeader(), and
// the file list before showDetail().
void ReviewPage::refresh()
{
    SessionStore &store = m_inputs.environment.store;
    const CodeSession &current = session();
    const PullRequestReference reference = current.reviewOf.value_or(current.issue);
    const std::optional<SessionTranscript::ReviewResult> shown = review();
    const ReviewDraft draft = draftOf(store, current.id);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const bool archived = current.archivedAt.has_value();
    const bool running = store.isTerminalRunning(current.id);
    const SessionState state = store.state(current.id).value_or(SessionState::stopped);

    m_repoLink->setText(reference.displayText());
    // Joined into one rich text. Before the pull request is loaded the list is empty and so is the
    // label.
    QStringList parts;
    if (m_pullRequest) {
        if (m_pullRequest->author)
            parts.append(QStringLiteral("by ") + m_pullRequest->author->toHtmlEscaped());
        parts.append(QStringLiteral("<span style=\"color:rgb(12,163,12)\">+%1</span>").arg(m_pullRequest->additions));
        parts.append(QStringLiteral("<span style=\"color:rgb(208,59,59)\">-%1</span>").arg(m_pullRequest->deletions));
        parts.append(m_pullRequest->files.size() == 1 ? QStringLiteral("1 file")
                                                      : QString::number(m_pullRequest->files.size()) + QStringLiteral(" files"));
        // An open pull request is the normal case and gets no word; "closed" would add "Closed" in
        // purple.
        if (m_pullRequest->state != u"open")
            parts.append(QStringLiteral("<span style=\"color:%1\">%2</span>")
                             .arg(css(color(Tint::purple)), capitalisedWords(m_pullRequest->state).toHtmlEscaped()));
    }
    // Non-breaking spaces, because rich text folds a run of ordinary ones into a single space.
    m_counts->setText(parts.join(QStringLiteral("&nbsp;&nbsp;")));

    const std::optional<ReviewerStatus> status = reviewerStatus(store, current, shown, now);
    m_status->setVisible(status.has_value());
    // Hidden for a status without a symbol, such as the working one, where the spinner stands in
    // its place.
    m_statusSymbol->setVisible(status && !status->symbol.isEmpty());
    if (status && !status->symbol.isEmpty()) {
        const int side = m_status->fontMetrics().height();
        m_statusSymbol->setPixmap(Symbols::pixmap(status->symbol, color(status->tint), QSize(side, side), devicePixelRatioF()));
    }
    m_statusSpinner->setVisible(status && status->working);
    if (status) {
        const QString line = shownStatus(status->label, m_status->fontMetrics());
        m_status->setText(line);
        // The full label shows on hover when the line differs from it, be it cut short or with its
        // line breaks replaced.
        m_status->setToolTip(line == status->label ? QString() : status->label);
        m_status->setStyleSheet(QStringLiteral("color: %1;").arg(css(color(status->tint))));
    }

    const bool conversation = showsConversation();
    m_toggle->setVisible(!archived);
    m_toggle->setIcon(Symbols::icon(conversation ? u"bubble.left.and.bubble.right.fill" : u"bubble.left.and.bubble.right"));
    m_toggle->setToolTip(conversation ? QStringLiteral("Hide the conversation with the reviewer")
                                      : QStringLiteral("Ask the reviewer more (resumes claude)"));
    // Asking again means sending text to the reviewer, so it needs a running terminal and one that
    // isn't busy with an answer.
    m_again->setEnabled(running && state != SessionState::working);
    if (const std::optional<Badge> posted = postedState(draft)) {
        QString label = posted->label;
        if (draft.postedAt)
            label += u' ' + relativeText(*draft.postedAt, now);
        m_posted->setText(label);
        m_posted->setIcon(Symbols::icon(posted->symbol, color(posted->tint)));
        m_posted->setStyleSheet(QStringLiteral("color: %1;").arg(css(color(posted->tint))));
        m_posted->show();
    } else {
        m_posted->hide();
    }
    m_finish->setVisible(!archived);
    m_resume->setVisible(archived);
    // Two conditions: the pull request is loaded, and there is something to post, either the
    // reviewer's result or at least one comment of the user's own.
    m_post->setEnabled(m_pullRequest.has_value() && (shown.has_value() || !draft.comments.isEmpty()));

    m_verdictRow->setVisible(shown.has_value());
    if (shown) {
        const Badge verdict = verdictBadge(shown->verdict);
        m_verdict->setText(verdict.label);
        QColor fill = color(verdict.tint);
        fill.setAlphaF(0.18f);
        // The 6 is the padding of 3 above and 3 below, so the radius is half the badge's height
        // and its ends are round: text 14 high gives (14 + 6) / 2 = 10.
        m_verdict->setStyleSheet(
            QStringLiteral("color: %1; background: %2; border-radius: %3px; padding: 3px 8px; font-weight: 600;")
                .arg(css(color(verdict.tint)), css(fill))
                .arg((m_verdict->fontMetrics().height() + 6) / 2));
        m_summary->setSource(shown->summary);
    }
    // Also shows a failed reload while the earlier pull request is still on the page; showDetail()
    // puts the error in the detail pane only when nothing was loaded.
    m_errorLabel->setVisible(m_error.has_value());
    m_errorLabel->setText(m_error.value_or(QString()));
    // Has to follow the changes above, because the row's width depends on which buttons show and
    // what they say.
    arrangeHeader();

    // The file list, and the selection it shows.
    m_fileStack->setCurrentIndex(m_pullRequest ? 1 : 0);
    m_filesModel->setContent(m_pullRequest, shown ? shown->findings : QList<SessionTranscript::Finding>{}, draft);
    if (m_selected) {
        const int row = m_filesModel->rowOf(*m_selected);
        // A selection with no row in the list gives an invalid index, which clears the list's
        // selection while m_selected stays.
        const QModelIndex index = row >= 0 ? m_filesModel->index(row) : QModelIndex();
        if (index != m_files->currentIndex()) {
            // The selection is only mirrored here. Without the blocker, currentChanged would call
            // selectFile() from inside this refresh.
            const QSignalBlocker quiet(m_files->selectionModel());
            m_files->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        }
    }
    // Runs after a load has set the first selection and after the list has been brought in line,
    // so both sides show the same file.
    showDetail();

    // The conversation: its terminal is made the first time it shows.
    if (conversation && m_conversation->layout()->count() == 0) {
        // The terminal takes the pane's height; the composer keeps its own.
        static_cast<QVBoxLayout *>(m_conversation->layout())->addWidget(new TerminalHost(m_inputs.environment, current, m_conversation), 1);
        m_conversation->layout()->addWidget(kit::divider(Qt::Horizontal, m_conversation));
        m_conversation->layout()->addWidget(new SessionComposer(m_inputs.environment, current, std::nullopt, m_conversation));
    }
    // Hiding keeps the terminal and the composer alive: the layout is no longer empty, so the next
    // showing reuses them with what they hold.
    m_conversation->setVisible(conversation);
}

} // namespace reviews
