/*
 * Runs a button that opens a pull request's existing review session or starts a new one. Its
 * label, tooltip and enabled state are worked out again when the sessions or the configurations
 * change, while a press reads both afresh instead of relying on what the button shows. A new
 * review starts directly or through a launch sheet, and both ways end in start, which finds the
 * checkout path, creates the session and shows it.
 */
#include "reviews/views/ReviewWithClaudeButton.h"

#include "org/OrgConfigStore.h"
#include "platform/Symbols.h"
#include "reviews/ReviewRecords.h"
#include "reviews/ReviewStart.h"
#include "sessions/SessionStore.h"
#include "sessions/views/SessionLaunchSheet.h"

namespace reviews {

ReviewWithClaudeButton::ReviewWithClaudeButton(Stores stores, PullRequestReference reference, QWidget *parent)
    : QPushButton(parent)
    , m_stores(std::move(stores))
    , m_reference(std::move(reference))
{
    setObjectName(QStringLiteral("reviewWithClaude"));
    setIcon(Symbols::icon(u"eye"));
    connect(this, &QPushButton::clicked, this, &ReviewWithClaudeButton::press);
    connect(&m_stores.sessions, &SessionStore::sessionsChanged, this, &ReviewWithClaudeButton::refresh);
    connect(&m_stores.configs, &OrgConfigStore::configChanged, this, &ReviewWithClaudeButton::refresh);
    refresh();
}

std::optional<QString> ReviewWithClaudeButton::setupProblem() const
{
    // The qualification is needed: inside the class the plain name finds this member and not the
    // free function.
    return reviews::setupProblem(m_stores.configs.config(m_reference.org).get<HarnessSettings>(), m_reference, m_stores.preferences);
}

void ReviewWithClaudeButton::refresh()
{
    // An existing session comes before the setup check, so its review stays reachable even when
    // the configuration no longer allows a new one.
    if (m_stores.sessions.reviewSession(m_reference.id)) {
        setText(QStringLiteral("Open Review"));
        setToolTip(QStringLiteral("Show Claude's review of this PR"));
        setEnabled(true);
        return;
    }
    setText(QStringLiteral("Review with Claude"));
    const std::optional<QString> problem = setupProblem();
    setEnabled(!problem);
    setToolTip(problem.value_or(QStringLiteral("Have Claude review this PR, then go through its findings and post the review to GitHub")));
}

void ReviewWithClaudeButton::press()
{
    if (const std::optional<CodeSession> session = m_stores.sessions.reviewSession(m_reference.id)) {
        m_stores.sessions.showSession(session->id);
        if (m_stores.openWindow)
            m_stores.openWindow();
        return;
    }
    const HarnessSettings harnesses = m_stores.configs.config(m_reference.org).get<HarnessSettings>();
    const std::optional<HarnessConfig> covering = harnesses.harnessCovering({m_reference.repo});
    if (!covering)
        return;
    const HarnessPromptLibrary library = m_stores.sessions.teamPromptsAndSkills(m_reference.org, covering->repo);
    // One harness, no review prompts and no skills leave nothing to choose, so the review starts
    // at once; a second harness or a single skill is enough to bring up the sheet.
    const bool choose = harnesses.harnesses().size() > 1 || !library.promptsForUse(PromptUse::review).isEmpty() || !library.skills.isEmpty();
    if (!choose) {
        start(std::nullopt, *covering);
        return;
    }
    // The sheet is deleted on close, which clears this QPointer; until then a further press opens
    // no second sheet.
    if (m_sheet)
        return;
    SessionLaunchSheet::Setup setup;
    setup.title = QStringLiteral("Review ") + m_reference.repo + u'#' + QString::number(m_reference.number);
    setup.org = m_reference.org;
    setup.harnesses = harnesses.harnesses();
    setup.initial = *covering;
    setup.use = PromptUse::review;
    setup.repos = {m_reference.repo};
    setup.values = promptValues(m_reference);
    setup.startTitle = QStringLiteral("Start Review");
    setup.start = [this](const PromptChoice &choice, const HarnessConfig &harness) { start(choice, harness); };
    auto *sheet = new SessionLaunchSheet(m_stores.sessions, std::move(setup), window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet = sheet;
    sheet->open();
}

void ReviewWithClaudeButton::start(const std::optional<PromptChoice> &choice, const HarnessConfig &harness)
{
    // Looked up for the harness passed in, which may differ from the covering one when it was
    // picked in the sheet. Without a path nothing is started or shown.
    const std::optional<QString> path = checkoutPath(m_reference.org, harness, m_stores.preferences);
    if (!path)
        return;
    const CodeSession session = startReview(m_stores.sessions, m_reference, harness, *path, choice);
    m_stores.sessions.showSession(session.id);
    if (m_stores.openWindow)
        m_stores.openWindow();
}

} // namespace reviews
