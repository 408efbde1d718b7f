/*
 * Starts a second agent beside an existing session and brings a reviewer's findings back to that
 * session. startHelper builds a new session record that points at the parent's place of work,
 * gives it a copy of the brief, then stores it and opens its tab. Its first prompt comes from the
 * caller; reviewHelperPrompt and defaultHelperPrompt word one for a reviewer and one for a helper.
 * The path format the review prompt asks for is the one importReviewerFindings takes apart, so the
 * two have to change together. Sessions, transcripts and drafted comments all live in the
 * SessionStore passed in.
 */
#include "sessions/SessionAgents.h"

#include "foundation/Files.h"
#include "foundation/OutsideText.h"
#include "sessions/SessionPaths.h"
#include "sessions/SessionStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sessionagents {

namespace {

// Both fields are needed: with only one set, the session is treated as an ordinary worktree in the
// prompts and when findings are imported.
bool runsInHarness(const CodeSession &session)
{
    return session.harnessPath.has_value() && session.harnessRepo.has_value();
}

const QString briefFile = QStringLiteral("brief.md");

// GitHub's text: a prompt is shown in a sheet and typed into a terminal, where control characters
// are boxes at best and keys at worst.
QString titleOf(const CodeSession &session)
{
    return outsidetext::withoutControls(session.issue.title);
}

} // namespace

// The harness form ends in a slash so that reviewHelperPrompt can append a path to it; the other
// form is prose and has to be kept out of paths.
QString folderWords(const CodeSession &session)
{
    return runsInHarness(session) ? QStringLiteral(".worktrees/") + session.branch + u'/' : QStringLiteral("this worktree");
}

std::optional<CodeSession> startHelper(SessionStore &store, const QUuid &parentId, const QString &role,
                                       const QString &prompt, bool reviewer, const ReviewInstructions &instructions,
                                       const QStringList &pullRequestRepos)
{
    const CodeSession *stored = store.session(parentId);
    if (!stored)
        return std::nullopt;
    // A copy, so that nothing below depends on the store's pointer staying valid while the
    // instructions callback runs.
    const CodeSession parent = *stored;

    CodeSession helper;
    helper.id = QUuid::createUuid();
    // Repo, branch, connection and harness fields are the parent's, which puts the helper in the
    // same folder; parentID is what later leads importReviewerFindings back to the parent.
    helper.issue = parent.issue;
    helper.repo = parent.repo;
    helper.branch = parent.branch;
    helper.createdAt = QDateTime::currentDateTimeUtc();
    helper.connect = parent.connect;
    helper.remoteWorkspace = parent.remoteWorkspace;
    helper.harnessRepo = parent.harnessRepo;
    helper.harnessPath = parent.harnessPath;
    helper.harnessFolder = parent.harnessFolder;
    helper.parentID = parent.id;
    helper.role = role;
    helper.prompt = prompt;
    helper.isReviewer = reviewer;
    // The callback may be empty, and calling an empty std::function throws, so it is tested first.
    // The closing sentence goes last so that team instructions asking for another kind of reply
    // don't displace the JSON block.
    if (reviewer && parent.harnessRepo && instructions) {
        const QStringList repos = QStringList{parent.issue.repo} + pullRequestRepos;
        if (const std::optional<QString> text = instructions(parent, repos))
            helper.instructions = *text + QStringLiteral("\n\n") + reviewClosing;
    }

    // The brief is a convenience: an agent without its own copy still starts. Its folder is the
    // user's alone, as every session's is.
    const QString folder = SessionStore::sessionFolder(helper.id);
    if (files::makeFolder(folder))
        QFile::copy(SessionStore::sessionFolder(parent.id) + u'/' + briefFile, folder + u'/' + briefFile);

    // Stored before the tab is opened, because openTab gets only the id. The brief has been copied
    // by then, if it could be.
    store.addSession(helper);
    store.openTab(helper.id);
    return helper;
}

QString reviewHelperPrompt(const CodeSession &parent)
{
    const QString words = folderWords(parent);
    // On branch `12-login` in a harness this gives `.worktrees/12-login/.dovrin/brief.md`;
    // elsewhere the path is relative to the worktree itself.
    const QString brief = runsInHarness(parent) ? words + QStringLiteral(".dovrin/brief.md") : QStringLiteral(".dovrin/brief.md");
    return QStringLiteral("You're reviewing another agent's work on ") + parent.issue.displayText() + QStringLiteral(", \"")
           + titleOf(parent) + QStringLiteral("\". The brief is in ") + brief + QStringLiteral(". Look at every change in ")
           + words
           + QStringLiteral(" (each repo's worktree, against where its branch left origin's default branch, committed or "
                            "not) for bugs, missed cases, and code that doesn't fit the repo. Don't edit anything. End your "
                            "reply with your findings as a fenced ```json block: a list of {")
           + QStringLiteral(R"("path": "<repo folder>/<path in the repo>", "line": <line in the new file>, "comment": "<what's wrong and what to do>")")
           + QStringLiteral("}, most important first.");
}

int importReviewerFindings(SessionStore &store, const QUuid &reviewerId)
{
    const CodeSession *reviewer = store.session(reviewerId);
    if (!reviewer || !reviewer->parentID)
        return 0;
    const CodeSession *parent = store.session(*reviewer->parentID);
    const auto transcript = store.transcripts().constFind(reviewerId);
    if (!parent || transcript == store.transcripts().cend())
        return 0;
    const QList<SessionTranscript::Finding> findings = transcript->reviewFindings();
    if (findings.isEmpty())
        return 0;

    const QString folder = sessionpaths::folderPath(*parent, store.preferences());
    const bool inHarness = runsInHarness(*parent);
    const QString prefix = QStringLiteral(".worktrees/") + parent->branch + u'/';
    // Taken before the loop, so that adding comments to the store doesn't go back through the
    // parent pointer.
    const QUuid parentId = parent->id;
    for (const SessionTranscript::Finding &finding : findings) {
        QString relative = finding.path;
        // Cuts everything up to and including the branch's folder, so absolute paths work too. On
        // branch `12-login`, `/home/me/h/.worktrees/12-login/api/src/a.cpp` becomes
        // `api/src/a.cpp`, which splits below into `api` and `src/a.cpp`.
        if (const qsizetype at = relative.indexOf(prefix); at >= 0)
            relative = relative.mid(at + prefix.size());
        qsizetype start = 0;
        while (start < relative.size() && relative.at(start) == u'/')
            ++start;
        const qsizetype slash = relative.indexOf(u'/', start);
        const QString first = slash < 0 ? relative.mid(start) : relative.mid(start, slash - start);
        const QString second = slash < 0 ? QString() : relative.mid(slash + 1);

        DiffComment comment;
        comment.id = QUuid::createUuid();
        // In a harness the first part names the repo's worktree inside the session's folder. A
        // path with nothing after that part, such as `README.md`, is filed under the folder
        // itself.
        if (inHarness && !second.isEmpty()) {
            comment.worktree = folder + u'/' + first;
            comment.worktreeName = first;
            comment.path = second;
        } else {
            comment.worktree = folder;
            comment.worktreeName = QFileInfo(folder).fileName();
            comment.path = relative;
        }
        comment.line = finding.line.value_or(1);
        comment.body = finding.comment;
        store.addDraftComment(comment, parentId);
    }
    return int(findings.size());
}

QString defaultHelperPrompt(const CodeSession &parent)
{
    return QStringLiteral("You're helping on ") + parent.issue.displayText() + QStringLiteral(", \"") + titleOf(parent)
           + QStringLiteral("\". Another agent is implementing it in ") + folderWords(parent)
           + QStringLiteral(". Read the brief, then write tests for what it's changing. Don't edit its files except to add tests.");
}

} // namespace sessionagents
