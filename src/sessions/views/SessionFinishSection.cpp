/*
 * Decides whether a session can be offered for finishing, words the warning, and runs the finish
 * operation the environment supplies. Signals from the store and the pull requests lead to
 * refresh, which derives visibility, texts and button state anew. A click goes through ask to the
 * dialog, and its destructive button to confirm, which starts a coroutine. m_working ties the two
 * halves together: confirm sets it, the coroutine clears it, and refresh shows it.
 */
#include "sessions/views/SessionFinishSection.h"

#include "foundation/AsyncGuard.h"
#include "sessions/SessionLogging.h"
#include "sessions/SessionPaths.h"
#include "sessions/SessionPullRequest.h"
#include "sessions/SessionPullRequests.h"
#include "sessions/SessionStore.h"
#include "ui/Interaction.h"
#include "ui/Kit.h"
#include "ui/Spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace finishsection {

// Unknown (nullopt) and empty lists both give false; the empty check is needed because all_of is
// true for an empty range. One merged and one open pull request also give false.
bool allMerged(const std::optional<QList<SessionPullRequest>> &pullRequests)
{
    return pullRequests && !pullRequests->isEmpty()
           && std::all_of(pullRequests->cbegin(), pullRequests->cend(),
                          [](const SessionPullRequest &pullRequest) { return pullRequest.state == u"MERGED"; });
}

bool isShown(const CodeSession &session, bool merged, bool stale)
{
    return !session.isHelper() && (merged || stale);
}

// Built from pieces so it names just what applies: a session without connect or harnessFolder
// reads "... the worktrees in <folder> are removed with anything not pushed in them, and ...",
// with neither the server nor session.json mentioned.
QString confirmationMessage(const CodeSession &session, const QString &folder)
{
    QString message = QStringLiteral("Claude and any helpers are ended, the worktrees in ") + folder;
    if (session.connect)
        message += QStringLiteral(" on the server");
    message += QStringLiteral(" are removed with anything not pushed in them, ");
    if (session.harnessFolder)
        message += QStringLiteral("its session.json in the harness is marked finished, ");
    return message + QStringLiteral("and Dovrin forgets the session.");
}

} // namespace finishsection

SessionFinishSection::SessionFinishSection(const SessionsEnvironment &environment, const CodeSession &session, QWidget *parent)
    : QWidget(parent)
    , m_environment(environment)
    , m_session(session)
{
    setObjectName(QStringLiteral("finishSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::spacing::standard);
    m_header = kit::label(QString(), TextStyle::Headline, ThemeColor::TextPrimary, this);
    m_header->setObjectName(QStringLiteral("finishHeader"));
    column->addWidget(m_header);
    m_text = kit::label(QString(), TextStyle::Callout, ThemeColor::TextPrimary, this)->wrapping();
    m_text->setObjectName(QStringLiteral("finishText"));
    column->addWidget(m_text);
    auto *row = new QHBoxLayout;
    m_error = kit::label(QString(), TextStyle::Caption, ThemeColor::Red, this)->wrapping();
    m_error->setObjectName(QStringLiteral("finishError"));
    // Caps a long failure text at about three lines: a line spacing of 16 gives 50 pixels.
    m_error->setMaximumHeight(m_error->fontMetrics().lineSpacing() * 3 + 2);
    m_error->hide();
    row->addWidget(m_error, 1);
    row->addStretch();
    m_progress = new Spinner(14, this);
    m_progress->hide();
    row->addWidget(m_progress);
    m_finish = new QPushButton(QStringLiteral("Finish Session"), this);
    m_finish->setObjectName(QStringLiteral("finishSession"));
    connect(m_finish, &QPushButton::clicked, this, &SessionFinishSection::ask);
    row->addWidget(m_finish);
    column->addLayout(row);

    // The pull request source is optional; without it refresh treats the session as not merged.
    if (m_environment.pullRequests)
        connect(m_environment.pullRequests, &SessionPullRequests::pullRequestInfoChanged, this, [this](const QUuid &id) {
            if (id == m_session.id)
                refresh();
        });
    // The signals carry the id of the session that changed, so changes to other sessions are
    // ignored here.
    const auto mine = [this](const QUuid &id) {
        if (id == m_session.id)
            refresh();
    };
    connect(&m_environment.store, &SessionStore::transcriptsChanged, this, mine);
    connect(&m_environment.store, &SessionStore::terminalsChanged, this, mine);
    refresh();
}

void SessionFinishSection::refresh()
{
    const SessionStore &store = m_environment.store;
    const bool merged = finishsection::allMerged(m_environment.pullRequests ? m_environment.pullRequests->info(m_session.id)
                                                                           : std::nullopt);
    const auto transcript = store.transcripts().constFind(m_session.id);
    // A session with no transcript in the store passes no last activity.
    const bool stale = sessionviews::isStale(m_session, store.isTerminalRunning(m_session.id),
                                             transcript != store.transcripts().cend() ? transcript->lastActivity : std::nullopt,
                                             QDateTime::currentDateTimeUtc());
    setVisible(finishsection::isShown(m_session, merged, stale));
    // Merged wins when both hold. When neither does, the "Stale" wording is set too, but the
    // section is hidden.
    m_header->setText(merged ? QStringLiteral("Done") : QStringLiteral("Stale"));
    m_text->setText(merged ? QStringLiteral("Every pull request from this session is merged.")
                           : QStringLiteral("Nothing's happened in this session for over three days."));
    m_progress->setVisible(m_working);
    // Without the operation that finishes a session there is nothing to press.
    m_finish->setEnabled(!m_working && bool(m_environment.finishAndRemove));
}

void SessionFinishSection::ask()
{
    if (m_confirmation)
        return;
    m_confirmation = new QMessageBox(QMessageBox::Warning, QStringLiteral("Finish this session?"),
                                     finishsection::confirmationMessage(m_session, sessionpaths::folderPath(m_session, m_environment.preferences)), QMessageBox::Cancel, this);
    m_confirmation->setObjectName(QStringLiteral("finishConfirmation"));
    QPushButton *finish = kit::addDestructiveButton(m_confirmation, QStringLiteral("Finish and Remove Worktrees"));
    kit::setTextColor(finish, ThemeColor::Red);
    m_confirmation->setAttribute(Qt::WA_DeleteOnClose);
    // Cancel needs no branch: a click on any button but the destructive one does nothing here.
    connect(m_confirmation, &QMessageBox::buttonClicked, this, [this, finish](QAbstractButton *clicked) {
        if (clicked == finish)
            confirm();
    });
    // open() returns at once instead of blocking, so the answer arrives through the connection
    // above.
    m_confirmation->open();
}

// Public, so it checks for itself that nothing is running and that the operation exists, rather
// than relying on the disabled button.
void SessionFinishSection::confirm()
{
    if (m_working || !m_environment.finishAndRemove)
        return;
    // Set before the coroutine starts: a QCoro task runs at once up to its first suspension and
    // may even finish there, clearing the flag. Setting it afterwards would then leave the section
    // working for good.
    m_working = true;
    refresh();
    // Captures nothing and takes everything as by-value parameters, because those are kept in the
    // coroutine's frame, while captures would go with the lambda when confirm returns. This also
    // keeps the session that finish receives by reference alive across the await.
    const auto run = [](QPointer<SessionFinishSection> section, std::function<QCoro::Task<>(const CodeSession &)> finish,
                        CodeSession session) -> QCoro::Task<> {
        std::optional<QString> failure;
        try {
            co_await finish(session);
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
        // The section may have been destroyed during the await; the QPointer is null then, and no
        // member may be touched.
        if (!section)
            co_return;
        section->m_working = false;
        if (failure) {
            section->m_error->setText(*failure);
            section->m_error->show();
        }
        // Runs after success and failure alike, to hide the spinner and enable the button again.
        section->refresh();
    };
    async::detach(run(this, m_environment.finishAndRemove, m_session), lcSessions(), QStringLiteral("finishing a session"));
}
