/*
 * Works out what the session views show as plain values: colours, counts, the order of sessions
 * and the wording of labels. Each function reads only its arguments, the theme and, for some, the
 * store, and keeps nothing between calls, so they may be called in any order. Where something is
 * missing, such as a selected tab, a transcript or a named harness, the functions fall back step
 * by step or return an empty optional.
 */
#include "sessions/views/SessionViewRules.h"

#include "platform/Theme.h"
#include "sessions/SessionStore.h"
#include "ui/OutsideName.h"

#include <algorithm>

namespace sessionviews {

namespace {

// How long a session may rest before it counts as stale.
constexpr qint64 staleSeconds = 259200;

} // namespace

// The session's own harness repository counts only while the settings still know it. Otherwise the
// primary is returned, which may itself be empty.
std::optional<HarnessConfig> panelHarness(const HarnessSettings &settings, const CodeSession &session)
{
    if (session.harnessRepo)
        if (std::optional<HarnessConfig> named = settings.harnessForRepo(*session.harnessRepo))
            return named;
    return settings.harness;
}

QColor stateColor(std::optional<SessionState> state)
{
    switch (sessionStateTone(state)) {
    case SessionStateTone::working:
        return theme::color(ThemeColor::Working);
    case SessionStateTone::attention:
        return theme::color(ThemeColor::Orange);
    case SessionStateTone::done:
        return theme::color(ThemeColor::Green);
    case SessionStateTone::faded:
        break;
    }
    QColor faded = theme::color(ThemeColor::TextSecondary);
    // Halves the theme colour's own opacity and doesn't set a fixed one: a colour at 0.6 comes out
    // at 0.3.
    faded.setAlphaF(faded.alphaF() * 0.5F);
    return faded;
}

// An attention mark can outlast its session, so each is checked against the sessions held.
int waitingCount(const SessionStore &store)
{
    int count = 0;
    for (auto it = store.attention().cbegin(); it != store.attention().cend(); ++it)
        count += store.sessions().contains(it.key()) ? 1 : 0;
    return count;
}

std::optional<QUuid> longestWaiting(const SessionStore &store)
{
    std::optional<QUuid> target;
    QDateTime earliest;
    for (auto it = store.attention().cbegin(); it != store.attention().cend(); ++it) {
        if (!store.sessions().contains(it.key()))
            continue;
        // The first mark is taken without comparing, since the earliest time isn't set yet. Of two
        // equal times the one met first stays.
        if (!target || it.value() < earliest) {
            target = it.key();
            earliest = it.value();
        }
    }
    return target;
}

QString waitingLabel(int count)
{
    return QString::number(count) + QStringLiteral(" waiting");
}

bool isStale(const CodeSession &session, bool terminalRunning, std::optional<QDateTime> lastActivity,
             const QDateTime &now)
{
    if (terminalRunning)
        return false;
    // The first time that is known is used, not the latest of the three.
    const QDateTime at = lastActivity.value_or(session.lastActiveAt.value_or(session.createdAt));
    // Exactly 259200 seconds is not yet stale, 259201 is. A time later than now gives a negative
    // span and is never stale.
    return at.secsTo(now) > staleSeconds;
}

QList<CodeSession> closedSessions(const SessionStore &store)
{
    QList<CodeSession> closed;
    for (const CodeSession &session : store.sessions())
        if (!store.tabs().contains(session.id) && !session.archivedAt)
            closed.append(session);
    // Sessions created at the same instant may come in either order, as the sort isn't stable.
    std::sort(closed.begin(), closed.end(),
              [](const CodeSession &a, const CodeSession &b) { return a.createdAt > b.createdAt; });
    return closed;
}

QString closedSessionLabel(const CodeSession &session, bool stale)
{
    QString label;
    if (session.issue.number >= 1)
        label = u'#' + QString::number(session.issue.number) + u' ';
    label += outside::name(session.title());
    if (stale)
        label += QStringLiteral(" (stale)");
    return label;
}

// The selected tab counts even while the overview covers it. A selected id without a session falls
// through to the store's first session, in the container's order and not by age.
std::optional<QString> planningOrg(const SessionStore &store)
{
    if (const std::optional<QUuid> selected = store.selectedTab())
        if (const CodeSession *session = store.session(*selected))
            return session->issue.org;
    if (store.sessions().isEmpty())
        return std::nullopt;
    return store.sessions().cbegin()->issue.org;
}

// Gives the issue's title, where the tab itself shows the session's.
QString tabHelp(const CodeSession &session, std::optional<SessionState> state)
{
    return session.issue.repo + u'#' + QString::number(session.issue.number) + QStringLiteral(": ")
           + outside::name(session.issue.title, outside::wholeName) + QStringLiteral(". ") + sessionStateLabel(state)
           + u'.';
}

// The overview is asked first, so a current session passed along with it is ignored. Null stands
// for no session and leaves the subtitle empty.
WindowTitles windowTitles(bool showingOverview, const CodeSession *current)
{
    if (showingOverview)
        return {QStringLiteral("Claude Code"), QStringLiteral("Every session")};
    if (!current)
        return {QStringLiteral("Claude Code"), QString()};
    return {current->issue.repo + u'#' + QString::number(current->issue.number), outside::name(current->title())};
}

QString changesLabel(int changedFiles)
{
    return changedFiles < 1 ? QStringLiteral("Changes") : QStringLiteral("Changes ") + QString::number(changedFiles);
}

// The total counts closed pull requests too, but failed checks are added up only for open ones: an
// open one with 3 and a closed one with 2 read "PRs 2 ✕3".
QString pullRequestsLabel(const QList<PullRequestCount> &pullRequests)
{
    if (pullRequests.isEmpty())
        return QStringLiteral("PRs");
    int failed = 0;
    for (const PullRequestCount &pullRequest : pullRequests)
        failed += pullRequest.isOpen ? pullRequest.failedChecks : 0;
    QString label = QStringLiteral("PRs ") + QString::number(pullRequests.size());
    if (failed >= 1)
        label += QStringLiteral(" ✕") + QString::number(failed);
    return label;
}

QString pullRequestLinkText(const QUrl &url)
{
    // The leading "/" counts as the first component: /owner/name/pull/12 has five.
    QStringList components{QStringLiteral("/")};
    components += url.path().split(u'/', Qt::SkipEmptyParts);
    // For /owner/name/pull/12 index 2 is "name" and index 4 is "12", giving "name#12". Further
    // parts change nothing, so /owner/name/pull/12/files reads the same, and a trailing slash adds
    // no part.
    if (components.size() >= 5)
        return components.at(2) + u'#' + components.at(4);
    return QStringLiteral("Open");
}

// The two flags are independent, so there are four labels, from "Worktree" to "Folder on the
// server".
QString folderLabel(bool harnessSession, bool serverSession)
{
    const QString base = harnessSession ? QStringLiteral("Folder") : QStringLiteral("Worktree");
    return serverSession ? base + QStringLiteral(" on the server") : base;
}

// The folder goes into the sentence as given, so the caller passes it in the form the user should
// read.
QString removeMessage(bool harnessSession, const QString &folder, bool serverSession)
{
    return QStringLiteral("Claude is ended and Dovrin forgets the session. ")
           + (harnessSession ? QStringLiteral("Its folder and worktrees stay") : QStringLiteral("The worktree stays"))
           + QStringLiteral(" at ") + folder + (serverSession ? QStringLiteral(" on the server") : QString())
           + QStringLiteral(" for you to remove with git worktree remove.");
}

} // namespace sessionviews
