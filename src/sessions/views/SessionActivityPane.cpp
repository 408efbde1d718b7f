/*
 * Shows a session's figures, plans, review findings, fellow agents and activity in one scrolling
 * column, and sends the user's answer to a plan to the session. Store signals queue a rebuild(),
 * which reads the session and its transcript again and replaces the whole content instead of
 * updating single rows. The plan field and the action buttons are made once and moved into each
 * new content, so typed text and connections last. While it builds, rebuild() also records the
 * titles, rows and findings as text, which the accessors return. Requests for a review or a helper
 * go to the issue's main session, even from a helper's pane.
 */
#include "sessions/views/SessionActivityPane.h"

#include "claude/QuestionField.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "sessions/SessionAgents.h"
#include "sessions/SessionPullRequests.h"
#include "sessions/SessionStore.h"
#include "sessions/views/NotSentNote.h"
#include "sessions/views/ActivityRow.h"
#include "sessions/views/HelperSheet.h"
#include "sessions/views/PlanSheet.h"
#include "sessions/views/SessionCard.h"
#include "sessions/views/SessionTabBar.h"
#include "ui/ChartPalette.h"
#include "ui/CodeFont.h"
#include "ui/Kit.h"
#include "ui/PathLabel.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Returns the box and hands its inner layout back through body, which is a reference: the caller's
// pointer then leads to the section begun last, and rows added to it land there. The title is also
// the box's object name.
QWidget *section(const QString &title, QVBoxLayout *&body, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(title);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(6);
    column->addWidget(kit::label(title, TextStyle::Headline, ThemeColor::TextPrimary, box));
    body = new QVBoxLayout;
    body->setSpacing(4);
    column->addLayout(body);
    return box;
}

// The row has no parent until the caller adds it to a layout, so it must be added for its widgets
// to be placed and for the row to be freed.
QHBoxLayout *valueRow(const QString &label, QWidget *value, QWidget *parent)
{
    auto *row = new QHBoxLayout;
    row->addWidget(kit::label(label, TextStyle::Body, ThemeColor::TextPrimary, parent));
    row->addStretch(1);
    row->addWidget(value);
    return row;
}

} // namespace

// The text goes in as typed, after a heading and an empty line: "Use one table" becomes that
// heading, a blank line and "Use one table".
QString SessionActivityPane::planChangesText(const QString &changes)
{
    return QStringLiteral("Changes to the plan before you start:\n\n") + changes;
}

SessionActivityPane::SessionActivityPane(const SessionsEnvironment &environment, const CodeSession &session, QWidget *parent)
    : QWidget(parent)
    , m_environment(environment)
    , m_session(session)
{
    setObjectName(QStringLiteral("activityPane"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(m_scroll);
    // Below the content, which is made again on every change.
    m_notSent = new NotSentNote(this);
    m_notSent->setContentsMargins(12, 4, 12, 8);
    outer->addWidget(m_notSent);

    // From here on come the controls that outlast a rebuild. They start as children of the pane
    // and have to exist before the first rebuild() at the end of the constructor, which moves them
    // into the content.
    m_planChanges = new QuestionField(this);
    m_planChanges->setMaximumLines(4);
    m_planChanges->setPlaceholderText(QStringLiteral("What to change in the plan"));
    m_planChanges->setToolTip(QStringLiteral("What claude should change in its plan (Return sends it, Shift+Return starts a new line)"));
    connect(m_planChanges, &QuestionField::returnPressed, this, &SessionActivityPane::requestChanges);
    m_planChanges->hide();
    m_requestChanges = new QPushButton(QStringLiteral("Request Changes"), this);
    m_requestChanges->setToolTip(QStringLiteral("Send claude what to change in the plan before it starts"));
    m_requestChanges->hide();
    m_approve = new QPushButton(QStringLiteral("Approve Plan"), this);
    m_approve->setDefault(true);
    m_approve->setToolTip(QStringLiteral("Tell claude to go ahead with the plan"));
    m_approve->hide();
    // The reviewer runs without the editing tools but keeps Bash: it needs git to read the
    // changes, so it can still run commands, and the tooltip says so.
    m_review = new QPushButton(QStringLiteral("Review the Changes"), this);
    m_review->setToolTip(QStringLiteral("Start a second agent that reads the changes and reports findings you can send back; "
                                        "it can't edit files, but it can still run commands"));
    m_addHelper = new QPushButton(QStringLiteral("Add Helper"), this);
    m_addHelper->setToolTip(QStringLiteral("Another agent on this issue, in the same folder and branch, with a job of its own"));
    m_addToComments = new QPushButton(QStringLiteral("Add to Comments"), this);
    m_addToComments->setToolTip(QStringLiteral("Add them to the comments on the session's changes, to read over and send to it from Changes"));
    m_addToComments->hide();

    connect(m_planChanges, &QPlainTextEdit::textChanged, this, [this] {
        // Needs a running terminal and more than white space. This handler follows the typing;
        // rebuild() applies the same rule again when the terminal starts or stops.
        m_requestChanges->setEnabled(m_environment.store.isTerminalRunning(m_session.id)
                                     && !m_planChanges->toPlainText().trimmed().isEmpty());
    });
    connect(m_requestChanges, &QPushButton::clicked, this, &SessionActivityPane::requestChanges);
    connect(m_approve, &QPushButton::clicked, this, &SessionActivityPane::approvePlan);
    connect(m_review, &QPushButton::clicked, this, &SessionActivityPane::reviewChanges);
    connect(m_addHelper, &QPushButton::clicked, this, &SessionActivityPane::addHelper);
    connect(m_addToComments, &QPushButton::clicked, this, &SessionActivityPane::addToComments);

    SessionStore &store = m_environment.store;
    // One rebuild for a burst of changes, and only for changes of this issue's agents.
    const auto later = [this] {
        if (m_rebuildQueued)
            return;
        // The flag lets the first change of a burst set the timer and the others pass. It is
        // cleared before rebuild() runs, so a change signalled during the rebuild queues another
        // one. With the pane as its context, the timer's call is dropped if the pane is destroyed
        // first.
        m_rebuildQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_rebuildQueued = false;
            rebuild();
        });
    };
    // Takes the session itself, its main session and that one's other helpers. In the pane of
    // helper B under main session A, a change of A, B or A's helper C rebuilds; one of an
    // unrelated session doesn't. An id the store doesn't know can still match as the pane's own.
    const auto ofThisIssue = [this, later](const QUuid &id) {
        const CodeSession *changed = m_environment.store.session(id);
        const std::optional<CodeSession> main = mainSession();
        if (id == m_session.id || (main && id == main->id) || (changed && main && changed->parentID == main->id))
            later();
    };
    connect(&store, &SessionStore::transcriptsChanged, this, ofThisIssue);
    connect(&store, &SessionStore::statesChanged, this, ofThisIssue);
    connect(&store, &SessionStore::terminalsChanged, this, ofThisIssue);
    // Connected without the filter, so any change of the session list rebuilds; a helper added or
    // removed alters the list of agents.
    connect(&store, &SessionStore::sessionsChanged, this, later);
    rebuild();
}

// The parent's copy for a helper, and the pane's own session when there is no parent or the store
// doesn't have it. There is a value on both paths, which is why callers dereference it without a
// check.
std::optional<CodeSession> SessionActivityPane::mainSession() const
{
    if (m_session.parentID)
        if (const CodeSession *parent = m_environment.store.session(*m_session.parentID))
            return *parent;
    return m_session;
}

// Like the three accessors below, returns what the last rebuild() recorded, so a queued change
// isn't in it yet.
QStringList SessionActivityPane::sectionTitles() const
{
    return m_titles;
}

QList<std::pair<QString, QString>> SessionActivityPane::summaryRows() const
{
    return m_summary;
}

QList<std::pair<QString, QString>> SessionActivityPane::agentRows() const
{
    return m_agents;
}

QStringList SessionActivityPane::findingTexts() const
{
    return m_findings;
}

// Works in a fixed order: refresh the data, take the lasting controls out of the old content,
// build the new one, swap it in, then restore the scroll position and the focus. Changing that
// order can delete a control or lose the place.
void SessionActivityPane::rebuild()
{
    SessionStore &store = m_environment.store;
    // If the store no longer has the session, the last known copy stays and is shown.
    if (const CodeSession *stored = store.session(m_session.id))
        m_session = *stored;
    const auto found = store.transcripts().constFind(m_session.id);
    // A copy, so the loops below don't depend on the store's own container staying as it is.
    const std::optional<SessionTranscript> transcript
        = found == store.transcripts().cend() ? std::nullopt : std::optional(*found);
    const bool running = store.isTerminalRunning(m_session.id);

    // The lasting controls leave the old content before it goes; the plan field keeps its focus.
    const bool typing = m_planChanges->hasFocus();
    // A control still inside the old content at setWidget() would be deleted with it, leaving its
    // member dangling. They are hidden here, and the sections that use them show them again, so
    // the plan controls stay out of sight without a plan. Hiding also takes the focus away, which
    // is why it is noted beforehand.
    for (QWidget *lasting : std::initializer_list<QWidget *>{m_planChanges, m_requestChanges, m_approve, m_review,
                                                             m_addHelper, m_addToComments}) {
        lasting->hide();
        lasting->setParent(this);
    }
    const int scrolled = m_scroll->verticalScrollBar()->value();
    m_content = new QWidget;   // setWidget() below deletes the one it replaces
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);
    m_titles.clear();
    m_summary.clear();
    m_agents.clear();
    // These lists and the labels below point to children of the old content, so they are reset
    // before it is deleted.
    m_agentButtons.clear();
    m_readButtons.clear();
    m_activityRows.clear();
    m_findings.clear();
    m_reviewWaiting = nullptr;
    m_imported = nullptr;
    m_activityPlaceholder = nullptr;
    QVBoxLayout *body = nullptr;

    // Without a transcript the figures, plans and review are left out; the agents and the activity
    // further down are still built.
    if (transcript) {
        m_titles.append(QStringLiteral("Claude Code"));
        column->addWidget(section(m_titles.last(), body, m_content));
        // Records the same strings it displays, so summaryRows() agrees with the screen. It
        // captures body by reference and adds to the section current at the call.
        const auto add = [&](const QString &label, const QString &value) {
            m_summary.append({label, value});
            body->addLayout(valueRow(label, kit::label(value, TextStyle::Body, ThemeColor::TextSecondary, m_content), m_content));
        };
        if (transcript->model)
            add(QStringLiteral("Model"), *transcript->model);
        add(QStringLiteral("Cost"), sessioncard::costText(transcript->costUSD));
        add(QStringLiteral("Working"), activityDurationText(transcript->workingSeconds));
        add(QStringLiteral("Waiting on you"), activityDurationText(transcript->waitingSeconds));
        add(QStringLiteral("Files edited"), QString::number(transcript->filesEdited.size()));
        const QLocale locale;
        // Digits are grouped as the user's locale does: 45000 of 200000 reads "45,000 of 200,000
        // tokens" in US English.
        if (transcript->contextTokens)
            add(QStringLiteral("Context"), locale.toString(*transcript->contextTokens) + QStringLiteral(" of ")
                                               + locale.toString(transcript->contextLimit) + QStringLiteral(" tokens"));
        if (transcript->lastCheck) {
            const bool passed = transcript->lastCheck->passed;
            const QColor colour = passed ? chart::green() : chart::red();
            auto *value = new QWidget(m_content);
            auto *valueLayout = new QHBoxLayout(value);
            valueLayout->setContentsMargins(0, 0, 0, 0);
            auto *icon = new QLabel(value);
            const QString symbol = passed ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("xmark.circle.fill");
            icon->setPixmap(Symbols::icon(symbol, colour).pixmap(14, 14));
            // Keeps the symbol's name on the label, as a pixmap doesn't tell what it was drawn
            // from.
            icon->setProperty("symbol", symbol);
            valueLayout->addWidget(icon);
            // A plain label: it paints with its palette, which carries the colour.
            auto *word = new QLabel(passed ? QStringLiteral("Passed") : QStringLiteral("Failed"), value);
            word->setObjectName(QStringLiteral("lastCheck"));
            kit::setTextStyle(word, TextStyle::Body, ThemeColor::TextPrimary);
            QPalette palette = word->palette();
            palette.setColor(QPalette::WindowText, colour);
            word->setPalette(palette);
            valueLayout->addWidget(word);
            value->setToolTip(transcript->lastCheck->command);
            m_summary.append({QStringLiteral("Last test or build"), word->text()});
            body->addLayout(valueRow(QStringLiteral("Last test or build"), value, m_content));
        }

        if (!transcript->plans.isEmpty()) {
            m_titles.append(QStringLiteral("Plans"));
            column->addWidget(section(m_titles.last(), body, m_content));
            for (const QString &path : transcript->plans) {
                auto *row = new QHBoxLayout;
                auto *icon = new QLabel(m_content);
                icon->setPixmap(Symbols::icon(u"list.bullet.clipboard", theme::color(ThemeColor::TextSecondary)).pixmap(14, 14));
                row->addWidget(icon);
                // A long plan name is cut in the middle, where it says the least, and never widens
                // the pane; the whole path is in its tooltip.
                auto *name = new PathLabel(m_content, Qt::ElideMiddle);
                name->setObjectName(QStringLiteral("planName"));
                kit::setTextStyle(name, TextStyle::Body, ThemeColor::TextPrimary);
                name->setTextInteractionFlags(Qt::NoTextInteraction);
                name->setText(QFileInfo(path).fileName());
                name->setToolTip(path);
                row->addWidget(name, 1);
                auto *read = new QPushButton(QStringLiteral("Read"), m_content);
                read->setToolTip(QStringLiteral("Read the plan as it is now"));
                // The path is captured by value, because the transcript it comes from is a local
                // copy that ends with rebuild().
                connect(read, &QPushButton::clicked, this, [this, path] { readPlan(path); });
                m_readButtons.append(read);
                row->addWidget(read);
                body->addLayout(row);
            }
            // Adding the field to the layout makes it a child of the new section, and show()
            // undoes the hiding above.
            body->addWidget(m_planChanges);
            m_planChanges->show();
            auto *buttons = new QHBoxLayout;
            buttons->addStretch(1);
            buttons->addWidget(m_requestChanges);
            buttons->addWidget(m_approve);
            m_requestChanges->show();
            m_approve->show();
            // Set again here because the terminal can start or stop without a keystroke. Approving
            // needs no text, so it depends on the terminal alone.
            m_requestChanges->setEnabled(running && !m_planChanges->toPlainText().trimmed().isEmpty());
            m_approve->setEnabled(running);
            body->addLayout(buttons);
        }

        if (m_session.isReviewer) {
            m_titles.append(QStringLiteral("Review"));
            column->addWidget(section(m_titles.last(), body, m_content));
            const QList<SessionTranscript::Finding> findings = transcript->reviewFindings();
            if (!findings.isEmpty()) {
                for (const SessionTranscript::Finding &finding : findings) {
                    const QString place = finding.line ? finding.path + u':' + QString::number(*finding.line) : finding.path;
                    m_findings.append(place + u'\n' + finding.comment);
                    auto *entry = new QVBoxLayout;
                    entry->setSpacing(2);
                    // The place is code set small: the caption's size in the monospaced family.
                    auto *location = kit::label(place, TextStyle::Caption, ThemeColor::TextSecondary, m_content);
                    location->setObjectName(QStringLiteral("findingLocation"));
                    location->setFont(theme::codeFont(TextStyle::Caption));
                    entry->addWidget(location);
                    auto *comment = kit::label(finding.comment, TextStyle::Callout, ThemeColor::TextPrimary, m_content);
                    comment->setObjectName(QStringLiteral("findingComment"));
                    comment->setWordWrap(true);
                    entry->addWidget(comment);
                    body->addLayout(entry);
                }
                auto *row = new QHBoxLayout;
                // Has a value once "Add to Comments" was used, and keeps it over rebuilds. An
                // import of nothing is shown too, as "Added 0".
                if (m_importedCount) {
                    m_imported = kit::label(QStringLiteral("Added ") + QString::number(*m_importedCount), TextStyle::Caption,
                                            ThemeColor::TextSecondary, m_content);
                    row->addWidget(m_imported);
                }
                row->addStretch(1);
                row->addWidget(m_addToComments);
                m_addToComments->show();
                body->addLayout(row);
            } else {
                // Falls back to "the session" when the reviewer has no parent or the store doesn't
                // know it; with a parent on issue 42 the text ends in "#42's changes."
                const CodeSession *parent = m_session.parentID ? store.session(*m_session.parentID) : nullptr;
                const QString name = parent ? u'#' + QString::number(parent->issue.number) : QStringLiteral("the session");
                m_reviewWaiting = kit::label(QStringLiteral("When the review's done, its findings show here, to add to the comments on ")
                                                 + name + QStringLiteral("'s changes."),
                                             TextStyle::Callout, ThemeColor::TextSecondary, m_content);
                m_reviewWaiting->setWordWrap(true);
                body->addWidget(m_reviewWaiting);
            }
        }
    }

    // A planning session has no issue number (it carries 0): its agents are named by its topic.
    m_titles.append(m_session.issue.number >= 1 ? QStringLiteral("Agents on #") + QString::number(m_session.issue.number)
                                                : QStringLiteral("Agents on ") + m_session.issue.title);
    column->addWidget(section(m_titles.last(), body, m_content));
    const std::optional<CodeSession> main = mainSession();
    // Main session first, then its helpers, then the pane's own session taken out. With main A and
    // helpers B and C, the pane of B lists A and C, and the pane of A lists B and C.
    QList<CodeSession> others{*main};
    others += store.helpers(main->id);
    others.removeIf([this](const CodeSession &other) { return other.id == m_session.id; });
    for (const CodeSession &other : std::as_const(others)) {
        const std::optional<SessionState> state = store.state(other.id);
        // A session without a role is listed as the main session.
        const QString role = other.role ? *other.role : QStringLiteral("Main session");
        m_agents.append({role, sessionStateLabel(state)});
        auto *button = new QPushButton(m_content);
        button->setFlat(true);
        button->setToolTip(QStringLiteral("Show this agent's tab"));
        auto *row = new QHBoxLayout(button);
        row->setContentsMargins(4, 2, 4, 2);
        row->setSpacing(6);
        auto *dot = new SessionStateDot(7, button);
        dot->setState(state, false);
        row->addWidget(dot);
        row->addWidget(kit::label(role, TextStyle::Body, ThemeColor::TextPrimary, button));
        row->addStretch(1);
        row->addWidget(kit::label(sessionStateLabel(state), TextStyle::Body, ThemeColor::TextSecondary, button));
        // A push button takes its size from its own text and icon, and this one has neither, so
        // the height comes from the row laid out inside it.
        button->setMinimumHeight(row->sizeHint().height());
        // Just the id is kept for the click, since the list of sessions is local to this call.
        const QUuid id = other.id;
        connect(button, &QPushButton::clicked, this, [this, id] { m_environment.store.openTab(id); });
        m_agentButtons.append(button);
        body->addWidget(button);
    }
    auto *agentButtons = new QHBoxLayout;
    agentButtons->addWidget(m_review);
    agentButtons->addStretch(1);
    agentButtons->addWidget(m_addHelper);
    // Shown on each rebuild, with or without a transcript, as both act on the main session.
    m_review->show();
    m_addHelper->show();
    body->addLayout(agentButtons);

    m_titles.append(QStringLiteral("Activity"));
    column->addWidget(section(m_titles.last(), body, m_content));
    if (transcript && !transcript->events.isEmpty()) {
        // Rows follow the transcript's order with the newest event last, which followNewest()
        // relies on.
        for (const SessionTranscript::Event &event : transcript->events) {
            auto *row = new ActivityRow(event, m_content);
            m_activityRows.append(row);
            body->addWidget(row);
        }
    } else {
        m_activityPlaceholder = kit::label(running ? QStringLiteral("Claude's activity shows here as it works.")
                                                   : QStringLiteral("Start the session to see what claude has been doing."),
                                           TextStyle::Callout, ThemeColor::TextSecondary, m_content);
        m_activityPlaceholder->setWordWrap(true);
        body->addWidget(m_activityPlaceholder);
    }
    // Takes up the spare height when the content is shorter than the view, so the sections stay
    // together at the top.
    column->addStretch(1);
    // Deletes the previous content, so the lasting controls must have left it by now.
    m_scroll->setWidget(m_content);
    // The bar limits the value to its range, so content that became shorter ends up at its own
    // end.
    m_scroll->verticalScrollBar()->setValue(scrolled);
    // The field isn't visible when the new content has no Plans section or the pane itself is
    // hidden; the focus is then left alone.
    if (typing && m_planChanges->isVisible())
        m_planChanges->setFocus();

    // The newest event is kept in view when a new one arrives (not when first shown, nor when
    // the events go).
    const std::optional<QString> newest = transcript && !transcript->events.isEmpty()
                                              ? std::optional(transcript->events.last().id)
                                              : std::nullopt;
    // Going from last event "a" to "b" counts as an arrival, and "a" again doesn't. The first
    // event in a pane that was built empty counts too, because m_lastEventId then has no value.
    const bool arrived = m_built && newest && newest != m_lastEventId;
    m_lastEventId = newest;
    m_built = true;
    // Put off to the event loop, so that the new rows are laid out before one of them is scrolled
    // to.
    if (arrived)
        QTimer::singleShot(0, this, &SessionActivityPane::followNewest);
}

void SessionActivityPane::followNewest()
{
    // Looks the row up when the timer fires: another rebuild may have replaced the rows in
    // between, or left none.
    if (!m_activityRows.isEmpty())
        m_scroll->ensureWidgetVisible(m_activityRows.last(), 0, 0);
}

// Reached by Return as well as by the button, so it checks for empty text itself; the button's
// disabled state doesn't stop Return. White space around the text doesn't count for the check but
// is sent along.
void SessionActivityPane::requestChanges()
{
    const QString changes = m_planChanges->toPlainText();
    if (changes.trimmed().isEmpty())
        return;
    // The field is cleared only when record() returns true; otherwise the text stays there for
    // another try.
    if (m_notSent->record(m_environment.store.sendText(planChangesText(changes), m_session.id)))
        m_planChanges->clear();
}

// Goes through the same note as the requested changes. Text typed in the plan field is neither
// sent nor cleared.
void SessionActivityPane::approvePlan()
{
    m_notSent->record(m_environment.store.sendText(approvalText, m_session.id));
}

void SessionActivityPane::reviewChanges()
{
    // A helper's pane also starts the review for the main session, from a copy taken here.
    const CodeSession main = *mainSession();
    QStringList repos;
    // The list has one entry for each pull request, and stays empty when the environment has no
    // pull request source or that source has nothing for the session.
    if (m_environment.pullRequests)
        if (const auto list = m_environment.pullRequests->info(main.id))
            for (const SessionPullRequest &pullRequest : *list)
                repos.append(pullRequest.repo);
    sessionagents::startHelper(m_environment.store, main.id, QStringLiteral("Review"),
                               sessionagents::reviewHelperPrompt(main), true, m_environment.reviewInstructions, repos);
}

void SessionActivityPane::addHelper()
{
    // The sheet belongs to the pane rather than to the scrolled content, so a rebuild while it is
    // open doesn't delete it. open() returns at once and the sheet deletes itself on closing, so
    // no result is waited for here.
    auto *sheet = new HelperSheet(m_environment.store, *mainSession(), QStringLiteral("Tests"), QString(), this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet = sheet;
    sheet->open();
}

void SessionActivityPane::addToComments()
{
    // The count is stored before rebuild(), which shows it beside the button. The call comes from
    // that button's own click, which works because the button is a lasting control and isn't
    // deleted with the old content.
    m_importedCount = sessionagents::importReviewerFindings(m_environment.store, m_session.id);
    rebuild();
}

// Gives the sheet the pane as its parent, not the "Read" button's content: a rebuild deletes that
// button, and the sheet has to stay open over it.
void SessionActivityPane::readPlan(const QString &path)
{
    auto *sheet = new PlanSheet(m_session, path, this, m_environment.planReader);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet = sheet;
    sheet->open();
}
