/*
 * Edits the review draft that the store keeps for a session, and draws the widgets that show and
 * change it. The three free functions copy the draft out of the store, change the copy and set it
 * back whole; the cards' buttons go through them. A finding card keeps no copy of its decision: it
 * looks it up on refresh and on paint, and refreshes when the store reports changed drafts. The
 * card of an own comment is fixed once built. The comment editor knows nothing of the store and
 * passes its text to a callback.
 */
#include "reviews/views/ReviewCards.h"

#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "reviews/ReviewRecords.h"
#include "sessions/SessionStore.h"
#include "ui/CodeFont.h"
#include "ui/Kit.h"
#include "ui/PathLabel.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace reviews {

namespace {

QPushButton *borderless(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setFont(theme::font(TextStyle::Callout));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Scales the alpha the colour already has instead of replacing it: a colour at 0.5 with an alpha
// of 0.7 ends at 0.35.
QColor withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(float(colour.alphaF() * alpha));
    return colour;
}

} // namespace

// A finding has at most one decision, stored under its decisionKey(), and an insert replaces the
// one before. Dismissing an edited finding therefore drops the edit, and "Restore" brings back the
// reviewer's comment, not the edited text.
void setDecision(SessionStore &store, const QUuid &session, const SessionTranscript::Finding &finding,
                 const std::optional<ReviewDraft::Decision> &decision)
{
    ReviewDraft draft = store.reviewDrafts().value(session);
    if (decision)
        draft.decisions.insert(finding.decisionKey(), *decision);
    else
        draft.decisions.remove(finding.decisionKey());
    store.setReviewDraft(session, draft);
}

void addComment(SessionStore &store, const QUuid &session, const ReviewDraft::Comment &comment)
{
    ReviewDraft draft = store.reviewDrafts().value(session);
    draft.comments.append(comment);
    store.setReviewDraft(session, draft);
}

void removeComment(SessionStore &store, const QUuid &session, const QUuid &comment)
{
    // Without this test value() would yield an empty draft, and storing it below would give the
    // session a draft it never had.
    if (!store.reviewDrafts().contains(session))
        return;
    ReviewDraft draft = store.reviewDrafts().value(session);
    draft.comments.removeIf([&comment](const ReviewDraft::Comment &c) { return c.id == comment; });
    store.setReviewDraft(session, draft);
}

// Builds the widgets for every state once; refresh() then only shows, hides and restyles them. The
// finding never changes after this, so severity, location and suggestion are filled in here. The
// store is held by reference and must outlive the card.
FindingCard::FindingCard(SessionStore &store, const QUuid &session, SessionTranscript::Finding finding, bool showsLocation,
                         QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_session(session)
    , m_finding(std::move(finding))
{
    setObjectName(QStringLiteral("findingCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);

    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    // The namespace is spelled out because the member severityLabel() would otherwise hide the
    // free function of that name.
    m_severity = kit::label(reviews::severityLabel(m_finding), TextStyle::Caption, ThemeColor::TextPrimary, this);
    m_severity->setObjectName(QStringLiteral("severity"));
    m_severity->setContentsMargins(6, 1, 6, 1);
    QFont bold = m_severity->font();
    bold.setWeight(QFont::DemiBold);
    m_severity->setFont(bold);
    const QColor tint = color(findingTint(m_finding));
    // A capsule: as tall as its text and padding, ends fully round, never stretched by the row.
    m_severity->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The 2 is the top and bottom margin of 1 set above. It is measured after the bold font is
    // set, since that font decides the height. A font 15 pixels high gives a capsule of 17 and a
    // radius of 17 / 2 = 8.
    const int capsuleHeight = m_severity->fontMetrics().height() + 2;
    m_severity->setFixedHeight(capsuleHeight);
    m_severity->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,64); border-radius: %4px;")
                                  .arg(tint.red())
                                  .arg(tint.green())
                                  .arg(tint.blue())
                                  .arg(capsuleHeight / 2));
    header->addWidget(m_severity, 0, Qt::AlignVCenter);
    auto *star = new QLabel(this);
    star->setObjectName(QStringLiteral("sparkle"));
    const int captionSide = theme::textSize(TextStyle::Caption);
    star->setPixmap(Symbols::pixmap(u"sparkle", theme::color(ThemeColor::Orange), QSize(captionSide, captionSide), devicePixelRatioF()));
    header->addWidget(star);
    header->addWidget(kit::label(QStringLiteral("Claude"), TextStyle::Caption, ThemeColor::TextSecondary, this));
    // Without a location m_location stays null, so callers of locationLabel() must expect that; a
    // stretch then keeps the buttons at the right.
    if (showsLocation) {
        QString place = m_finding.path;
        if (m_finding.line)
            place += u':' + QString::number(*m_finding.line);
        // The file's name and line say the most: a long path loses its head.
        auto *location = new PathLabel(this, Qt::ElideLeft);
        location->setFont(theme::codeFont(TextStyle::Caption));
        kit::setTextColor(location, ThemeColor::TextSecondary);
        location->setText(place);
        m_location = location;
        m_location->setObjectName(QStringLiteral("location"));
        header->addWidget(m_location, 1);
    } else {
        header->addStretch(1);
    }
    m_restore = borderless(QStringLiteral("Restore"), this);
    m_edit = borderless(QStringLiteral("Edit"), this);
    m_dismiss = borderless(QStringLiteral("Dismiss"), this);
    header->addWidget(m_restore);
    header->addWidget(m_edit);
    header->addWidget(m_dismiss);
    column->addLayout(header);

    m_text = kit::label(QString(), TextStyle::Callout, ThemeColor::TextPrimary, this)->wrapping()->selectable();
    // Plain text is forced because QLabel would otherwise guess the format and could render a
    // comment that contains tags as rich text.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setObjectName(QStringLiteral("findingText"));
    column->addWidget(m_text);
    // Made even when the finding has no suggestion, so the pointer is never null; refresh() keeps
    // the empty label hidden.
    m_suggestion = kit::label(m_finding.suggestion.value_or(QString()), TextStyle::Monospaced, ThemeColor::TextPrimary, this)
                       ->wrapping()
                       ->selectable();
    m_suggestion->setFont(theme::codeFont(theme::smallCodeSize));
    m_suggestion->setTextFormat(Qt::PlainText);
    m_suggestion->setObjectName(QStringLiteral("suggestion"));
    m_suggestion->setContentsMargins(8, 8, 8, 8);
    m_suggestion->setStyleSheet(QStringLiteral("background: rgba(12,163,12,31); border-radius: 6px;"));
    column->addWidget(m_suggestion);

    // The field and its two buttons share one box, so that refresh() can show or hide them
    // together.
    m_editorBox = new QWidget(this);
    auto *editorColumn = new QVBoxLayout(m_editorBox);
    editorColumn->setContentsMargins(0, 0, 0, 0);
    m_editor = new QPlainTextEdit(m_editorBox);
    m_editor->setFont(theme::font(TextStyle::Callout));
    m_editor->setMinimumHeight(70);
    editorColumn->addWidget(m_editor);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), m_editorBox);
    m_save = new QPushButton(QStringLiteral("Save"), m_editorBox);
    kit::prominent(m_save);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    editorColumn->addLayout(buttons);
    column->addWidget(m_editorBox);

    connect(m_dismiss, &QPushButton::clicked, this,
            [this] { setDecision(m_store, m_session, m_finding, ReviewDraft::Decision::dismissed()); });
    connect(m_restore, &QPushButton::clicked, this, [this] { setDecision(m_store, m_session, m_finding, std::nullopt); });
    connect(m_edit, &QPushButton::clicked, this, &FindingCard::edit);
    connect(m_save, &QPushButton::clicked, this, &FindingCard::save);
    connect(m_cancel, &QPushButton::clicked, this, &FindingCard::cancel);
    // The connection does not filter: a change to another finding's decision refreshes this card
    // too, so refresh() has to stay harmless when nothing changed here, also in the middle of an
    // edit.
    connect(&m_store, &SessionStore::reviewDraftsChanged, this, &FindingCard::refresh);
    // Comes last because refresh() uses the widgets made above without testing them for null.
    refresh();
}

std::optional<ReviewDraft::Decision> FindingCard::decision() const
{
    return draftOf(m_store, m_session).decision(m_finding.decisionKey());
}

bool FindingCard::isDismissed() const
{
    const std::optional<ReviewDraft::Decision> made = decision();
    return made && made->isDismissed();
}

// Only an edited decision replaces the text. A dismissed finding still shows the reviewer's
// comment, which refresh() strikes out.
QString FindingCard::shownText() const
{
    const std::optional<ReviewDraft::Decision> made = decision();
    return made && made->isEdited() ? made->text : m_finding.comment;
}

// Starts from the shown text, so a second edit continues the first. Afterwards only the fact that
// m_editing holds a value counts; the typed text lives in the field, where save() reads it.
void FindingCard::edit()
{
    m_editing = shownText();
    m_editor->setPlainText(*m_editing);
    refresh();
    m_editor->setFocus();
}

void FindingCard::save()
{
    const QString text = m_editor->toPlainText();
    // Back to the reviewer's exact words is no edit at all.
    if (text == m_finding.comment)
        setDecision(m_store, m_session, m_finding, std::nullopt);
    else
        setDecision(m_store, m_session, m_finding, ReviewDraft::Decision::edited(text));
    // Storing the decision may already have refreshed the card while it still counted as being
    // edited. Only this reset and the refresh after it bring the text and the buttons back.
    m_editing.reset();
    refresh();
}

// Leaves the draft alone. The abandoned text stays in the hidden field until the next edit()
// overwrites it.
void FindingCard::cancel()
{
    m_editing.reset();
    refresh();
}

// Two flags decide what shows, and editing wins over dismissed. An open finding offers "Edit" and
// "Dismiss", a dismissed one "Restore", and one being edited none of the three, only the editor's
// own buttons.
void FindingCard::refresh()
{
    const bool dismissed = isDismissed();
    const bool editing = m_editing.has_value();
    m_restore->setVisible(dismissed && !editing);
    m_edit->setVisible(!dismissed && !editing);
    m_dismiss->setVisible(!dismissed && !editing);
    m_editorBox->setVisible(editing);
    m_text->setVisible(!editing);
    m_text->setText(shownText());
    QFont font = m_text->font();
    font.setStrikeOut(dismissed);
    m_text->setFont(font);
    kit::setTextColor(m_text, dismissed ? ThemeColor::TextSecondary : ThemeColor::TextPrimary);
    m_suggestion->setVisible(!editing && !dismissed && m_finding.suggestion.has_value());
    // The card's background, outline and stripe depend on the decision as well, and paintEvent()
    // draws them, not a child widget.
    update();
}

void FindingCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dismissed = isDismissed();
    // A pen of width 1 is centred on the path. Moved in by half a pixel, the outline of a card 200
    // wide runs from 0.5 to 199.5 and fills whole pixels; on the bare rectangle half of it would
    // fall outside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 8, 8);
    const QColor background = theme::color(ThemeColor::ControlBackground);
    painter.fillPath(shape, dismissed ? withAlpha(background, 0.5) : background);
    const QColor tint = color(findingTint(m_finding));
    painter.setPen(QPen(dismissed ? theme::color(ThemeColor::Separator) : withAlpha(tint, 0.7), 1));
    painter.drawPath(shape);
    if (!dismissed) {
        // The stripe follows the card's rounded leading edge.
        painter.save();
        painter.setClipPath(shape);
        painter.fillRect(QRectF(box.left(), box.top(), 4, box.height()), tint);
        painter.restore();
    }
}

// Shows the comment as it was when the card was built and does not listen to the store, so a
// changed draft needs a new card.
OwnCommentCard::OwnCommentCard(SessionStore &store, const QUuid &session, ReviewDraft::Comment comment, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ownCommentCard"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);
    auto *mark = new QLabel(this);
    mark->setObjectName(QStringLiteral("ownCommentMark"));
    const int side = theme::textSize(TextStyle::Callout);
    mark->setPixmap(Symbols::pixmap(u"text.bubble.fill", theme::color(ThemeColor::Accent), QSize(side, side), devicePixelRatioF()));
    row->addWidget(mark, 0, Qt::AlignTop);
    m_body = kit::label(comment.body, TextStyle::Callout, ThemeColor::TextPrimary, this)->wrapping();
    m_body->setTextFormat(Qt::PlainText);
    // The row is top aligned: the text starts level with the symbol, not in the row's middle.
    m_body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(m_body, 1);
    m_remove = new QPushButton(Symbols::icon(u"xmark"), QString(), this);
    m_remove->setFlat(true);
    m_remove->setToolTip(QStringLiteral("Remove your comment"));
    row->addWidget(m_remove, 0, Qt::AlignTop);
    // The handler captures the session and the id by value and uses nothing of the card, only the
    // store, which must outlive it.
    connect(m_remove, &QPushButton::clicked, this,
            [&store, session, id = comment.id] { removeComment(store, session, id); });
}

void OwnCommentCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(shape, withAlpha(theme::color(ThemeColor::Accent), 0.08));
}

ReviewCommentEditor::ReviewCommentEditor(const QString &location, std::function<void(const QString &)> add,
                                         std::function<void()> cancel, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("reviewCommentEditor"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    QLabel *where = kit::label(location, TextStyle::Caption, ThemeColor::TextSecondary, this);
    where->setObjectName(QStringLiteral("editorLocation"));
    where->setFont(theme::codeFont(TextStyle::Caption));
    column->addWidget(where);
    m_field = new QPlainTextEdit(this);
    m_field->setFixedSize(340, 100);
    column->addWidget(m_field);
    auto *row = new QHBoxLayout;
    row->addWidget(kit::label(QStringLiteral("Posted with the review"), TextStyle::Caption, ThemeColor::TextSecondary, this));
    row->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Escape clicks the button, so the key and the mouse take the same path through the cancel
    // callback.
    m_cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    m_add = new QPushButton(QStringLiteral("Add"), this);
    // Return alone starts a new line in the field, so adding by key needs Ctrl as well.
    m_add->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    // The field starts out empty and has not yet sent textChanged, so the button has to be
    // disabled by hand.
    m_add->setEnabled(false);
    row->addWidget(m_cancel);
    row->addWidget(m_add);
    column->addLayout(row);
    // Text of nothing but spaces and line breaks counts as empty and keeps "Add" disabled.
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] { m_add->setEnabled(!m_field->toPlainText().trimmed().isEmpty()); });
    connect(m_add, &QPushButton::clicked, this, [this, add = std::move(add)] {
        const QString text = m_field->toPlainText().trimmed();
        // The text is tested again here, so the callback never receives an empty one. Either
        // callback may itself be empty, and its button then does nothing.
        if (!text.isEmpty() && add)
            add(text);
    });
    connect(m_cancel, &QPushButton::clicked, this, [cancel = std::move(cancel)] {
        if (cancel)
            cancel();
    });
}

// Takes the focus each time the editor is shown, so that typing can start without a click.
void ReviewCommentEditor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_field->setFocus();
}

} // namespace reviews
