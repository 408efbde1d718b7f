/*
 * Builds the input row through which one session's terminal gets typed text, saved prompts, team
 * prompts, an Escape and "/compact", next to readouts of the last check and of how full the
 * context is. All prompt text goes through sendPrompt(), which hands the store's result to the
 * note below the row; the Escape goes straight to the store. The widgets' state is derived again
 * in refresh(), which runs on store signals for this session, on text edits, on showing and after
 * the panel toggle. The free functions in the composer namespace turn token counts and checks into
 * the texts and colours that refresh() applies.
 */
#include "sessions/views/SessionComposer.h"

#include "harness/HarnessStore.h"
#include "platform/Preferences.h"
#include "platform/Symbols.h"
#include "sessions/SessionStore.h"
#include "sessions/views/NotSentNote.h"
#include "ui/ChartPalette.h"
#include "ui/Kit.h"
#include "ui/RelativeDateText.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTimeZone>
#include <QToolButton>

#include <cmath>

namespace composer {

// An unknown count gives 0, and so does a limit of zero or less, which keeps the division from
// running on zero. The result has no upper cap: 250000 tokens of 200000 give 1.25, which
// percentText() prints as 125% while gaugeIcon() stops at a full ring.
double contextFraction(std::optional<qint64> tokens, qint64 limit)
{
    if (!tokens || limit <= 0)
        return 0;
    return double(*tokens) / double(limit);
}

// Both thresholds are exclusive and compare the unrounded fraction, so the tone can differ for the
// same printed figure: 170000 of 200000 is 0.85 and orange, 170800 is 0.854 and red, and both read
// 85%.
GaugeTone gaugeTone(std::optional<qint64> tokens, qint64 limit)
{
    if (!tokens)
        return GaugeTone::secondary;
    const double fraction = contextFraction(tokens, limit);
    if (fraction > 0.85)
        return GaugeTone::red;
    if (fraction > 0.7)
        return GaugeTone::orange;
    return GaugeTone::secondary;
}

// 0.125 becomes 12.5 and prints as 13%. The cast to an integer keeps decimals and exponents out of
// the text.
QString percentText(double fraction)
{
    // std::round rounds halves away from zero.
    return QString::number(qint64(std::round(fraction * 100))) + u'%';
}

// An unknown count reads as 0 here, in line with the 0% that contextFraction() leads to. Digits
// are not grouped: "45000 of 200000 tokens".
QString tokenLine(std::optional<qint64> tokens, qint64 limit)
{
    return QString::number(tokens.value_or(0)) + QStringLiteral(" of ") + QString::number(limit)
           + QStringLiteral(" tokens");
}

// The time is left out when the check carries none, so the text then runs straight on to the
// colon, with the command on a line of its own. The caller passes `now`, which the relative date
// is measured from.
QString lastCheckTooltip(const SessionTranscript::Check &check, const QDateTime &now)
{
    QString text = QStringLiteral("Last test or build claude ran");
    if (check.at)
        text += QStringLiteral(", ") + relative::dateText(*check.at, now, QTimeZone::systemTimeZone());
    return text + QStringLiteral(":\n") + check.command;
}

QColor toneColor(GaugeTone tone)
{
    // There is no default label, so a compiler can warn when a tone is added without a colour. The
    // secondary tone leaves the switch for the last return, which also gives every path a value.
    switch (tone) {
    case GaugeTone::red:
        return chart::red();
    case GaugeTone::orange:
        return theme::color(ThemeColor::Orange);
    case GaugeTone::secondary:
        break;
    }
    return theme::color(ThemeColor::TextSecondary);
}

} // namespace composer

namespace {

QToolButton *borderless(const QString &symbol, const QString &tooltip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(Symbols::icon(symbol));
    button->setToolTip(tooltip);
    return button;
}

// The capacity ring of the context gauge, drawn small in an 18-point frame.
QIcon gaugeIcon(double fraction, const QColor &colour, qreal ratio)
{
    const int size = 18;
    // The pixmap is sized in device pixels, 36 by 36 at a ratio of 2. Setting the ratio before the
    // painter opens lets the drawing below keep to 18-point coordinates.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on this outline, so its 2.5 width reaches 1.25 outwards: the inset of 3.5
    // leaves 2.25 clear at the edge and nothing is clipped.
    const QRectF ring(3.5, 3.5, size - 7, size - 7);
    QColor track = colour;
    track.setAlphaF(0.25F);
    painter.setPen(QPen(track, 2.5));
    painter.drawEllipse(ring);
    // A flat cap ends the arc exactly at its angle; a round or square one would make the share
    // look larger than it is.
    painter.setPen(QPen(colour, 2.5, Qt::SolidLine, Qt::FlatCap));
    // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. The start of 90
    // * 16 is therefore the top, and the negative span runs clockwise: 0.5 gives -2880, half a
    // turn.
    painter.drawArc(ring, 90 * 16, -int(std::min(fraction, 1.0) * 360 * 16));
    return QIcon(pixmap);
}

} // namespace

// The panel binding is optional, and the toggle button exists only when there is one. The closing
// calls give the menu, the field's height and the buttons their first state, as no signal has
// arrived yet.
SessionComposer::SessionComposer(const SessionsEnvironment &environment, const CodeSession &session,
                                 std::optional<PanelBinding> panel, QWidget *parent)
    : QWidget(parent)
    , m_environment(environment)
    , m_session(session)
    , m_panelBinding(std::move(panel))
    , m_snippets(PromptSnippet::load(environment.preferences))
{
    setObjectName(QStringLiteral("sessionComposer"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 7, 10, 7);
    column->setSpacing(4);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    column->addLayout(row);
    m_notSent = new NotSentNote(this);
    column->addWidget(m_notSent);

    m_prompts = borderless(QStringLiteral("text.badge.plus"),
                           QStringLiteral("Send a saved prompt (⌃1 to ⌃9). Edit them in Settings."), this);
    m_prompts->setObjectName(QStringLiteral("promptsMenu"));
    m_prompts->setPopupMode(QToolButton::InstantPopup);
    m_prompts->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    m_promptsMenu = new QMenu(m_prompts);
    m_prompts->setMenu(m_promptsMenu);
    // Rebuilding at each opening asks the store for the team's prompts anew. The user's own
    // prompts come from m_snippets, which is reloaded only when the composer is shown.
    connect(m_promptsMenu, &QMenu::aboutToShow, this, &SessionComposer::rebuildPromptsMenu);
    row->addWidget(m_prompts);

    m_field = new QPlainTextEdit(this);
    m_field->setObjectName(QStringLiteral("composerField"));
    m_field->setPlaceholderText(placeholder());
    m_field->setFrameShape(QFrame::NoFrame);
    // Tab moves on to the next widget instead of typing a tab character.
    m_field->setTabChangesFocus(true);
    m_field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Key presses reach the field and resizes of the text area reach its viewport, so both are
    // watched; eventFilter() tells them apart by the watched object.
    m_field->installEventFilter(this);
    m_field->viewport()->installEventFilter(this);
    // refresh() touches buttons that are created further down, so the field's text must not change
    // until the constructor has built them all.
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        fitField();
        fitPlaceholder();
        refresh();
    });
    row->addWidget(m_field, 1);

    m_send = new QPushButton(QStringLiteral("Send"), this);
    m_send->setObjectName(QStringLiteral("send"));
    m_send->setDefault(true);
    m_send->setToolTip(QStringLiteral("Send it as a prompt. If claude is working, it reads it when it's done."));
    connect(m_send, &QPushButton::clicked, this, &SessionComposer::send);
    row->addWidget(m_send);

    m_stop = borderless(QStringLiteral("stop.circle"), QStringLiteral("Stop claude mid-turn (Esc), to say something else"), this);
    m_stop->setObjectName(QStringLiteral("stop"));
    // Character 27 is Escape. It is sent as a key and not as prompt text, so the not-sent note
    // plays no part.
    connect(m_stop, &QToolButton::clicked, this,
            [this] { m_environment.store.sendKeys(QString(QChar(27)), m_session.id); });
    row->addWidget(m_stop);

    m_check = new QToolButton(this);
    m_check->setObjectName(QStringLiteral("lastCheck"));
    m_check->setAutoRaise(true);
    m_check->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_check->setFont(theme::font(TextStyle::Caption));
    row->addWidget(m_check);

    m_gauge = new QToolButton(this);
    m_gauge->setObjectName(QStringLiteral("contextGauge"));
    m_gauge->setAutoRaise(true);
    m_gauge->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_gauge->setPopupMode(QToolButton::InstantPopup);
    m_gauge->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    m_gauge->setToolTip(QStringLiteral("How full claude's context is. /compact summarises the conversation to make room."));
    // The percentage changes in place as claude works: figures of one width keep it from shifting.
    m_gauge->setFont(kit::withMonospacedDigits(theme::font(TextStyle::Caption)));
    m_gaugeMenu = new QMenu(m_gauge);
    // A disabled action serves as a line of plain text in the menu; refresh() fills it in.
    m_tokenLine = m_gaugeMenu->addAction(QString());
    m_tokenLine->setEnabled(false);
    m_compact = m_gaugeMenu->addAction(QStringLiteral("Compact Now"));
    connect(m_compact, &QAction::triggered, this,
            [this] { sendPrompt(QStringLiteral("/compact")); });
    m_gauge->setMenu(m_gaugeMenu);
    row->addWidget(m_gauge);

    if (m_panelBinding) {
        m_panel = borderless(QStringLiteral("sidebar.right"), QString(), this);
        m_panel->setObjectName(QStringLiteral("panelToggle"));
        connect(m_panel, &QToolButton::clicked, this, [this] {
            m_panelBinding->setShown(!m_panelBinding->shown());
            refresh();
        });
        row->addWidget(m_panel);
    }

    // Control-1 to Control-9 send the first nine saved prompts, from anywhere in the session's
    // column (the terminal included).
    for (int position = 0; position < 9; ++position) {
        auto *shortcut = new QAction(this);
        // Position 0 maps to the 1 key and position 8 to the 9 key.
        shortcut->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key(Qt::Key_1 + position)));
        shortcut->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QAction::triggered, this, [this, position] {
            // The nine actions exist however many prompts are saved, so the position is checked
            // against the list as it stands at the key press. With three prompts, the 4 key does
            // nothing.
            if (position < m_snippets.size() && m_environment.store.isTerminalRunning(m_session.id))
                sendPrompt(m_snippets.at(position).prompt);
        });
        addAction(shortcut);
        m_shortcuts.append(shortcut);
    }

    SessionStore &store = m_environment.store;
    // The store's signals carry the id of the session that changed; those of other sessions are
    // ignored.
    const auto mine = [this](const QUuid &id) {
        if (id == m_session.id)
            refresh();
    };
    connect(&store, &SessionStore::transcriptsChanged, this, mine);
    connect(&store, &SessionStore::statesChanged, this, mine);
    connect(&store, &SessionStore::terminalsChanged, this, mine);
    rebuildPromptsMenu();
    fitField();
    refresh();
}

// This runs at every showing, so the shortcuts are added to the parent only if it doesn't hold
// them already. The parent is looked up here because it may have changed since construction.
void SessionComposer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Saved prompts edited in the settings show from the composer's next appearance.
    m_snippets = PromptSnippet::load(m_environment.preferences);
    rebuildPromptsMenu();
    // The shortcuts belong to the session's column, so that they work while the terminal has the
    // keyboard.
    if (QWidget *column = parentWidget())
        for (QAction *shortcut : std::as_const(m_shortcuts))
            if (!column->actions().contains(shortcut))
                column->addAction(shortcut);
    refresh();
}

bool SessionComposer::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport's own resize: the field's comes before the viewport takes its new width.
    if (watched == m_field->viewport() && event->type() == QEvent::Resize)
        fitPlaceholder();
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Return and the keypad's Enter send, while Shift or Alt lets the key through to the field
        // as a line break.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & (Qt::ShiftModifier | Qt::AltModifier))) {
            send();
            // The key is consumed even if send() found only blanks, so a plain Return never adds a
            // line.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The field is cleared only when sendPrompt() reports success, so a prompt that didn't go out
// stays there for another try. Clearing emits textChanged, which shrinks the field and disables
// the button again.
void SessionComposer::send()
{
    const QString text = m_field->toPlainText().trimmed();
    if (text.isEmpty())
        return;
    if (sendPrompt(text))
        m_field->clear();
}

QLabel *SessionComposer::notSentNote() const
{
    return m_notSent;
}

// The note both records the outcome of the store's attempt and turns it into the success flag that
// send() relies on.
bool SessionComposer::sendPrompt(const QString &text)
{
    return m_notSent->record(m_environment.store.sendText(text, m_session.id));
}

void SessionComposer::rebuildPromptsMenu()
{
    // Clearing deletes the menu's own actions, and their connections go with them, so repeated
    // rebuilding doesn't pile up handlers.
    m_promptsMenu->clear();
    for (qsizetype position = 0; position < m_snippets.size(); ++position) {
        const PromptSnippet &snippet = m_snippets.at(position);
        QAction *item = m_promptsMenu->addAction(kit::buttonText(snippet.title));
        if (position < 9)
            item->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key(Qt::Key_1 + int(position))));
        // The item shows the same keys as the composer's shortcut actions. Limiting its context to
        // the menu itself keeps the two from competing for one key press, which Qt would treat as
        // ambiguous.
        item->setShortcutContext(Qt::WidgetShortcut);
        // The handler holds a copy, since `snippet` refers into m_snippets, which showEvent()
        // replaces.
        const QString prompt = snippet.prompt;
        connect(item, &QAction::triggered, this, [this, prompt] { sendPrompt(prompt); });
    }
    if (m_session.harnessRepo) {
        const HarnessPromptLibrary library = m_environment.store.teamPromptsAndSkills(m_session.issue.org, *m_session.harnessRepo);
        const QList<HarnessPrompt> team = library.promptsForUse(PromptUse::session);
        if (!team.isEmpty()) {
            m_promptsMenu->addSection(QStringLiteral("The team's prompts"));
            for (const HarnessPrompt &prompt : team) {
                QAction *item = m_promptsMenu->addAction(kit::buttonText(prompt.title));
                // The library is a local, so it is captured by value. The prompt is composed when
                // the item is chosen, not when the menu is built.
                connect(item, &QAction::triggered, this, [this, prompt, library] {
                    sendPrompt(library.composeSinglePrompt(prompt, m_session.promptVariables()));
                });
            }
        }
    }
    m_promptsMenu->addSeparator();
    QAction *edit = m_promptsMenu->addAction(QStringLiteral("Edit Prompts"));
    edit->setObjectName(QStringLiteral("editPrompts"));
    connect(edit, &QAction::triggered, this, [this] {
        if (m_environment.openSettings)
            m_environment.openSettings();
    });
}

void SessionComposer::fitField()
{
    // One line to five, as the text wraps or holds line breaks.
    const QFontMetrics metrics(m_field->font());
    int lines = 0;
    // Each paragraph counts its wrapped lines, and one that is empty or not laid out yet counts as
    // one: a paragraph wrapped onto three lines plus an empty one makes four.
    for (QTextBlock block = m_field->document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    // Up to five lines it grows; beyond that it scrolls.
    m_field->setVerticalScrollBarPolicy(lines > 5 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // The clamp has to follow the scroll bar's choice, which needs the true count to see that
    // there are more than five lines.
    lines = std::clamp(lines, 1, 5);
    const int margins = int(m_field->document()->documentMargin() * 2) + m_field->contentsMargins().top()
                        + m_field->contentsMargins().bottom();
    m_field->setFixedHeight(lines * metrics.lineSpacing() + margins);
}

QString SessionComposer::placeholder()
{
    return QStringLiteral("Tell claude something");
}

void SessionComposer::fitPlaceholder()
{
    // The field draws its placeholder wrapped onto lines it has no height for, so a narrow field
    // would show it cut off mid-word: cut it with "…" to the line instead, whole on hover.
    const int room = m_field->viewport()->width() - int(std::ceil(m_field->document()->documentMargin() * 2));
    const QString whole = placeholder();
    const QString shown = QFontMetrics(m_field->font()).elidedText(whole, Qt::ElideRight, std::max(room, 0));
    if (m_field->placeholderText() != shown)
        m_field->setPlaceholderText(shown);
    // The tooltip is set only while a shortened placeholder is visible; once there is text, the
    // empty string removes it.
    m_field->setToolTip(shown != whole && m_field->document()->isEmpty() ? whole : QString());
}

void SessionComposer::refresh()
{
    const SessionStore &store = m_environment.store;
    const bool running = store.isTerminalRunning(m_session.id);
    const std::optional<SessionState> state = store.state(m_session.id);
    m_prompts->setEnabled(running);
    for (QAction *shortcut : std::as_const(m_shortcuts))
        shortcut->setEnabled(running);
    m_field->setEnabled(running);
    m_send->setEnabled(running && !m_field->toPlainText().trimmed().isEmpty());
    // An unknown state is an empty optional, which compares unequal to `working`, so the button
    // stays disabled then.
    m_stop->setEnabled(running && state == SessionState::working);

    const auto transcript = store.transcripts().constFind(m_session.id);
    const bool hasTranscript = transcript != store.transcripts().cend();
    // The readout stays hidden until the session has a transcript with a check in it.
    m_check->setVisible(hasTranscript && transcript->lastCheck);
    if (hasTranscript && transcript->lastCheck) {
        const SessionTranscript::Check &check = *transcript->lastCheck;
        const QColor colour = check.passed ? chart::green() : chart::red();
        m_check->setText(check.passed ? QStringLiteral("Passed") : QStringLiteral("Failed"));
        m_check->setIcon(Symbols::icon(check.passed ? u"checkmark.circle.fill" : u"xmark.circle.fill", colour));
        QPalette palette = m_check->palette();
        palette.setColor(QPalette::ButtonText, colour);
        m_check->setPalette(palette);
        m_check->setToolTip(composer::lastCheckTooltip(check, relative::now()));
    }
    m_gauge->setVisible(hasTranscript);
    if (hasTranscript) {
        const double fraction = composer::contextFraction(transcript->contextTokens, transcript->contextLimit);
        const QColor colour = composer::toneColor(composer::gaugeTone(transcript->contextTokens, transcript->contextLimit));
        // The ring is painted again at each refresh, with the current fraction, tone and pixel
        // ratio of the widget.
        m_gauge->setIcon(gaugeIcon(fraction, colour, devicePixelRatioF()));
        m_gauge->setText(composer::percentText(fraction));
        QPalette palette = m_gauge->palette();
        palette.setColor(QPalette::ButtonText, colour);
        m_gauge->setPalette(palette);
        m_tokenLine->setText(composer::tokenLine(transcript->contextTokens, transcript->contextLimit));
    }
    // The gauge can stay visible after the terminal has stopped, since it depends on the
    // transcript alone; compacting needs the running terminal.
    m_compact->setEnabled(running);
    // The button exists only when there is a binding, so this test also guards the access to
    // m_panelBinding.
    if (m_panel) {
        const bool shown = m_panelBinding->shown();
        m_panel->setIcon(Symbols::icon(u"sidebar.right", theme::color(shown ? ThemeColor::Accent : ThemeColor::TextSecondary)));
        m_panel->setToolTip(shown ? QStringLiteral("Hide the side panel") : QStringLiteral("Show the side panel"));
    }
}
