/*
 * Works out session folders, branch names and harness checkouts from the preferences and the
 * session's own fields. Preferences are read on each call, and `migrateHarnessPathKeys` is the one
 * function here that writes them. Results may keep a leading "~"; `localFolderPath` expands it.
 * `harnessPath` falls back from the stored path to a search of the disk and then to a computed
 * default, while the server side has the stored path alone.
 */
#include "sessions/SessionPaths.h"

#include "foundation/TrimBlanks.h"
#include "github/GitHubHosts.h"
#include "harness/GitCheckout.h"
#include "issues/IssueReference.h"
#include "harness/HarnessConfig.h"
#include "sessions/CodeSession.h"

#include <QDir>
#include <QStringList>

namespace sessionpaths {

namespace {

constexpr qsizetype maxSlugLength = 40;

// A value of nothing but blanks counts as unset, which lets callers go on to their fallback.
std::optional<QString> storedText(const Preferences &preferences, const QString &key)
{
    // Spaces and tabs only: a connect command's trailing line break is the user's to keep.
    const QString text = trimSpacesAndTabs(preferences.stringValue(key));
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// Prefix "sessionsHarnessPath.", org "acme" and repo "acme/tools" give
// "sessionsHarnessPath.acme.acme/tools". `migrateHarnessPathKeys` relies on this differing from
// the older key, which ends after the org.
QString harnessKey(const QString &prefix, const QString &org, const QString &repo)
{
    return prefix + org + u'.' + repo;
}

QString repositoryName(const QString &repo)
{
    const QStringList parts = repo.split(u'/', Qt::SkipEmptyParts);
    return parts.isEmpty() ? repo : parts.last();
}

// The web host as remotes spell it, with the port when the host has one (the simulated GitHub).
QString webHost(const Preferences &preferences)
{
    const QUrl web = github::webUrl(preferences);
    return web.port() < 0 ? web.host() : web.host() + u':' + QString::number(web.port());
}

} // namespace

std::optional<QString> connectCommand(const Preferences &preferences)
{
    return storedText(preferences, connectKey);
}

QString workspace(const Preferences &preferences)
{
    const QString stored = preferences.stringValue(workspaceKey);
    return stored.isEmpty() ? defaultWorkspace : stored;
}

QString expandHome(const QString &path)
{
    // "~bob/x" stays as written, because only the current user's home is known here.
    if (path == u"~" || path.startsWith(QStringLiteral("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

QString abbreviatedPath(const QString &path)
{
    const QString home = QDir::homePath();
    if (path == home)
        return QStringLiteral("~");
    // The slash keeps a sibling out: with home "/home/ann", "/home/anna" is not shortened.
    if (path.startsWith(home + u'/'))
        return u'~' + path.mid(home.size());
    return path;
}

// The harness checkout wins over both workspaces. Without one, repo "acme/tool" on branch "12-fix"
// in the default workspace gives "~/Dovrin/acme/tool.worktrees/12-fix".
QString folderPath(const CodeSession &session, const Preferences &preferences)
{
    if (session.harnessPath)
        return *session.harnessPath + QStringLiteral("/.worktrees/") + session.branch;
    const QString base = session.remoteWorkspace ? *session.remoteWorkspace : workspace(preferences);
    return base + u'/' + session.repo + QStringLiteral(".worktrees/") + session.branch;
}

std::optional<QString> localFolderPath(const CodeSession &session, const Preferences &preferences)
{
    // A session with a connect command has its folder on the server, so expanding "~" to this
    // computer's home would give a wrong path.
    if (session.connect)
        return std::nullopt;
    return expandHome(folderPath(session, preferences));
}

QString slugOfWords(const QStringList &words)
{
    QString slug;
    for (const QString &word : words) {
        // The joining "-" counts towards the limit. Stopping at the first word that does not fit,
        // rather than skipping it, keeps the slug an unbroken start of the title.
        const QString candidate = slug.isEmpty() ? word : slug + u'-' + word;
        if (candidate.size() > maxSlugLength)
            break;
        slug = candidate;
    }
    return slug;
}

QString sessionBranchName(const IssueReference &issue)
{
    // Issue 12 titled "Can't open PDF" becomes "can t open pdf" and then "12-can-t-open-pdf". A
    // title with no ASCII letters or digits leaves no words and gives "issue-12".
    QString words = issue.title.toLower();
    for (QChar &c : words) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')))
            c = u' ';
    }
    const QString slug = slugOfWords(words.split(u' ', Qt::SkipEmptyParts));
    const QString number = QString::number(issue.number);
    return slug.isEmpty() ? QStringLiteral("issue-") + number : number + u'-' + slug;
}

bool isCheckout(const QString &folder, const QString &owner, const QString &name, const Preferences &preferences)
{
    return gitcheckout::isCheckoutOf(folder, owner, name, webHost(preferences));
}

std::optional<QString> findHarnessCheckout(const QString &repo, const Preferences &preferences)
{
    // Empty parts are skipped, so stray slashes do no harm, but a bare name or three parts end the
    // search before the disk is touched.
    const QStringList parts = repo.split(u'/', Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return std::nullopt;
    const QString &owner = parts[0];
    const QString &name = parts[1];
    QStringList candidates;
    for (const char *folder : {"Code", "Developer", "Projects", "src", "code", "dev"}) {
        const QString base = QStringLiteral("~/") + QLatin1String(folder) + u'/';
        // Order decides between several clones: within each folder the place under the owner comes
        // before the bare name, and the home folder and default workspace come last.
        candidates << base + owner + u'/' + name << base + name;
    }
    candidates << QStringLiteral("~/") + owner + u'/' + name << QStringLiteral("~/") + name
               << defaultWorkspace + u'/' + owner + u'/' + name;
    const QString host = webHost(preferences);
    for (const QString &candidate : std::as_const(candidates))
        if (gitcheckout::isCheckoutOf(candidate, owner, name, host))
            return candidate;
    return std::nullopt;
}

QString defaultHarnessPath(const QString &org, const QString &repo, const Preferences &preferences)
{
    // The owner in `repo` is dropped and `org` takes its place: org "acme" with "other/tools"
    // gives "acme-tools" in the workspace.
    const QString name = repositoryName(repo);
    const QString folder = name == u"harness" ? org + QStringLiteral("-harness") : org + u'-' + name;
    return workspace(preferences) + u'/' + folder;
}

QString harnessPath(const QString &org, const QString &repo, const Preferences &preferences)
{
    if (auto stored = storedText(preferences, harnessKey(harnessPathPrefix, org, repo)))
        return *stored;
    // The search looks into many folders, so it runs only when no path is stored. The default
    // returned after it need not exist on disk.
    if (auto found = findHarnessCheckout(repo, preferences))
        return *found;
    return defaultHarnessPath(org, repo, preferences);
}

std::optional<QString> remoteHarnessPath(const QString &org, const QString &repo, const Preferences &preferences)
{
    // There is no search or default here, because the checkout search looks at this computer's
    // folders and says nothing about the server's.
    return storedText(preferences, harnessKey(remoteHarnessPathPrefix, org, repo));
}

std::optional<QString> harnessSetupProblem(const QString &org, const std::optional<HarnessConfig> &harness,
                                           const QString &kind, const Preferences &preferences)
{
    if (!harness)
        return kind + QStringLiteral(" run in the org's harness. Pick or create it in the org's Settings, under Harness.");
    // Without a connect command sessions run on this computer, where `harnessPath` gives a path in
    // every case, so only the server's path can be lacking.
    if (!connectCommand(preferences) || remoteHarnessPath(org, harness->repo, preferences))
        return std::nullopt;
    return QStringLiteral("Sessions run on your server. Set where ") + harness->repo
           + QStringLiteral(" is checked out there in the org's Settings, under Harness.");
}

void migrateHarnessPathKeys(const QString &org, const QString &repo, Preferences &preferences)
{
    for (const QString &prefix : {harnessPathPrefix, remoteHarnessPathPrefix}) {
        const QString oldKey = prefix + org;
        const QString newKey = harnessKey(prefix, org, repo);
        const QString old = preferences.stringValue(oldKey);
        // A value under the new key wins over the old one. The copy comes before the removal, so
        // the setting is not lost, and a second run finds no old value to move.
        if (!old.isEmpty() && preferences.stringValue(newKey).isEmpty())
            preferences.setValue(newKey, old);
        preferences.remove(oldKey);
    }
}

} // namespace sessionpaths
