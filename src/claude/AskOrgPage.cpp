/*
 * Shows one organisation's conversation as a column of bubbles above a question field. The
 * conversation itself lives in the store: asking, stopping and starting over call into it, and its
 * changed signal makes rebuild() throw away the blocks and build them again. The page keeps only
 * what it last showed, such as the window phrase and the message count, and whether it is
 * following the last message. A changed count starts a glide to the bottom, a growing scroll range
 * extends it, and the reader's own scrolling ends it.
 */
#include "claude/AskOrgPage.h"

#include "claude/AskConversations.h"
#include "claude/QuestionField.h"
#include "platform/Theme.h"
#include "ui/Kit.h"
#include "ui/MarkdownText.h"
#include "ui/PageScrollArea.h"
#include "ui/ScrollBars.h"
#include "ui/Spinner.h"

#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A message on its rounded backdrop: the user's toward the trailing side, Claude's toward the
// leading side.
QWidget *bubble(const AskConversations::Message &message)
{
    auto *frame = new QFrame;
    const QColor base = message.fromYou ? theme::color(ThemeColor::Accent) : theme::color(ThemeColor::TextSecondary);
    QColor fill = base;
    fill.setAlphaF(message.fromYou ? 0.15 : 0.08);
    // HexArgb keeps the alpha set above, which the default form of name() leaves out. The selector
    // goes by object name because a QLabel is a QFrame too, and a plain QFrame rule would paint
    // the text inside as well.
    frame->setStyleSheet(QStringLiteral("QFrame#bubble { background: %1; border-radius: %2px; }")
                             .arg(fill.name(QColor::HexArgb))
                             .arg(theme::radius::large));
    frame->setObjectName(QStringLiteral("bubble"));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(theme::spacing::medium, theme::spacing::medium, theme::spacing::medium,
                               theme::spacing::medium);
    if (message.fromYou) {
        QLabel *text = kit::label(message.text)->wrapping()->selectable();
        layout->addWidget(text);
        // A wrapped label asks for a guessed width, which broke even a short question over two
        // lines: the bubble grows to the text's own width and wraps only where the room ends.
        int natural = 0;
        // The widest line decides: lines of 90 and 140 pixels give 140, so the frame may grow to
        // 142 plus its left and right margins. The 2 pixels are slack, so that the widest line is
        // not wrapped for want of a pixel.
        for (const QString &line : message.text.split(u'\n'))
            natural = std::max(natural, text->fontMetrics().horizontalAdvance(line));
        const QMargins margins = layout->contentsMargins();
        frame->setMaximumWidth(natural + margins.left() + margins.right() + 2);
    } else {
        layout->addWidget(new MarkdownText(message.text));
    }

    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    // The user's frame has a maximum width, and the stretch takes the room it leaves, which pushes
    // it to the trailing side. Claude's has none and fills the row up to the 40 pixels kept free.
    if (message.fromYou) {
        rowLayout->addSpacing(80);
        rowLayout->addStretch();
        rowLayout->addWidget(frame, 1);
    } else {
        rowLayout->addWidget(frame, 1);
        rowLayout->addSpacing(40);
    }
    return row;
}

} // namespace

// For a page with a fixed window and no team: the window is copied into a scope source that gives
// the same answer at each call.
AskOrgPage::AskOrgPage(AskConversations &store, QString org, QString displayName, MetricsWindow window, QWidget *parent)
    : AskOrgPage(store, std::move(org), std::move(displayName),
                 [window] { return AskConversations::Scope{window, std::nullopt}; }, parent)
{
}

// The window phrase is worked out by calling m_scope, so m_scope has to be declared before
// m_windowPhrase in the class; members are initialised in the order of declaration. The source is
// called here once and again for each question, so what it refers to must live as long as the
// page.
AskOrgPage::AskOrgPage(AskConversations &store, QString org, QString displayName, ScopeSource scope, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_org(std::move(org))
    , m_displayName(std::move(displayName))
    , m_scope(std::move(scope))
    , m_windowPhrase(m_scope().window.phrase())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_scroll = new PageScrollArea;
    m_scroll->setWidgetResizable(true);
    kit::flatScrollBars(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *centre = new QHBoxLayout(content);
    centre->setContentsMargins(theme::spacing::xlarge, theme::spacing::xlarge, theme::spacing::xlarge,
                               theme::spacing::xlarge);
    m_column = new QWidget;
    // Keeps lines readable in a wide window: the column stops growing at 860 pixels, and the
    // stretches on both sides share the rest and centre it.
    m_column->setMaximumWidth(860);
    m_blocks = new QVBoxLayout(m_column);
    m_blocks->setContentsMargins(0, 0, 0, 0);
    m_blocks->setSpacing(theme::spacing::large);
    centre->addStretch();
    centre->addWidget(m_column, 1);
    centre->addStretch();
    m_scroll->setWidget(content);
    layout->addWidget(m_scroll, 1);
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // The range grows as new blocks get their height, so the target moves along with the maximum.
    // glideTo() ignores this when the page is not following.
    connect(bar, &QScrollBar::rangeChanged, this, [this](int, int maximum) { glideTo(maximum); });
    // The reader's own scroll (wheel, keys, dragging) ends the following.
    connect(bar, &QScrollBar::actionTriggered, this, [this] {
        // The glide sets the bar's value directly, which does not emit actionTriggered, so it
        // cannot end itself here.
        m_followLast = false;
        if (m_glide)
            m_glide->stop();
    });
    layout->addWidget(kit::divider());

    auto *input = new QWidget;
    auto *inputRow = new QHBoxLayout(input);
    inputRow->setContentsMargins(theme::spacing::medium, theme::spacing::medium, theme::spacing::medium,
                                 theme::spacing::medium);
    inputRow->setSpacing(theme::spacing::standard);
    m_question = new QuestionField;
    m_ask = new QPushButton(QStringLiteral("Ask"));
    // The field sends on Return itself; the button is the page's primary action.
    kit::prominent(m_ask);
    m_stop = new QPushButton(QStringLiteral("Stop"));
    m_newConversation = new QPushButton(QStringLiteral("New Conversation"));
    // The buttons stay level with the field's last line as it grows.
    inputRow->addWidget(m_question, 1, Qt::AlignBottom);
    inputRow->addWidget(m_ask, 0, Qt::AlignBottom);
    inputRow->addWidget(m_stop, 0, Qt::AlignBottom);
    inputRow->addWidget(m_newConversation, 0, Qt::AlignBottom);
    layout->addWidget(input);

    connect(m_question, &QuestionField::returnPressed, this, [this] { ask(m_question->text()); });
    connect(m_question, &QuestionField::textChanged, this, &AskOrgPage::updateControls);
    connect(m_ask, &QPushButton::clicked, this, [this] { ask(m_question->text()); });
    connect(m_stop, &QPushButton::clicked, this, [this] { m_store.stop(m_org); });
    connect(m_newConversation, &QPushButton::clicked, this, [this] { m_store.startOver(m_org); });
    // The store signals for each organisation it holds; only this page's own is drawn again.
    connect(&m_store, &AskConversations::changed, this, [this](const QString &changed) {
        if (changed == m_org)
            rebuild();
    });
    // The store may already hold a conversation from before this page was built.
    rebuild();
}

// Each text is both the button's label and the question sent when it is clicked.
const QStringList &AskOrgPage::exampleQuestions()
{
    static const QStringList examples{
        QStringLiteral("What's blocking our open epics?"),
        QStringLiteral("Who has the most reviews waiting, and which are oldest?"),
        QStringLiteral("What shipped in the last two weeks, by investment category?"),
        QStringLiteral("Which open PRs look risky: big, old, or quiet?"),
        QStringLiteral("Which issues are in progress with no PR, and who has them?"),
        QStringLiteral("Who's off in the next fortnight, and what do they have in flight?"),
    };
    return examples;
}

void AskOrgPage::ask(const QString &text)
{
    // The scope of the moment: a team chosen since the page was built reaches a new conversation.
    if (m_store.ask(m_org, text, m_scope()))
        m_question->clear();
}

void AskOrgPage::scopeChanged()
{
    // Of the scope, only the window's phrase is on show. A new team alone needs no redraw, since
    // ask() reads the scope afresh.
    const QString phrase = m_scope().window.phrase();
    if (phrase == m_windowPhrase)
        return;
    m_windowPhrase = phrase;
    rebuild();
}

void AskOrgPage::rebuild()
{
    // takeAt() hands over the item, and deleting a layout item does not delete its widget, so both
    // go here. The closing stretch has no widget, and deleting null does nothing.
    while (QLayoutItem *item = m_blocks->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_bubbles.clear();
    m_error.clear();
    const AskConversations::Conversation *conversation = m_store.conversation(m_org);
    const qsizetype messages = conversation ? conversation->messages.size() : 0;

    // ask() stores a conversation with its question already in it, so the introduction and
    // examples show just until the first question, and again after starting over.
    if (messages == 0) {
        auto *empty = new QWidget;
        auto *emptyLayout = new QVBoxLayout(empty);
        emptyLayout->setContentsMargins(0, 0, 0, 0);
        emptyLayout->setSpacing(10);
        auto *title = kit::label(QStringLiteral("Ask about ") + m_displayName, TextStyle::Title2);
        QFont font = title->font();
        font.setWeight(QFont::DemiBold);
        title->setFont(font);
        emptyLayout->addWidget(title);
        emptyLayout->addWidget(
            kit::label(QStringLiteral("Claude answers from what Dovrin knows: who has what in flight, the issue history "
                                      "and board, delivery for ")
                           + m_windowPhrase
                           + QStringLiteral(" and before, the harness's plans and requirements, and time off. It reads "
                                            "them as files and can't change anything."),
                       TextStyle::Body, ThemeColor::TextSecondary)
                ->wrapping());
        for (const QString &example : exampleQuestions()) {
            auto *button = new QPushButton(example);
            button->setObjectName(QStringLiteral("example"));
            connect(button, &QPushButton::clicked, this, [this, example] { ask(example); });
            auto *row = new QHBoxLayout;
            row->addWidget(button);
            row->addStretch();
            emptyLayout->addLayout(row);
        }
        m_blocks->addWidget(empty);
    }
    if (conversation) {
        for (const AskConversations::Message &message : conversation->messages) {
            m_blocks->addWidget(bubble(message));
            // Kept beside the widgets so that bubbleTexts() can answer without searching the
            // layout.
            m_bubbles.append(message.text);
        }
        if (conversation->working) {
            auto *working = new QWidget;
            auto *row = new QHBoxLayout(working);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(theme::spacing::standard);
            row->addWidget(new Spinner(16));
            row->addWidget(kit::label(QStringLiteral("Claude is reading"), TextStyle::Body, ThemeColor::TextSecondary));
            row->addStretch();
            m_blocks->addWidget(working);
        }
        // Stands below the messages, under the question that failed. The store resets it with the
        // next question, so it goes at the redraw that follows.
        if (conversation->error) {
            m_error = *conversation->error;
            m_blocks->addWidget(kit::label(m_error, TextStyle::Callout, ThemeColor::Red)->wrapping()->selectable());
        }
    }
    // Takes the spare height, so a short conversation stays at the top.
    m_blocks->addStretch();

    // A question takes the count from 0 to 1 and its reply from 1 to 2, and each starts a glide. A
    // failed question only adds the error and leaves the count at 1, so no new one is started;
    // starting over gives 0 and ends the following.
    if (messages != m_shownMessages) {
        m_shownMessages = messages;
        // The last message glides into view, and keeps coming into view while the new layout
        // settles (a reply's Markdown takes its height a turn or two later), until the reader
        // scrolls for themselves.
        m_followLast = messages > 0;
        // Put off to the next turn of the event loop, because the new blocks are not laid out yet
        // and the maximum is still the old one. With the page as context, the call is dropped if
        // the page is gone by then.
        QTimer::singleShot(0, this, [this] { glideTo(m_scroll->verticalScrollBar()->maximum()); });
    }
    updateControls();
}

void AskOrgPage::glideTo(int value)
{
    if (!m_followLast)
        return;
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // A glide under way is given the new end instead of a rival: two animations on the same bar
    // would pull it to different values.
    if (m_glide && m_glide->state() == QAbstractAnimation::Running) {
        m_glide->setEndValue(value);
        return;
    }
    // Already there, so there is nothing to animate.
    if (bar->value() == value)
        return;
    // A jump would lose the reader's place between their question and the reply under it.
    m_glide = new QPropertyAnimation(bar, "value", bar);
    m_glide->setObjectName(QStringLiteral("toLastMessage"));
    m_glide->setDuration(250);
    m_glide->setEasingCurve(QEasingCurve::OutCubic);
    // No start value is set, so the glide begins wherever the bar stands.
    m_glide->setEndValue(value);
    // The animation deletes itself at its end, which is why m_glide is tested before each use.
    m_glide->start(QAbstractAnimation::DeleteWhenStopped);
}

// Runs after each rebuild and at each change of the text, so the buttons follow both the store and
// the field.
void AskOrgPage::updateControls()
{
    const AskConversations::Conversation *conversation = m_store.conversation(m_org);
    const bool working = conversation && conversation->working;
    const bool hasMessages = conversation && !conversation->messages.isEmpty();
    m_question->setPlaceholderText(hasMessages ? QStringLiteral("Ask a follow-up") : QStringLiteral("Ask about the org"));
    // The same conditions under which the store refuses a question: one still being answered, or
    // nothing but white space. "  " leaves the button disabled.
    m_ask->setEnabled(!working && !m_question->text().trimmed().isEmpty());
    m_stop->setVisible(working);
    m_newConversation->setVisible(hasMessages);
    // Visible but disabled during an answer: the reader has to stop it or wait before starting
    // over.
    m_newConversation->setEnabled(!working);
}

// The texts as last drawn, oldest first, with neither the error nor the working line among them.
QStringList AskOrgPage::bubbleTexts() const
{
    return m_bubbles;
}

// Empty when the last redraw found no error.
QString AskOrgPage::errorText() const
{
    return m_error;
}

QString AskOrgPage::placeholder() const
{
    return m_question->placeholderText();
}

void AskOrgPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each time the page is shown the cursor is in the field, ready for typing.
    m_question->setFocus();
}
