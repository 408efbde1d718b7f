/*
 * Turns an issue into a Claude Code session, or leads to the one it already has. refresh() sets
 * the button's face from the stores, and press() asks them again before acting. A new session goes
 * through the launch sheet, the record question or neither, and these ways meet in start(), which
 * finds the harness folder, gathers the brief and asks the session store for the session. The
 * user's prompt choice travels in m_choice, which has to be set before start() and is emptied
 * there.
 */
#include "sessions/views/StartSessionButton.h"

#include "ui/SettingsForm.h"

#include "details/DetailStore.h"
#include "github/AuthStore.h"
#include "github/GitHubHosts.h"
#include "harness/HarnessStore.h"
#include "issues/IssueStore.h"
#include "org/OrgConfigStore.h"
#include "platform/Symbols.h"
#include "sessions/SessionBrief.h"
#include "sessions/SessionPaths.h"
#include "sessions/SessionRecord.h"
#include "sessions/SessionStore.h"
#include "sessions/views/SessionViewSettings.h"

#include <QCheckBox>
#include <QMessageBox>

StartSessionButton::StartSessionButton(Stores stores, IssueReference reference, QWidget *parent)
    : QPushButton(parent)
    , m_stores(std::move(stores))
    , m_reference(std::move(reference))
{
    setObjectName(QStringLiteral("startSession"));
    setIcon(Symbols::icon(u"terminal"));
    connect(this, &QPushButton::clicked, this, &StartSessionButton::press);
    // The face follows the store and the settings: a new session shows "Open Session" at once.
    connect(&m_stores.sessions, &SessionStore::sessionsChanged, this, &StartSessionButton::refresh);
    connect(&m_stores.configs, &OrgConfigStore::configChanged, this, &StartSessionButton::refresh);
    connect(&m_stores.preferences, &Preferences::changed, this, &StartSessionButton::refresh);
    refresh();
}

QString StartSessionButton::recordKey() const
{
    // The key is made for the organisation, so an answer kept for one leaves the others asking.
    return sessionsettings::recordWithoutAskingKey(m_reference.org);
}

QStringList StartSessionButton::repositories() const
{
    QStringList repos{m_reference.repo};
    const IssueHistory *history = m_stores.issues.history(m_reference.org);
    // Without a history the iterator is default-made and must not be compared or read, which is
    // why the next condition tests history first.
    const auto record = history ? history->issues.constFind(m_reference.id) : QMap<QString, IssueRecord>::const_iterator();
    if (history && record != history->issues.cend()) {
        for (const IssueLinkedPullRequest &pull : record->linkedPullRequests) {
            // The owner and name are the first two parts of a pull request's path:
            // "/acme/app/pull/7" splits into acme, app, pull and 7, and gives "acme/app". A path
            // with fewer than two parts names no repository and is passed over.
            const QStringList parts = pull.url.toUrl().path().split(u'/', Qt::SkipEmptyParts);
            if (parts.size() < 2)
                continue;
            const QString repo = parts.at(0) + u'/' + parts.at(1);
            // Several pull requests in one repository, or in the issue's own, add it once, and the
            // issue's own stays first.
            if (!repos.contains(repo))
                repos.append(repo);
        }
    }
    return repos;
}

std::optional<HarnessConfig> StartSessionButton::coveringHarness() const
{
    return m_stores.configs.config(m_reference.org).get<HarnessSettings>().harnessCovering(repositories());
}

std::optional<QString> StartSessionButton::setupProblem() const
{
    if (harness::configured(m_stores.configs, m_reference.org).size() > 1)
        return std::nullopt;
    return sessionpaths::harnessSetupProblem(m_reference.org, coveringHarness(), QStringLiteral("Sessions"),
                                             m_stores.preferences);
}

QString StartSessionButton::recordExplanation() const
{
    return QStringLiteral("Dovrin commits ") + SessionRecord::folderPath(m_reference)
           + QStringLiteral("/brief.md and session.json to the harness it runs in, on its default branch, so the "
                            "team can see the session and any box can start it. When Claude opens a pull request, "
                            "it's added to session.json.");
}

void StartSessionButton::refresh()
{
    // An existing session is looked for before the harness setup, so it can still be opened when a
    // new one couldn't start.
    if (const std::optional<CodeSession> session = m_stores.sessions.issueSession(m_reference.id)) {
        setText(QStringLiteral("Open Session"));
        setToolTip(QStringLiteral("Show this issue's Claude Code session, in ") + session->repo);
        setEnabled(true);
        return;
    }
    setText(QStringLiteral("Work on This"));
    const std::optional<QString> problem = setupProblem();
    setEnabled(!problem);
    const std::optional<HarnessConfig> covering = coveringHarness();
    setToolTip(problem ? *problem
                       : QStringLiteral("Work on this issue with Claude Code, in ")
                             + (covering ? covering->repo : QStringLiteral("the org's harness")));
}

void StartSessionButton::press()
{
    // Asked of the store again rather than read from the button's text, so a press on an issue
    // with a session opens that one.
    if (const std::optional<CodeSession> session = m_stores.sessions.issueSession(m_reference.id)) {
        m_stores.sessions.showSession(session->id);
        if (m_stores.openWindow)
            m_stores.openWindow();
        return;
    }
    const std::optional<HarnessConfig> covering = coveringHarness();
    const QList<HarnessConfig> harnesses = harness::configured(m_stores.configs, m_reference.org);
    // An empty library stands in when no harness covers the issue, so the default choice below can
    // be asked for without a check.
    const HarnessPromptLibrary library =
        covering ? m_stores.sessions.teamPromptsAndSkills(m_reference.org, covering->repo) : HarnessPromptLibrary();
    // The sheet comes only when there is something to choose; otherwise the session starts with
    // the library's defaults, as if the sheet had been confirmed untouched.
    if (covering && (harnesses.size() > 1 || !library.promptsForUse(PromptUse::work).isEmpty() || !library.skills.isEmpty())) {
        showLaunchSheet(*covering, harnesses);
        return;
    }
    m_choice = library.defaultChoice(PromptUse::work, repositories());
    // An organisation with no stored answer counts as false and is asked. A stored true skips the
    // question and records the session.
    if (m_stores.preferences.boolValue(recordKey(), false))
        start(true, covering);
    else
        askToRecord();
}

QHash<QString, QString> StartSessionButton::promptValues() const
{
    const QString reference = m_reference.displayText();
    // The keys "issue" and "pr" both carry the issue's reference, so a team prompt can use either
    // placeholder.
    return {{QStringLiteral("issue"), reference},
            {QStringLiteral("pr"), reference},
            {QStringLiteral("title"), m_reference.title},
            {QStringLiteral("repo"), m_reference.repo},
            {QStringLiteral("number"), QString::number(m_reference.number)},
            {QStringLiteral("url"), m_reference.url.toString()},
            {QStringLiteral("branch"), sessionpaths::sessionBranchName(m_reference)}};
}

void StartSessionButton::showLaunchSheet(const HarnessConfig &initial, const QList<HarnessConfig> &harnesses)
{
    // The sheet deletes itself on close, which turns this QPointer null. Until then a second press
    // leaves the open sheet alone.
    if (m_sheet)
        return;
    // The record question moves into the sheet, unless the user records without being asked.
    const bool asksToRecord = !m_stores.preferences.boolValue(recordKey(), false);
    // Stays null when the user isn't asked or when there is nothing to record with; the start
    // callback tests for that.
    QCheckBox *recordToggle = nullptr;
    QWidget *extra = nullptr;
    if (asksToRecord && m_stores.record) {
        extra = new QWidget;
        auto *column = new QVBoxLayout(extra);
        column->setContentsMargins(0, 0, 0, 0);
        recordToggle = new QCheckBox(QStringLiteral("Record the session in the harness"), extra);
        recordToggle->setObjectName(QStringLiteral("recordInHarness"));
        recordToggle->setChecked(true);
        column->addWidget(recordToggle);
        column->addWidget(settingsform::note(recordExplanation(), extra));
    }
    SessionLaunchSheet::Setup setup{
        .title = QStringLiteral("Work on ") + m_reference.displayText(),
        .org = m_reference.org,
        .harnesses = harnesses,
        .initial = initial,
        .use = PromptUse::work,
        .repos = repositories(),
        .values = promptValues(),
        .startTitle = QStringLiteral("Work on This"),
        // The sheet belongs to the window: the button may be gone (its issue view rebuilt) by the
        // time the user starts.
        .start = [self = QPointer<StartSessionButton>(this), asksToRecord, recordToggle](const PromptChoice &choice,
                                                                                         const HarnessConfig &harness) {
            if (!self)
                return;
            self->m_choice = choice;
            // Not asking means the user has already agreed to record, hence true. When asked, the
            // box decides: unticked gives false, and so does a missing box. Unlike the record
            // question, the sheet leaves the stored answer as it is.
            self->start(asksToRecord ? (recordToggle && recordToggle->isChecked()) : true, harness);
        },
        .extra = extra,
    };
    m_sheet = new SessionLaunchSheet(m_stores.sessions, std::move(setup), window());
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet->open();
}

void StartSessionButton::askToRecord()
{
    if (m_question)
        return;
    m_question = new QMessageBox(QMessageBox::Question, QStringLiteral("Record this session in the harness?"),
                                 recordExplanation(), QMessageBox::NoButton, window());
    m_question->setObjectName(QStringLiteral("recordQuestion"));
    m_question->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *commit = m_question->addButton(QStringLiteral("Commit to Harness"), QMessageBox::AcceptRole);
    commit->setObjectName(QStringLiteral("commitToHarness"));
    QPushButton *dontRecord = m_question->addButton(QStringLiteral("Don't Record"), QMessageBox::DestructiveRole);
    dontRecord->setObjectName(QStringLiteral("dontRecord"));
    QPushButton *cancel = m_question->addButton(QMessageBox::Cancel);
    auto *askAgain = new QCheckBox(QStringLiteral("Don't ask again for ") + m_reference.org, m_question);
    askAgain->setObjectName(QStringLiteral("dontAskAgain"));
    m_question->setCheckBox(askAgain);
    m_question->setDefaultButton(commit);
    m_question->setEscapeButton(cancel);
    // With this as the context object, the handler is dropped if the button goes before the answer
    // comes, though the message box belongs to the window. The captured buttons and check box are
    // children of the message box, which is deleted after it has emitted finished.
    connect(m_question, &QMessageBox::finished, this, [this, commit, dontRecord, askAgain] {
        QAbstractButton *clicked = m_question ? m_question->clickedButton() : nullptr;
        // Looked up when the answer comes, as the configuration may have changed while the
        // question was open.
        const std::optional<HarnessConfig> harness = coveringHarness();
        // A ticked "Don't ask again" holds only with a commit.
        if (clicked == commit) {
            // Unticked stores false: this session is recorded, and the next one is asked about
            // again.
            m_stores.preferences.setValue(recordKey(), askAgain->isChecked());
            start(true, harness);
        } else if (clicked == dontRecord) {
            m_stores.preferences.setValue(recordKey(), false);
            start(false, harness);
        } else {
            // Cancel or Escape starts no session, and the next press asks again.
            m_stores.preferences.setValue(recordKey(), false);
        }
    });
    m_question->open();
}

void StartSessionButton::start(bool record, const std::optional<HarnessConfig> &harness)
{
    if (!harness)
        return;
    QString harnessFolder;
    // With a connect command the session runs on the user's server, so the harness path there is
    // needed; without one nothing starts. Otherwise the path on this computer serves.
    if (sessionpaths::connectCommand(m_stores.preferences)) {
        const std::optional<QString> remote =
            sessionpaths::remoteHarnessPath(m_reference.org, harness->repo, m_stores.preferences);
        if (!remote)
            return;
        harnessFolder = *remote;
    } else {
        harnessFolder = sessionpaths::harnessPath(m_reference.org, harness->repo, m_stores.preferences);
    }

    // The brief draws on what the stores hold now. Each part is copied if it is there and left out
    // if not, so an issue that hasn't been synced still gets a session, with a thinner brief.
    SessionBriefInputs inputs;
    if (const IssueHistory *history = m_stores.issues.history(m_reference.org)) {
        if (const auto synced = history->issues.constFind(m_reference.id); synced != history->issues.cend()) {
            inputs.record = *synced;
            // The parent is looked up in the same organisation's history; one that isn't there is
            // left out of the brief.
            if (synced->parentID)
                if (const auto parent = history->issues.constFind(*synced->parentID); parent != history->issues.cend())
                    inputs.parent = *parent;
        }
    }
    if (const ItemDetail *detail = m_stores.details.detail(m_reference.id))
        inputs.detail = *detail;
    if (const std::shared_ptr<const HarnessIndex> index = m_stores.harness.index(m_reference.org, *harness))
        inputs.harness = *index;
    inputs.webRoot = github::webUrl(m_stores.preferences);

    // The team's prompts and skills chosen for the session, and the user's note, go into its
    // first prompt.
    const std::optional<QString> instructions =
        m_stores.sessions.teamPromptsAndSkills(m_reference.org, harness->repo).composePrompt(m_choice, promptValues());
    // Emptied once composed, so a later start can't carry over this session's prompts and note.
    m_choice = {};
    // The brief comes through a callback because it needs the session being made. inputs is
    // captured by copy, so later changes in the stores don't reach it.
    const CodeSession session = m_stores.sessions.startIssueSession(
        m_reference, *harness, harnessFolder, instructions,
        [inputs](const CodeSession &made) { return sessionBrief(made, inputs); });
    // Holds the store, the window opener and the session's id but not the button, as recording may
    // finish after the button is gone.
    const auto show = [sessions = &m_stores.sessions, open = m_stores.openWindow, id = session.id] {
        sessions->showSession(id);
        if (open)
            open();
    };
    // When the session is recorded, show is handed on as the callback, so the window waits for the
    // attempt to commit; otherwise it opens at once. A signed-out user is passed on as no login.
    if (record && m_stores.record) {
        const std::optional<Viewer> &viewer = m_stores.auth.viewer();
        m_stores.record(session, viewer ? std::optional<QString>(viewer->login) : std::nullopt, show);
        return;
    }
    show();
}
