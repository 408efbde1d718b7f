/*
 * Builds the panel where a note is typed, compared with known issues and stored, above the list of
 * open and finished notes. Typing runs from textChanged() through startSearch() and
 * refreshMatches() to showMatches(); the text search and the matching of long histories finish
 * later and come back through the same path. Buttons write to the notes store and leave the list
 * alone: the store's signals lead to refreshNotes(), which builds the rows anew. Clicks on plain
 * widgets go through one event filter and the m_clicks table. The raise callbacks and the search
 * hold a QPointer, as they can finish after the panel is gone.
 */
#include "fieldnotes/views/PrioritisationPage.h"

#include "fieldnotes/views/PrioritisationParts.h"

#include "foundation/Async.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Errors.h"
#include "foundation/Logging.h"
#include "issues/IssueFilterBar.h"
#include "issues/IssueStore.h"
#include "issuetext/IssueTextIndex.h"
#include "platform/Preferences.h"
#include "platform/Theme.h"
#include "ui/Banner.h"
#include "ui/ChartPalette.h"
#include "platform/Symbols.h"
#include "ui/Interaction.h"
#include "ui/Kit.h"
#include "ui/ScreenFit.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QPainter>
#include <QTimeZone>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace fieldnotes {

// --- The capture panel ----------------------------------------------------------------------------

FieldCapturePanel::FieldCapturePanel(Inputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_in(std::move(inputs))
    , m_matchWork(lcApp(), QStringLiteral("matching a field note to the open issues"))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The capture area stands on the bar's colour and the notes under it on a list's, as a
    // toolbar stands over the content it acts on.
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("captureArea"));
    // A plain child widget paints its Window colour only with this on; without it the palette set
    // below would have no effect.
    form->setAutoFillBackground(true);
    QPalette bar = form->palette();
    bar.setColor(QPalette::Window, theme::color(ThemeColor::WindowBackground));
    form->setPalette(bar);
    auto *stack = new QVBoxLayout(form);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->setSpacing(10);

    auto *header = new QHBoxLayout;
    // The magnifier over text says what the field below does: it finds what was raised before.
    auto *title = new QHBoxLayout;
    title->setSpacing(6);
    auto *magnifier = new kit::SymbolView(QStringLiteral("text.magnifyingglass"), theme::color(ThemeColor::TextPrimary),
                                          theme::textSize(TextStyle::Headline));
    magnifier->setObjectName(QStringLiteral("findAndAddSymbol"));
    title->addWidget(magnifier);
    title->addWidget(kit::label(QStringLiteral("Find and add"), TextStyle::Headline));
    header->addLayout(title);
    header->addStretch(1);
    m_from = new QLineEdit(m_in.preferences.stringValue(fromKey, defaultFrom));
    m_from->setPlaceholderText(QStringLiteral("From"));
    m_from->setMaximumWidth(110);
    m_from->setToolTip(QStringLiteral("Who's raising it; kept for the next note"));
    // Connected after the stored name went in, so filling the field doesn't write it back. Later
    // edits are stored at once, and reset() leaves the field alone, which is how the name reaches
    // the next note.
    connect(m_from, &QLineEdit::textChanged, this, [this](const QString &text) { m_in.preferences.setValue(fromKey, text); });
    header->addWidget(m_from);
    stack->addLayout(header);

    // The field has no border of its own: it stands, padded, on a faint rounded fill.
    m_textBox = new RoundedFill(8, 0.08);
    m_textBox->setObjectName(QStringLiteral("textBox"));
    auto *box = new QVBoxLayout(m_textBox);
    box->setContentsMargins(10, 10, 10, 10);
    m_text = new QPlainTextEdit;
    m_text->setPlaceholderText(QStringLiteral("What's being raised? Matching issues show as you type"));
    // Tab moves on to the next field instead of putting a tab into the note.
    m_text->setTabChangesFocus(true);
    m_text->setFrameShape(QFrame::NoFrame);
    // The box around the field already pads it by 10, and the document's own margin would add to
    // that.
    m_text->document()->setDocumentMargin(0);
    m_text->viewport()->setAutoFillBackground(false);
    m_text->setAutoFillBackground(false);
    kit::setTextStyle(m_text, TextStyle::Title3, ThemeColor::TextPrimary);
    // The filter sees a key before the editor does, which is what lets Return add the note instead
    // of breaking the line.
    m_text->installEventFilter(this);
    connect(m_text, &QPlainTextEdit::textChanged, this, &FieldCapturePanel::textChanged);
    // From two lines up to six; past that it scrolls.
    connect(m_text->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { kit::fitToLines(m_text, 6, 2); });
    // The signal above comes with a change of size, so the height of the still empty field is set
    // once by hand.
    kit::fitToLines(m_text, 6, 2);
    box->addWidget(m_text);
    stack->addWidget(m_textBox);

    m_matchHeading = kit::label(QString(), TextStyle::Caption, ThemeColor::TextSecondary)->wrapping();
    QFont headingFont = m_matchHeading->font();
    headingFont.setWeight(QFont::DemiBold);
    m_matchHeading->setFont(headingFont);
    // Hidden until showMatches() has a query to show it for.
    m_matchHeading->hide();
    // The heading and its rows, 6 points apart; with neither shown the list takes no room.
    auto *matchList = new QVBoxLayout;
    matchList->setSpacing(6);
    matchList->addWidget(m_matchHeading);
    m_matchRows = new QVBoxLayout;
    m_matchRows->setSpacing(6);
    matchList->addLayout(m_matchRows);
    stack->addLayout(matchList);

    auto *customerRow = new QHBoxLayout;
    customerRow->setSpacing(8);
    m_customer = new QLineEdit;
    m_customer->setPlaceholderText(QStringLiteral("Customer"));
    customerRow->addWidget(m_customer, 1);
    // Inside the field at its trailing edge; shown only while there are names to offer.
    m_customerChoices = m_customer->addAction(Symbols::icon(QStringLiteral("chevron.down")), QLineEdit::TrailingPosition);
    m_customerChoices->setToolTip(QStringLiteral("Customers named before"));
    m_customerMenu = new QMenu(m_customer);
    m_customerMenu->setObjectName(QStringLiteral("customerMenu"));
    // The menu is filled anew at each opening, so it offers the customers stored by then, at most
    // 20 of them.
    connect(m_customerChoices, &QAction::triggered, this, [this] {
        m_customerMenu->clear();
        // The menu entry shows the name as kit::buttonText() returns it, while the field receives
        // the name itself.
        for (const QString &name : m_in.notes.customers(m_in.org).mid(0, 20))
            m_customerMenu->addAction(kit::buttonText(name), this, [this, name] { m_customer->setText(name); });
        const QSize size = m_customerMenu->sizeHint();
        // Lines up the trailing edges: a field 200 wide and a menu 140 wide put the menu at x =
        // 60. The size has to be asked for after the entries are in.
        m_customerMenu->popup(m_customer->mapToGlobal(QPoint(m_customer->width() - size.width(), m_customer->height())));
    });
    m_kind = new QComboBox;
    m_kind->setAccessibleName(QStringLiteral("Kind"));
    // This first entry carries no data and stands for no kind. noteFromForm() reads a kind from
    // index 1 on, and reset() returns to index 0, so it has to stay first.
    m_kind->addItem(QStringLiteral("Kind"));
    for (FieldNote::Kind kind : allKinds())
        m_kind->addItem(Symbols::icon(symbol(kind)), label(kind), int(kind));
    customerRow->addWidget(m_kind);
    stack->addLayout(customerRow);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    // Three segments side by side, one always chosen.
    m_urgency = new QButtonGroup(this);
    m_urgency->setExclusive(true);
    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    for (FieldNote::Urgency urgency : allUrgencies()) {
        auto *segment = new QToolButton;
        segment->setText(label(urgency));
        segment->setCheckable(true);
        segment->setAccessibleName(QStringLiteral("Urgency ") + label(urgency));
        // The enum value serves as the button's id, so urgency() can turn checkedId() straight
        // back into an urgency. None of the values may be -1, which QButtonGroup takes as a
        // request to choose an id itself.
        m_urgency->addButton(segment, int(urgency));
        segments->addWidget(segment);
    }
    // Looked up by id, so Soon has to be among allUrgencies(); otherwise button() returns null
    // here and in reset().
    m_urgency->button(int(FieldNote::Urgency::Soon))->setChecked(true);
    actions->addLayout(segments);
    actions->addStretch(1);
    m_raise = new QPushButton(QStringLiteral("Raise as Issue"));
    m_raise->setToolTip(QStringLiteral("Write it up as a new issue, with Claude's draft"));
    connect(m_raise, &QPushButton::clicked, this, &FieldCapturePanel::raiseNewPoint);
    actions->addWidget(m_raise);
    m_add = new QPushButton(QStringLiteral("Add as New Point"));
    kit::prominent(m_add);
    m_add->setToolTip(QStringLiteral("Add it to the points from the field, linked to nothing yet (Ctrl+Return)"));
    connect(m_add, &QPushButton::clicked, this, &FieldCapturePanel::addNewPoint);
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    // Keeps the shortcut to this panel and the widgets in it, so Ctrl+Return elsewhere in the
    // window doesn't add a note.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, &FieldCapturePanel::addNewPoint);
    actions->addWidget(m_add);
    stack->addLayout(actions);
    // Both rows are kept as members because fitActions() moves the two buttons between them.
    m_actions = actions;
    // Where the two buttons go when the panel is too narrow for them beside the segments.
    m_actionsBelow = new QHBoxLayout;
    m_actionsBelow->setSpacing(8);
    // The stretch stays in front of the buttons that fitActions() appends, which holds them at the
    // trailing edge.
    m_actionsBelow->addStretch(1);
    stack->addLayout(m_actionsBelow);
    outer->addWidget(form);

    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    outer->addWidget(divider);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("noteList"));
    list->setAutoFillBackground(true);
    QPalette content = list->palette();
    content.setColor(QPalette::Window, theme::color(ThemeColor::ControlBackground));
    list->setPalette(content);
    m_noteRows = new QVBoxLayout(list);
    m_noteRows->setContentsMargins(14, 4, 14, 14);
    m_noteRows->setSpacing(0);
    scroll->setWidget(list);
    // The list takes the height left over, and the form above keeps what it needs.
    outer->addWidget(scroll, 1);

    // The signal names the organisation whose notes changed, and changes to another one are passed
    // over.
    connect(&m_in.notes, &FieldNotesStore::changed, this, [this](const QString &org) {
        if (org == m_in.org)
            refreshNotes();
    });
    // refreshNotes() also draws the banners about failed saves and unreadable notes, so a change
    // in storage leads there too.
    connect(&m_in.notes, &FieldNotesStore::storageChanged, this, &FieldCapturePanel::refreshNotes);
    // New or changed issues can alter the matches while the typed text stays the same, so they are
    // worked out again without a key being pressed.
    connect(&m_in.issues, &IssueStore::historyChanged, this, [this](const QString &login) {
        if (login == m_in.org)
            refreshMatches();
    });
    // No signal has come yet, so the first state is set by hand, once the widgets these functions
    // touch exist. textChanged() disables the buttons for the empty field, but goes on to matching
    // only if the query differs from the initial m_query, which is why refreshMatches() has its
    // own call.
    textChanged();
    refreshMatches();
    refreshNotes();
    m_text->setFocus();
}

FieldCapturePanel::~FieldCapturePanel()
{
    // Ends a search that is still in its short wait. One already past it finds its QPointer empty
    // and stops there.
    if (m_search)
        m_search->cancel();
}

void FieldCapturePanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitActions();
}

void FieldCapturePanel::fitActions()
{
    // The segments, both buttons and the form's margins on one line, or the buttons on their own.
    int segments = 0;
    // Size hints are added up instead of present widths, because the buttons may be standing in
    // the other row, stretched or squeezed.
    for (QAbstractButton *segment : m_urgency->buttons())
        segments += segment->sizeHint().width();
    // The 14s repeat the form's side margins and the 8s the row's spacing, so they have to change
    // along with those. With segments of 180 in total and buttons of 110 and 130, the sum is 14 +
    // 180 + 8 + 110 + 8 + 130 + 14 = 464, and a panel 464 wide still uses one line.
    const int needed = 14 + segments + 8 + m_raise->sizeHint().width() + 8 + m_add->sizeHint().width() + 14;
    const bool oneLine = width() >= needed;
    // Nothing moves if the buttons already stand in the right row. That is read from the layout
    // itself, so there is no separate flag to keep in step, and most resizes end here.
    if (oneLine == (m_raise->parentWidget() && m_actions->indexOf(m_raise) >= 0))
        return;
    QHBoxLayout *from = oneLine ? m_actionsBelow : m_actions;
    QHBoxLayout *to = oneLine ? m_actions : m_actionsBelow;
    // Raise goes before Add, which keeps their order the same in both rows.
    for (QWidget *button : {static_cast<QWidget *>(m_raise), static_cast<QWidget *>(m_add)}) {
        from->removeWidget(button);
        to->addWidget(button);
    }
}

bool FieldCapturePanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_text && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Return and the keypad's Enter add the note. With Shift or Alt held the key goes on to
        // the editor. Returning true stops the editor from handling the same key as well.
        if (enter && !(key->modifiers() & (Qt::ShiftModifier | Qt::AltModifier))) {
            addNewPoint();
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        auto *widget = qobject_cast<QWidget *>(watched);
        // A watched widget without an entry, such as the text field, falls through to the base
        // class.
        const auto action = m_clicks->constFind(watched);
        // The click counts on release of the left button inside the widget, so dragging off before
        // letting go cancels it, as with a button.
        if (widget && action != m_clicks->cend() && mouse->button() == Qt::LeftButton
            && widget->rect().contains(mouse->position().toPoint())) {
            // If the row goes, its entry goes from m_clicks too, and with it the stored function.
            // The copy keeps the running one alive, and after the call neither the widget nor the
            // entry is used again.
            const std::function<void()> run = *action; // the click may rebuild the rows
            run();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FieldCapturePanel::onClick(QWidget *widget, std::function<void()> action)
{
    widget->setCursor(Qt::PointingHandCursor);
    widget->installEventFilter(this);
    m_clicks->insert(widget, std::move(action));
    // The panel's members are destroyed before QWidget's destructor deletes the child widgets, so
    // destroyed() can arrive when the table is already gone. lock() then returns null and there is
    // nothing to remove. While the table lives, removing the entry keeps pointers to dead widgets
    // out of its keys.
    const std::weak_ptr<QHash<QObject *, std::function<void()>>> clicks = m_clicks;
    connect(widget, &QObject::destroyed, [clicks](QObject *gone) {
        if (const auto alive = clicks.lock())
            alive->remove(gone);
    });
}

void FieldCapturePanel::openMatch(const IssueRecord &record)
{
    // Without a navigate function the click does nothing.
    if (m_in.navigate)
        m_in.navigate(selectionOf(m_in.org, record.id, record.number, record.title, record.repo, record.url.toUrl()));
}

QAbstractButton *FieldCapturePanel::urgencySegment(FieldNote::Urgency urgency) const
{
    return m_urgency->button(int(urgency));
}

FieldNote::Urgency FieldCapturePanel::urgency() const
{
    const int checked = m_urgency->checkedId();
    // checkedId() is -1 when no segment is checked, and that case counts as Soon.
    return checked < 0 ? FieldNote::Urgency::Soon : FieldNote::Urgency(checked);
}

QWidget *FieldCapturePanel::noteRow(const QUuid &id) const
{
    // Null for a note that has no row at the moment.
    return m_rows.value(id);
}

// Builds a fresh note from the fields at the time of the call. Optional members stay unset where a
// field says nothing, and the issue is left for the caller: addPoint() fills it in at once,
// issueCreated() later.
FieldNote FieldCapturePanel::noteFromForm() const
{
    FieldNote note;
    note.text = m_text->toPlainText().trimmed();
    note.raisedAt = QDateTime::currentDateTimeUtc();
    // Who raised it stands as typed; only an empty field means nobody.
    if (!m_from->text().isEmpty())
        note.from = m_from->text();
    if (const QString customer = trimmedCustomer(m_customer->text()); !customer.isEmpty())
        note.customer = customer;
    // Index 0 is the "Kind" entry, which means none was chosen; the entries after it carry the
    // enum value as their data.
    if (m_kind->currentIndex() > 0)
        note.kind = FieldNote::Kind(m_kind->currentData().toInt());
    note.urgency = urgency();
    return note;
}

void FieldCapturePanel::addNewPoint()
{
    // The form is emptied only if the store took the note; a refused one stays in the fields with
    // nothing lost.
    if (m_in.notes.add(noteFromForm(), m_in.org))
        reset();
}

void FieldCapturePanel::addPoint(const IssueRecord &record)
{
    FieldNote note = noteFromForm();
    note.issue = linkedIssue(record);
    if (m_in.notes.add(note, m_in.org))
        reset();
}

void FieldCapturePanel::raiseNewPoint()
{
    // The raise function is optional, and a text of blanks alone gives nothing to write up.
    if (!m_in.raise || m_text->toPlainText().trimmed().isEmpty())
        return;
    // The note is fixed here and carried into the callback, so typing on while the issue is being
    // made doesn't alter what gets linked. The form keeps its text until the callback comes, so if
    // no issue is created the text is still there.
    const FieldNote note = noteFromForm();
    const QPointer<FieldCapturePanel> self(this);
    m_in.raise(note, this, [self, note](const FieldNote::LinkedIssue &issue) {
        if (self)
            self->issueCreated(note, issue);
    });
}

void FieldCapturePanel::link(const QUuid &id, const FieldNote::LinkedIssue &issue)
{
    // The lambda holds the issue by reference, so it relies on update() running it before
    // returning.
    m_in.notes.update(id, m_in.org, [&issue](FieldNote &note) { note.issue = issue; });
}

void FieldCapturePanel::issueCreated(const FieldNote &raising, const FieldNote::LinkedIssue &issue)
{
    // Two ways lead here. A note raised from its row is already in the store and just receives the
    // link. A note raised from the form isn't there yet, so it is stored together with its link
    // and the form is emptied. Looking up the id tells them apart and avoids a second copy.
    if (m_in.notes.note(raising.id, m_in.org)) {
        link(raising.id, issue);
        return;
    }
    FieldNote stored = raising;
    stored.issue = issue;
    m_in.notes.add(stored, m_in.org);
    reset();
}

void FieldCapturePanel::reset()
{
    // Clearing the text runs textChanged() as well, which disables both buttons and takes up the
    // query of the empty text. The calls below then drop the hits left over and draw the matches
    // again.
    m_text->clear();
    m_kind->setCurrentIndex(0);
    m_urgency->button(int(FieldNote::Urgency::Soon))->setChecked(true);
    m_hits.clear();
    refreshMatches();
    m_text->setFocus();
}

void FieldCapturePanel::textChanged()
{
    const bool blank = m_text->toPlainText().trimmed().isEmpty();
    m_add->setEnabled(!blank);
    // Raising needs a function to hand the note to as well as a text.
    m_raise->setEnabled(!blank && bool(m_in.raise));
    const QString query = captureQuery(m_text->toPlainText());
    // A key that leaves the query as it was leaves the matches too.
    if (query != m_query) {
        // Set before the two calls, since refreshMatches() reads it. startSearch() goes first so
        // that an emptied query has dropped its hits by the time matching runs. For other queries
        // the matches show at once with the hits at hand, and the search calls refreshMatches()
        // again when it is done.
        m_query = query;
        startSearch(query);
        refreshMatches();
    }
}

void FieldCapturePanel::startSearch(const QString &query)
{
    // A new query makes the pending one pointless. Cancelling it during its wait means that quick
    // typing doesn't start a search for each key.
    if (m_search)
        m_search->cancel();
    m_search.reset();
    if (query.isEmpty()) {
        m_hits.clear();
        // The version stands in for the hits in MatchInputs, so it has to go up wherever m_hits is
        // replaced for a new matching.
        ++m_hitsVersion;
        return;
    }
    // Without a text index the matches come from the query and the history alone.
    if (!m_in.textIndex)
        return;
    m_search = std::make_shared<CancellationToken>();
    const QPointer<FieldCapturePanel> self(this);
    // The lambda captures nothing and gets what it needs as parameters. A coroutine keeps its
    // parameters in its own frame, but captures belong to the lambda object, which is gone after
    // this statement while the coroutine is still waiting.
    async::detach(
        [](QPointer<FieldCapturePanel> panel, IssueTextIndex *index, QString org, QString text,
           CancellationToken token) -> QCoro::Task<> {
            try {
                // Keys at 0, 100 and 200 ms each start a wait of 150 ms. The first two waits are
                // cancelled by the key that follows, and one search starts at about 350 ms.
                co_await async::sleepFor(std::chrono::milliseconds(150), token);
            } catch (const CancelledError &) {
                co_return;
            }
            // The index is a plain pointer here, so it has to outlive the search.
            QList<IssueTextHit> found = co_await index->search(org, text, searchHitLimit);
            if (!panel)
                co_return;
            // The panel can be destroyed while the search is awaited, so the pointer is tested
            // after the await and before this first use.
            panel->m_hits = std::move(found);
            ++panel->m_hitsVersion;
            panel->refreshMatches();
        }(self, m_in.textIndex, m_in.org, query, *m_search),
        lcApp(), QStringLiteral("searching the issue texts for a field note"));
}

void FieldCapturePanel::refreshMatches()
{
    const IssueHistory *history = m_in.issues.history(m_in.org);
    // A history shorter than matchedAsideFrom is matched right here, and a longer one goes to the
    // worker so that typing isn't held up. An empty query and a missing history also take the
    // short way, and captureMatches() is then handed the null history as it is.
    if (m_query.isEmpty() || !history || history->issues.size() < matchedAsideFrom) {
        // A result still to come from a worker is older than this one.
        m_matchWork.invalidate();
        m_matchingOut = false;
        showMatches(captureMatches(m_query, m_hits, history));
        return;
    }
    // The worker reads copies: the history's records are shared, never copied, until the store
    // changes them. Keys typed meanwhile ask again; only the last one asked for lands.
    const MatchInputs inputs{m_query, m_in.issues.revision(m_in.org), m_hitsVersion};
    // The inputs stand for what the result depends on: the query, the revision of the history and
    // the version of the hits. Anything new that captureMatches() is given here needs a place in
    // them too. The first lambda must not touch the panel's members, as it runs on the worker; the
    // second one does, once the result has landed.
    const bool started = m_matchWork.request(
        this, inputs, [records = *history, query = m_query, hits = m_hits] { return captureMatches(query, hits, &records); },
        [this] {
            m_matchingOut = false;
            if (const QList<CaptureMatch> *landed = m_matchWork.value())
                showMatches(*landed);
        });
    // If request() started nothing, the flag stays as it was, since an earlier request may still
    // be under way.
    if (started)
        m_matchingOut = true;
}

namespace {

//! What a match's row shows: a row showing the same is kept for the next matches.
QString matchRowKey(const CaptureMatch &match)
{
    // The line breaks keep the parts apart. Without them id "1" with title "2x" would give the
    // same key as id "12" with title "x".
    QString key = match.record.id;
    key += u'\n';
    key += match.record.title;
    key += u'\n';
    key += issueText(match.record.repo, match.record.number);
    // The same condition and text as for the detail line in makeMatchRow(). Whatever that function
    // shows has to be part of the key, or a kept row would go on showing the old value.
    if (!match.record.statusChanges.isEmpty())
        key += QStringLiteral(" · ") + match.record.statusChanges.last().status;
    key += u'\n';
    key += match.snippet.value_or(QString());
    return key;
}

} // namespace

void FieldCapturePanel::showMatches(QList<CaptureMatch> matches)
{
    m_matches = std::move(matches);
    m_matchHeading->setVisible(!m_query.isEmpty());
    if (!m_query.isEmpty()) {
        const QString heading = m_matches.isEmpty()
            ? QStringLiteral("No open issue matches. Add it as a new point, or raise it as an issue.")
            : QStringLiteral("Already raised? Add the point to one of these");
        // Set only when it differs, so that typing on with the same outcome doesn't lay out the
        // wrapped heading again.
        if (m_matchHeading->text() != heading)
            m_matchHeading->setText(heading);
    }
    // Each row is a handful of widgets with wrapped and rich texts: a key that keeps most matches
    // makes only the new ones.
    QSet<QString> wanted;
    // With an empty query the set stays empty, and the loop below removes the rows there are.
    if (!m_query.isEmpty())
        for (const CaptureMatch &match : std::as_const(m_matches))
            wanted.insert(matchRowKey(match));
    for (auto row = m_matchRowOf.begin(); row != m_matchRowOf.end();) {
        if (wanted.contains(row.key())) {
            ++row;
            continue;
        }
        // A row may be removed from within its own click: its Add button runs addPoint(), then
        // reset(), refreshMatches() and showMatches(), which can arrive here while the button is
        // still sending its signal. Deleting has to wait for the event loop, and hiding takes the
        // row out of sight until then.
        row.value()->hide();
        row.value()->deleteLater();
        // erase() returns the next entry, so the iterator isn't advanced a second time.
        row = m_matchRowOf.erase(row);
    }
    placeMatchRows();
}

void FieldCapturePanel::placeMatchRows()
{
    // Deleting a layout item leaves its widget alone, so the rows survive and are added again
    // below in the order of the new matches.
    while (QLayoutItem *item = m_matchRows->takeAt(0))
        delete item;
    // The new rows are made one a turn, in order: all eight with their snippets held the window
    // past a frame and more on a busy machine.
    int made = 0;
    qsizetype placed = 0;
    if (!m_query.isEmpty())
        for (const CaptureMatch &match : std::as_const(m_matches)) {
            const QString key = matchRowKey(match);
            QWidget *row = m_matchRowOf.value(key);
            if (!row) {
                // Stops at the first row there is no time for instead of skipping it, so rows
                // appear from the top down. With one row a turn and matches A, B, C of which C is
                // kept, the first turn places A, and the second makes B and then places C.
                if (made == matchRowsPerTurn)
                    break;
                row = makeMatchRow(match);
                ++made;
                m_matchRowOf.insert(key, row);
            }
            m_matchRows->addWidget(row);
            row->setVisible(true);
            ++placed;
        }
    // Rows kept for matches further down wait out of sight until those before them are made.
    for (QWidget *row : std::as_const(m_matchRowOf))
        if (m_matchRows->indexOf(row) < 0)
            row->hide();
    // The flag allows one pending turn at a time, however often this is called before it runs. It
    // is cleared ahead of the call so that the next turn can ask for another. The callback reads
    // m_matches anew, so matches that changed in between are simply picked up, and with the panel
    // as its context the timer does nothing once the panel is gone.
    if (placed < (m_query.isEmpty() ? 0 : m_matches.size()) && !m_placingRows) {
        m_placingRows = true;
        QTimer::singleShot(0, this, [this] {
            m_placingRows = false;
            placeMatchRows();
        });
    }
}

QWidget *FieldCapturePanel::makeMatchRow(const CaptureMatch &match)
{
    auto *row = new RoundedFill(8, 0.08);
    row->setObjectName(QStringLiteral("match"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(8, 8, 8, 8);
    line->setSpacing(8);
    // The texts are the open button: the title wraps over at most two lines instead of being
    // cut to the width of one, and the whole rectangle takes the click.
    auto *opener = new QWidget;
    opener->setObjectName(QStringLiteral("open"));
    opener->setToolTip(QStringLiteral("Open it"));
    auto *texts = new QVBoxLayout(opener);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    // A copy, because the row and its click actions can outlast the list of matches they were made
    // from.
    const IssueRecord record = match.record;
    onClick(opener, [this, record] { openMatch(record); });
    kit::Label *title = kit::label(record.title, TextStyle::Callout, ThemeColor::TextPrimary)->wrapping();
    title->setObjectName(QStringLiteral("title"));
    // Two lines of text: a line spacing of 16 gives a limit of 32. Shorter titles take less.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2);
    title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    texts->addWidget(title);
    QString detail = issueText(record.repo, record.number);
    if (!record.statusChanges.isEmpty())
        detail += QStringLiteral(" · ") + record.statusChanges.last().status;
    texts->addWidget(kit::label(detail, TextStyle::Caption, ThemeColor::TextSecondary));
    if (match.snippet && !match.snippet->isEmpty()) {
        auto *snippet = new SnippetText(highlightedSnippet(*match.snippet), 2);
        snippet->setObjectName(QStringLiteral("snippet"));
        kit::setTextStyle(snippet, TextStyle::Caption, ThemeColor::TextSecondary);
        texts->addWidget(snippet);
    }
    // Aligned to the top along with the Add button, so the button stays level with the title when
    // the texts run over several lines.
    line->addWidget(opener, 1, Qt::AlignTop);
    auto *add = new QPushButton(QStringLiteral("Add"));
    add->setToolTip(QStringLiteral("Add the point, linked to this issue"));
    connect(add, &QPushButton::clicked, this, [this, record] { addPoint(record); });
    line->addWidget(add, 0, Qt::AlignTop);
    return row;
}

void FieldCapturePanel::showSetAside()
{
    const std::optional<QByteArray> kept = m_in.notes.setAside();
    if (!kept)
        return;
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("setAsideDialog"));
    dialog->setWindowTitle(QStringLiteral("Field Notes That Could Not Be Read"));
    // The dialog deletes itself on closing, whichever button closed it, so no pointer to it is
    // kept.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *column = new QVBoxLayout(dialog);
    column->addWidget(kit::label(QStringLiteral("This is what was stored, as it was. Copy what you need before you delete it."),
                                 TextStyle::Body, ThemeColor::TextSecondary)->wrapping());
    auto *text = new QPlainTextEdit(dialog);
    text->setObjectName(QStringLiteral("setAsideText"));
    text->setReadOnly(true);
    // Bytes that aren't valid UTF-8 show as replacement characters. That concerns the display
    // alone; the kept bytes aren't changed.
    text->setPlainText(QString::fromUtf8(*kept));
    column->addWidget(text, 1);
    auto *buttons = new QHBoxLayout;
    auto *discard = new QPushButton(QStringLiteral("Delete Kept Copy"), dialog);
    discard->setObjectName(QStringLiteral("discardSetAside"));
    // The dialog is a child of the panel and the context of the connection, so the captured panel
    // is still there when the button is clicked.
    connect(discard, &QPushButton::clicked, dialog, [this, dialog] {
        m_in.notes.discardSetAside();
        dialog->accept();
    });
    buttons->addWidget(discard);
    buttons->addStretch();
    auto *close = new QPushButton(QStringLiteral("Close"), dialog);
    // Return closes the dialog instead of deleting the kept copy.
    close->setDefault(true);
    connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    buttons->addWidget(close);
    column->addLayout(buttons);
    dialog->resize(520, 360);
    // Modal to its window but opened with show(), so this function returns at once and doesn't run
    // an event loop of its own.
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
}

void FieldCapturePanel::refreshNotes()
{
    const QList<FieldNote> notes = m_in.notes.notes(m_in.org);
    // The arrow in the customer field goes away while there are no names to offer.
    m_customerChoices->setVisible(!m_in.notes.customers(m_in.org).isEmpty());
    m_open = sortedOpenNotes(notes);
    // The day begins at local midnight although raisedAt is taken in UTC. QDateTime compares
    // moments, so the two can be mixed.
    const QDateTime todayStart = QDate::currentDate().startOfDay();
    m_done = dealtWithToday(notes, todayStart);
    clearLayout(m_noteRows);
    // The map holds plain pointers to the rows just cleared, so it is emptied with them and filled
    // again by makeNoteRow().
    m_rows.clear();
    // What the disk does not hold is said here, where the notes are taken down.
    if (const std::optional<QString> unsaved = m_in.notes.saveError()) {
        // The function passed last lets the user try the save again from the banner.
        auto *banner = new Banner(QStringLiteral("Not saved. ") + *unsaved, QStringLiteral("exclamationmark.octagon.fill"),
                                  theme::color(ThemeColor::Red), [this] { m_in.notes.retrySave(); });
        banner->wrapping();
        banner->setObjectName(QStringLiteral("notesNotSaved"));
        m_noteRows->addWidget(banner);
    }
    // Independent of the banner above: both can show at once, and they come before the notes so
    // that they are seen first.
    if (m_in.notes.setAside()) {
        auto *banner = new Banner(QStringLiteral("Some field notes could not be read. What was stored is kept as it was."),
                                  QStringLiteral("exclamationmark.triangle.fill"), theme::color(ThemeColor::Orange));
        banner->wrapping();
        banner->setObjectName(QStringLiteral("notesSetAside"));
        m_noteRows->addWidget(banner);
        auto *show = new kit::LinkButton(QStringLiteral("Show What Was Kept"));
        show->setObjectName(QStringLiteral("showSetAside"));
        connect(show, &QPushButton::clicked, this, &FieldCapturePanel::showSetAside);
        m_noteRows->addWidget(show, 0, Qt::AlignLeft);
    }
    m_noteRows->addWidget(sectionHeader(QStringLiteral("From the field"), m_open.size()));
    if (m_open.isEmpty())
        m_noteRows->addWidget(kit::label(QStringLiteral("Nothing open. What's heard goes above, and stays until it's dealt with."),
                                         TextStyle::Body, ThemeColor::TextSecondary)->wrapping());
    for (const FieldNote &note : std::as_const(m_open))
        m_noteRows->addWidget(makeNoteRow(note, false));
    if (!m_done.isEmpty()) {
        m_noteRows->addWidget(sectionHeader(QStringLiteral("Dealt with today"), m_done.size()));
        for (const FieldNote &note : std::as_const(m_done))
            m_noteRows->addWidget(makeNoteRow(note, true));
    }
    // Takes up spare height at the end, so that a few notes stay at the top instead of spreading
    // out.
    m_noteRows->addStretch(1);
}

UrgencyStripe::UrgencyStripe(std::optional<FieldNote::Urgency> urgency, QWidget *parent)
    : QWidget(parent)
    , m_urgency(urgency)
{
    setObjectName(QStringLiteral("urgencyStripe"));
    setFixedWidth(3);
    // Fixed in width and expanding in height, so the stripe runs down the whole row however many
    // lines the note has.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

QColor UrgencyStripe::fill() const
{
    // An empty optional equals neither value, so a note without an urgency falls through to amber,
    // the same as Soon.
    if (m_urgency == FieldNote::Urgency::Urgent)
        return chart::red();
    if (m_urgency == FieldNote::Urgency::Whenever)
        return theme::color(ThemeColor::TextSecondary);
    return chart::amber();
}

void UrgencyStripe::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill());
    painter.drawRoundedRect(QRectF(rect()), 2, 2);
}

QWidget *FieldCapturePanel::makeNoteRow(const FieldNote &note, bool done)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 3, 0, 3);
    line->setSpacing(8);
    line->addWidget(new UrgencyStripe(note.urgency));
    auto *box = new QCheckBox;
    // Set before the signal is connected, so showing a finished note doesn't report a change to
    // the store.
    box->setChecked(done);
    box->setToolTip(done ? QStringLiteral("Open it again") : QStringLiteral("Dealt with"));
    const QUuid id = note.id;
    // The tick goes to the store and nothing is moved here; the row changes sections when the
    // store's signal brings refreshNotes() round.
    connect(box, &QCheckBox::toggled, this, [this, id](bool on) { m_in.notes.setDone(id, on, m_in.org); });
    line->addWidget(box, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    kit::Label *text = kit::label(note.text, TextStyle::Body, done ? ThemeColor::TextSecondary : ThemeColor::TextPrimary)->wrapping();
    text->setObjectName(QStringLiteral("noteText"));
    // A text typed as <b> is shown as it stands instead of being taken for markup. The caption's
    // parts are set the same way.
    text->setTextFormat(Qt::PlainText);
    if (done) {
        QFont struck = text->font();
        struck.setStrikeOut(true);
        text->setFont(struck);
    }
    texts->addWidget(text);

    // Kind, customer, who passed it on and when, each only when the note has it; the date always.
    auto *caption = new QHBoxLayout;
    caption->setSpacing(6);
    // Returns the label so that a caller can style it further, as is done for the customer.
    const auto part = [caption](const QString &name, const QString &shown) {
        kit::Label *label = kit::label(shown, TextStyle::Caption, ThemeColor::TextSecondary);
        label->setObjectName(name);
        label->setTextFormat(Qt::PlainText);
        caption->addWidget(label, 0, Qt::AlignVCenter);
        return label;
    };
    if (note.kind) {
        caption->addWidget(new kit::SymbolView(symbol(*note.kind), theme::color(ThemeColor::TextSecondary),
                                               theme::textSize(TextStyle::Caption)),
                           0, Qt::AlignVCenter);
        part(QStringLiteral("kind"), label(*note.kind));
    }
    if (note.customer) {
        QLabel *customer = part(QStringLiteral("customer"), *note.customer);
        QFont medium = customer->font();
        medium.setWeight(QFont::Medium);
        customer->setFont(medium);
    }
    if (note.from)
        part(QStringLiteral("from"), QStringLiteral("from ") + *note.from);
    // Worked out once when the row is built, so it stays as it is until the next refresh.
    part(QStringLiteral("raised"), raisedText(note.raisedAt, QDateTime::currentDateTimeUtc(), QTimeZone::systemTimeZone(), QLocale()));
    caption->addStretch(1);
    texts->addLayout(caption);

    if (note.issue) {
        const FieldNote::LinkedIssue issue = *note.issue;
        // The symbol is drawn from the program's own set: the fonts at hand have no link glyph.
        auto *link = new QWidget;
        link->setObjectName(QStringLiteral("linkLine"));
        auto *linkRow = new QHBoxLayout(link);
        linkRow->setContentsMargins(0, 0, 0, 0);
        linkRow->setSpacing(4);
        auto *linkSymbol = new kit::SymbolView(QStringLiteral("link"), theme::color(ThemeColor::Link),
                                               theme::textSize(TextStyle::Caption));
        linkSymbol->setObjectName(QStringLiteral("linkSymbol"));
        linkRow->addWidget(linkSymbol, 0, Qt::AlignVCenter);
        // Kept to one line and cut to the room left, so that a long title never pushes the row's
        // menu off the panel.
        kit::Label *linkText = kit::label(QString(), TextStyle::Caption, ThemeColor::Link);
        linkText->setObjectName(QStringLiteral("link"));
        linkText->setName(issueText(issue.repo, issue.number) + QStringLiteral(" ") + issue.title);
        linkRow->addWidget(linkText, 1);
        onClick(link, [this, issue] {
            if (m_in.navigate)
                m_in.navigate(selectionOf(m_in.org, issue.id, issue.number, issue.title, issue.repo, issue.url));
        });
        texts->addWidget(link);
    }
    line->addLayout(texts, 1);
    line->addSpacing(4);

    auto *more = new QToolButton;
    more->setObjectName(QStringLiteral("noteActions"));
    more->setIcon(Symbols::icon(QStringLiteral("ellipsis.circle")));
    more->setToolTip(QStringLiteral("More"));
    more->setAutoRaise(true);
    // The button has no action of its own, so a press opens the menu without delay.
    more->setPopupMode(QToolButton::InstantPopup);
    more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    auto *menu = new QMenu(more);
    // The menu belongs to the button, so the captured button is there whenever this entry is
    // chosen. The note is a copy from when the row was built.
    menu->addAction(QStringLiteral("Link to Issue"), this, [this, note, more] { openLinkPopover(note, more); });
    QAction *raise = menu->addAction(QStringLiteral("Raise as Issue"), this, [this, note] {
        if (!m_in.raise)
            return;
        const QPointer<FieldCapturePanel> self(this);
        m_in.raise(note, this, [self, note](const FieldNote::LinkedIssue &issue) {
            if (self)
                self->issueCreated(note, issue);
        });
    });
    // A note that has an issue can't be raised again until it is unlinked, and without a raise
    // function the entry stays disabled.
    raise->setEnabled(!note.issue && m_in.raise);
    if (note.issue)
        menu->addAction(QStringLiteral("Unlink Issue"), this,
                        [this, id] { m_in.notes.update(id, m_in.org, [](FieldNote &n) { n.issue.reset(); }); });
    menu->addSeparator();
    QMenu *urgencies = menu->addMenu(QStringLiteral("Urgency"));
    for (FieldNote::Urgency urgency : allUrgencies())
        urgencies->addAction(label(urgency), this, [this, id, urgency] {
            m_in.notes.update(id, m_in.org, [urgency](FieldNote &n) { n.urgency = urgency; });
        });
    menu->addSeparator();
    kit::addDestructiveAction(menu, QStringLiteral("Remove"), this, [this, id] { m_in.notes.remove(id, m_in.org); });
    more->setMenu(menu);
    line->addWidget(more, 0, Qt::AlignTop);
    // Lets noteRow() find the row, through which openLinkPopover() reaches the button to open
    // under.
    m_rows.insert(id, row);
    return row;
}

namespace {

// Starts one past Qt::UserRole because the items keep the record's id under Qt::UserRole itself.
enum LinkRole { NumberRole = Qt::UserRole + 1, RepoRole };

//! A row of the link-issue popover: the number, the title on one line and the repository's short
//! name, painted rather than made of widgets. The name is drawn whole; the title gives way to it.
class LinkCandidateDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem panel = option;
        initStyleOption(&panel, index);
        // With the text removed, the style draws just the row's background with its selection and
        // hover, and the texts are painted by hand below.
        panel.text.clear();
        QStyle *style = panel.widget ? panel.widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, panel.widget);
        // The inset of 6 on either side is counted again as 12 in the width worked out in
        // openLinkPopover(), so the two have to agree.
        const LinkRowParts parts = linkRowParts(option.rect.adjusted(6, 0, -6, 0), index.data(NumberRole).toString(),
                                                index.data(Qt::DisplayRole).toString(), index.data(RepoRole).toString(),
                                                option.fontMetrics);
        // The view uses one painter for its rows, so the font and pen changed here have to be put
        // back.
        painter->save();
        painter->setFont(option.font);
        const QColor secondary = theme::color(ThemeColor::TextSecondary);
        painter->setPen(secondary);
        // Digits of one width, so that the numbers down the list line up.
        painter->setFont(kit::withMonospacedDigits(option.font));
        painter->drawText(parts.number, Qt::AlignLeft | Qt::AlignVCenter, index.data(NumberRole).toString());
        painter->setFont(option.font);
        painter->setPen(theme::color(ThemeColor::TextPrimary));
        painter->drawText(parts.title, Qt::AlignLeft | Qt::AlignVCenter, parts.titleShown);
        painter->setPen(secondary);
        painter->drawText(parts.repo, Qt::AlignRight | Qt::AlignVCenter, index.data(RepoRole).toString());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // The width is 0 because the list decides it. The height depends on the font alone: a font
        // 16 high gives rows of 24.
        return {0, option.fontMetrics.height() + 8};
    }
};

} // namespace

QDialog *FieldCapturePanel::openLinkPopover(const FieldNote &note, QWidget *anchor)
{
    // Without an anchor the popover looks for the menu button of the note's row, and if the note
    // has no row it opens by the panel itself.
    if (!anchor)
        if (QWidget *row = noteRow(note.id))
            anchor = row->findChild<QToolButton *>(QStringLiteral("noteActions"));
    if (!anchor)
        anchor = this;
    // As a popup it closes on a click outside, and on closing it deletes itself.
    auto *popover = new QDialog(this, Qt::Popup);
    popover->setObjectName(QStringLiteral("linkIssuePopover"));
    popover->setAttribute(Qt::WA_DeleteOnClose);
    // A dialog draws no frame of its own: the popover's edge is a framed panel filling it.
    auto *outer = new QVBoxLayout(popover);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panelFrame = new QFrame(popover);
    panelFrame->setObjectName(QStringLiteral("popoverFrame"));
    panelFrame->setFrameShape(QFrame::StyledPanel);
    outer->addWidget(panelFrame);
    auto *stack = new QVBoxLayout(panelFrame);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(8);
    auto *searchField = new FilterSearchField(QStringLiteral("Find an issue"));
    searchField->setObjectName(QStringLiteral("linkSearch"));
    QLineEdit *search = searchField->field();
    auto *results = new QListWidget;
    results->setObjectName(QStringLiteral("results"));
    results->setItemDelegate(new LinkCandidateDelegate(results));
    // Lets the list measure one row for all of them, which holds as long as the delegate's
    // sizeHint() doesn't depend on the index.
    results->setUniformItemSizes(true);
    results->setFixedSize(linkListWidth, 320);
    results->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stack->addWidget(searchField, 0, Qt::AlignLeft);
    stack->addWidget(results);
    // Below the control that opened it, its trailing edge on the control's, and kept on the screen.
    const QPointer<QWidget> under(anchor);
    // The notes can be rebuilt while the popover is open, which takes the anchor away with its
    // row. The guarded pointer is then null and the panel serves as the anchor.
    const auto place = [popover, under, this] {
        screenfit::placePopover(popover, under ? under.data() : this);
    };
    const auto fill = [this, results, search, popover, place] {
        results->clear();
        const QFontMetrics metrics(results->font());
        int needed = 0;
        for (const IssueRecord *record : linkCandidates(m_in.issues.history(m_in.org), search->text())) {
            auto *item = new QListWidgetItem(record->title);
            // The id is kept and not the record's address, because the history may change while
            // the popover is open. The pick looks the record up again.
            item->setData(Qt::UserRole, record->id);
            item->setData(NumberRole, u'#' + QString::number(record->number));
            item->setData(RepoRole, repoShortName(record->repo));
            item->setData(Qt::AccessibleTextRole, issueText(record->repo, record->number) + u' ' + record->title);
            item->setToolTip(record->title);
            results->addItem(item);
            needed = std::max(needed, linkRowWidth(item->data(NumberRole).toString(), item->data(RepoRole).toString(), metrics));
        }
        // Wider, never narrower, when a repository's name would leave the title too little room;
        // no wider than the screen.
        const int bar = results->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, results);
        // Room for the widest row, its insets, a scroll bar and the frame. A needed width of 400
        // with a bar of 16 and a frame of 1 gives 400 + 12 + 16 + 2 = 430, so a list of 380 grows
        // to 430 and one of 450 stays. On a screen 1280 wide the limit below is 1232.
        int width = std::max(results->width(), needed + 12 + bar + 2 * results->frameWidth());
        if (const QRect area = screenfit::availableArea(results); area.isValid())
            width = std::min(width, area.width() - 48);
        // Growing only keeps the popover from changing its width back and forth as the search is
        // typed. Before the first show there is nothing to move, and place() is called separately
        // then.
        if (width > results->width()) {
            results->setFixedWidth(width);
            popover->adjustSize();
            if (popover->isVisible())
                place();
        }
    };
    connect(search, &QLineEdit::textChanged, popover, fill);
    // The popover may outlive the panel by a few turns while a page is let go of piece by piece.
    connect(&m_in.issues, &IssueStore::historyChanged, popover, [this, fill, panel = QPointer<QWidget>(this)](const QString &login) {
        // The panel is tested first because m_in is read through it.
        if (panel && login == m_in.org)
            fill();
    });
    const QUuid id = note.id;
    const auto pick = [this, popover, id](QListWidgetItem *item) {
        // If the history or the issue has gone since the list was filled, nothing is linked and
        // the popover just closes.
        if (const IssueHistory *history = m_in.issues.history(m_in.org))
            if (const auto found = history->issues.constFind(item->data(Qt::UserRole).toString()); found != history->issues.cend())
                link(id, linkedIssue(*found));
        popover->close();
    };
    connect(results, &QListWidget::itemClicked, popover, pick);
    connect(results, &QListWidget::itemActivated, popover, pick);
    // Filling comes before placing, since it can widen the list and the position depends on the
    // size.
    fill();
    place();
    popover->show();
    // The frame is known once shown.
    place();
    search->setFocus();
    // The popover frees itself on closing, so a caller must not delete it or rely on the pointer
    // after that.
    return popover;
}

} // namespace fieldnotes
