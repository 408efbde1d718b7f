/*
 * Turns a session's open question or permission prompt into a form, and turns the user's clicks
 * and typing into input for its terminal. Store signals lead to rebuild(), which chooses the form
 * and has buildQuestion() or buildPermission() fill a fresh content widget made by startContent().
 * In the question form, pick() and setOther() record choices in m_picked and m_other, both keyed
 * by the question's position, and update() derives the ticks, the progress line and the Send
 * button from them. Any change to those two maps therefore has to be followed by update().
 * submit() collects the answers, sends them and empties both maps.
 */
#include "sessions/views/SessionQuestionCard.h"

#include "foundation/AsyncGuard.h"
#include "sessions/SessionLogging.h"
#include "sessions/SessionQuickReplies.h"

#include "platform/Symbols.h"
#include "sessions/SessionStore.h"
#include "ui/ClampedText.h"
#include "ui/CodeFont.h"
#include "ui/Kit.h"

#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace questioncard {

// pick(), returnPressed() and update() share this test, so sending on a click, sending on Return
// and hiding the Send button stay in step. The size is compared first, so first() is not called on
// an empty list.
bool isLoneSingleChoice(const SessionTranscript::Question &question)
{
    return question.items.size() == 1 && !question.items.first().multiSelect;
}

bool isRecommended(const QString &label)
{
    return label.contains(QStringLiteral("(recommended)"), Qt::CaseInsensitive);
}

// The space before the bracket is part of what is removed, so "Keep it (Recommended)" becomes
// "Keep it" with no trailing blank.
QString shownLabel(const QString &label)
{
    return QString(label).remove(QStringLiteral(" (Recommended)"));
}

// Typed text replaces the picks instead of joining them. Text of blanks only counts as none, so
// the picks apply again: typed "  " with option 0 picked gives that option's label.
std::optional<QString> answer(const SessionTranscript::Question::Item &item, const QSet<int> &picked,
                              const std::optional<QString> &other)
{
    if (other) {
        const QString typed = other->trimmed();
        if (!typed.isEmpty())
            return typed;
    }
    // A QSet has no order, so the positions are sorted to make the answer independent of click
    // order: picking C and then A out of A, B, C gives "A; C".
    QList<int> positions(picked.cbegin(), picked.cend());
    std::sort(positions.begin(), positions.end());
    QStringList labels;
    // pick() stores the option number unchecked, so the range is tested here. A position outside
    // the options adds no label, and if none is left the item counts as unanswered.
    for (const int position : positions)
        if (position >= 0 && position < item.options.size())
            labels.append(shownLabel(item.options.at(position).label));
    if (labels.isEmpty())
        return std::nullopt;
    return labels.join(QStringLiteral("; "));
}

// Unanswered questions do not block sending: submit() fills them with noPreference, which is what
// the second wording announces.
QString progressLine(int answered, int total)
{
    if (answered == total)
        return QStringLiteral("Ready to send.");
    return QString::number(answered) + QStringLiteral(" of ") + QString::number(total)
           + QStringLiteral(" answered. Any left go as \"your call\".");
}

// A tool without a wording of its own is named as it stands, so "Read" gives "Claude wants to use
// Read". Without a pending tool the general sentence is used.
QString permissionTitle(const std::optional<QString> &toolName)
{
    if (!toolName)
        return QStringLiteral("Claude needs your permission");
    const QString &name = *toolName;
    if (name == u"Bash")
        return QStringLiteral("Claude wants to run a command");
    if (name == u"Edit" || name == u"MultiEdit" || name == u"Write" || name == u"NotebookEdit")
        return QStringLiteral("Claude wants to change a file");
    if (name == u"WebFetch" || name == u"WebSearch")
        return QStringLiteral("Claude wants to go online");
    return QStringLiteral("Claude wants to use ") + name;
}

} // namespace questioncard

namespace {

// The terminal codes of the Esc and Return keys. Escape also begins the arrow key sequence used by
// the permission buttons.
const QChar escape(27);
const QChar carriageReturn(13);

QColor withAlpha(QColor colour, float alpha)
{
    colour.setAlphaF(alpha);
    return colour;
}

// One option of a question: a click picks it.
class OptionTile final : public QFrame
{
public:
    OptionTile(const SessionTranscript::Question::Option &option, std::function<void()> clicked, QWidget *parent)
        : QFrame(parent)
        , m_clicked(std::move(clicked))
        , m_recommended(questioncard::isRecommended(option.label))
    {
        // The tile holds no choice of its own: a click only calls back into the card, and the
        // card's update() sets the ticks of all tiles from m_picked.
        setObjectName(QStringLiteral("optionTile"));
        setCursor(Qt::PointingHandCursor);
        // This minimum must match the 220 in layOutTiles(), which works out the number of columns
        // from it.
        setMinimumWidth(220);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 10, 10, 10);
        row->setSpacing(10);
        m_mark = new QLabel(this);
        row->addWidget(m_mark, 0, Qt::AlignTop);
        auto *column = new QVBoxLayout;
        column->setSpacing(3);
        auto *labelRow = new QHBoxLayout;
        labelRow->setSpacing(6);
        QLabel *label = kit::label(questioncard::shownLabel(option.label), TextStyle::Body, ThemeColor::TextPrimary, this)->wrapping();
        label->setObjectName(QStringLiteral("optionLabel"));
        label->setFont(theme::font(TextStyle::Body, QFont::DemiBold));
        labelRow->addWidget(label);
        if (m_recommended) {
            QLabel *mark = kit::label(QStringLiteral("Recommended"), TextStyle::Caption2, ThemeColor::Accent, this);
            mark->setObjectName(QStringLiteral("recommended"));
            mark->setFont(theme::font(TextStyle::Caption2, QFont::DemiBold));
            labelRow->addWidget(mark);
        }
        labelRow->addStretch(1);
        column->addLayout(labelRow);
        if (!option.description.isEmpty()) {
            QLabel *description = kit::label(option.description, TextStyle::Callout, ThemeColor::TextSecondary, this)->wrapping();
            description->setObjectName(QStringLiteral("optionDescription"));
            column->addWidget(description);
        }
        row->addLayout(column, 1);
        // Gives m_mark its first picture, so it has to come after the label is created.
        setPicked(false);
    }

    void setPicked(bool picked)
    {
        m_picked = picked;
        m_mark->setPixmap(Symbols::pixmap(picked ? u"checkmark.circle.fill" : u"circle",
                                          theme::color(picked ? ThemeColor::Accent : ThemeColor::TextSecondary),
                                          QSize(16, 16), devicePixelRatioF()));
        update();
    }
    bool isPicked() const { return m_picked; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Qt delivers the release to the widget that was pressed, even when the pointer has left
        // it. Testing the position lets the user cancel a click by dragging off the tile before
        // letting go.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_clicked)
            m_clicked();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = theme::color(ThemeColor::Accent);
        qreal width = 1;
        QColor border = theme::color(ThemeColor::Separator);
        // A pick takes precedence over the recommendation: a picked tile gets the full accent
        // border, and the half transparent one marks a recommended tile only while it is not
        // picked.
        if (m_picked) {
            width = 1.5;
            border = accent;
        } else if (m_recommended) {
            border = withAlpha(accent, 0.5F);
        }
        // A pen is drawn centred on its path, so the box is inset by half the pen width to keep
        // the stroke inside the widget. With the picked width of 1.5 that is 0.75 on each side.
        const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
        QPainterPath path;
        path.addRoundedRect(box, 8, 8);
        painter.fillPath(path, m_picked ? withAlpha(accent, 0.15F) : theme::color(ThemeColor::ControlBackground));
        painter.setPen(QPen(border, width));
        painter.drawPath(path);
    }

private:
    std::function<void()> m_clicked;
    bool m_recommended = false;
    bool m_picked = false;
    QLabel *m_mark = nullptr;
};

} // namespace

SessionQuestionCard::SessionQuestionCard(SessionStore &store, const QUuid &session, std::function<void()> onHide,
                                         QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_session(session)
    , m_onHide(std::move(onHide))
{
    setObjectName(QStringLiteral("questionCard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->setSpacing(0);
    // A hide callback means the card floats over other content, so the shadow depends on it, as
    // does the hide button in headerRow().
    if (m_onHide) {
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setColor(QColor(0, 0, 0, 64));
        shadow->setBlurRadius(16);
        shadow->setOffset(0, 4);
        setGraphicsEffect(shadow);
    }
    // Works while the focus is in the card or one of its children. Fields for a free answer are
    // handled by eventFilter(), which also takes the keypad's Enter.
    auto *shortcut = new QShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_Return), this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] {
        // The conditions match those of a click on Send. m_send is null in the permission form,
        // and isHidden() is true for a lone single choice with nothing typed, so the keys do
        // nothing in either case.
        if (m_showingQuestion && m_send && !m_send->isHidden() && m_send->isEnabled())
            submit();
    });
    // The store reports changes for every session by id, so those of other sessions are dropped
    // here.
    const auto mine = [this](const QUuid &id) {
        if (id == m_session)
            rebuild();
    };
    connect(&m_store, &SessionStore::transcriptsChanged, this, mine);
    connect(&m_store, &SessionStore::statesChanged, this, mine);
    // The signals only tell of later changes, so the state the store already holds is shown now.
    rebuild();
}

// Reads the store afresh on each call and returns a copy, so a caller can go on using its question
// while the store changes. A session without a transcript counts as having no question.
std::optional<SessionTranscript::Question> SessionQuestionCard::openQuestion() const
{
    const auto transcript = m_store.transcripts().constFind(m_session);
    if (transcript == m_store.transcripts().cend())
        return std::nullopt;
    return transcript->question;
}

// Runs on each store signal for the session, often with nothing new for the card. With the same
// question still open it returns without touching the widgets, because rebuilding would lose the
// typed text, the cursor and the focus.
void SessionQuestionCard::rebuild()
{
    const std::optional<SessionTranscript::Question> question = openQuestion();
    const std::optional<QString> id = question ? std::optional<QString>(question->id) : std::nullopt;
    // Another question (or none) starts from a clean slate; the same one keeps what was picked.
    if (m_built && m_showingQuestion == question.has_value() && id == m_questionId) {
        // The permission form has no question id to compare, so its text is refreshed every time;
        // buildPermission() does that in place.
        if (!question) {
            const auto transcript = m_store.transcripts().constFind(m_session);
            buildPermission(transcript == m_store.transcripts().cend() ? nullptr : &*transcript);
        }
        return;
    }
    // Picks and typed text are keyed by position only. Kept for another question, a pick of option
    // 1 would tick whatever option now stands there.
    if (id != m_questionId || !m_built) {
        m_picked.clear();
        m_other.clear();
    }
    // These are set before the form is built because buildPermission() reads m_showingQuestion to
    // decide whether it can reuse the present form.
    m_questionId = id;
    m_showingQuestion = question.has_value();
    m_built = true;
    if (question) {
        buildQuestion(*question);
    } else {
        const auto transcript = m_store.transcripts().constFind(m_session);
        buildPermission(transcript == m_store.transcripts().cend() ? nullptr : &*transcript);
    }
}

namespace {

// Returns the row and hands the title's label back through titleLabel, so the caller can change
// the text later without rebuilding the row. The hide button is left out when onHide is unset.
QWidget *headerRow(const QString &symbol, const QString &title, QLabel *&titleLabel, const std::function<void()> &onHide,
                   QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *icon = new QLabel(header);
    const int size = theme::textSize(TextStyle::Title2);
    icon->setPixmap(Symbols::pixmap(symbol, theme::color(ThemeColor::Orange), QSize(size, size), header->devicePixelRatioF()));
    row->addWidget(icon);
    titleLabel = kit::label(title, TextStyle::Headline, ThemeColor::TextPrimary, header);
    titleLabel->setObjectName(QStringLiteral("cardTitle"));
    row->addWidget(titleLabel);
    row->addStretch(1);
    if (onHide) {
        auto *hide = new QToolButton(header);
        hide->setObjectName(QStringLiteral("hideCard"));
        hide->setAutoRaise(true);
        hide->setIcon(Symbols::icon(u"chevron.down"));
        hide->setToolTip(QStringLiteral("Put this away and answer in the terminal"));
        // The callback is captured by copy, and the connection ends with the header.
        QObject::connect(hide, &QToolButton::clicked, header, [onHide] { onHide(); });
        row->addWidget(hide);
    }
    return header;
}

} // namespace

// Only the widgets and the pointers to them are reset here. m_picked and m_other belong to the
// question, not to its form, and are cleared by rebuild() and submit().
void SessionQuestionCard::startContent()
{
    // Each form is built whole into a fresh content widget; the old one goes with its controls.
    if (m_content) {
        // Hiding the old form frees its place in the layout at once, while deleteLater() postpones
        // its end to the event loop. A rebuild that happens while one of its buttons or tiles is
        // still handling a click thus does not delete that control under its own handler.
        m_content->hide();
        m_content->deleteLater();
    }
    // These all point into the form that is going away. Null or empty also tells other methods
    // which form is up: update() stops without m_progress, and buildPermission() builds anew
    // without m_detailBox. A new pointer into the form has to be reset here too.
    m_otherFields.clear();
    m_tiles.clear();
    m_grids.clear();
    m_permissionButtons.clear();
    m_send = nullptr;
    m_dismiss = nullptr;
    m_progress = nullptr;
    m_detail = nullptr;
    m_detailBox = nullptr;
    m_fallback = nullptr;
    m_title = nullptr;
    m_content = new QWidget(this);
    layout()->addWidget(m_content);
    m_layout = new QVBoxLayout(m_content);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(12);
}

void SessionQuestionCard::buildQuestion(const SessionTranscript::Question &question)
{
    startContent();
    // One item gives "Claude is asking", three give "Claude has 3 questions".
    const QString title = question.items.size() == 1
                              ? QStringLiteral("Claude is asking")
                              : QStringLiteral("Claude has ") + QString::number(question.items.size()) + QStringLiteral(" questions");
    m_layout->addWidget(headerRow(QStringLiteral("questionmark.bubble.fill"), title, m_title, m_onHide, m_content));

    // The index i is the key that ties a question's block together: its grid, tiles, field, picks
    // and typed text are all stored under it, and the callbacks capture it by value.
    for (int i = 0; i < question.items.size(); ++i) {
        const SessionTranscript::Question::Item &item = question.items.at(i);
        auto *block = new QWidget(m_content);
        auto *column = new QVBoxLayout(block);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        auto *heading = new QHBoxLayout;
        heading->setSpacing(8);
        if (!item.header.isEmpty()) {
            QLabel *chip = kit::label(item.header, TextStyle::Caption, ThemeColor::TextPrimary, block);
            chip->setObjectName(QStringLiteral("headerChip"));
            chip->setFont(theme::font(TextStyle::Caption, QFont::DemiBold));
            chip->setContentsMargins(7, 2, 7, 2);
            const QColor fill = withAlpha(theme::color(ThemeColor::Orange), 0.2F);
            chip->setStyleSheet(QStringLiteral("QLabel#headerChip { background: %1; border-radius: 8px; }").arg(fill.name(QColor::HexArgb)));
            heading->addWidget(chip, 0, Qt::AlignTop);
        }
        QLabel *text = kit::label(item.question, TextStyle::Body, ThemeColor::TextPrimary, block)->wrapping();
        text->setObjectName(QStringLiteral("questionText"));
        text->setFont(theme::font(TextStyle::Body, QFont::DemiBold));
        heading->addWidget(text, 1);
        if (item.multiSelect)
            heading->addWidget(kit::label(QStringLiteral("Pick any"), TextStyle::Caption, ThemeColor::TextSecondary, block), 0,
                               Qt::AlignTop);
        column->addLayout(heading);
        auto *grid = new QGridLayout;
        grid->setSpacing(8);
        // The tiles are only created in this loop and kept in option order, where the list
        // position is the number that pick() gets. layOutTiles() puts them into the grid at the
        // end.
        m_grids.insert(i, grid);
        for (int o = 0; o < item.options.size(); ++o)
            m_tiles[i].append(new OptionTile(item.options.at(o), [this, i, o] { pick(i, o); }, block));
        column->addLayout(grid);
        auto *field = new QLineEdit(block);
        field->setObjectName(QStringLiteral("otherAnswer"));
        field->setPlaceholderText(QStringLiteral("Or say something else"));
        // textEdited is emitted for the user's typing only, not for setText() or clear(). The card
        // can therefore change the field without coming back into setOther().
        connect(field, &QLineEdit::textEdited, this, [this, i](const QString &typed) { setOther(i, typed); });
        connect(field, &QLineEdit::returnPressed, this, [this, i] { returnPressed(i); });
        // Lets the card see Ctrl+Return before the field does.
        field->installEventFilter(this);
        m_otherFields.insert(i, field);
        column->addWidget(field);
        m_layout->addWidget(block);
        if (i + 1 < question.items.size())
            m_layout->addWidget(kit::divider(Qt::Horizontal, m_content));
    }

    auto *footer = new QHBoxLayout;
    m_progress = kit::label(QString(), TextStyle::Caption, ThemeColor::TextSecondary, m_content);
    m_progress->setObjectName(QStringLiteral("progressLine"));
    footer->addWidget(m_progress);
    footer->addStretch(1);
    m_dismiss = new QPushButton(QStringLiteral("Dismiss"), m_content);
    m_dismiss->setObjectName(QStringLiteral("dismiss"));
    m_dismiss->setToolTip(QStringLiteral("Close the questions without answering (Esc), to say something else"));
    // Only Esc goes to the terminal. The form stays as it is until the store reports that the
    // question has gone.
    connect(m_dismiss, &QPushButton::clicked, this, [this] { m_store.sendKeys(QString(escape), m_session); });
    footer->addWidget(m_dismiss);
    m_send = new QPushButton(QStringLiteral("Send Answers"), m_content);
    m_send->setObjectName(QStringLiteral("sendAnswers"));
    kit::prominent(m_send);
    m_send->setToolTip(QStringLiteral("Send your answers to claude (Ctrl+Return)"));
    connect(m_send, &QPushButton::clicked, this, &SessionQuestionCard::submit);
    footer->addWidget(m_send);
    m_layout->addLayout(footer);
    // The tiles are not in their grids yet, and the card's size may not change after this, so
    // waiting for a resize event could leave them without a place.
    layOutTiles();
    // Has to come last: it fills the still empty progress line and sets the Send button, and it
    // checks only m_progress before using m_send.
    update();
}

// Both builds and refreshes the permission form. A null transcript or one without a pending tool
// event gives the general title and the line that points at the terminal.
void SessionQuestionCard::buildPermission(const SessionTranscript *transcript)
{
    const std::optional<SessionTranscript::Event> pending = transcript ? transcript->pendingToolEvent() : std::nullopt;
    const QString title = questioncard::permissionTitle(pending ? std::optional<QString>(pending->kind.toolName) : std::nullopt);
    const QString detail = pending ? pending->text : QString();
    // After a question form m_detailBox is null, since startContent() cleared it, so a switch of
    // forms does not end up here. Keeping the widgets means that a button being pressed survives a
    // store change.
    if (m_content && !m_showingQuestion && m_detailBox && m_title) {
        // The same form: only what Claude wants may have changed.
        m_title->setText(title);
        m_detailBox->setFullText(detail);
        m_detailBox->setVisible(!detail.isEmpty());
        m_fallback->setVisible(detail.isEmpty());
        // Exactly one of the two labels is shown, and detailLabel() returns that one.
        m_detail = detail.isEmpty() ? m_fallback : m_detailBox;
        return;
    }
    startContent();
    m_layout->addWidget(headerRow(QStringLiteral("hand.raised.fill"), title, m_title, m_onHide, m_content));
    // The call's main argument as it stands, cut after eight lines as shown (long commands wrap).
    m_detailBox = new ClampedText(QString(), 8, m_content);
    m_detailBox->setObjectName(QStringLiteral("permissionDetail"));
    // A command's indentation is part of it.
    m_detailBox->setIndentation(textlines::Indentation::Kept);
    m_detailBox->setFont(theme::codeFont(TextStyle::Callout));
    m_detailBox->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_detailBox->setContentsMargins(10, 10, 10, 10);
    m_detailBox->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 6px; }")
                                   .arg(theme::color(ThemeColor::TextBackground).name(QColor::HexArgb),
                                        theme::color(ThemeColor::TextPrimary).name(QColor::HexArgb)));
    m_layout->addWidget(m_detailBox);
    m_fallback = kit::label(QStringLiteral("Look at the terminal for what it wants to do."), TextStyle::Callout,
                            ThemeColor::TextSecondary, m_content)
                     ->wrapping();
    m_fallback->setObjectName(QStringLiteral("permissionFallback"));
    m_layout->addWidget(m_fallback);
    // The second call fills in what was just created. It takes the branch for an existing form
    // because m_content, m_title and m_detailBox are now set and m_showingQuestion is false, so it
    // returns there and does not recurse further. The call has to stay below the creation of
    // m_fallback, which that branch uses unchecked.
    buildPermission(transcript);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // The order is that of the buttons from left to right. Allow has to stay last, because the
    // code below makes the last button the prominent one and takes the common height from it.
    const struct
    {
        QString text;
        QString tooltip;
        std::function<void()> press;
    } table[] = {
        {QStringLiteral("Deny"), QStringLiteral("Esc: say no, then tell claude what to do instead"),
         [this] { m_store.sendKeys(QString(escape), m_session); }},
        {QStringLiteral("Allow, and Don't Ask Again"), QStringLiteral("The prompt's second choice, for this kind of thing from now on"),
         [this] {
             // Escape followed by "[B" is the terminal sequence of the Down arrow, which moves
             // from the prompt's first choice to its second. Return is pressed separately after a
             // pause, by a detached task, so that the choice has moved before it is confirmed.
             m_store.sendKeys(QString(escape) + QStringLiteral("[B"), m_session);
             async::detach(quickreplies::pressReturnAfterPause(m_store, m_session), lcSessions(),
                          QStringLiteral("pressing Return on a choice"));
         }},
        {QStringLiteral("Allow"), QStringLiteral("Return, on the prompt's first choice (Yes)"),
         [this] { m_store.sendKeys(QString(carriageReturn), m_session); }},
    };
    for (const auto &entry : table) {
        auto *button = new QPushButton(kit::buttonText(entry.text), m_content);
        button->setToolTip(entry.tooltip);
        // In a dialog, Qt lets Return press an auto-default button that has the focus or comes
        // next. Turning that off keeps a stray Return from answering the prompt.
        button->setAutoDefault(false);
        // The connection keeps its own copy of the function, so the local table may go out of
        // scope.
        connect(button, &QPushButton::clicked, this, entry.press);
        buttons->addWidget(button);
        m_permissionButtons.append(button);
    }
    // All three in the large size: the others as tall as the prominent one.
    kit::prominent(m_permissionButtons.last(), true);
    for (QPushButton *button : std::as_const(m_permissionButtons))
        button->setMinimumHeight(m_permissionButtons.last()->minimumHeight());
    m_layout->addLayout(buttons);
}

QString SessionQuestionCard::title() const
{
    return m_title ? m_title->text() : QString();
}

QString SessionQuestionCard::progress() const
{
    return m_progress ? m_progress->text() : QString();
}

// Compares with the text on the button, which is what kit::buttonText() made of the name in the
// table. The list is empty while a question shows, so the result is then null.
QPushButton *SessionQuestionCard::permissionButton(const QString &text) const
{
    for (QPushButton *button : m_permissionButtons)
        if (button->text() == text)
            return button;
    return nullptr;
}

// Works from the question in the store and the two maps, not from the widgets. An entry in m_other
// with empty text is passed on, and questioncard::answer() then falls back to the picks.
std::optional<QString> SessionQuestionCard::answer(int item) const
{
    const std::optional<SessionTranscript::Question> question = openQuestion();
    if (!question || item < 0 || item >= question->items.size())
        return std::nullopt;
    return questioncard::answer(question->items.at(item), m_picked.value(item),
                                m_other.contains(item) ? std::optional<QString>(m_other.value(item)) : std::nullopt);
}

void SessionQuestionCard::pick(int item, int option)
{
    const std::optional<SessionTranscript::Question> question = openQuestion();
    if (!question || item < 0 || item >= question->items.size())
        return;
    if (question->items.at(item).multiSelect) {
        // With several choices allowed, a second click takes the pick back. Typed text is left
        // alone here and still wins over the picks when the answer is formed.
        QSet<int> &picks = m_picked[item];
        if (picks.contains(option))
            picks.remove(option);
        else
            picks.insert(option);
        update();
        return;
    }
    // A single choice has one answer, so the new pick replaces the old one and also drops the
    // typed text, which would otherwise win over it in answer().
    m_picked[item] = {option};
    m_other.remove(item);
    // clear() does not emit textEdited, so the entry in m_other had to be removed separately
    // above.
    if (QLineEdit *field = m_otherFields.value(item))
        field->clear();
    update();
    // Comes after the maps are updated, because submit() reads the answer from them.
    if (questioncard::isLoneSingleChoice(*question))
        submit();
}

void SessionQuestionCard::setOther(int item, const QString &text)
{
    const std::optional<SessionTranscript::Question> question = openQuestion();
    if (!question || item < 0 || item >= question->items.size())
        return;
    m_other[item] = text;
    // When the user types, the field already holds this text, and setting it again would move the
    // cursor to the end. The call matters when setOther() is used from code.
    if (QLineEdit *field = m_otherFields.value(item); field && field->text() != text)
        field->setText(text);
    // In a single choice the text takes the place of the pick, so its tile loses the tick. With
    // several choices the picks are kept and count again once the text is cleared.
    if (!text.isEmpty() && !question->items.at(item).multiSelect)
        m_picked.remove(item);
    update();
}

// Return sends only from a lone single choice. With several questions, or one that allows several
// picks, the form may not be finished yet, so it does nothing there.
void SessionQuestionCard::returnPressed(int item)
{
    const std::optional<SessionTranscript::Question> question = openQuestion();
    if (!question || item != 0 || !questioncard::isLoneSingleChoice(*question))
        return;
    // Return sends what was typed; a field of blanks holds no answer, so it sends nothing rather
    // than telling Claude the user has no preference.
    if (!m_other.value(0).trimmed().isEmpty())
        submit();
}

// Does not ask whether anything was answered; the Send button, the shortcut and the other callers
// check that first. With only the second of three questions answered, the first and third go out
// as noPreference, in question order.
void SessionQuestionCard::submit()
{
    const std::optional<SessionTranscript::Question> question = openQuestion();
    if (!question)
        return;
    QList<std::pair<QString, QString>> answers;
    for (int i = 0; i < question->items.size(); ++i)
        answers.append({question->items.at(i).question, answer(i).value_or(questioncard::noPreference)});
    quickreplies::sendAnswers(m_store, answers, m_session);
    // The question can stay open in the store for a while after sending, and rebuild() then keeps
    // the form. Emptying it brings the count back to 0, which disables Send and so keeps a second
    // Ctrl+Return from sending again.
    m_picked.clear();
    m_other.clear();
    for (QLineEdit *field : std::as_const(m_otherFields))
        field->clear();
    update();
}

// Hides QWidget::update(), which is not virtual: a call through a QWidget pointer only repaints,
// while a call from this class also refreshes the controls. The permission form has no progress
// line and stops after the repaint.
void SessionQuestionCard::update()
{
    QWidget::update();
    const std::optional<SessionTranscript::Question> question = openQuestion();
    if (!question || !m_progress)
        return;
    int answered = 0;
    for (int i = 0; i < question->items.size(); ++i) {
        if (answer(i))
            ++answered;
        const QList<QWidget *> tiles = m_tiles.value(i);
        // The entries of m_tiles are created as OptionTile in buildQuestion() and nowhere else,
        // which is what this cast relies on.
        for (int o = 0; o < tiles.size(); ++o)
            static_cast<OptionTile *>(tiles.at(o))->setPicked(m_picked.value(i).contains(o));
    }
    m_progress->setText(questioncard::progressLine(answered, int(question->items.size())));
    // One answer is enough: with 1 of 3 answered, the button works and the other two are sent as
    // noPreference.
    m_send->setEnabled(answered > 0);
    // A lone single choice is sent by the click on its tile, so the button is needed only once
    // something is typed. Typing just a space shows it, but disabled, because a blank text is no
    // answer.
    m_send->setVisible(!(questioncard::isLoneSingleChoice(*question) && m_other.value(0).isEmpty()));
}

// 32 is the card's left and right margin of 16 each, and 8 is the gap between tiles. Adding one
// gap to the width lets each column count as 228: a card 480 wide gives (448 + 8) / 228 = 2
// columns, one of 479 gives 1. The outer max keeps one column on a card narrower than a tile.
void SessionQuestionCard::layOutTiles()
{
    // Adaptive columns: as many of at least 220 points as the width takes.
    const int width = std::max(0, this->width() - 32);
    const int columns = std::max(1, (width + 8) / (220 + 8));
    for (auto it = m_grids.cbegin(); it != m_grids.cend(); ++it) {
        QGridLayout *grid = it.value();
        const QList<QWidget *> tiles = m_tiles.value(it.key());
        // The tiles are taken out first, since adding one again would otherwise leave it in the
        // layout twice. They stay children of their block and are not deleted.
        for (QWidget *tile : tiles)
            grid->removeWidget(tile);
        // Fills row by row: with 2 columns, option 3 goes to row 1, column 1.
        for (int o = 0; o < tiles.size(); ++o)
            grid->addWidget(tiles.at(o), o / columns, o % columns, Qt::AlignTop);
        // QGridLayout does not lower its column count when cells become empty. After going from 3
        // columns to 2, the third would keep its share of the width if its stretch were not set
        // back to 0.
        for (int c = 0; c < grid->columnCount(); ++c)
            grid->setColumnStretch(c, c < columns ? 1 : 0);
    }
}

bool SessionQuestionCard::eventFilter(QObject *watched, QEvent *event)
{
    // Ctrl+Return in a free-answer field sends the answers, not that field's Return.
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier)) {
            if (m_showingQuestion && m_send && !m_send->isHidden() && m_send->isEnabled())
                submit();
            // The key is swallowed even when nothing can be sent. Passed on, it would make the
            // field emit returnPressed and so reach returnPressed() by another way.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The number of columns depends on the width, so each resize lays the tiles out again.
void SessionQuestionCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOutTiles();
}

void SessionQuestionCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor orange = theme::color(ThemeColor::Orange);
    QPainterPath path;
    // The inset of 0.75 is half of the 1.5 wide border, which keeps the stroke within the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
    // The window colour goes first because the orange above it is only 8 percent opaque and would
    // let whatever lies behind a floating card show through.
    painter.fillPath(path, theme::color(ThemeColor::WindowBackground));
    painter.fillPath(path, withAlpha(orange, 0.08F));
    painter.setPen(QPen(withAlpha(orange, 0.7F), 1.5));
    painter.drawPath(path);
}
