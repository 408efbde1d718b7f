/*
 * Shows a session's pull requests as a stack of three pages: a spinner, an empty state that also
 * carries errors, and a scrolled list. rebuild() reads the pull request store and the session's
 * running state, picks the page and builds the list from scratch through section(), so the widgets
 * hold no state that must survive. What the user unticked is kept apart in m_unticked. The store's
 * signals and the ticks lead back to rebuild(). The send buttons paste a prompt into the session's
 * terminal and mark it as sent only once the paste was accepted.
 */
#include "sessions/views/SessionPullRequestsPane.h"

#include "platform/OpenUrl.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "sessions/SessionPrompts.h"
#include "sessions/SessionPullRequests.h"
#include "sessions/SessionStore.h"
#include "sessions/views/NotSentNote.h"
#include "sessions/views/SessionEmptyState.h"
#include "ui/ClampedText.h"
#include "ui/CodeFont.h"
#include "ui/Kit.h"
#include "ui/PathLabel.h"
#include "ui/Spinner.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

using State = SessionPullRequest::Check::State;
const QColor failedRed(208, 59, 59);
constexpr int feedbackLines = 5;

// The name is kept as a property because the pixmap alone does not tell which symbol a label
// shows.
QLabel *symbol(const QString &name, const QColor &colour, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(Symbols::icon(name, colour).pixmap(size, size));
    label->setProperty("symbol", name);
    return label;
}

// For colours outside the theme's own set, such as failedRed: kit::label() takes a ThemeColor, so
// the text colour is replaced in the label's palette afterwards.
QLabel *tinted(const QString &text, TextStyle style, const QColor &colour, QWidget *parent)
{
    auto *label = kit::label(text, style, ThemeColor::TextPrimary, parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

//! Makes a label act as a link: a click on it, or Space or Return while it has the focus, opens.
class OpensOnClick final : public QObject
{
public:
    // The label is the parent, so the filter lives exactly as long as the label it watches and
    // callers can create it without keeping the pointer.
    OpensOnClick(QLabel *label, std::function<void()> open)
        : QObject(label)
        , m_open(std::move(open))
    {
        label->setCursor(Qt::PointingHandCursor);
        label->setFocusPolicy(Qt::TabFocus);
        label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto *click = static_cast<QMouseEvent *>(event);
            // A widget that took the press also gets the release when the pointer has moved off
            // it, so the position is checked: dragging away before letting go opens nothing.
            if (click->button() == Qt::LeftButton && static_cast<QWidget *>(watched)->rect().contains(click->position().toPoint())) {
                m_open();
                return true;
            }
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_open();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_open;
};

} // namespace

// Lists only the counts above zero, failures first: two failed and one passed give "2 failed, 1
// passed". A check in some other state is not counted, so a list holding only such checks reads
// "None ran", as an empty one does.
QString SessionPullRequestsPane::checksSummary(const QList<SessionPullRequest::Check> &checks)
{
    int failed = 0, pending = 0, passed = 0;
    for (const SessionPullRequest::Check &check : checks) {
        failed += check.state == State::failed;
        pending += check.state == State::pending;
        passed += check.state == State::passed;
    }
    QStringList parts;
    if (failed > 0)
        parts.append(QString::number(failed) + QStringLiteral(" failed"));
    if (pending > 0)
        parts.append(QString::number(pending) + QStringLiteral(" running"));
    if (passed > 0)
        parts.append(QString::number(passed) + QStringLiteral(" passed"));
    return parts.isEmpty() ? QStringLiteral("None ran") : parts.join(QStringLiteral(", "));
}

// Merged and closed are tested before the draft flag, so a draft that was closed reads "Closed".
// Any other state text counts as open. section() picks the dot's colour by comparing these words,
// so a changed word must be changed there too.
QString SessionPullRequestsPane::stateLabel(const SessionPullRequest &pullRequest)
{
    if (pullRequest.state == u"MERGED")
        return QStringLiteral("Merged");
    if (pullRequest.state == u"CLOSED")
        return QStringLiteral("Closed");
    return pullRequest.isDraft ? QStringLiteral("Draft") : QStringLiteral("Open");
}

// An approval or a request for changes is still told after the pull request is merged or closed,
// but a review that is merely required matters only while it is open. An empty result means that
// no word is drawn.
QString SessionPullRequestsPane::reviewWord(const SessionPullRequest &pullRequest)
{
    if (pullRequest.reviewDecision == u"APPROVED")
        return QStringLiteral("Approved");
    if (pullRequest.reviewDecision == u"CHANGES_REQUESTED")
        return QStringLiteral("Changes requested");
    if (pullRequest.reviewDecision == u"REVIEW_REQUIRED" && pullRequest.isOpen())
        return QStringLiteral("Review required");
    return {};
}

SessionPullRequestsPane::SessionPullRequestsPane(const SessionsEnvironment &environment, const CodeSession &session, QWidget *parent)
    : QWidget(parent)
    , m_environment(environment)
    , m_session(session)
{
    setObjectName(QStringLiteral("pullRequestsPane"));
    m_stack = new QStackedLayout(this);
    auto *loading = new QWidget(this);
    loading->setObjectName(QStringLiteral("spinner"));
    (new QVBoxLayout(loading))->addWidget(new Spinner(16, loading), 0, Qt::AlignCenter);
    // Must stay the first page added: rebuild() shows the spinner by index 0.
    m_stack->addWidget(loading);
    m_empty = new SessionEmptyState(QStringLiteral("No pull requests yet"), QStringLiteral("arrow.triangle.pull"), QString(), this);
    m_empty->setObjectName(QStringLiteral("noPullRequests"));
    m_stack->addWidget(m_empty);
    // The list is made again on every change; the refusal line above it stays.
    auto *listPage = new QWidget(this);
    listPage->setObjectName(QStringLiteral("pullRequestList"));
    auto *listColumn = new QVBoxLayout(listPage);
    listColumn->setContentsMargins(0, 0, 0, 0);
    m_notSent = new NotSentNote(listPage);
    listColumn->addWidget(m_notSent);
    m_scroll = new QScrollArea(listPage);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    listColumn->addWidget(m_scroll, 1);
    m_stack->addWidget(listPage);

    // Without a store nothing is connected here, and rebuild() finds neither a list nor an error,
    // so the pane stays on the spinner.
    if (SessionPullRequests *store = environment.pullRequests) {
        // Two ids matter when the session has a parent: the pull requests and errors are looked up
        // under infoKey(), the parent's id, while the sent marks are kept under the session's own
        // id.
        const auto follow = [this](const QUuid &id) {
            if (id == infoKey() || id == m_session.id)
                rebuild();
        };
        connect(store, &SessionPullRequests::pullRequestInfoChanged, this, follow);
        connect(store, &SessionPullRequests::pullRequestErrorsChanged, this, follow);
        connect(store, &SessionPullRequests::sentChanged, this, follow);
    }
    // The send buttons are enabled only while the terminal runs, so a start or stop has to redraw
    // them.
    connect(&environment.store, &SessionStore::terminalsChanged, this, [this](const QUuid &id) {
        if (id == m_session.id)
            rebuild();
    });
    rebuild();
}

QLabel *SessionPullRequestsPane::notSentNote() const
{
    return m_notSent;
}

// A session with a parent shows the parent's pull requests; one without uses its own id. Pasting
// and sent marks do not go through this key, so each session keeps its own record of what it was
// sent.
QUuid SessionPullRequestsPane::infoKey() const
{
    return m_session.parentID.value_or(m_session.id);
}

QString SessionPullRequestsPane::currentArea() const
{
    return m_stack->currentWidget()->objectName();
}

// Empty unless the list page is the one on show, because rebuild() clears m_list for the other two
// pages. Only direct children are searched, as section() gives its boxes m_list as parent.
QList<QWidget *> SessionPullRequestsPane::sections() const
{
    QList<QWidget *> list;
    if (!m_list)
        return list;
    for (QWidget *child : m_list->findChildren<QWidget *>(QStringLiteral("pullRequest"), Qt::FindDirectChildrenOnly))
        list.append(child);
    return list;
}

// Null when no section has this id, and also when the section has no such button, as with a pull
// request that is closed or has no failed checks.
QPushButton *SessionPullRequestsPane::sendFailuresButton(const QString &id) const
{
    for (QWidget *section : sections())
        if (section->property("prId").toString() == id)
            return section->findChild<QPushButton *>(QStringLiteral("sendFailures"));
    return nullptr;
}

QPushButton *SessionPullRequestsPane::sendFeedbackButton(const QString &id) const
{
    for (QWidget *section : sections())
        if (section->property("prId").toString() == id)
            return section->findChild<QPushButton *>(QStringLiteral("sendFeedback"));
    return nullptr;
}

// Searches the whole tree under m_list, since the ticks are children of the section boxes and not
// of the list itself.
QCheckBox *SessionPullRequestsPane::feedbackBox(const QString &feedbackId) const
{
    for (QCheckBox *box : m_list ? m_list->findChildren<QCheckBox *>() : QList<QCheckBox *>())
        if (box->property("feedbackId").toString() == feedbackId)
            return box;
    return nullptr;
}

// Chooses the page from two optional values. A list with entries wins, even beside an error, which
// then goes under the sections. No list and no error means that nothing is known yet: the spinner.
// What remains, an empty list or an error without entries, gets the empty state.
void SessionPullRequestsPane::rebuild()
{
    SessionPullRequests *store = m_environment.pullRequests;
    const std::optional<QList<SessionPullRequest>> list = store ? store->info(infoKey()) : std::nullopt;
    const std::optional<QString> error = store ? store->error(infoKey()) : std::nullopt;
    if (list && !list->isEmpty()) {
        const QSet<QString> sent = store->sent(m_session.id);
        const bool running = m_environment.store.isTerminalRunning(m_session.id);
        // m_list has to be set before section() runs, which uses it as the parent of the boxes it
        // makes.
        m_list = new QWidget;
        m_listLayout = new QVBoxLayout(m_list);
        m_listLayout->setSpacing(16);
        for (const SessionPullRequest &pullRequest : *list)
            m_listLayout->addWidget(section(pullRequest, sent, running));
        if (error) {
            auto *line = kit::label(*error, TextStyle::Caption, ThemeColor::TextSecondary, m_list)->wrapping();
            line->setObjectName(QStringLiteral("pullRequestsError"));
            m_listLayout->addWidget(line);
        }
        m_listLayout->addStretch(1);
        // QScrollArea deletes the widget it held when given another, so the old list with its
        // buttons and ticks is gone after this line. Nothing may keep a pointer into a list across
        // a rebuild.
        m_scroll->setWidget(m_list);
        // The list page has no member of its own; it is reached as the parent of the note that
        // sits on it. Moving the note into another widget would break this.
        m_stack->setCurrentWidget(m_notSent->parentWidget());
        return;
    }
    // The scroll area may still hold the last list, hidden behind another page. Clearing the
    // pointer keeps the lookups from returning widgets out of it.
    m_list = nullptr;
    if (!list && !error) {
        m_stack->setCurrentIndex(0);
        return;
    }
    // An error takes the place of the hint, under the same title.
    m_empty->setContent(QStringLiteral("No pull requests yet"), QStringLiteral("arrow.triangle.pull"),
                        error ? *error
                              : QStringLiteral("When claude opens one, or one is opened from ") + m_session.branch
                                    + QStringLiteral(", it shows here with its checks and review."));
    m_stack->setCurrentWidget(m_empty);
}

// Builds the box for one pull request: header, title, state, checks and feedback, the last parts
// only where there is something to show. sent holds the keys already sent to this session, and
// running decides whether the send buttons work. The object names and the prId property are what
// the lookup methods search by.
QWidget *SessionPullRequestsPane::section(const SessionPullRequest &pullRequest, const QSet<QString> &sent, bool running)
{
    auto *box = new QWidget(m_list);
    box->setObjectName(QStringLiteral("pullRequest"));
    box->setProperty("prId", pullRequest.id);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *header = kit::label(pullRequest.repo + u'#' + QString::number(pullRequest.number), TextStyle::Caption,
                              ThemeColor::TextSecondary, box);
    header->setObjectName(QStringLiteral("prHeader"));
    column->addWidget(header);
    // A link that wraps: a long title takes more lines, never the pane's width.
    QLabel *title = kit::label(QString(), TextStyle::Body, ThemeColor::Link, box)->wrapping();
    title->setObjectName(QStringLiteral("prTitle"));
    title->setTextFormat(Qt::RichText);
    // The three values go in with one call of arg(), which fills the places in a single pass.
    // Chained calls would search the text already filled in, and an encoded address with "%20" in
    // it looks like a place marker. Title and address are escaped so that a "<" in a title shows
    // as text instead of starting a tag.
    title->setText(QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:none;\">%3</a>")
                       .arg(pullRequest.url.toString(QUrl::FullyEncoded).toHtmlEscaped(), theme::color(ThemeColor::Link).name(),
                            pullRequest.title.toHtmlEscaped()));
    title->setToolTip(pullRequest.url.toString());
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Copied for the handler: pullRequest refers into a list that is local to rebuild() and gone
    // by the time of a click.
    const QUrl url = pullRequest.url;
    connect(title, &QLabel::linkActivated, this, [this, url] { open(url); });
    column->addWidget(title);

    // The state line: a coloured dot before the word, the review word, conflicts.
    auto *stateLine = new QHBoxLayout;
    stateLine->setSpacing(12);
    const QString state = stateLabel(pullRequest);
    const ThemeColor dotColour = state == u"Merged" ? ThemeColor::Purple : state == u"Open" ? ThemeColor::Green : ThemeColor::TextSecondary;
    auto *dotRow = new QHBoxLayout;
    dotRow->setSpacing(5);
    dotRow->addWidget(symbol(QStringLiteral("circle.fill"), theme::color(dotColour), 7, box));
    auto *stateWord = kit::label(state, TextStyle::Callout, ThemeColor::TextPrimary, box);
    stateWord->setObjectName(QStringLiteral("prState"));
    dotRow->addWidget(stateWord);
    stateLine->addLayout(dotRow);
    if (const QString review = reviewWord(pullRequest); !review.isEmpty()) {
        auto *word = kit::label(review, TextStyle::Callout,
                                review == u"Changes requested" ? ThemeColor::Orange : ThemeColor::TextSecondary, box);
        word->setObjectName(QStringLiteral("prReview"));
        stateLine->addWidget(word);
    }
    // Conflicts are told only while the pull request is open, when they still stand in the way of
    // a merge.
    if (pullRequest.mergeable == u"CONFLICTING" && pullRequest.isOpen()) {
        auto *conflicts = tinted(QStringLiteral("Conflicts"), TextStyle::Callout, failedRed, box);
        conflicts->setObjectName(QStringLiteral("prConflicts"));
        stateLine->addWidget(conflicts);
    }
    stateLine->addStretch(1);
    column->addLayout(stateLine);

    if (!pullRequest.checks.isEmpty()) {
        auto *summary = new QHBoxLayout;
        summary->addWidget(kit::label(QStringLiteral("Checks"), TextStyle::Callout, ThemeColor::TextSecondary, box));
        summary->addStretch(1);
        auto *value = kit::label(checksSummary(pullRequest.checks), TextStyle::Callout, ThemeColor::TextPrimary, box);
        value->setObjectName(QStringLiteral("checksSummary"));
        summary->addWidget(value);
        column->addLayout(summary);
        // Captures by reference, which holds because it is called only within this block. The
        // click handler made inside outlives the call, so it takes its own copy of the address.
        const auto checkRow = [&](const SessionPullRequest::Check &check, const QString &name, const QColor &colour) {
            auto *row = new QHBoxLayout;
            row->setSpacing(6);
            row->addWidget(symbol(name, colour, 14, box));
            // On one line: a long name is cut rather than widening the pane.
            if (check.url) {
                const QUrl target = *check.url;
                auto *link = kit::label(QString(), TextStyle::Callout, ThemeColor::Link, box);
                link->setName(check.name);
                link->setAccessibleName(check.name);
                new OpensOnClick(link, [this, target] { open(target); });
                link->setObjectName(QStringLiteral("checkLink"));
                row->addWidget(link, 1);
            } else {
                auto *label = kit::label(QString(), TextStyle::Callout, ThemeColor::TextPrimary, box);
                label->setName(check.name);
                label->setObjectName(QStringLiteral("checkName"));
                row->addWidget(label, 1);
            }
            column->addLayout(row);
        };
        // Each failed check gets a row, but passed ones appear only in the summary above. Pending
        // rows stop at five: with seven pending the summary says "7 running" over five clock rows.
        for (const SessionPullRequest::Check &check : pullRequest.failedChecks())
            checkRow(check, QStringLiteral("xmark.circle.fill"), failedRed);
        const QList<SessionPullRequest::Check> pending = pullRequest.pendingChecks();
        for (int i = 0; i < std::min<int>(5, int(pending.size())); ++i)
            checkRow(pending[i], QStringLiteral("clock"), theme::color(ThemeColor::Orange));
    }

    const QString help = running ? QString() : QStringLiteral("Start the session first");
    // An earlier send adds the marker but does not disable the button, so the same failures can be
    // sent again, unlike feedback, whose items are locked once sent.
    if (!pullRequest.failedChecks().isEmpty() && pullRequest.isOpen()) {
        auto *row = new QHBoxLayout;
        if (sent.contains(sessionprompts::failuresKey(pullRequest))) {
            auto *marker = kit::label(QStringLiteral("Sent to Claude"), TextStyle::Caption, ThemeColor::TextSecondary, box);
            marker->setObjectName(QStringLiteral("failuresSent"));
            row->addWidget(marker);
        }
        row->addStretch(1);
        auto *send = new QPushButton(QStringLiteral("Send Failures to Claude"), box);
        send->setObjectName(QStringLiteral("sendFailures"));
        send->setEnabled(running);
        send->setToolTip(running ? QStringLiteral("Paste the failing checks, with how to read their logs, into claude's prompt") : help);
        // The handler holds a copy of the whole pull request, so the prompt is made from the data
        // this row was drawn with.
        connect(send, &QPushButton::clicked, this, [this, pullRequest] { sendFailures(pullRequest); });
        row->addWidget(send);
        column->addLayout(row);
    }

    if (!pullRequest.feedback.isEmpty() && pullRequest.isOpen()) {
        int toSend = 0;
        for (const SessionPullRequest::Feedback &item : pullRequest.feedback) {
            const bool wasSent = sent.contains(item.id);
            // Counts the items the button would send, by the same test as the tick and as
            // sendFeedback(); the three must agree. Of three items with one already sent and one
            // unticked, one counts, and the button reads "Send 1 to Claude".
            toSend += !wasSent && !m_unticked.contains(item.id);
            auto *row = new QHBoxLayout;
            row->setSpacing(8);
            auto *tick = new QCheckBox(box);
            tick->setProperty("feedbackId", item.id);
            // Set before toggled is connected. Otherwise restoring an unchecked or checked state
            // could run the handler, which asks for another rebuild, which sets the ticks again.
            tick->setChecked(!wasSent && !m_unticked.contains(item.id));
            tick->setEnabled(!wasSent);
            const QString id = item.id;
            // Keeps the ids the user turned off, not those left on, so feedback that arrives later
            // starts out ticked, and the choice survives the list being made again.
            connect(tick, &QCheckBox::toggled, this, [this, id](bool on) {
                if (on)
                    m_unticked.remove(id);
                else
                    m_unticked.insert(id);
                // The count on the send button follows; rebuilt on the next turn, not inside the click.
                QMetaObject::invokeMethod(this, &SessionPullRequestsPane::rebuild, Qt::QueuedConnection);
            });
            row->addWidget(tick, 0, Qt::AlignTop);
            auto *text = new QVBoxLayout;
            text->setSpacing(2);
            auto *head = new QHBoxLayout;
            head->setSpacing(4);
            auto *author = kit::label(u'@' + item.author, TextStyle::Callout, ThemeColor::TextPrimary, box);
            QFont medium = author->font();
            medium.setWeight(QFont::Medium);
            author->setFont(medium);
            head->addWidget(author);
            if (item.location) {
                // A long path is cut at its start: the file's name and the line are at its end.
                auto *location = new PathLabel(box, Qt::ElideLeft);
                location->setObjectName(QStringLiteral("feedbackLocation"));
                location->setFont(theme::codeFont(TextStyle::Caption));
                kit::setTextColor(location, ThemeColor::TextSecondary);
                location->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
                location->setText(*item.location);
                head->addWidget(location);
            }
            if (item.verdict)
                head->addWidget(kit::label(*item.verdict, TextStyle::Caption, ThemeColor::Orange, box));
            if (wasSent)
                head->addWidget(kit::label(QStringLiteral("Sent"), TextStyle::Caption, ThemeColor::TextSecondary, box));
            head->addStretch(1);
            text->addLayout(head);
            // One feedback item can hold several comments; they are shown as a single text with a
            // blank line between them, and the five-line limit applies to the whole.
            QStringList bodies;
            for (const SessionPullRequest::Comment &comment : item.comments)
                bodies.append(comment.body);
            // Five lines as drawn, the last ending in "…" when more follows, the whole on hover.
            auto *body = new ClampedText(bodies.join(QStringLiteral("\n\n")), feedbackLines, box);
            body->setObjectName(QStringLiteral("feedbackBody"));
            kit::setTextStyle(body, TextStyle::Callout, wasSent ? ThemeColor::TextSecondary : ThemeColor::TextPrimary);
            text->addWidget(body);
            row->addLayout(text, 1);
            column->addLayout(row);
        }
        auto *sendRow = new QHBoxLayout;
        sendRow->addStretch(1);
        auto *send = new QPushButton(toSend == 1 ? QStringLiteral("Send 1 to Claude")
                                                 : QStringLiteral("Send ") + QString::number(toSend) + QStringLiteral(" to Claude"),
                                     box);
        send->setObjectName(QStringLiteral("sendFeedback"));
        // With everything sent or unticked the button stays visible as "Send 0 to Claude" but
        // cannot be pressed. The tooltip depends only on whether the session runs.
        send->setEnabled(running && toSend > 0);
        send->setToolTip(running ? QStringLiteral("Paste the ticked feedback into claude's prompt, to address and push") : help);
        connect(send, &QPushButton::clicked, this, [this, pullRequest] { sendFeedback(pullRequest); });
        sendRow->addWidget(send);
        column->addLayout(sendRow);
    }
    return box;
}

// An opener supplied by the environment takes precedence; the desktop's is used only when none is
// set. Both the title links and the check links come through here.
void SessionPullRequestsPane::open(const QUrl &url) const
{
    if (m_environment.openUrl)
        m_environment.openUrl(url);
    else
        desktop::openUrl(url);
}

// Pastes first and marks afterwards. The outcome of the paste goes to the note above the list, and
// if record() does not return true the method stops there, so failures that were refused are not
// shown as "Sent to Claude".
void SessionPullRequestsPane::sendFailures(const SessionPullRequest &pullRequest)
{
    if (!m_environment.pullRequests)
        return;
    if (!m_notSent->record(
            m_environment.store.sendPastedText(sessionprompts::failingChecksPrompt(pullRequest, m_session), m_session.id)))
        return;
    m_environment.pullRequests->markSent(m_session.id, {sessionprompts::failuresKey(pullRequest)});
}

// Chooses the items anew at the click instead of relying on the count on the button: the sent
// marks come from the store and the ticks from m_unticked, while the feedback itself is the copy
// the button was made with.
void SessionPullRequestsPane::sendFeedback(const SessionPullRequest &pullRequest)
{
    if (!m_environment.pullRequests)
        return;
    const QSet<QString> sent = m_environment.pullRequests->sent(m_session.id);
    QList<SessionPullRequest::Feedback> items;
    QSet<QString> ids;
    for (const SessionPullRequest::Feedback &item : pullRequest.feedback)
        if (!sent.contains(item.id) && !m_unticked.contains(item.id)) {
            items.append(item);
            ids.insert(item.id);
        }
    // Nothing left to send means no paste at all, and the note keeps what it showed.
    if (items.isEmpty())
        return;
    if (!m_notSent->record(
            m_environment.store.sendPastedText(sessionprompts::feedbackPrompt(items, pullRequest, m_session), m_session.id)))
        return;
    // Marks just the ids that went into the prompt, under this session's own id. Unticked items
    // stay unmarked and can be ticked and sent later.
    m_environment.pullRequests->markSent(m_session.id, ids);
}
