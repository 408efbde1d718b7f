#include "sessions/views/SessionPanel.h"

#include "sessions/views/SessionFinishSection.h"

#include "github/GitHubHosts.h"
#include "harness/HarnessViews.h"
#include "issues/ItemSelections.h"
#include "sessions/SessionPaths.h"
#include "sessions/SessionStore.h"
#include "platform/OpenUrl.h"
#include "ui/PathLabel.h"
#include "sessions/views/PlanningSection.h"
#include "sessions/views/SessionTabBar.h"
#include "ui/ClampedText.h"
#include "ui/Interaction.h"
#include "ui/Kit.h"
#include "ui/SettingsForm.h"
#include "ui/ScreenFit.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

#include <limits>

using namespace sessionviews;

SessionPanel::SessionPanel(const SessionsEnvironment &environment, const CodeSession &session, QWidget *parent)
    : QWidget(parent)
    , m_environment(environment)
    , m_session(session)
{
    setObjectName(QStringLiteral("sessionPanel"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget(scroll);
    auto *page = new QVBoxLayout(content);
    page->setContentsMargins(theme::spacing::medium, theme::spacing::medium, theme::spacing::medium,
                             theme::spacing::medium);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    m_planning = new PlanningSection(m_environment.store, session, content);
    page->addWidget(m_planning);
    if (!session.isPlanning()) {
        const settingsform::Section issue = settingsform::section(QStringLiteral("Issue"), page);
        // On as many lines as it needs, a word wider than the panel broken inside it: a very long
        // title must not widen the panel and push its buttons out of sight.
        auto *title = new ClampedText(session.issue.title, std::numeric_limits<int>::max() / 2);
        kit::setTextStyle(title, TextStyle::Body, ThemeColor::TextPrimary);
        title->setFont(theme::font(TextStyle::Body, QFont::DemiBold));
        title->setObjectName(QStringLiteral("issueTitle"));
        issue.form->addRow(title);
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto *link = new kit::LinkButton(session.issue.repo + u'#' + QString::number(session.issue.number), row);
        link->setObjectName(QStringLiteral("issueLink"));
        connect(link, &QPushButton::clicked, this, [this] {
            if (m_environment.openUrl && m_session.issue.url.isValid())
                m_environment.openUrl(m_session.issue.url);
        });
        auto *open = new QPushButton(QStringLiteral("Open Issue"), row);
        open->setObjectName(QStringLiteral("openIssue"));
        connect(open, &QPushButton::clicked, this, [this] {
            if (m_environment.openIssue)
                m_environment.openIssue(m_session.issue);
        });
        line->addWidget(link);
        line->addStretch();
        line->addWidget(open);
        issue.form->addRow(row);
    }

    const settingsform::Section claude = settingsform::section(QStringLiteral("Claude Code"), page);
    auto *stateRow = new QWidget;
    auto *stateLine = new QHBoxLayout(stateRow);
    stateLine->setContentsMargins(0, 0, 0, 0);
    stateLine->setSpacing(6);
    m_dot = new SessionStateDot(8, stateRow);
    m_stateWord = new QLabel(stateRow);
    m_stateWord->setObjectName(QStringLiteral("stateWord"));
    stateLine->addWidget(m_dot);
    stateLine->addWidget(m_stateWord);
    stateLine->addStretch();
    claude.form->addRow(QStringLiteral("State"), stateRow);

    auto *branch = new PathLabel(nullptr, Qt::ElideMiddle);
    branch->setObjectName(QStringLiteral("branch"));
    branch->setFont(theme::monospacedFont(TextStyle::Callout));
    branch->setText(session.branch);
    claude.form->addRow(QStringLiteral("Branch"), branch);

    const bool harnessSession = session.harnessPath && session.harnessRepo;
    const bool serverSession = session.connect.has_value();
    auto *folderText = new PathLabel(nullptr, Qt::ElideLeft);
    folderText->setObjectName(QStringLiteral("folder"));
    folderText->setFont(theme::monospacedFont(TextStyle::Callout));
    folderText->setText(folder());
    claude.form->addRow(folderLabel(harnessSession, serverSession), folderText);

    if (session.harnessRepo && session.harnessFolder) {
        const QUrl address(github::webUrl(m_environment.preferences).toString() + u'/' + *session.harnessRepo
                           + QStringLiteral("/tree/HEAD/") + *session.harnessFolder);
        if (address.isValid()) {
            // A record folder may be long: cut in the middle, it keeps the repository and the issue.
            auto *record = new PathLabel(nullptr, Qt::ElideMiddle);
            record->setObjectName(QStringLiteral("harnessRecord"));
            record->makeLink();
            record->setText(*session.harnessFolder);
            connect(record, &PathLabel::activated, this, [this, address] {
                if (m_environment.openUrl)
                    m_environment.openUrl(address);
            });
            claude.form->addRow(QStringLiteral("In the harness"), record);
        }
    }

    m_recordError = kit::label(QString(), TextStyle::Caption, ThemeColor::Red)->wrapping();
    m_recordError->setObjectName(QStringLiteral("recordError"));
    claude.form->addRow(m_recordError);

    m_form = claude.form;

    auto *buttons = new QWidget;
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    const std::optional<QString> local = sessionpaths::localFolderPath(session, m_environment.preferences);
    if (local) {
        // The desktop's file manager shows the folder selected in the one that holds it.
        m_showFolder = new QPushButton(QStringLiteral("Show in Files"), buttons);
        m_showFolder->setObjectName(QStringLiteral("showFolder"));
        connect(m_showFolder, &QPushButton::clicked, this, [path = *local] { desktop::revealInFileManager(path); });
        buttonRow->addWidget(m_showFolder);
    }
    buttonRow->addStretch();
    m_end = new QPushButton(QStringLiteral("End"), buttons);
    m_end->setObjectName(QStringLiteral("end"));
    m_end->setToolTip(
        QStringLiteral("End claude and the shell it runs in. The worktree stays, and Restart resumes the conversation."));
    m_restart = new QPushButton(QStringLiteral("Restart"), buttons);
    m_restart->setObjectName(QStringLiteral("restart"));
    m_restart->setToolTip(QStringLiteral("Start the terminal again, resuming claude's conversation"));
    auto *remove = new QPushButton(QStringLiteral("Remove"), buttons);
    remove->setObjectName(QStringLiteral("remove"));
    kit::setTextColor(remove, ThemeColor::Red);
    buttonRow->addWidget(m_end);
    buttonRow->addWidget(m_restart);
    buttonRow->addWidget(remove);
    claude.form->addRow(buttons);
    page->addWidget(new SessionFinishSection(m_environment, session, content));
    if (!session.isPlanning() && m_environment.harness && m_environment.configs) {
        // Shown even when no document names the issue, so the panel says where plans would be.
        m_harnessSection = new HarnessIssueSection(
            *m_environment.harness, *m_environment.configs, session.issue.org, session.issue.repo, session.issue.number, true,
            [this](const DetailSelection &destination) { navigate(destination); }, github::webUrl(m_environment.preferences),
            content);
        page->addWidget(m_harnessSection);
    }
    page->addStretch();

    connect(m_end, &QPushButton::clicked, this, [this] {
        if (m_environment.terminals.stop)
            m_environment.terminals.stop(m_session.id);
    });
    connect(m_restart, &QPushButton::clicked, this, [this] {
        if (m_environment.terminals.ensure)
            m_environment.terminals.ensure(m_session);
    });
    connect(remove, &QPushButton::clicked, this, &SessionPanel::confirmRemove);
    // The pull requests the session reports come through the list of sessions.
    connect(&m_environment.store, &SessionStore::sessionsChanged, this, &SessionPanel::followSession);
    showPullRequests();
    // Whether the terminal runs is followed through the states that go with it.
    for (const auto signal : {&SessionStore::statesChanged, &SessionStore::terminalsChanged,
                              &SessionStore::recordErrorsChanged})
        connect(&m_environment.store, signal, this, [this](const QUuid &id) {
            if (id == m_session.id)
                refresh();
        });
    refresh();
}

void SessionPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each time it comes on screen, so what the harness says of the issue stays current.
    if (m_environment.refreshHarness)
        m_environment.refreshHarness(m_session);
}

void SessionPanel::followSession()
{
    const CodeSession *now = m_environment.store.session(m_session.id);
    // A removed session's panel goes with its tab; until then it shows what it had.
    if (!now || now->pullRequests == m_session.pullRequests)
        return;
    m_session.pullRequests = now->pullRequests;
    showPullRequests();
}

void SessionPanel::showPullRequests()
{
    for (kit::LinkButton *link : std::as_const(m_pullRequests))
        m_form->removeRow(link);
    m_pullRequests.clear();
    int row = -1;
    QFormLayout::ItemRole role;
    m_form->getWidgetPosition(m_recordError, &row, &role);
    for (const QUrl &url : m_session.pullRequests) {
        auto *link = new kit::LinkButton(pullRequestLinkText(url));
        link->setObjectName(QStringLiteral("pullRequest"));
        // A stored address opens only while it is still a pull request on the configured host.
        const std::optional<QUrl> openable = m_environment.store.openablePullRequest(url);
        link->setEnabled(openable.has_value());
        connect(link, &QPushButton::clicked, this, [this, openable] {
            if (m_environment.openUrl && openable)
                m_environment.openUrl(*openable);
        });
        m_form->insertRow(++row, QStringLiteral("Pull request"), link);
        m_pullRequests.append(link);
    }
}

void SessionPanel::navigate(const DetailSelection &destination)
{
    if (const auto *pull = destination.as<PullRequestReferenceSelection>()) {
        if (m_environment.openPullRequest)
            m_environment.openPullRequest(pull->reference);
    } else if (const auto *issue = destination.as<IssueReferenceSelection>()) {
        if (m_environment.openIssue)
            m_environment.openIssue(issue->reference);
    } else if (const auto *document = destination.as<HarnessDocumentSelection>()) {
        read(document->path);
    }
}

QDialog *SessionPanel::readingSheet() const
{
    return m_readingSheet;
}

// The reading sheet is a child; it goes first, while the members its destroyed handler clears are
// still here (children are deleted only after this class's members).
SessionPanel::~SessionPanel()
{
    delete m_readingSheet.data();
}

std::optional<QString> SessionPanel::readingPath() const
{
    return m_readingSheet ? m_readingPath : std::nullopt;
}

void SessionPanel::read(const QString &path)
{
    if (!m_environment.harness || !m_environment.configs || !m_environment.harnessPage)
        return;
    if (m_readingSheet && m_readingPath == path)
        return;
    if (!m_readingSheet) {
        m_readingSheet = new QDialog(this);
        m_readingSheet->setObjectName(QStringLiteral("harnessReadingSheet"));
        m_readingSheet->setWindowModality(Qt::WindowModal);
        m_readingSheet->setAttribute(Qt::WA_DeleteOnClose);
        m_readingSheet->setMinimumSize(760, 560);
        screenfit::fitWindow(m_readingSheet, QSize(900, 760));
        // The document page closes the sheet with its own "Done" (and Escape); a path no longer in
        // the harness shows a panel without one, which Escape closes as any sheet.
        new QVBoxLayout(m_readingSheet);
        // However the sheet goes, nothing is being read any more.
        connect(m_readingSheet, &QObject::destroyed, this, [this] {
            m_readingHost = nullptr;
            m_readingPath.reset();
        });
    }
    // Another document replaces the one shown, in the same sheet; later, as the old one may be
    // handling the click on its link.
    if (m_readingHost) {
        m_readingHost->hide();
        m_readingHost->deleteLater();
    }
    m_readingPath = path;
    m_readingSheet->setWindowTitle(QFileInfo(path).fileName());
    m_readingHost = new HarnessDocumentHost(
        *m_environment.harness, *m_environment.configs, m_session.issue.org, path,
        [make = m_environment.harnessPage, org = m_session.issue.org, this](const std::shared_ptr<const HarnessIndex> &index,
                                                                          const HarnessDocument &document, QWidget *host) {
            HarnessDocumentPage *page =
                make(org, [this](const DetailSelection &destination) { navigate(destination); }, index, document, host);
            if (page)
                page->setClose([sheet = QPointer<QDialog>(m_readingSheet)] {
                    if (sheet)
                        sheet->reject();
                });
            return page;
        },
        m_readingSheet);
    static_cast<QVBoxLayout *>(m_readingSheet->layout())->insertWidget(0, m_readingHost, 1);
    m_readingSheet->open();
}

QString SessionPanel::folder() const
{
    return sessionpaths::folderPath(m_session, m_environment.preferences);
}

void SessionPanel::refresh()
{
    const std::optional<SessionState> state = m_environment.store.state(m_session.id);
    m_dot->setState(state, false);
    m_stateWord->setText(sessionStateLabel(state));
    QPalette palette = m_stateWord->palette();
    palette.setColor(QPalette::WindowText, stateColor(state));
    m_stateWord->setPalette(palette);
    const QString recordError = m_environment.store.recordErrors().value(m_session.id);
    m_recordError->setText(QStringLiteral("Couldn't commit to the harness: ") + recordError);
    m_recordError->setVisible(!recordError.isEmpty());
    const bool running = m_environment.terminals.running(m_session.id);
    m_end->setVisible(running);
    m_restart->setVisible(!running);
    if (m_showFolder) {
        const std::optional<QString> local = sessionpaths::localFolderPath(m_session, m_environment.preferences);
        m_showFolder->setEnabled(local && QFileInfo(*local).isDir());
    }
}

QMessageBox *SessionPanel::confirmRemove()
{
    if (m_removeDialog)
        return m_removeDialog;
    const bool harnessSession = m_session.harnessPath && m_session.harnessRepo;
    // The question is the dialog's text as well as its title: a dialog attached to its window
    // often shows no title bar.
    const QString question = QStringLiteral("Remove this session?");
    m_removeDialog = new QMessageBox(QMessageBox::Warning, question, question, QMessageBox::Cancel, this);
    m_removeDialog->setInformativeText(removeMessage(harnessSession, folder(), m_session.connect.has_value()));
    m_removeDialog->setObjectName(QStringLiteral("removeDialog"));
    QPushButton *confirm = kit::addDestructiveButton(m_removeDialog, QStringLiteral("Remove Session"));
    confirm->setObjectName(QStringLiteral("removeSession"));
    m_removeDialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_removeDialog, &QMessageBox::finished, this, [this, confirm] {
        const bool removing = m_removeDialog && m_removeDialog->clickedButton() == confirm;
        m_removeDialog = nullptr;
        if (removing)
            m_environment.store.removeSession(m_session.id);
    });
    m_removeDialog->open();
    return m_removeDialog;
}
