/*
 * Shows one session's terminal widget, or a panel in its place while the terminal can't or
 * shouldn't run. A show event leads through appear() either to the resume question or straight to
 * start(); the question's button and "Try Again" end in start() too. start() takes the container
 * from the environment's `terminals`, then showLaunchProblem() decides whether the container or
 * the problem panel is visible, and focusSoon() moves the keyboard. Two store signals, filtered by
 * session id, keep the state and the problem panel current between those calls.
 */
#include "sessions/views/TerminalHost.h"

#include "platform/Preferences.h"
#include "sessions/SessionStore.h"
#include "ui/Kit.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

//! What stands in the terminal's place while it does not run: a title, a sentence under it and the
//! column's layout, for the caller's controls.
QVBoxLayout *standIn(QWidget *panel, const QString &title, const QString &sentence, const QString &sentenceName)
{
    auto *column = new QVBoxLayout(panel);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(theme::spacing::standard);
    column->addWidget(kit::label(title, TextStyle::Title3, ThemeColor::TextPrimary, panel), 0, Qt::AlignHCenter);
    QLabel *detail = kit::label(sentence, TextStyle::Body, ThemeColor::TextSecondary, panel)->wrapping();
    // showLaunchProblem() finds this label again by its object name to replace the sentence, so
    // the names given there and here have to match.
    detail->setObjectName(sentenceName);
    detail->setAlignment(Qt::AlignHCenter);
    detail->setMaximumWidth(440);
    column->addWidget(detail, 0, Qt::AlignHCenter);
    return column;
}

} // namespace

// `m_state` starts from the store's present state, so a session that is already starting when the
// host is made does not count as a new start at the next signal.
TerminalHost::TerminalHost(const SessionsEnvironment &environment, const CodeSession &session, QWidget *parent)
    : QWidget(parent)
    , m_environment(environment)
    , m_session(session)
    , m_state(environment.store.state(session.id))
{
    setObjectName(QStringLiteral("terminalHost"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Documents dropped on a planning session's terminal are offered for sharing with it.
    setAcceptDrops(session.isPlanning());
    // Only a change to "starting" (a start or a restart) moves the keyboard to the terminal.
    connect(&m_environment.store, &SessionStore::statesChanged, this, [this](const QUuid &id) {
        if (id != m_session.id)
            return;
        const std::optional<SessionState> state = m_environment.store.state(id);
        // Compared before `m_state` is overwritten: a change from no state to starting moves the
        // focus, a second signal while it is still starting does not.
        const bool started = state == SessionState::starting && m_state != state;
        m_state = state;
        if (started)
            focusSoon();
    });
    connect(&m_environment.store, &SessionStore::launchProblemsChanged, this, [this](const QUuid &id) {
        if (id == m_session.id)
            showLaunchProblem();
    });
}

// A QWidget deletes its children, so the container has to be detached first. When another host has
// taken it, container() gives null and nothing is touched.
TerminalHost::~TerminalHost()
{
    if (QWidget *shown = container()) {
        shown->hide();
        shown->setParent(nullptr);
    }
}

QWidget *TerminalHost::container() const
{
    // Another host takes the container simply by reparenting it, without telling this one, so the
    // parent is checked at each call. The QPointer covers a container that was deleted.
    return m_container && m_container->parentWidget() == this ? m_container.data() : nullptr;
}

QStringList TerminalHost::droppedFiles(const QList<QUrl> &urls)
{
    // Dropping a file, a folder and a web address gives a list of one path. A path that does not
    // exist is left out too, since isFile() is false for it.
    QStringList files;
    for (const QUrl &url : urls)
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            files.append(url.toLocalFile());
    return files;
}

void TerminalHost::dragEnterEvent(QDragEnterEvent *event)
{
    // Any dropped item opens the sharing sheet, which lists the files among them (perhaps none).
    if (m_session.isPlanning() && !event->mimeData()->urls().isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TerminalHost::dropEvent(QDropEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!m_session.isPlanning() || urls.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Emitted even when the list is empty, for example after dropping a lone folder.
    Q_EMIT filesDropped(droppedFiles(urls));
}

void TerminalHost::showEvent(QShowEvent *event)
{
    // Show events repeat, for instance when a tab comes back. appear() copes with that:
    // showQuestion() keeps an open question, and start() adds the container to the layout only if
    // it is not here already.
    QWidget::showEvent(event);
    appear();
}

bool TerminalHost::asksBeforeResuming() const
{
    // The saved choice outranks the other tests. What remains is decided by time: with the
    // application started at 10:00, a session created at 09:00 is asked about, one created at
    // 10:05 or exactly 10:00 is not.
    if (m_environment.preferences.boolValue(resumeWithoutAskingKey, false))
        return false;
    // A terminal made in this run (running or ended by the user) starts again as before; so does a
    // session made in this run, which has never run anywhere else.
    if (m_environment.terminals.exists && m_environment.terminals.exists(m_session.id))
        return false;
    return m_session.createdAt < m_environment.startedAt;
}

void TerminalHost::appear()
{
    if (!m_environment.terminals.ensure)
        return;
    // `running` is called without a check of its own, so an environment that sets `ensure` has to
    // set `running` as well.
    if (!m_environment.terminals.running(m_session.id) && asksBeforeResuming()) {
        showQuestion();
        return;
    }
    start();
}

void TerminalHost::resume(bool always)
{
    // Stored before starting; asksBeforeResuming() reads the preference afresh each time, so other
    // hosts on the same preferences follow from their next appearance.
    if (always)
        m_environment.preferences.setValue(resumeWithoutAskingKey, true);
    start();
}

void TerminalHost::start()
{
    // This may run inside the click of the question's own button, so the panel is hidden now and
    // deleted later, once that handler has returned. Clearing the pointer lets showQuestion()
    // build a new one.
    if (m_question) {
        m_question->hide();
        m_question->deleteLater();
        m_question = nullptr;
    }
    QWidget *container = m_environment.terminals.ensure(m_session);
    if (!container)
        return;
    m_container = container;
    // The container has one parent at a time: taking it here leaves the host that had it empty.
    if (container->parentWidget() != this) {
        container->setParent(this);
        m_layout->addWidget(container);
    }
    // Changing a widget's parent hides it; this call makes the container visible again when there
    // is no launch problem. It comes before focusSoon(), which focuses a visible view only.
    showLaunchProblem();
    focusSoon();
}

void TerminalHost::showQuestion()
{
    if (m_question)
        return;
    m_question = new QWidget(this);
    m_question->setObjectName(QStringLiteral("resumeQuestion"));
    const QString where = m_session.connect ? QStringLiteral("on the server") : QStringLiteral("on this computer");
    QVBoxLayout *column = standIn(m_question, QStringLiteral("Resume this session?"),
                                  QStringLiteral("Claude isn't running for this session. Resuming starts it again ") + where
                                      + QStringLiteral(" and picks up its conversation."),
                                  QStringLiteral("resumeText"));
    auto *always = new QCheckBox(QStringLiteral("Resume sessions without asking"), m_question);
    always->setObjectName(QStringLiteral("resumeWithoutAsking"));
    column->addWidget(always, 0, Qt::AlignHCenter);
    auto *resumeButton = new QPushButton(QStringLiteral("Resume"), m_question);
    resumeButton->setObjectName(QStringLiteral("resume"));
    resumeButton->setDefault(true);
    column->addWidget(resumeButton, 0, Qt::AlignHCenter);
    // The checkbox is read at the click, so ticking it without pressing "Resume" saves nothing.
    connect(resumeButton, &QPushButton::clicked, this, [this, always] { resume(always->isChecked()); });
    m_layout->addWidget(m_question);
    m_question->show();
}

void TerminalHost::showLaunchProblem()
{
    const std::optional<QString> problem = m_environment.store.launchProblem(m_session.id);
    // The sentence stands in the terminal's place: the container holds no process then.
    if (QWidget *shown = container())
        shown->setVisible(!problem);
    if (!problem) {
        // Deleted later for the same reason as the question: "Try Again" calls start(), which can
        // arrive here while the button's click is still being handled.
        if (m_problem) {
            m_problem->hide();
            m_problem->deleteLater();
            m_problem = nullptr;
        }
        return;
    }
    // A further problem replaces the sentence in the panel that is already there, so repeated
    // failures do not stack panels.
    if (m_problem) {
        m_problem->findChild<QLabel *>(QStringLiteral("launchProblemText"))->setText(*problem);
        return;
    }
    m_problem = new QWidget(this);
    m_problem->setObjectName(QStringLiteral("launchProblem"));
    QVBoxLayout *column = standIn(m_problem, QStringLiteral("Couldn't start this session"), *problem,
                                  QStringLiteral("launchProblemText"));
    auto *again = new QPushButton(QStringLiteral("Try Again"), m_problem);
    again->setObjectName(QStringLiteral("tryLaunchAgain"));
    again->setToolTip(QStringLiteral("Write the session's start script again and start it"));
    again->setDefault(true);
    column->addWidget(again, 0, Qt::AlignHCenter);
    connect(again, &QPushButton::clicked, this, &TerminalHost::start);
    // Index 0 puts the panel ahead of the container, which stays in the layout but hidden, and the
    // stretch of 1 gives it the free height.
    m_layout->insertWidget(0, m_problem, 1);
    m_problem->show();
}

void TerminalHost::focusSoon()
{
    if (!m_environment.terminals.view)
        return;
    QPointer<QWidget> view = m_environment.terminals.view(m_session.id);
    if (!view)
        return;
    // A zero timer fires once control is back in the event loop, after pending layout and show
    // work has had its turn. The view may be deleted by then, hence the QPointer, and `this` as
    // context drops the call if the host goes first. A view hidden behind a launch problem gets no
    // focus.
    QTimer::singleShot(0, this, [view] {
        if (view && view->window() && view->isVisible())
            view->setFocus(Qt::OtherFocusReason);
    });
}
