/*
 * Builds the agents page's card for a session that waits on the user and the one-line row for a
 * session still at work, with the functions that derive their texts from the store. The card makes
 * its reply row once, in the constructor; refresh() then re-reads the store and rebuilds
 * everything else inside `m_dynamic`, moving the reply row out of the old one and into the new.
 * Typed replies and menu prompts both pass through sendPrompt(), which hands the text to the store
 * and the outcome to the note under the field. The working row is filled once, when it is built,
 * and has no refresh of its own.
 */
#include "sessions/views/WaitingAgent.h"

#include "claude/QuestionField.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "sessions/PromptSnippet.h"
#include "sessions/SessionPullRequests.h"
#include "sessions/SessionStore.h"
#include "sessions/views/NotSentNote.h"
#include "sessions/views/SessionTabBar.h"
#include "ui/ChartPalette.h"
#include "ui/ClampedText.h"
#include "ui/CodeFont.h"
#include "ui/Kit.h"
#include "ui/MarkdownText.h"
#include "ui/PathLabel.h"
#include "ui/RelativeDateText.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>

namespace agentviews {

bool isAwaitingAnswer(const SessionStore &store, const QUuid &id)
{
    return store.isAwaitingAnswer(id);
}

QString titleText(const CodeSession &session)
{
    return session.numberedTitle();
}

void openAgentSession(const SessionsEnvironment &environment, const CodeSession &session)
{
    environment.store.showSession(session.id);
    // `openWindow` is optional; without it the session is still shown through the store, and no
    // window is opened from here.
    if (environment.openWindow)
        environment.openWindow();
}

std::optional<QString> lastReplyText(const std::optional<SessionTranscript> &transcript)
{
    if (!transcript)
        return std::nullopt;
    // The search runs from the newest event and stops at the first reply it meets, even an empty
    // one: replies "Done" and then "" give nothing, not "Done".
    for (auto it = transcript->events.crbegin(); it != transcript->events.crend(); ++it)
        if (it->kind.type == SessionTranscript::EventKind::Type::Reply)
            return it->text.isEmpty() ? std::nullopt : std::optional(it->text);
    return std::nullopt;
}

QList<SessionTranscript::Event> recentSteps(const SessionTranscript &transcript)
{
    // Stays 0 when there is no prompt, so the whole transcript counts. For tool A, prompt, tool B,
    // reply, tool C the last prompt is at index 1, `start` becomes 2 and the result is B and C.
    qsizetype start = 0;
    for (qsizetype i = transcript.events.size() - 1; i >= 0; --i)
        if (transcript.events[i].kind.type == SessionTranscript::EventKind::Type::Prompt) {
            start = i + 1;
            break;
        }
    QList<SessionTranscript::Event> steps;
    for (qsizetype i = start; i < transcript.events.size(); ++i)
        if (transcript.events[i].kind.isTool())
            steps.append(transcript.events[i]);
    // Keeps the newest steps in their order: of 11, mid(3) drops the first three and leaves eight.
    if (steps.size() > WaitingAgent::maxSteps)
        steps = steps.mid(steps.size() - WaitingAgent::maxSteps);
    return steps;
}

QString pullRequestChip(const SessionPullRequest &pullRequest, bool *failing)
{
    // The last part of the repository path names the chip: "acme/api" with number 42 becomes
    // "api#42". An empty path has no parts and is used as it stands, giving "#42".
    const QStringList pieces = pullRequest.repo.split(u'/', Qt::SkipEmptyParts);
    const QString name = pieces.isEmpty() ? pullRequest.repo : pieces.last();
    // Failed checks count only while the pull request is open; a closed or merged one gets neither
    // the suffix nor the red colour refresh() derives from `failing`.
    const bool fails = pullRequest.state == u"OPEN" && !pullRequest.failedChecks().isEmpty();
    if (failing)
        *failing = fails;
    return name + u'#' + QString::number(pullRequest.number) + (fails ? QStringLiteral(" failing") : QString());
}

} // namespace agentviews

namespace {

constexpr int titleLines = 2;

// Code in a caption line: the caption's size in the monospaced family.
QFont captionCode()
{
    return theme::codeFont(TextStyle::Caption);
}

// A plain label, which paints with its palette (a theme label paints in its theme colour).
QLabel *coloured(const QString &text, TextStyle style, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Without this QLabel guesses the format, and text that looks like HTML would be rendered
    // instead of shown as written.
    label->setTextFormat(Qt::PlainText);
    kit::setTextStyle(label, style, ThemeColor::TextPrimary);
    // Comes after setTextStyle(), which is given a theme colour of its own, so that `colour` is
    // the one written last.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// Keeps a scroll area as tall as its content for its width, up to `limit`.
class FitHeight final : public QObject
{
public:
    // The area is the QObject parent, so callers can create this with a bare `new` and it goes
    // when the area goes. The content has to live as long as the area, as a widget handed to
    // setWidget() does.
    FitHeight(QScrollArea *area, QWidget *content, int limit)
        : QObject(area)
        , m_area(area)
        , m_content(content)
        , m_limit(limit)
    {
        area->installEventFilter(this);
    }

    // Reacts to the area's own resize and show, not to changes in the content; refresh() makes a
    // new area for each new text. Returning false lets the events go on to the area.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_area && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
            const int width = m_area->viewport()->width();
            // heightForWidth() is negative for a widget whose height does not depend on its width;
            // the size hint serves then. With a limit of 220 and no frame, content of 150 gives an
            // area of 150, and content of 400 gives 220 and scrolls.
            int height = m_content->heightForWidth(width);
            if (height < 0)
                height = m_content->sizeHint().height();
            m_area->setFixedHeight(std::min(m_limit, height + 2 * m_area->frameWidth()));
        }
        return false;
    }

private:
    QScrollArea *m_area;
    QWidget *m_content;
    int m_limit;
};

// Changes the label's present font and returns the same label, so it can wrap the call that makes
// one. Apply it after the text style, since it keeps whatever size and family are set by then.
QLabel *semibold(QLabel *label, QFont::Weight weight = QFont::DemiBold)
{
    QFont font = label->font();
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

} // namespace

WaitingAgent::WaitingAgent(const AgentsInputs &inputs, const CodeSession &session, QWidget *parent)
    : QWidget(parent)
    , m_inputs(inputs)
    , m_session(session)
{
    setObjectName(QStringLiteral("waitingAgent"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(12);

    // Made once and kept for the card's whole life, because it holds the user's unsent text;
    // refresh() only moves it about.
    m_replyRow = new QWidget(this);
    auto *replyColumn = new QVBoxLayout(m_replyRow);
    replyColumn->setContentsMargins(0, 0, 0, 0);
    replyColumn->setSpacing(4);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    replyColumn->addLayout(row);
    m_notSent = new NotSentNote(m_replyRow);
    replyColumn->addWidget(m_notSent);
    m_prompts = new QToolButton(m_replyRow);
    m_prompts->setIcon(Symbols::icon(u"text.badge.plus"));
    m_prompts->setAutoRaise(true);
    m_prompts->setPopupMode(QToolButton::InstantPopup);
    m_prompts->setToolTip(QStringLiteral("Send a saved prompt"));
    m_prompts->setMenu(new QMenu(m_prompts));
    // Filled each time it opens, so prompts saved or changed since the last opening appear without
    // a refresh.
    connect(m_prompts->menu(), &QMenu::aboutToShow, this, &WaitingAgent::fillPromptsMenu);
    row->addWidget(m_prompts, 0, Qt::AlignBottom);
    m_reply = new QuestionField(m_replyRow);
    m_reply->setPlaceholderText(QStringLiteral("Reply to claude"));
    m_reply->setToolTip(QStringLiteral("Type a reply to claude (Return sends it, Shift+Return starts a new line)"));
    connect(m_reply, &QuestionField::returnPressed, this, &WaitingAgent::send);
    row->addWidget(m_reply, 1, Qt::AlignBottom);
    m_send = new QPushButton(QStringLiteral("Send"), m_replyRow);
    kit::prominent(m_send);
    m_send->setToolTip(QStringLiteral("Type the reply into the session and press Return"));
    connect(m_send, &QPushButton::clicked, this, &WaitingAgent::send);
    connect(m_reply, &QPlainTextEdit::textChanged, this,
            [this] { m_send->setEnabled(!m_reply->toPlainText().trimmed().isEmpty()); });
    // The field starts empty and has not signalled any change, so the button's first state is set
    // by hand.
    m_send->setEnabled(false);
    row->addWidget(m_send, 0, Qt::AlignBottom);
    // Has to come last: refresh() reads the reply field's focus and places the reply row, so both
    // must exist.
    refresh();
}

void WaitingAgent::refresh()
{
    SessionStore &store = m_inputs.sessions.store;
    // When the store no longer has the session, the card goes on with the copy it already holds.
    if (const CodeSession *stored = store.session(m_session.id))
        m_session = *stored;
    const auto found = store.transcripts().constFind(m_session.id);
    const std::optional<SessionTranscript> transcript
        = found == store.transcripts().cend() ? std::nullopt : std::optional(*found);
    const std::optional<SessionState> state = store.state(m_session.id);
    const bool awaiting = agentviews::isAwaitingAnswer(store, m_session.id);

    // The reply row outlives each rebuild with its text, and keeps the focus it had.
    const bool typing = m_reply->hasFocus();
    // After an earlier refresh the row may be a child of the old `m_dynamic` and would be deleted
    // with it, so it moves back to the card first. Reparenting hides the row and costs it the
    // focus, which is why `typing` is read before this.
    m_replyRow->setParent(this);
    if (m_dynamic) {
        // Hidden at once so the layout gives it no room beside its successor. Deletion waits for
        // the event loop: a refresh set off by one of its own buttons would otherwise destroy the
        // sender during its signal.
        m_dynamic->hide();
        m_dynamic->deleteLater();
    }
    m_dynamic = new QWidget(this);
    auto *column = new QVBoxLayout(m_dynamic);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_column->addWidget(m_dynamic);

    // Header: the state's dot, the title over the meta line, "Open Session".
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *dot = new SessionStateDot(9, m_dynamic);
    dot->setState(state, false);
    header->addWidget(dot, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    // Two lines at most, the last ending in "…" when the title goes on, the whole on hover.
    auto *title = new ClampedText(agentviews::titleText(m_session), titleLines, m_dynamic);
    kit::setTextStyle(title, TextStyle::Title3, ThemeColor::TextPrimary);
    m_title = semibold(title);
    titles->addWidget(m_title);
    auto *meta = new QHBoxLayout;
    meta->setSpacing(8);
    // The lists behind metaTexts() and chipTexts() describe the present build only, so they start
    // empty at each refresh.
    m_meta.clear();
    m_chips.clear();
    // Records the text and adds its label in one step, so metaTexts() lists the same parts in the
    // same order as the line on screen.
    const auto addMeta = [&](const QString &text, std::optional<QColor> colour = std::nullopt) {
        m_meta.append(text);
        meta->addWidget(colour ? coloured(text, TextStyle::Caption, *colour, m_dynamic)
                               : kit::label(text, TextStyle::Caption, ThemeColor::TextSecondary, m_dynamic));
    };
    addMeta(sessionStateLabel(state));
    if (const auto since = store.attention().constFind(m_session.id); since != store.attention().cend())
        addMeta(QStringLiteral("waiting ")
                + relative::dateText(*since, QDateTime::currentDateTime(), QTimeZone::systemTimeZone(), QLocale().firstDayOfWeek()));
    if (transcript && !transcript->filesEdited.isEmpty())
        addMeta(tr("%1 files edited").arg(transcript->filesEdited.size()));
    if (m_inputs.sessions.pullRequests)
        if (const auto list = m_inputs.sessions.pullRequests->info(m_session.parentID.value_or(m_session.id)))
            for (const SessionPullRequest &pullRequest : *list) {
                bool failing = false;
                const QString chip = agentviews::pullRequestChip(pullRequest, &failing);
                // A chip goes into both lists: `m_chips` holds the chips alone, while addMeta()
                // also puts it among the meta line's parts.
                m_chips.append(chip);
                addMeta(chip, failing ? std::optional(chart::red()) : std::nullopt);
            }
    meta->addStretch(1);
    titles->addLayout(meta);
    header->addLayout(titles, 1);
    m_open = new QPushButton(QStringLiteral("Open Session"), m_dynamic);
    m_open->setToolTip(QStringLiteral("Show the session's terminal in the sessions window"));
    connect(m_open, &QPushButton::clicked, this, [this] { agentviews::openAgentSession(m_inputs.sessions, m_session); });
    header->addWidget(m_open, 0, Qt::AlignTop);
    column->addLayout(header);

    // What Claude said last.
    m_said = nullptr;
    // Both are set only when there is a last reply. Clearing them keeps saidText() and saidBlock()
    // from returning widgets of the previous build, which are about to be deleted; `m_toggle` and
    // `m_answer` are cleared further down for the same reason.
    m_saidBlock = nullptr;
    if (const std::optional<QString> said = agentviews::lastReplyText(transcript)) {
        m_saidBlock = new QWidget(m_dynamic);
        auto *block = new QVBoxLayout(m_saidBlock);
        block->setContentsMargins(0, 0, 0, 0);
        block->setSpacing(4);
        block->addWidget(semibold(kit::label(QStringLiteral("Claude said"), TextStyle::Caption, ThemeColor::TextSecondary, m_saidBlock)));
        auto *scroll = new QScrollArea(m_saidBlock);
        // The text takes the viewport's width and wraps to it, the same width FitHeight uses to
        // work out the height.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // The card's own face shows through, as under the rest of its text.
        scroll->viewport()->setAutoFillBackground(false);
        auto *text = new MarkdownText(*said, scroll);
        scroll->setWidget(text);
        text->setAutoFillBackground(false); // setWidget turns it on
        new FitHeight(scroll, text, 220);
        block->addWidget(scroll);
        m_said = text;
        column->addWidget(m_saidBlock);
    }

    // What it has been doing since the user last spoke.
    m_toggle = nullptr;
    m_steps.clear();
    if (transcript) {
        const QList<SessionTranscript::Event> steps = agentviews::recentSteps(*transcript);
        if (!steps.isEmpty()) {
            m_toggle = new QToolButton(m_dynamic);
            m_toggle->setText(QStringLiteral("What it's been doing"));
            m_toggle->setCheckable(true);
            // `m_showsActivity` belongs to the card, not to the rebuilt widgets, so an opened list
            // stays open across refreshes.
            m_toggle->setChecked(m_showsActivity);
            m_toggle->setAutoRaise(true);
            m_toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            m_toggle->setArrowType(m_showsActivity ? Qt::DownArrow : Qt::RightArrow);
            m_toggle->setToolTip(QStringLiteral("Show or hide the tools it used since you last wrote to it"));
            kit::setTextStyle(m_toggle, TextStyle::Caption, ThemeColor::TextSecondary);
            // Semibold like "Claude said": both label a block of the card.
            QFont toggleFont = m_toggle->font();
            toggleFont.setWeight(QFont::DemiBold);
            m_toggle->setFont(toggleFont);
            column->addWidget(m_toggle, 0, Qt::AlignLeft);
            auto *lines = new QWidget(m_dynamic);
            auto *linesLayout = new QVBoxLayout(lines);
            linesLayout->setContentsMargins(0, 4, 0, 0);
            linesLayout->setSpacing(4);
            for (const SessionTranscript::Event &step : steps) {
                // The list keeps the step's full text though the label shows its first line: a
                // step of tool "Bash" with "make" and "make test" on two lines is stored whole,
                // and the label reads "make".
                m_steps.append(step.kind.toolName + u' ' + step.text);
                auto *line = new QHBoxLayout;
                line->setSpacing(6);
                line->addWidget(semibold(kit::label(step.kind.toolName, TextStyle::Caption, ThemeColor::TextPrimary, lines), QFont::Medium));
                // A step with no recorded outcome counts as not failed and is shown in the
                // ordinary colour.
                const bool failed = step.failed.value_or(false);
                // One line, cut in the middle: a long command keeps its start and its end.
                auto *text = new PathLabel(lines, Qt::ElideMiddle);
                text->setFont(captionCode());
                QPalette palette = text->palette();
                palette.setColor(QPalette::WindowText, failed ? chart::red() : theme::color(ThemeColor::TextSecondary));
                text->setPalette(palette);
                text->setText(step.text.section(u'\n', 0, 0));
                text->setObjectName(step.failed.value_or(false) ? QStringLiteral("failedStep") : QStringLiteral("step"));
                line->addWidget(text, 1);
                linesLayout->addLayout(line);
            }
            lines->setVisible(m_showsActivity);
            // Folding changes the existing widgets and needs no rebuild. `lines` can be captured
            // as a bare pointer because it and the toggle are children of the same `m_dynamic` and
            // go together.
            connect(m_toggle, &QToolButton::toggled, this, [this, lines](bool shown) {
                m_showsActivity = shown;
                m_toggle->setArrowType(shown ? Qt::DownArrow : Qt::RightArrow);
                lines->setVisible(shown);
            });
            column->addWidget(lines);
        }
    }

    // The answer: Claude's question, or a reply.
    m_awaiting = awaiting;
    m_answer = nullptr;
    if (awaiting) {
        // The card maker may be unset or may return null; in both cases the sentence below stands
        // in, so answerWidget() is not null while an answer is awaited.
        m_answer = m_inputs.questionCard ? m_inputs.questionCard(m_session, m_dynamic) : nullptr;
        if (!m_answer) {
            m_answer = kit::label(QStringLiteral("Claude is asking something: answer it in its session."), TextStyle::Callout,
                                  ThemeColor::TextSecondary, m_dynamic);
        }
        column->addWidget(m_answer);
        // The row stays a child of the card, hidden and outside the new layout, so a half-written
        // reply is still there once the question has been answered.
        m_replyRow->hide();
    } else {
        // Adding it to this layout makes the row a child of the new `m_dynamic`. It was hidden by
        // the move at the top, so it has to be shown explicitly.
        column->addWidget(m_replyRow);
        m_replyRow->show();
        // Focus returns only if the field had it when the refresh began, so an update in the
        // background does not take the keyboard from another widget.
        if (typing)
            m_reply->setFocus();
    }
}

void WaitingAgent::fillPromptsMenu()
{
    QMenu *menu = m_prompts->menu();
    menu->clear();
    for (const PromptSnippet &snippet : PromptSnippet::load(m_inputs.sessions.preferences)) {
        // Copied for the lambda, since the action fires long after this loop's snippets are gone.
        const QString text = snippet.prompt;
        menu->addAction(kit::buttonText(snippet.title), this, [this, text] { sendPrompt(text); });
    }
    // Team prompts need a session with a `harnessRepo` and the optional hook; the heading is added
    // only when the hook returns at least one prompt.
    if (m_session.harnessRepo && m_inputs.teamPrompts) {
        const QList<std::pair<QString, QString>> team = m_inputs.teamPrompts(m_session);
        if (!team.isEmpty()) {
            menu->addSection(QStringLiteral("The team's prompts"));
            // `text = text` gives the lambda its own copy under an ordinary name: C++17 does not
            // allow a structured binding to be captured directly, and `team` no longer exists when
            // the action fires.
            for (const auto &[title, text] : team)
                menu->addAction(kit::buttonText(title), this, [this, text = text] { sendPrompt(text); });
        }
    }
}

void WaitingAgent::send()
{
    // Return reaches this even while the Send button is disabled, so blank text is turned away
    // here as well.
    const QString text = m_reply->toPlainText().trimmed();
    if (text.isEmpty())
        return;
    // A refused text stays in the field, so the user can try again without retyping it.
    if (sendPrompt(text))
        m_reply->clear();
}

bool WaitingAgent::sendPrompt(const QString &text)
{
    // The note gets the store's outcome and its verdict is passed on. send() uses it to decide
    // whether to clear the field; the menu's actions ignore it and leave an unsent draft alone.
    return m_notSent->record(m_inputs.sessions.store.sendText(text, m_session.id));
}

void WaitingAgent::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset centres the one-pixel outline on whole pixels: in a card 100 wide the
    // path runs from 0.5 to 99.5, and the pen covers 0 to 1 and 99 to 100. On the bare rectangle
    // half of the line would fall outside and be clipped.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(path, theme::color(ThemeColor::ControlBackground));
    painter.setPen(QPen(theme::color(ThemeColor::Separator), 1));
    painter.drawPath(path);
}

WorkingAgentRow::WorkingAgentRow(const AgentsInputs &inputs, const CodeSession &session, QWidget *parent)
    : QPushButton(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("workingAgent"));
    setFlat(true);
    setToolTip(QStringLiteral("Show the session in the sessions window"));
    SessionStore &store = inputs.sessions.store;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(8);
    auto *dot = new SessionStateDot(8, this);
    dot->setState(store.state(session.id), false);
    row->addWidget(dot);
    // One line that takes the room the last event leaves, cut with "…" (whole on hover), so a
    // long title never widens the page.
    auto *title = new ClampedText(agentviews::titleText(session), 1, this);
    kit::setTextStyle(title, TextStyle::Body, ThemeColor::TextPrimary);
    m_title = title;
    row->addWidget(title, 1);
    const auto transcript = store.transcripts().constFind(session.id);
    // Without a transcript, or with an empty one, no label is made and lastEventLabel() returns
    // null.
    if (transcript != store.transcripts().cend() && !transcript->events.isEmpty()) {
        m_last = kit::label(transcript->events.last().text, TextStyle::Caption, ThemeColor::TextSecondary, this);
        m_last->setFont(captionCode());
        m_last->setMaximumWidth(360);
        m_last->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Measured with the label's own font, so the code font has to be set before this. Only the
        // event's first line is used, cut in the middle to the same 360 pixels as the maximum
        // width.
        m_last->setText(m_last->fontMetrics().elidedText(transcript->events.last().text.section(u'\n', 0, 0),
                                                          Qt::ElideMiddle, 360));
        row->addWidget(m_last);
    }
    // A push button works out its size from its own text and icon, which are unset here, and not
    // from a layout inside it; without this minimum the row could be squeezed below the height of
    // its labels.
    setMinimumHeight(row->sizeHint().height());
    // The environment and session are captured by value, so a later click does not depend on the
    // constructor's reference arguments still being alive.
    connect(this, &QPushButton::clicked, this, [environment = inputs.sessions, session] {
        agentviews::openAgentSession(environment, session);
    });
}

// Replaces the button's own painting without calling it, so the style draws no pressed, hover or
// focus look. The dot and labels are child widgets and paint themselves on top afterwards.
void WorkingAgentRow::paintEvent(QPaintEvent *)
{
    // A plain button: the rounded control background is its whole face, as the cards above it.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(path, theme::color(ThemeColor::ControlBackground));
}
