/*
 * Reads one file by running a shell script where the session runs and shows the outcome on one of
 * three stacked pages. The constructor builds the pages, shows the spinner and starts load() as a
 * detached coroutine. load() fills either m_text or m_error, switches the page and then emits
 * loaded(). The reader can be swapped through the constructor; without one the script goes to
 * runShellScriptInBackground.
 */
#include "sessions/views/PlanSheet.h"

#include "foundation/AsyncGuard.h"
#include "sessions/SessionActions.h"
#include "sessions/SessionLogging.h"
#include "ui/Kit.h"
#include "ui/MarkdownText.h"
#include "ui/Spinner.h"
#include "ui/ScreenFit.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// The values are indexes into m_pages, so they must keep the order in which the constructor adds
// the pages: spinner, Markdown, error.
enum Page { reading, shown, failed };

} // namespace

// A single quote can't be escaped inside single quotes, so the string is closed, a quoted mark
// added and the string reopened: /tmp/it's.md becomes cat '/tmp/it'\''s.md'.
QString PlanSheet::readScript(const QString &path)
{
    QString quoted = path;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return QStringLiteral("cat '") + quoted + u'\'';
}

PlanSheet::PlanSheet(const CodeSession &session, const QString &path, QWidget *parent, Reader reader)
    : QDialog(parent)
    , m_session(session)
    , m_path(path)
    , m_reader(reader ? std::move(reader) : Reader(&runShellScriptInBackground))
{
    setMinimumSize(640, 480);
    // As large as asked where the screen holds it; a shorter screen takes its height, and the body scrolls.
    screenfit::fitWindow(this, QSize(760, 720));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 12, 12, 12);
    setWindowTitle(QFileInfo(path).fileName());
    m_title = kit::label(QFileInfo(path).fileName(), TextStyle::Headline, ThemeColor::TextPrimary, this);
    header->addWidget(m_title);
    header->addStretch(1);
    m_done = new QPushButton(QStringLiteral("Done"), this);
    m_done->setToolTip(QStringLiteral("Close the plan (Esc)"));
    // The sheet has no result to accept, so Done takes the same way out as Esc.
    connect(m_done, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(m_done);
    column->addLayout(header);
    column->addWidget(kit::divider(Qt::Horizontal, this));

    auto *area = new QWidget(this);
    m_pages = new QStackedLayout(area);
    column->addWidget(area, 1);

    auto *spinnerPage = new QWidget(area);
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->setContentsMargins(40, 40, 40, 40);
    spinnerLayout->addWidget(new Spinner(16, spinnerPage), 0, Qt::AlignHCenter | Qt::AlignTop);
    spinnerLayout->addStretch(1);
    m_pages->addWidget(spinnerPage);

    auto *scroll = new QScrollArea(area);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(20, 20, 20, 20);
    m_markdown = new MarkdownText(content);
    m_markdown->setReflows(true);
    m_markdown->setReading(14);
    contentLayout->addWidget(m_markdown);
    contentLayout->addStretch(1);
    scroll->setWidget(content);
    m_pages->addWidget(scroll);

    auto *errorPage = new QWidget(area);
    auto *errorLayout = new QVBoxLayout(errorPage);
    errorLayout->setContentsMargins(20, 20, 20, 20);
    m_errorLabel = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, errorPage);
    m_errorLabel->setWordWrap(true);
    errorLayout->addWidget(m_errorLabel);
    errorLayout->addStretch(1);
    m_pages->addWidget(errorPage);

    show(reading);
    // Started last, because load() uses the pages and labels. It runs at once up to its first
    // wait, so with no runner loaded() is emitted before the constructor returns; a caller can ask
    // isReading() instead of relying on the signal.
    async::detach(load(), lcSessions(), QStringLiteral("reading a plan"));
}

// This overload hides QWidget's show(), so show() without an argument can't be called on a
// PlanSheet; open() is not affected.
void PlanSheet::show(int page)
{
    m_pages->setCurrentIndex(page);
}

QCoro::Task<> PlanSheet::load()
{
    const std::optional<sessionshell::Runner> runner = sessionshell::sessionRunner(m_session);
    if (!runner) {
        m_error = QStringLiteral("This session's box can't be reached from here.");
        m_errorLabel->setText(*m_error);
        show(failed);
        Q_EMIT loaded();
        co_return;
    }
    // The sheet may be deleted while the script runs, and the coroutine would carry on with a
    // dangling this. The guard is made before the wait, and no member may be touched after it
    // until the guard is checked.
    const async::Guard guard(this);
    auto reading = m_reader(readScript(m_path), *runner);
    const sessionshell::ShellResult result = co_await std::move(reading);
    if (!guard)
        co_return;   // closed meanwhile: the result lands nowhere
    if (result.ok) {
        // An empty file still sets m_text, to an empty string, so isReading() turns false.
        m_text = result.text();
        m_markdown->setSource(*m_text);
        show(shown);
    } else {
        m_error = result.error.isEmpty() ? QStringLiteral("Couldn't read the plan.") : result.error;
        m_errorLabel->setText(*m_error);
        show(failed);
    }
    // Emitted last, so a listener finds the text or error set and the right page showing.
    Q_EMIT loaded();
}
