#include "fieldnotes/views/PrioritisationPage.h"

#include "dates/WorkWeek.h"
#include "harness/HarnessConfig.h"
#include "investments/InvestmentConfig.h"
#include "metrics/Measurable.h"
#include "metrics/MetricGoals.h"
#include "metrics/RecapCadence.h"
#include "org/RepoProject.h"
#include "platform/Symbols.h"

#include "fieldnotes/PrioritisationFigures.h"
#include "fieldnotes/views/WriteIssueSheet.h"
#include "boards/BoardWrites.h"
#include "boards/ProjectItems.h"
#include "boards/ProjectStore.h"
#include "claude/ClaudeRunner.h"
#include "github/AuthStore.h"
#include "github/IssueWrites.h"
#include "foundation/Async.h"
#include "foundation/AsyncGuard.h"
#include "foundation/CalendarDays.h"
#include "foundation/Errors.h"
#include "foundation/Logging.h"
#include "issues/IssueReference.h"
#include "issues/IssueStore.h"
#include "issues/IssueTextSync.h"
#include "issues/IssueViews.h"
#include "issues/IssueWorkflow.h"
#include "issues/ItemSelections.h"
#include "issuetext/IssueTextIndex.h"
#include "metrics/MetricsWindow.h"
#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "shell/TeamChoice.h"
#include "platform/Preferences.h"
#include "platform/Theme.h"
#include "shell/Shell.h"
#include "storage/HiddenStore.h"
#include "storage/HideableRow.h"
#include "storage/SyncActivity.h"
#include "github/GitHubHosts.h"
#include "ui/AvatarCache.h"
#include "ui/Banner.h"
#include "ui/ChartPalette.h"
#include "workload/IssueLookup.h"
#include "ui/Kit.h"
#include "ui/ShownRebuild.h"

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
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>

namespace fieldnotes {

namespace {

inline const PageId prioritisationPage{QStringLiteral("Prioritisation")};

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        else if (QLayout *inner = item->layout())
            clearLayout(inner);
        delete item;
    }
}

QString issueText(const QString &repo, qint64 number)
{
    return repoShortName(repo) + u'#' + QString::number(number);
}

DetailSelection selectionOf(const QString &org, const QString &id, qint64 number, const QString &title,
                            const QString &repo, const QUrl &url)
{
    return IssueReferenceSelection{IssueReference{org, id, number, title, repo, url}};
}

QWidget *sectionHeader(const QString &title, qsizetype count, QWidget *trailing = nullptr)
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 8, 0, 2);
    row->setSpacing(6);
    row->addWidget(kit::label(title, TextStyle::Headline));
    row->addWidget(kit::label(QString::number(count), TextStyle::Body, ThemeColor::TextSecondary));
    row->addStretch(1);
    if (trailing)
        row->addWidget(trailing);
    return header;
}

} // namespace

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
    connect(&m_in.issues, &IssueStore::historyChanged, popover, [this, fill](const QString &login) {
        if (login == m_in.org)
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

// --- The page ------------------------------------------------------------------------------------

PrioritisationPage::PrioritisationPage(Inputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_in(std::move(inputs))
{
    if (!m_in.now)
        m_in.now = [] { return QDateTime::currentDateTimeUtc(); };
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(14, 8, 14, 8);
    top->setSpacing(8);
    m_headerBar = new QWidget;
    auto *bar = new QHBoxLayout(m_headerBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addStretch(1);
    bar->addWidget(kit::label(QStringLiteral("Committed date"), TextStyle::Callout));
    m_datePicker = new QComboBox;
    m_datePicker->setToolTip(QStringLiteral("The board's date field that says when an issue is committed to"));
    m_datePicker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(m_datePicker, &QComboBox::activated, this, [this](int index) {
        m_in.preferences.setValue(dateFieldKey(m_in.environment.org), m_datePicker->itemText(index));
        rebuild();
    });
    bar->addWidget(m_datePicker);
    top->addWidget(m_headerBar, 1);
    m_present = new QToolButton;
    m_present->setText(QStringLiteral("Present"));
    m_present->setIcon(Symbols::icon(QStringLiteral("rectangle.on.rectangle")));
    m_present->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_present->setCheckable(true);
    m_present->setChecked(presenting());
    m_present->setToolTip(presentHelp(presenting()));
    connect(m_present, &QToolButton::toggled, this, &PrioritisationPage::setPresenting);
    top->addWidget(m_present);
    outer->addLayout(top);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setObjectName(QStringLiteral("headerDivider"));
    outer->addWidget(divider);

    m_stack = new QStackedWidget;
    auto *notice = new QWidget;
    auto *noticeColumn = new QVBoxLayout(notice);
    noticeColumn->addStretch(1);
    QLabel *noticeTitle = kit::label(QStringLiteral("No board"), TextStyle::Title2);
    noticeTitle->setAlignment(Qt::AlignCenter);
    noticeColumn->addWidget(noticeTitle);
    QLabel *noticeText = kit::label(
        QStringLiteral("Pick the board issues move across in the org's Settings, under Issues, for triage and committed dates."),
        TextStyle::Body, ThemeColor::TextSecondary);
    noticeText->setAlignment(Qt::AlignCenter);
    noticeText->setWordWrap(true);
    noticeColumn->addWidget(noticeText);
    noticeColumn->addStretch(1);
    m_stack->addWidget(notice);

    m_split = new QSplitter(Qt::Horizontal);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumWidth(420);
    auto *content = new QWidget;
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(14, 8, 14, 14);
    scroll->setWidget(content);
    m_split->addWidget(scroll);
    m_panel = new FieldCapturePanel({m_in.notes, m_in.issues, m_in.preferences, m_in.textIndex, m_in.environment.org,
                                     m_in.environment.navigate, m_in.raise});
    m_panel->setMinimumWidth(340);
    m_panel->setMaximumWidth(640);
    m_split->addWidget(m_panel);
    m_split->setStretchFactor(0, 1);
    m_stack->addWidget(m_split);
    outer->addWidget(m_stack, 1);

    const QString org = m_in.environment.org;
    // The stores' changes come in bursts and often while another page is in front.
    auto *soon = new ShownRebuild(this, [this] { rebuild(); });
    const auto follow = [soon, org](const QString &changed) {
        if (changed == org)
            soon->request();
    };
    connect(&m_in.issues, &IssueStore::historyChanged, this, follow);
    // Only the settings the page's figures read: a field view's layout passes by.
    m_in.configs.follow<HarnessSettings, AuthoringSettings, GoalSettings, RecapSettings, ScorecardSettings,
        RepoProjectSettings, IssueWorkflowSettings, InvestmentSettings, WorkWeekSettings>(this, follow);
    connect(&m_in.notes, &FieldNotesStore::changed, this, follow);
    connect(&m_in.hidden, &HiddenStore::keysChanged, soon, &ShownRebuild::request);
    if (m_in.environment.team)
        connect(m_in.environment.team, &TeamChoice::changed, soon, &ShownRebuild::request);
    rebuild();
}

PrioritisationPage::~PrioritisationPage() = default;

std::optional<qint64> PrioritisationPage::board() const
{
    const auto &workflow = m_in.configs.config(m_in.environment.org).get<IssueWorkflowSettings>().issueWorkflow;
    if (!workflow || !workflow->projectNumber)
        return std::nullopt;
    return *workflow->projectNumber;
}

QString PrioritisationPage::dateField() const
{
    return m_in.preferences.stringValue(dateFieldKey(m_in.environment.org), QStringLiteral("Committed"));
}

bool PrioritisationPage::presenting() const
{
    return m_in.preferences.boolValue(presentingKey, false);
}

QString PrioritisationPage::presentHelp(bool presenting)
{
    return presenting ? QStringLiteral("Back to working: capture and search")
                      : QStringLiteral("For sharing on screen: the summary larger, capture and search put away");
}

void PrioritisationPage::setPresenting(bool on)
{
    m_in.preferences.setValue(presentingKey, on);
    if (m_present->isChecked() != on)
        m_present->setChecked(on);
    m_present->setToolTip(presentHelp(on));
    rebuild();
}

QString PrioritisationPage::state() const
{
    return m_stack->currentIndex() == 0 ? QStringLiteral("No board") : QStringLiteral("page");
}

void PrioritisationPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_synced) {
        m_synced = true;
        syncOnAppearance();
    }
}

void PrioritisationPage::syncOnAppearance()
{
    const qint64 days = chosenMetricsWindow(m_in.preferences, m_in.environment.windowId).fetchDays(QDateTime::currentDateTimeUtc());
    async::detach(
        [](IssueStore *issues, IssueTextSync *text, QString org, int span) -> QCoro::Task<> {
            co_await issues->sync(org, span, false);
            if (text)
                co_await text->sync(org);
        }(&m_in.issues, m_in.textSync, m_in.environment.org, int(days)),
        lcApp(), QStringLiteral("syncing the issues for the prioritisation page"));
}

void PrioritisationPage::startTriage()
{
    if (!m_in.triage || m_triage.isEmpty())
        return;
    QStringList ids;
    for (const IssueRecord *record : m_triage.mid(0, triageBatch))
        ids.append(record->id);
    m_in.triage(m_in.environment.org, ids, this);
}

PrioritisationIssueRow PrioritisationPage::issueRow(const IssueRecord &record, const QString &status,
                                                   const std::optional<QDateTime> &due,
                                                   const std::optional<QDateTime> &opened, RowFormat &format) const
{
    // Made for every triage and committed issue at each rebuild (thousands on a large
    // organisation): the address is read once, and the dates go through the formats and zone read
    // once per rebuild rather than the system's locale and time zone asked again per row.
    PrioritisationIssueRow row;
    row.id = record.id;
    row.title = record.title;
    row.url = record.url.toUrl();
    row.destination = selectionOf(m_in.environment.org, record.id, record.number, record.title, record.repo, row.url);
    row.caption = record.repo.section(u'/', -1) + u'#' + QString::number(record.number) + QStringLiteral(" · ") + status;
    if (!record.labels.isEmpty())
        row.caption += QStringLiteral(" · ") + record.labels.mid(0, 3).join(QStringLiteral(", "));
    if (due) {
        const DueLabel label = dueLabel(*due, format.now, format.zone, format.locale);
        row.trailing = label.text;
        row.trailingStyle = TextStyle::Callout;
        row.trailingColor = label.tone == DueLabel::Tone::Overdue ? ThemeColor::Red
                          : label.tone == DueLabel::Tone::Soon    ? ThemeColor::Orange
                                                                  : ThemeColor::TextSecondary;
        row.trailingHelp = format.locale.toString(dates::calendarDayOf(*due), QLocale::LongFormat);
    } else if (opened) {
        const QDateTime local = opened->toTimeZone(format.zone);
        const QDate day = local.date();
        auto text = format.dayTexts.find(day);
        if (text == format.dayTexts.end())
            text = format.dayTexts.insert(day, format.locale.toString(day, format.dayFormat));
        row.trailing = *text;
        row.openedHelp = local;
    }
    return row;
}

PrioritisationIssueRow PrioritisationPage::shippedRow(const Shipped &shipped, bool present) const
{
    const IssueRecord &record = shipped.record;
    PrioritisationIssueRow row;
    row.id = record.id;
    row.title = record.title;
    row.titleColor = ThemeColor::TextPrimary;
    row.titleStyle = present ? TextStyle::Title3 : TextStyle::Body;
    row.captionStyle = present ? TextStyle::Callout : TextStyle::Caption;
    row.titleLines = 2;
    row.destination = selectionOf(m_in.environment.org, record.id, record.number, record.title, record.repo, record.url.toUrl());
    row.url = record.url.toUrl();
    if (!shipped.category) {
        QColor none = theme::color(ThemeColor::TextSecondary);
        none.setAlphaF(none.alphaF() * 0.4f);
        row.bar = none;
    } else {
        const int slot = shipped.category->slot;
        row.bar = slot >= 0 && slot <= 7 ? chart::paletteColor(slot) : chart::neutralColor();
    }
    row.caption = issueText(record.repo, record.number);
    if (shipped.category)
        row.caption += QStringLiteral(" \u00b7 ") + shipped.category->name;
    if (record.closedAt)
        row.caption += QStringLiteral(" \u00b7 ") + QLocale().toString(record.closedAt->toLocalTime().time(), QLocale::ShortFormat);
    const QUrl webRoot = github::webUrl(m_in.preferences);
    const OrgSnapshot *snapshot = m_in.orgs ? m_in.orgs->snapshot(m_in.environment.org) : nullptr;
    for (const QString &login : record.assignees) {
        const Person person = snapshot ? workload::personFor(*snapshot, login, webRoot)
                                       : Person{login, std::nullopt, workload::defaultAvatarUrl(webRoot, login)};
        row.people.append(login);
        row.pictures.append(person.avatarUrl ? person.avatarUrl->toUrl() : QUrl());
    }
    row.avatarSize = present ? 24 : 18;
    return row;
}

PrioritisationIssueList *PrioritisationPage::issueList()
{
    PrioritisationIssueList::MenuItems elsewhere;
    if (m_in.environment.addOpenElsewhere)
        elsewhere = [add = m_in.environment.addOpenElsewhere](QMenu &menu, const DetailSelection &destination) {
            add(menu, destination);
        };
    return new PrioritisationIssueList(
        m_in.hidden,
        [this](const DetailSelection &destination) {
            if (m_in.environment.navigate)
                m_in.environment.navigate(destination);
        },
        std::move(elsewhere));
}

void PrioritisationPage::rebuild()
{
    if (m_rebuilding)
        return;
    m_rebuilding = true;
    const QString org = m_in.environment.org;
    const bool present = presenting();
    const std::optional<qint64> number = board();
    m_headerBar->setVisible(!present);
    if (QWidget *divider = findChild<QWidget *>(QStringLiteral("headerDivider")))
        divider->setVisible(!present);
    m_stack->setCurrentIndex(number ? 1 : 0);
    m_datePicker->setVisible(bool(number));
    if (auto *pickerLabel = qobject_cast<QWidget *>(m_headerBar->layout()->itemAt(1)->widget()))
        pickerLabel->setVisible(bool(number));
    m_panel->setVisible(!present);
    if (!number) {
        m_rebuilding = false;
        return;
    }

    const OrgConfig &config = m_in.configs.config(org);
    const IssueHistory *history = m_in.issues.history(org);
    const QList<const IssueRecord *> open = openIssues(history, config, m_in.hidden.keys(),
                                               m_in.teamMembers ? m_in.teamMembers() : std::nullopt);
    const QString field = dateField();
    m_datePicker->clear();
    m_datePicker->addItems(dateFieldChoices(open, *number, field));
    m_datePicker->setCurrentText(field);

    PrioritisationInputs inputs;
    if (history)
        for (const IssueRecord &record : history->issues)
            inputs.issues.append(&record);
    inputs.config = &config;
    inputs.hiddenKeys = m_in.hidden.keys();
    inputs.notes = m_in.notes.notes(org);
    inputs.board = *number;
    inputs.dateField = field;
    inputs.now = m_in.now();
    m_figures = prioritisationFigures(inputs);
    m_triage = triageIssues(open, *number);
    m_committed = committedIssues(open, *number, field);

    clearLayout(m_list);
    m_tileValues.clear();
    m_tileCaptions.clear();
    m_list->setSpacing(present ? 28 : 18);
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    for (const OverviewTile &tile : overviewTiles(m_figures)) {
        auto *box = new QFrame;
        box->setFrameShape(QFrame::StyledPanel);
        auto *column = new QVBoxLayout(box);
        column->addWidget(kit::label(tile.title, TextStyle::Caption, ThemeColor::TextSecondary));
        QLabel *value = kit::label(QString::number(tile.value), present ? TextStyle::LargeTitle : TextStyle::Title, tile.color);
        column->addWidget(value);
        QLabel *caption = kit::label(tile.caption, TextStyle::Caption, ThemeColor::TextSecondary);
        column->addWidget(caption);
        m_tileValues.append(value);
        m_tileCaptions.append(caption);
        tiles->addWidget(box);
    }
    tiles->addStretch(1);
    m_list->addLayout(tiles);

    auto *cards = new QHBoxLayout;
    cards->setSpacing(16);
    const auto card = [this, present](const QString &title, const QList<Shipped> &shipped, const QString &subtitle) {
        auto *box = new QFrame;
        box->setFrameShape(QFrame::StyledPanel);
        auto *column = new QVBoxLayout(box);
        const int inset = present ? 18 : 14;
        column->setContentsMargins(inset, inset, inset, inset);
        column->setSpacing(10);
        auto *head = new QHBoxLayout;
        head->setSpacing(8);
        head->addWidget(kit::label(title, present ? TextStyle::Title2 : TextStyle::Headline));
        head->addWidget(kit::label(QString::number(shipped.size()) + QStringLiteral(" shipped"), TextStyle::Body, ThemeColor::TextSecondary));
        head->addStretch(1);
        head->addWidget(kit::label(subtitle, TextStyle::Caption, ThemeColor::TextSecondary));
        column->addLayout(head);
        PrioritisationIssueList *list = nullptr;
        if (shipped.isEmpty()) {
            column->addWidget(kit::label(QStringLiteral("Nothing completed yet."), TextStyle::Body, ThemeColor::TextSecondary));
        } else {
            // One view over the card's rows, painted as they come into sight, however many shipped.
            list = new PrioritisationIssueList(
                m_in.hidden,
                [this](const DetailSelection &destination) {
                    if (m_in.environment.navigate)
                        m_in.environment.navigate(destination);
                },
                {}, box, PrioritisationIssueList::Kind::Shipped, m_in.avatars);
            QList<PrioritisationIssueRow> rows;
            rows.reserve(shipped.size());
            for (const Shipped &one : shipped)
                rows.append(shippedRow(one, present));
            list->setRows(std::move(rows));
            column->addWidget(list);
        }
        column->addStretch(1);
        return std::pair{box, list};
    };
    const auto [earlier, earlierList] = card(m_figures.dayLabel, m_figures.earlierShipped, m_figures.earlierDateText);
    const auto [today, todayList] = card(m_figures.todayTitle, m_figures.todayShipped, QStringLiteral("Since midnight"));
    earlierList ? earlierList->setObjectName(QStringLiteral("prioritisationShippedEarlier")) : void();
    todayList ? todayList->setObjectName(QStringLiteral("prioritisationShippedToday")) : void();
    m_earlierShippedView = earlierList;
    m_todayShippedView = todayList;
    cards->addWidget(earlier, 1);
    cards->addWidget(today, 1);
    m_list->addLayout(cards);

    m_triageButton = nullptr;
    if (!m_triage.isEmpty() && m_in.triage) {
        m_triageButton = new QPushButton(QStringLiteral("Triage"));
        m_triageButton->setToolTip(
            QStringLiteral("Claude suggests the board fields, investment category and whether it suits an agent, for the newest ")
            + QString::number(std::min<qsizetype>(m_triage.size(), triageBatch)) + QStringLiteral("; you pick what to apply"));
        connect(m_triageButton, &QPushButton::clicked, this, &PrioritisationPage::startTriage);
    }
    m_list->addWidget(sectionHeader(QStringLiteral("Triage"), m_triage.size(), m_triageButton));
    m_triageEmpty = nullptr;
    if (m_triage.isEmpty()) {
        m_triageEmpty = kit::label(history ? QStringLiteral("Nothing to triage: every open issue has a Status.")
                                           : QStringLiteral("Loading issues."),
                                   TextStyle::Body, ThemeColor::TextSecondary);
        m_list->addWidget(m_triageEmpty);
    }
    // One view per list however long it is: a row of widgets per issue made thousands of widgets
    // on a large organisation and took seconds to build and lay out at every change.
    RowFormat format;
    format.now = m_in.now();
    QList<PrioritisationIssueRow> triageRows;
    triageRows.reserve(m_triage.size());
    for (const IssueRecord *record : std::as_const(m_triage))
        triageRows.append(issueRow(*record, record->fieldsInProject(*number) ? QStringLiteral("No status") : QStringLiteral("Not on the board"),
                                   std::nullopt, record->createdAt, format));
    m_triageView = nullptr;
    if (!triageRows.isEmpty()) {
        m_triageView = issueList();
        m_triageView->setObjectName(QStringLiteral("prioritisationTriage"));
        m_triageView->setRows(std::move(triageRows));
        m_list->addWidget(m_triageView);
    }

    m_list->addWidget(sectionHeader(field, m_committed.size()));
    m_committedEmpty = nullptr;
    if (m_committed.isEmpty()) {
        m_committedEmpty = kit::label(QStringLiteral("No open issue has ") + field + QStringLiteral(" set on the board."),
                                      TextStyle::Body, ThemeColor::TextSecondary);
        m_committedEmpty->setTextFormat(Qt::PlainText);
        m_list->addWidget(m_committedEmpty);
    }
    QList<PrioritisationIssueRow> committedRows;
    committedRows.reserve(m_committed.size());
    for (const auto &[record, date] : std::as_const(m_committed))
        committedRows.append(
            issueRow(*record, boardStatus(*record, *number).value_or(QStringLiteral("No status")), date, std::nullopt, format));
    m_committedView = nullptr;
    if (!committedRows.isEmpty()) {
        m_committedView = issueList();
        m_committedView->setObjectName(QStringLiteral("prioritisationCommitted"));
        m_committedView->setRows(std::move(committedRows));
        m_list->addWidget(m_committedView);
    }
    m_list->addStretch(1);
    m_rebuilding = false;
}

// --- Registration -------------------------------------------------------------------------------

namespace {

//! The members of the team the window chose, as the organisation's snapshot knows them.
std::function<std::optional<QSet<QString>>()> teamOf(Shell &shell, const QString &org, QPointer<const TeamChoice> choice)
{
    return [&shell, org, choice]() -> std::optional<QSet<QString>> {
        if (!choice || !choice->id())
            return std::nullopt;
        if (const OrgSnapshot *snapshot = shell.get<OrgStore>().snapshot(org))
            for (const Team &team : snapshot->teams)
                if (team.id == *choice->id())
                    return QSet<QString>(team.members.begin(), team.members.end());
        return std::nullopt;
    };
}

//! Writes a note up in the write-issue sheet: Claude drafts through the runner, the board add
//! goes through the boards' writes. Creating waits for the GitHub write of new issues; until it is
//! given, the sheet drafts but "Create Issue" stays disabled.
RaiseIssue raiseThroughSheet(Shell &shell, const QString &org)
{
    return [&shell, org](const FieldNote &note, QWidget *over, std::function<void(const FieldNote::LinkedIssue &)> created) {
        std::function<QCoro::Task<QString>(QString)> ask;
        if (claude::ClaudeRunner *runner = shell.find<claude::ClaudeRunner>())
            ask = [runner](QString prompt) -> QCoro::Task<QString> {
                claude::RunRequest request;
                request.prompt = std::move(prompt);
                co_return co_await runner->run(std::move(request));
            };
        auto addToBoard = [&shell, org](qint64 board, QString issueId) -> QCoro::Task<> {
            const std::optional<GitHubAPI> api = shell.get<AuthStore>().api();
            if (!api)
                throw AppError(QStringLiteral("not signed in"));
            auto adding = boardwrites::addToOpenBoard(*api, shell.get<ProjectStore>(), org, board, std::move(issueId));
            co_await std::move(adding);
        };
        // Creating needs an account; without one the sheet offers no Create.
        std::function<QCoro::Task<WriteIssueSheet::Made>(QString, QString, QString, QStringList)> create;
        if (shell.get<AuthStore>().api()) {
            create = [&shell](QString repo, QString title, QString body, QStringList labels) -> QCoro::Task<WriteIssueSheet::Made> {
                const std::optional<GitHubAPI> api = shell.get<AuthStore>().api();
                if (!api)
                    throw AppError(QStringLiteral("not signed in"));
                auto creating = github::createIssue(*api, std::move(repo), std::move(title), std::move(body), std::move(labels));
                const github::CreatedIssue made = co_await std::move(creating);
                co_return WriteIssueSheet::Made{made.id, made.number, made.url, made.unknownLabels};
            };
        }
        auto *sheet = new WriteIssueSheet({shell.get<IssueStore>(), shell.get<OrgConfigStore>(), org, note, std::move(created),
                                           std::move(ask), std::move(create), std::move(addToBoard)},
                                          over);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
    };
}

} // namespace

void registerFeature(Shell &shell)
{
    FieldNotesStore &store = shell.adopt(std::make_unique<FieldNotesStore>(shell.get<Preferences>()));
    // The footer's "Not saved" names the notes too, wherever the window is.
    if (SyncActivity *activity = shell.find<SyncActivity>())
        QObject::connect(&store, &FieldNotesStore::storageChanged, activity, [activity, &store] {
            activity->setUnsaved(QStringLiteral("Field notes"), store.saveError());
        });
    shell.pages().add({prioritisationPage, [&shell, &store](const PageEnvironment &environment, QWidget *parent) -> QWidget * {
                           IssueViews *views = shell.find<IssueViews>();
                           std::function<void(const QString &, const QStringList &, QWidget *)> triage;
                           if (views && views->triage)
                               triage = views->triage;
                           return new PrioritisationPage({store, shell.get<IssueStore>(), shell.get<OrgConfigStore>(),
                                                          shell.get<HiddenStore>(), shell.get<Preferences>(),
                                                          shell.find<IssueTextIndex>(), shell.find<IssueTextSync>(),
                                                          environment, triage, raiseThroughSheet(shell, environment.org),
                                                          teamOf(shell, environment.org, environment.team), {},
                                                          shell.find<OrgStore>(), shell.find<AvatarCache>()},
                                                         parent);
                       }});
}

} // namespace fieldnotes
