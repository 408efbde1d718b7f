/*
 * Runs a dialog over a copy of one worktree's changes and ends it either with a commit through
 * SessionChanges or with a request sent to the session's terminal. Typing, terminal changes and
 * the outcome of a commit all lead to update(), which derives the buttons and the footer from
 * m_committing, m_error, the message and the store. A success accepts the dialog; a failure is
 * kept in m_error and takes the footer's place for the paths.
 */
#include "sessions/views/CommitSheet.h"

#include "foundation/AsyncGuard.h"
#include "sessions/SessionChanges.h"
#include "sessions/SessionLogging.h"
#include "sessions/SessionPrompts.h"
#include "sessions/SessionStore.h"
#include "ui/ClampedText.h"
#include "ui/Kit.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QColor failureRed(208, 59, 59);

// The staged paths take at most three lines; a failure is shown whole.
constexpr int pathLines = 3;
// A line limit of 1073741823, far beyond the length of any failure text, so nothing is cut.
constexpr int wholeText = std::numeric_limits<int>::max() / 2;

// Keeps the order of worktree.files; the header counts this list and the footer joins it.
QStringList stagedPaths(const WorktreeChanges &worktree)
{
    QStringList paths;
    for (const ChangedFile &file : worktree.files)
        if (file.isStaged)
            paths.append(file.path);
    return paths;
}

} // namespace

// Just the count 1 takes the singular, so 0 gives "Commit 0 files to api".
QString CommitSheet::headerText(int staged, const QString &name)
{
    return QStringLiteral("Commit ") + (staged == 1 ? QStringLiteral("1 file") : QString::number(staged) + QStringLiteral(" files"))
           + QStringLiteral(" to ") + name;
}

// The session and the worktree are copied, so the header and the paths stay as they were when the
// sheet opened. SessionChanges is held by reference and must outlive the sheet.
CommitSheet::CommitSheet(const SessionsEnvironment &environment, const CodeSession &session, SessionChanges &changes,
                         const WorktreeChanges &worktree, QWidget *parent)
    : QDialog(parent)
    , m_environment(environment)
    , m_session(session)
    , m_changes(changes)
    , m_worktree(worktree)
{
    setObjectName(QStringLiteral("commitSheet"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(480);
    setWindowTitle(QStringLiteral("Commit"));
    auto *column = new QVBoxLayout(this);
    // Over two lines at most, a long worktree name cut with "…": the sheet keeps its width.
    m_header = new ClampedText(headerText(int(stagedPaths(worktree).size()), worktree.name), 2, this);
    kit::setTextStyle(m_header, TextStyle::Headline, ThemeColor::TextPrimary);
    m_header->setObjectName(QStringLiteral("commitHeader"));
    column->addWidget(m_header);
    m_message = new QPlainTextEdit(this);
    m_message->setObjectName(QStringLiteral("commitMessage"));
    m_message->setPlaceholderText(QStringLiteral("Message"));
    column->addWidget(m_message);
    // Follows the document's size rather than its text, so a line that wraps also makes the field
    // grow.
    connect(m_message->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &CommitSheet::fitMessage);
    fitMessage();
    m_footer = new ClampedText(QString(), pathLines, this);
    kit::setTextStyle(m_footer, TextStyle::Caption, ThemeColor::TextSecondary);
    m_footer->setObjectName(QStringLiteral("commitFooter"));
    column->addWidget(m_footer);
    auto *buttons = new QHBoxLayout;
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelCommit"));
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    m_ask = new QPushButton(QStringLiteral("Ask Claude to Commit"), this);
    m_ask->setObjectName(QStringLiteral("askClaudeToCommit"));
    buttons->addWidget(m_ask);
    m_commit = new QPushButton(QStringLiteral("Commit"), this);
    m_commit->setObjectName(QStringLiteral("commit"));
    // Return presses Commit from elsewhere in the dialog; inside the message the text edit takes
    // the key and starts a new line.
    m_commit->setDefault(true);
    buttons->addWidget(m_commit);
    column->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ask, &QPushButton::clicked, this, &CommitSheet::askClaude);
    connect(m_commit, &QPushButton::clicked, this, &CommitSheet::commit);
    connect(m_message, &QPlainTextEdit::textChanged, this, &CommitSheet::update);
    // Ask Claude follows this session's terminal while the sheet is open; changes to other
    // sessions are ignored.
    connect(&environment.store, &SessionStore::terminalsChanged, this, [this](const QUuid &id) {
        if (id == m_session.id)
            update();
    });
    // Comes last because update() uses the footer and both buttons, which must exist by then.
    update();
}

void CommitSheet::fitMessage()
{
    // A plain text's layout measures its height in lines, wrapped lines counted. A line takes what
    // the laid-out text gives it, which some font engines round up from the font's own spacing:
    // that spacing alone would scroll a message that should fit.
    QTextDocument *document = m_message->document();
    // One line still shows three and twelve lines show eight.
    const int shown = std::clamp(int(std::ceil(document->size().height())), 3, 8);
    qreal perLine = QFontMetricsF(m_message->font()).lineSpacing();
    if (const QTextLayout *laid = document->firstBlock().layout(); laid && laid->lineCount() > 0)
        perLine = std::max(perLine, laid->lineAt(0).height());
    const int margins = 2 * m_message->frameWidth() + m_message->contentsMargins().top()
                        + m_message->contentsMargins().bottom();
    // With 17.5 a line and a document margin of 4, three lines need 52.5 + 8 = 60.5, rounded up to
    // 61 before the frame, the contents margins and one spare pixel are added.
    m_message->setFixedHeight(int(std::ceil(shown * perLine + 2 * document->documentMargin())) + margins + 1);
}

// Hides QWidget::update(), so within this class the name means this state refresh and not a
// repaint.
void CommitSheet::update()
{
    m_commit->setEnabled(!m_committing && !m_message->toPlainText().trimmed().isEmpty());
    // A running commit blocks the request as well, so the two ways to commit cannot be started
    // together from here.
    m_ask->setEnabled(!m_committing && m_environment.store.isTerminalRunning(m_session.id));
    if (m_error) {
        // The limit is raised before the text is set and lowered again in the other branch, as the
        // same label serves both uses.
        m_footer->setMaxLines(wholeText);
        m_footer->setFullText(*m_error);
        QPalette palette = m_footer->palette();
        palette.setColor(QPalette::WindowText, failureRed);
        m_footer->setPalette(palette);
    } else {
        m_footer->setMaxLines(pathLines);
        m_footer->setFullText(stagedPaths(m_worktree).join(QStringLiteral(", ")));
        kit::setTextColor(m_footer, ThemeColor::TextSecondary);
    }
}

void CommitSheet::askClaude()
{
    const QString request = sessionprompts::commitRequest(m_worktree.name, m_session);
    if (!m_environment.store.sendText(request, m_session.id)) {
        // Claude is not there to take it (it ended, or never started): say so rather than close
        // as if sent.
        m_error = notSentSentence;
        update();
        return;
    }
    accept();
}

void CommitSheet::commit()
{
    // One commit at a time: a second press while git runs would start a second commit.
    if (m_committing || m_message->toPlainText().trimmed().isEmpty())
        return;
    // Set before update(), which reads it to disable both buttons.
    m_committing = true;
    update();
    // The lambda captures nothing: it is gone once commit() returns, while its parameters live on
    // in the coroutine's frame across the wait.
    auto committing = [](QPointer<CommitSheet> sheet, SessionChanges *changes, WorktreeChanges worktree, QString message,
                         CodeSession session) -> QCoro::Task<> {
        auto running = changes->commit(std::move(worktree), std::move(message), std::move(session));
        const std::optional<QString> failure = co_await std::move(running);
        // The sheet may have been destroyed while git ran, so no member is touched before this
        // test.
        if (!sheet)
            co_return;
        sheet->m_committing = false;
        // A success stores an empty value, which also clears the failure of an earlier attempt.
        sheet->m_error = failure;
        if (!failure) {
            sheet->accept();
            co_return;
        }
        sheet->update();
    };
    // The message goes out as typed; trimming serves just the test for blank text.
    async::detach(committing(this, &m_changes, m_worktree, m_message->toPlainText(), m_session), lcSessions(),
                  QStringLiteral("committing a session's worktree"));
}
