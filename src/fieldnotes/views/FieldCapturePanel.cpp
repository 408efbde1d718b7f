#include "fieldnotes/views/PrioritisationPage.h"

#include "fieldnotes/views/PrioritisationParts.h"

#include "foundation/Async.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Errors.h"
#include "foundation/Logging.h"
#include "issues/IssueStore.h"
#include "issuetext/IssueTextIndex.h"
#include "platform/Preferences.h"
#include "platform/Theme.h"
#include "ui/Banner.h"
#include "ui/ChartPalette.h"
#include "ui/Kit.h"

#include <QMouseEvent>
#include <QComboBox>
#include <QDialog>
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
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace fieldnotes {

// --- The capture panel ----------------------------------------------------------------------------

FieldCapturePanel::FieldCapturePanel(Inputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_in(std::move(inputs))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *form = new QWidget;
    auto *stack = new QVBoxLayout(form);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->addWidget(kit::label(QStringLiteral("Find and add"), TextStyle::Headline));
    header->addStretch(1);
    m_from = new QLineEdit(m_in.preferences.stringValue(fromKey, defaultFrom));
    m_from->setPlaceholderText(QStringLiteral("From"));
    m_from->setMaximumWidth(110);
    m_from->setToolTip(QStringLiteral("Who's raising it; kept for the next note"));
    connect(m_from, &QLineEdit::textChanged, this, [this](const QString &text) { m_in.preferences.setValue(fromKey, text); });
    header->addWidget(m_from);
    stack->addLayout(header);

    m_text = new QPlainTextEdit;
    m_text->setPlaceholderText(QStringLiteral("What's being raised? Matching issues show as you type"));
    m_text->setTabChangesFocus(true);
    m_text->setMaximumHeight(m_text->fontMetrics().lineSpacing() * 6 + 20);
    m_text->installEventFilter(this);
    connect(m_text, &QPlainTextEdit::textChanged, this, &FieldCapturePanel::textChanged);
    stack->addWidget(m_text);

    m_matchHeading = kit::label(QString(), TextStyle::Caption, ThemeColor::TextSecondary)->wrapping();
    QFont headingFont = m_matchHeading->font();
    headingFont.setWeight(QFont::DemiBold);
    m_matchHeading->setFont(headingFont);
    m_matchHeading->hide();
    stack->addWidget(m_matchHeading);
    m_matchRows = new QVBoxLayout;
    m_matchRows->setSpacing(6);
    stack->addLayout(m_matchRows);

    auto *customerRow = new QHBoxLayout;
    customerRow->setSpacing(8);
    m_customer = new QLineEdit;
    m_customer->setPlaceholderText(QStringLiteral("Customer"));
    customerRow->addWidget(m_customer, 1);
    m_customers = new QToolButton;
    m_customers->setText(QStringLiteral("▾"));
    m_customers->setPopupMode(QToolButton::InstantPopup);
    m_customers->setAutoRaise(true);
    m_customers->setMenu(new QMenu(m_customers));
    connect(m_customers->menu(), &QMenu::aboutToShow, this, [this] {
        QMenu *menu = m_customers->menu();
        menu->clear();
        for (const QString &name : m_in.notes.customers(m_in.org).mid(0, 20))
            menu->addAction(kit::buttonText(name), this, [this, name] { m_customer->setText(name); });
    });
    customerRow->addWidget(m_customers);
    m_kind = new QComboBox;
    m_kind->setAccessibleName(QStringLiteral("Kind"));
    m_kind->addItem(QStringLiteral("Kind"));
    for (FieldNote::Kind kind : allKinds())
        m_kind->addItem(label(kind), int(kind));
    customerRow->addWidget(m_kind);
    stack->addLayout(customerRow);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_urgency = new QComboBox;
    m_urgency->setAccessibleName(QStringLiteral("Urgency"));
    for (FieldNote::Urgency urgency : allUrgencies())
        m_urgency->addItem(label(urgency), int(urgency));
    m_urgency->setCurrentIndex(int(FieldNote::Urgency::Soon));
    actions->addWidget(m_urgency);
    actions->addStretch(1);
    m_raise = new QPushButton(QStringLiteral("Raise as Issue"));
    m_raise->setToolTip(QStringLiteral("Write it up as a new issue, with Claude's draft"));
    connect(m_raise, &QPushButton::clicked, this, &FieldCapturePanel::raiseNewPoint);
    actions->addWidget(m_raise);
    m_add = new QPushButton(QStringLiteral("Add as New Point"));
    m_add->setDefault(true);
    m_add->setToolTip(QStringLiteral("Add it to the points from the field, linked to nothing yet (Ctrl+Return)"));
    connect(m_add, &QPushButton::clicked, this, &FieldCapturePanel::addNewPoint);
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, &FieldCapturePanel::addNewPoint);
    actions->addWidget(m_add);
    stack->addLayout(actions);
    outer->addWidget(form);

    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    outer->addWidget(divider);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget;
    m_noteRows = new QVBoxLayout(list);
    m_noteRows->setContentsMargins(14, 4, 14, 14);
    m_noteRows->setSpacing(0);
    scroll->setWidget(list);
    outer->addWidget(scroll, 1);

    connect(&m_in.notes, &FieldNotesStore::changed, this, [this](const QString &org) {
        if (org == m_in.org)
            refreshNotes();
    });
    connect(&m_in.notes, &FieldNotesStore::storageChanged, this, &FieldCapturePanel::refreshNotes);
    connect(&m_in.issues, &IssueStore::historyChanged, this, [this](const QString &login) {
        if (login == m_in.org)
            refreshMatches();
    });
    textChanged();
    refreshNotes();
    m_text->setFocus();
}

FieldCapturePanel::~FieldCapturePanel()
{
    if (m_search)
        m_search->cancel();
}

bool FieldCapturePanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_text && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && !(key->modifiers() & (Qt::ShiftModifier | Qt::AltModifier))) {
            addNewPoint();
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        auto *widget = qobject_cast<QWidget *>(watched);
        const auto action = m_clicks->constFind(watched);
        if (widget && action != m_clicks->cend() && mouse->button() == Qt::LeftButton
            && widget->rect().contains(mouse->position().toPoint())) {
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
    const std::weak_ptr<QHash<QObject *, std::function<void()>>> clicks = m_clicks;
    connect(widget, &QObject::destroyed, [clicks](QObject *gone) {
        if (const auto alive = clicks.lock())
            alive->remove(gone);
    });
}

void FieldCapturePanel::openMatch(const IssueRecord &record)
{
    if (m_in.navigate)
        m_in.navigate(selectionOf(m_in.org, record.id, record.number, record.title, record.repo, record.url.toUrl()));
}

QWidget *FieldCapturePanel::noteRow(const QUuid &id) const
{
    return m_rows.value(id);
}

FieldNote FieldCapturePanel::noteFromForm() const
{
    FieldNote note;
    note.text = m_text->toPlainText();
    note.raisedAt = QDateTime::currentDateTimeUtc();
    const QString from = m_from->text().trimmed();
    if (!from.isEmpty())
        note.from = from;
    const QString customer = m_customer->text().trimmed();
    if (!customer.isEmpty())
        note.customer = customer;
    if (m_kind->currentIndex() > 0)
        note.kind = FieldNote::Kind(m_kind->currentData().toInt());
    note.urgency = FieldNote::Urgency(m_urgency->currentData().toInt());
    return note;
}

void FieldCapturePanel::addNewPoint()
{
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
    if (!m_in.raise || m_text->toPlainText().trimmed().isEmpty())
        return;
    const FieldNote note = noteFromForm();
    const QPointer<FieldCapturePanel> self(this);
    m_in.raise(note, this, [self, note](const FieldNote::LinkedIssue &issue) {
        if (self)
            self->issueCreated(note, issue);
    });
}

void FieldCapturePanel::link(const QUuid &id, const FieldNote::LinkedIssue &issue)
{
    m_in.notes.update(id, m_in.org, [&issue](FieldNote &note) { note.issue = issue; });
}

void FieldCapturePanel::issueCreated(const FieldNote &raising, const FieldNote::LinkedIssue &issue)
{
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
    m_text->clear();
    m_kind->setCurrentIndex(0);
    m_urgency->setCurrentIndex(int(FieldNote::Urgency::Soon));
    m_hits.clear();
    refreshMatches();
    m_text->setFocus();
}

void FieldCapturePanel::textChanged()
{
    const bool blank = m_text->toPlainText().trimmed().isEmpty();
    m_add->setEnabled(!blank);
    m_raise->setEnabled(!blank && bool(m_in.raise));
    const QString query = captureQuery(m_text->toPlainText());
    if (query != m_query) {
        m_query = query;
        startSearch(query);
    }
    refreshMatches();
}

void FieldCapturePanel::startSearch(const QString &query)
{
    if (m_search)
        m_search->cancel();
    m_search.reset();
    if (query.isEmpty()) {
        m_hits.clear();
        return;
    }
    if (!m_in.textIndex)
        return;
    m_search = std::make_shared<CancellationToken>();
    const QPointer<FieldCapturePanel> self(this);
    async::detach(
        [](QPointer<FieldCapturePanel> panel, IssueTextIndex *index, QString org, QString text,
           CancellationToken token) -> QCoro::Task<> {
            try {
                co_await async::sleepFor(std::chrono::milliseconds(150), token);
            } catch (const CancelledError &) {
                co_return;
            }
            QList<IssueTextHit> found = co_await index->search(org, text, searchHitLimit);
            if (!panel)
                co_return;
            panel->m_hits = std::move(found);
            panel->refreshMatches();
        }(self, m_in.textIndex, m_in.org, query, *m_search),
        lcApp(), QStringLiteral("searching the issue texts for a field note"));
}

void FieldCapturePanel::refreshMatches()
{
    m_matches = captureMatches(m_query, m_hits, m_in.issues.history(m_in.org));
    clearLayout(m_matchRows);
    m_matchHeading->setVisible(!m_query.isEmpty());
    if (m_query.isEmpty())
        return;
    m_matchHeading->setText(m_matches.isEmpty()
                                ? QStringLiteral("No open issue matches. Add it as a new point, or raise it as an issue.")
                                : QStringLiteral("Already raised? Add the point to one of these"));
    for (const CaptureMatch &match : std::as_const(m_matches)) {
        auto *row = new QFrame;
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
        const IssueRecord record = match.record;
        onClick(opener, [this, record] { openMatch(record); });
        kit::Label *title = kit::label(record.title, TextStyle::Callout, ThemeColor::Link)->wrapping();
        title->setObjectName(QStringLiteral("title"));
        title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2);
        title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        texts->addWidget(title);
        QString detail = issueText(record.repo, record.number);
        if (!record.statusChanges.isEmpty())
            detail += QStringLiteral(" · ") + record.statusChanges.last().status;
        texts->addWidget(kit::label(detail, TextStyle::Caption, ThemeColor::TextSecondary));
        if (match.snippet && !match.snippet->isEmpty()) {
            QLabel *snippet = kit::label(QString(), TextStyle::Caption, ThemeColor::TextSecondary);
            snippet->setTextFormat(Qt::RichText);
            snippet->setText(snippetHtml(highlightedSnippet(*match.snippet)));
            snippet->setWordWrap(true);
            texts->addWidget(snippet);
        }
        line->addWidget(opener, 1, Qt::AlignTop);
        auto *add = new QPushButton(QStringLiteral("Add"));
        add->setToolTip(QStringLiteral("Add the point, linked to this issue"));
        connect(add, &QPushButton::clicked, this, [this, record] { addPoint(record); });
        line->addWidget(add, 0, Qt::AlignTop);
        m_matchRows->addWidget(row);
    }
}

void FieldCapturePanel::showSetAside()
{
    const std::optional<QByteArray> kept = m_in.notes.setAside();
    if (!kept)
        return;
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("setAsideDialog"));
    dialog->setWindowTitle(QStringLiteral("Field Notes That Could Not Be Read"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *column = new QVBoxLayout(dialog);
    column->addWidget(kit::label(QStringLiteral("This is what was stored, as it was. Copy what you need before you delete it."),
                                 TextStyle::Body, ThemeColor::TextSecondary)->wrapping());
    auto *text = new QPlainTextEdit(dialog);
    text->setObjectName(QStringLiteral("setAsideText"));
    text->setReadOnly(true);
    text->setPlainText(QString::fromUtf8(*kept));
    column->addWidget(text, 1);
    auto *buttons = new QHBoxLayout;
    auto *discard = new QPushButton(QStringLiteral("Delete Kept Copy"), dialog);
    discard->setObjectName(QStringLiteral("discardSetAside"));
    connect(discard, &QPushButton::clicked, dialog, [this, dialog] {
        m_in.notes.discardSetAside();
        dialog->accept();
    });
    buttons->addWidget(discard);
    buttons->addStretch();
    auto *close = new QPushButton(QStringLiteral("Close"), dialog);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    buttons->addWidget(close);
    column->addLayout(buttons);
    dialog->resize(520, 360);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
}

void FieldCapturePanel::refreshNotes()
{
    const QList<FieldNote> notes = m_in.notes.notes(m_in.org);
    m_open = sortedOpenNotes(notes);
    const QDateTime todayStart = QDate::currentDate().startOfDay();
    m_done = dealtWithToday(notes, todayStart);
    clearLayout(m_noteRows);
    m_rows.clear();
    // What the disk does not hold is said here, where the notes are taken down.
    if (const std::optional<QString> unsaved = m_in.notes.saveError()) {
        auto *banner = new Banner(QStringLiteral("Not saved. ") + *unsaved, QStringLiteral("exclamationmark.octagon.fill"),
                                  theme::color(ThemeColor::Red), [this] { m_in.notes.retrySave(); });
        banner->setObjectName(QStringLiteral("notesNotSaved"));
        m_noteRows->addWidget(banner);
    }
    if (m_in.notes.setAside()) {
        auto *banner = new Banner(QStringLiteral("Some field notes could not be read. What was stored is kept as it was."),
                                  QStringLiteral("exclamationmark.triangle.fill"), theme::color(ThemeColor::Orange));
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
    m_noteRows->addStretch(1);
}

QWidget *FieldCapturePanel::makeNoteRow(const FieldNote &note, bool done)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 3, 0, 3);
    line->setSpacing(8);
    auto *box = new QCheckBox;
    box->setChecked(done);
    box->setToolTip(done ? QStringLiteral("Open it again") : QStringLiteral("Dealt with"));
    const QUuid id = note.id;
    connect(box, &QCheckBox::toggled, this, [this, id](bool on) { m_in.notes.setDone(id, on, m_in.org); });
    line->addWidget(box, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *text = kit::label(note.text, TextStyle::Body, done ? ThemeColor::TextSecondary : ThemeColor::TextPrimary)->wrapping();
    text->setTextFormat(Qt::PlainText);
    texts->addWidget(text);
    QStringList detail;
    if (note.urgency)
        detail.append(label(*note.urgency));
    if (note.kind)
        detail.append(label(*note.kind));
    if (note.customer)
        detail.append(*note.customer);
    if (note.from)
        detail.append(QStringLiteral("from ") + *note.from);
    detail.append(QLocale().toString(note.raisedAt.toLocalTime().date(), QLocale::ShortFormat));
    QLabel *caption = kit::label(detail.join(QStringLiteral(" · ")), TextStyle::Caption, ThemeColor::TextSecondary);
    caption->setTextFormat(Qt::PlainText);
    texts->addWidget(caption);
    if (note.issue) {
        const FieldNote::LinkedIssue issue = *note.issue;
        // Kept to one line and cut to the room left, so that a long title never pushes the row's
        // menu off the panel.
        kit::Label *linkLine = kit::label(QString(), TextStyle::Caption, ThemeColor::Link);
        linkLine->setObjectName(QStringLiteral("link"));
        linkLine->setName(QStringLiteral("🔗 ") + issueText(issue.repo, issue.number) + QStringLiteral(" ") + issue.title);
        onClick(linkLine, [this, issue] {
            if (m_in.navigate)
                m_in.navigate(selectionOf(m_in.org, issue.id, issue.number, issue.title, issue.repo, issue.url));
        });
        texts->addWidget(linkLine);
    }
    line->addLayout(texts, 1);

    auto *more = new QToolButton;
    more->setText(QStringLiteral("…"));
    more->setAutoRaise(true);
    more->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(more);
    if (note.issue)
        menu->addAction(QStringLiteral("Unlink Issue"), this,
                        [this, id] { m_in.notes.update(id, m_in.org, [](FieldNote &n) { n.issue.reset(); }); });
    else
        menu->addAction(QStringLiteral("Link to Issue"), this, [this, note] { openLinkPopover(note); });
    if (m_in.raise && !note.issue)
        menu->addAction(QStringLiteral("Raise as Issue"), this, [this, note] {
            const QPointer<FieldCapturePanel> self(this);
            m_in.raise(note, this, [self, note](const FieldNote::LinkedIssue &issue) {
                if (self)
                    self->issueCreated(note, issue);
            });
        });
    QMenu *urgencies = menu->addMenu(QStringLiteral("Urgency"));
    for (FieldNote::Urgency urgency : allUrgencies()) {
        QAction *action = urgencies->addAction(label(urgency), this, [this, id, urgency] {
            m_in.notes.update(id, m_in.org, [urgency](FieldNote &n) { n.urgency = urgency; });
        });
        action->setCheckable(true);
        action->setChecked(note.urgency == urgency);
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("Remove"), this, [this, id] { m_in.notes.remove(id, m_in.org); });
    more->setMenu(menu);
    line->addWidget(more, 0, Qt::AlignTop);
    m_rows.insert(id, row);
    return row;
}

QDialog *FieldCapturePanel::openLinkPopover(const FieldNote &note)
{
    auto *popover = new QDialog(this, Qt::Popup);
    popover->setObjectName(QStringLiteral("linkIssuePopover"));
    popover->setAttribute(Qt::WA_DeleteOnClose);
    auto *stack = new QVBoxLayout(popover);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(8);
    auto *search = new QLineEdit;
    search->setPlaceholderText(QStringLiteral("Find an issue"));
    search->setClearButtonEnabled(true);
    auto *results = new QListWidget;
    results->setObjectName(QStringLiteral("results"));
    results->setFixedSize(460, 320);
    results->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stack->addWidget(search);
    stack->addWidget(results);
    const auto fill = [this, results, search] {
        results->clear();
        for (const IssueRecord *record : linkCandidates(m_in.issues.history(m_in.org), search->text())) {
            auto *item = new QListWidgetItem;
            item->setData(Qt::UserRole, record->id);
            item->setData(Qt::AccessibleTextRole, issueText(record->repo, record->number) + u' ' + record->title);
            auto *row = new QWidget;
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(6, 3, 6, 3);
            QLabel *number = kit::label(u'#' + QString::number(record->number), TextStyle::Body, ThemeColor::TextSecondary);
            line->addWidget(number);
            kit::Label *title = kit::label(QString(), TextStyle::Body);
            title->setName(record->title);
            line->addWidget(title, 1);
            line->addWidget(kit::label(repoShortName(record->repo), TextStyle::Body, ThemeColor::TextSecondary));
            item->setSizeHint(row->sizeHint());
            results->addItem(item);
            results->setItemWidget(item, row);
        }
    };
    connect(search, &QLineEdit::textChanged, popover, fill);
    // The popover may outlive the panel by a few turns while a page is let go of piece by piece.
    connect(&m_in.issues, &IssueStore::historyChanged, popover, [this, fill, panel = QPointer<QWidget>(this)](const QString &login) {
        if (panel && login == m_in.org)
            fill();
    });
    const QUuid id = note.id;
    const auto pick = [this, popover, id](QListWidgetItem *item) {
        if (const IssueHistory *history = m_in.issues.history(m_in.org))
            if (const auto found = history->issues.constFind(item->data(Qt::UserRole).toString()); found != history->issues.cend())
                link(id, linkedIssue(*found));
        popover->close();
    };
    connect(results, &QListWidget::itemClicked, popover, pick);
    connect(results, &QListWidget::itemActivated, popover, pick);
    fill();
    popover->adjustSize();
    popover->move(mapToGlobal(QPoint(0, 0)));
    popover->show();
    search->setFocus();
    return popover;
}

} // namespace fieldnotes
