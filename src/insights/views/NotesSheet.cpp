/*
 * Shows generated Markdown in a dialog where it can be previewed, edited, copied, rewritten by
 * Claude or committed as a file. The editor holds the text that counts; the preview is a rendering
 * of it, renewed by setText() and on switching back from editing. Rewrites and commits run as
 * detached coroutines that share one working flag, so the sheet never starts one during the other.
 * Each coroutine takes its input by value at the start and checks that the sheet still exists
 * before touching it.
 */
#include "insights/views/NotesSheet.h"

#include "claude/ClaudeRunner.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Errors.h"
#include "harness/HarnessSettings.h"
#include "harness/HarnessStore.h"
#include "insights/WeeklyDigest.h"
#include "insights/views/InsightsLogging.h"
#include "org/OrgConfigStore.h"
#include "platform/Clipboard.h"
#include "ui/Kit.h"
#include "ui/ClampedText.h"
#include "ui/MarkdownText.h"
#include "ui/SegmentedPicker.h"
#include "ui/ScreenFit.h"
#include "ui/Spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Read from the configuration on each call, so the answer follows changes made while a sheet is
// open.
std::optional<HarnessConfig> primaryHarness(OrgConfigStore &configs, const QString &org)
{
    return configs.config(org).get<HarnessSettings>().harness;
}

// Wraps a finished change as a task, because the store's commit takes a function that returns one.
QCoro::Task<std::optional<HarnessChange>> readyChange(HarnessChange change)
{
    co_return change;
}

} // namespace

// Lays the sheet out but leaves it without text until showEvent(). The services are held as
// references and must outlive the sheet.
NotesSheet::NotesSheet(Services services, Content content, QWidget *parent)
    : QDialog(parent)
    , m_services(services)
    , m_content(std::move(content))
{
    // Closing deletes the sheet, so it has to be made with new, and a pointer kept to it should be
    // a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("notesSheet"));
    setWindowTitle(m_content.title);
    setMinimumSize(640, 560);
    // As large as asked where the screen holds it; a shorter screen takes its height, and the body scrolls.
    screenfit::fitWindow(this, QSize(760, 720));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 12, 12, 12);
    header->addWidget(kit::label(m_content.title, TextStyle::Headline, ThemeColor::TextPrimary, this));
    header->addStretch(1);
    m_mode = new SegmentedPicker(QString(), this);
    m_mode->setObjectName(QStringLiteral("notesMode"));
    m_mode->setLabels({QStringLiteral("Preview"), QStringLiteral("Edit")});
    m_mode->setCurrentIndex(0);
    m_mode->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    header->addWidget(m_mode);
    stack->addLayout(header);
    stack->addWidget(kit::divider(Qt::Horizontal, this));

    m_body = new QStackedWidget(this);
    auto *scroll = new QScrollArea(m_body);
    // The dividers above and below are its edges.
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_preview = new MarkdownText(scroll);
    m_preview->setReflows(false);
    m_preview->setReading(14);
    m_preview->setContentsMargins(20, 20, 20, 20);
    scroll->setWidget(m_preview);
    // The preview is added first and the editor second: showMode() uses the segment's index as the
    // page's index.
    m_body->addWidget(scroll);
    m_editor = new QPlainTextEdit(m_body);
    m_editor->setObjectName(QStringLiteral("notesEditor"));
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setFont(theme::font(TextStyle::Monospaced));
    m_body->addWidget(m_editor);
    stack->addWidget(m_body, 1);
    connect(m_mode, &SegmentedPicker::chosen, this, &NotesSheet::showMode);
    stack->addWidget(kit::divider(Qt::Horizontal, this));

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(12, 12, 12, 12);
    // Two lines at most: a long failure is cut with "…" and shows whole on hover.
    m_status = new ClampedText(QString(), 2, this);
    kit::setTextStyle(m_status, TextStyle::Callout, ThemeColor::TextSecondary);
    m_status->setObjectName(QStringLiteral("notesStatus"));
    m_status->hide();
    footer->addWidget(m_status, 1);
    m_spinner = new Spinner(14, this);
    m_spinner->hide();
    footer->addWidget(m_spinner);
    footer->addStretch();
    auto *done = new QPushButton(QStringLiteral("Done"), this);
    done->setShortcut(Qt::Key_Escape);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    footer->addWidget(done);
    m_rewriteButton = new QPushButton(QStringLiteral("Rewrite with Claude"), this);
    m_rewriteButton->setToolTip(QStringLiteral("Ask Claude to make it a short, readable update, keeping every fact"));
    connect(m_rewriteButton, &QPushButton::clicked, this, &NotesSheet::rewriteWithClaude);
    footer->addWidget(m_rewriteButton);
    auto *copyButton = new QPushButton(QStringLiteral("Copy"), this);
    connect(copyButton, &QPushButton::clicked, this, &NotesSheet::copy);
    footer->addWidget(copyButton);
    m_commit = new QPushButton(QStringLiteral("Commit to Harness"), this);
    m_commit->setToolTip(QStringLiteral("Commit it to the harness as ") + m_content.path);
    // Visibility is settled here, once; commitToHarness() looks the harness up again when pressed.
    m_commit->setVisible(primaryHarness(m_services.configs, m_content.org).has_value());
    connect(m_commit, &QPushButton::clicked, this, &NotesSheet::commitToHarness);
    footer->addWidget(m_commit);
    stack->addLayout(footer);
}

void NotesSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Content may come without a build function, and calling an empty std::function throws.
    if (m_content.build)
        setText(m_content.build());
}

QString NotesSheet::text() const
{
    return m_editor->toPlainText();
}

void NotesSheet::setText(const QString &text)
{
    // Both are set, so the new text shows whichever of the two is in front.
    m_editor->setPlainText(text);
    m_preview->setSource(text);
}

QString NotesSheet::status() const
{
    // isHidden() reports only an explicit hide, so a status counts even before the sheet itself is
    // on screen. The full text is returned, not the two lines that fit.
    return m_status->isHidden() ? QString() : m_status->fullText();
}

bool NotesSheet::editing() const
{
    return m_body->currentIndex() == 1;
}

void NotesSheet::setEditing(bool editing)
{
    m_mode->setCurrentIndex(editing ? 1 : 0);
    // Called directly, so the switch doesn't depend on the picker sending a signal for an index
    // set in code.
    showMode(editing ? 1 : 0);
}

void NotesSheet::showMode(int index)
{
    // Typing doesn't update the preview, so it takes the editor's text just before it comes to the
    // front.
    if (index == 0)
        m_preview->setSource(m_editor->toPlainText());
    m_body->setCurrentIndex(index);
}

void NotesSheet::setStatus(const QString &status)
{
    m_status->setFullText(status);
    m_status->setVisible(true);
}

// Blocks both Claude and the commit while either runs. The editor is locked for a rewrite only: a
// commit has already taken its text, so typing on does it no harm.
void NotesSheet::setWorking(bool working, bool rewriting)
{
    m_working = working;
    m_spinner->setVisible(working);
    m_rewriteButton->setEnabled(!working);
    m_commit->setEnabled(!working);
    // The reply replaces the text: nothing typed meanwhile would survive it, so nothing can be typed.
    m_editor->setReadOnly(working && rewriting);
}

void NotesSheet::rewriteWithClaude()
{
    if (m_working)
        return;
    setWorking(true, true);
    setStatus(QStringLiteral("Claude is rewriting it"));
    // Taken from the editor now, so unsaved edits are part of what Claude gets.
    const QString prompt = notessheet::rewritePrompt(m_content.rewrite, text());
    // The lambda captures nothing and gets its values as parameters, which live in the coroutine's
    // frame; captures would be gone once this method returns. The runner is a reference and must
    // last until the reply.
    auto run = [](QPointer<NotesSheet> self, claude::ClaudeRunner &runner, QString request) -> QCoro::Task<> {
        QString reply;
        std::optional<QString> failure;
        try {
            auto asking = runner.run(claude::RunRequest{request, {}, std::nullopt, {}, std::nullopt, false});
            reply = co_await std::move(asking);
        } catch (const AppError &error) {
            failure = error.message();
        }
        // The QPointer is null once the sheet has been deleted during the wait.
        if (!self)
            co_return;
        // After a failure the text stays as it was and only the status changes.
        if (failure) {
            self->setStatus(*failure);
        } else {
            self->setText(reply);
            self->setStatus(QStringLiteral("Rewritten by Claude"));
        }
        // With `rewriting` left at false this also makes the editor writable again.
        self->setWorking(false);
    };
    async::detach(run(QPointer<NotesSheet>(this), m_services.runner, prompt), lcInsights(),
                  QStringLiteral("rewriting notes with Claude"));
}

void NotesSheet::copy()
{
    clipboard::copyText(text());
    setStatus(QStringLiteral("Copied"));
}

void NotesSheet::commitToHarness()
{
    const std::optional<HarnessConfig> harness = primaryHarness(m_services.configs, m_content.org);
    // The harness may have been removed since the button was shown, and a rewrite under way would
    // replace the text.
    if (!harness || m_working)
        return;
    setWorking(true);
    auto run = [](QPointer<NotesSheet> self, HarnessStore &store, QString org, HarnessConfig target, QString path,
                  QString message, QString content) -> QCoro::Task<> {
        std::optional<QString> failure;
        // The change goes to a coroutine as a parameter, not as a capture of a lambda coroutine,
        // whose captured values GCC 12 does not keep safely.
        QMap<QString, std::optional<QString>> files;
        // A single entry, so the commit carries just this file.
        files.insert(path, content);
        HarnessChange change{message, files};
        try {
            auto committing = store.commit(org, target, true, [change](QString) { return readyChange(change); });
            co_await std::move(committing);
        } catch (const AppError &error) {
            failure = error.message();
        }
        if (!self)
            co_return;
        self->setStatus(failure ? QStringLiteral("Couldn't commit: ") + *failure : QStringLiteral("Committed ") + path);
        self->setWorking(false);
    };
    // The editor is read here, before the coroutine starts, so later typing doesn't reach the
    // commit.
    async::detach(run(QPointer<NotesSheet>(this), m_services.harness, m_content.org, *harness, m_content.path,
                      m_content.message, notessheet::fileContent(text())),
                  lcInsights(), QStringLiteral("committing notes to the harness"));
}
