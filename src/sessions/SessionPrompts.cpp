/*
 * Builds the texts sent to a session about its pull request, review comments and commits, plus a
 * key that names a set of failing checks. The prompts collect lines in a list and join them at the
 * end, an empty entry making a blank line. Places are worded by whether the session works inside a
 * harness: there, worktrees sit under ".worktrees/<branch>/", otherwise the session's folder is
 * the worktree itself.
 */
#include "sessions/SessionPrompts.h"

#include "foundation/TrimBlanks.h"

namespace sessionprompts {

namespace {

// Both fields are required; with just one of them set, the session is worded as a plain worktree.
bool inHarness(const CodeSession &session)
{
    return session.harnessPath.has_value() && session.harnessRepo.has_value();
}

} // namespace

QString worktreeLabel(const QString &repo, const CodeSession &session)
{
    const QStringList parts = repo.split(u'/', Qt::SkipEmptyParts);
    const QString name = parts.isEmpty() ? repo : parts.last();
    if (!inHarness(session))
        return QStringLiteral("this worktree");
    // For branch "12-fix" and repo "acme/tool" this reads `.worktrees/12-fix/tool`, a path
    // relative to the harness checkout.
    return QStringLiteral("`.worktrees/") + session.branch + u'/' + name + u'`';
}

QString failingChecksPrompt(const SessionPullRequest &pullRequest, const CodeSession &session)
{
    QStringList lines{QStringLiteral("CI is failing on ") + pullRequest.repo + u'#' + QString::number(pullRequest.number)
                          + QStringLiteral(" (") + pullRequest.url.toString() + QStringLiteral("):"),
                      QString()};
    // Address and run id are each optional. A check "build" with run 55 and no address gives "-
    // build (`gh run view 55 --repo acme/tool --log-failed`)", a command the session can run as it
    // stands.
    for (const SessionPullRequest::Check &check : pullRequest.failedChecks()) {
        QString line = QStringLiteral("- ") + check.name;
        if (check.url)
            line += QStringLiteral(": ") + check.url->toString();
        if (check.runID)
            line += QStringLiteral(" (`gh run view ") + QString::number(*check.runID) + QStringLiteral(" --repo ")
                    + pullRequest.repo + QStringLiteral(" --log-failed`)");
        lines.append(line);
    }
    lines.append(QString());
    lines.append(QStringLiteral("Read the failing logs, find the cause and fix it in ") + worktreeLabel(pullRequest.repo, session)
                 + QStringLiteral(". Run what you can locally, then commit and push, and tell me what it was."));
    return lines.join(u'\n');
}

// Each item becomes a heading with its author, and place and verdict when known, then the quoted
// comments and a blank line that parts it from the next item.
QString feedbackPrompt(const QList<SessionPullRequest::Feedback> &items, const SessionPullRequest &pullRequest,
                       const CodeSession &session)
{
    QStringList lines{QStringLiteral("Review feedback on ") + pullRequest.repo + u'#' + QString::number(pullRequest.number)
                          + QStringLiteral(" (") + pullRequest.url.toString() + QStringLiteral("):"),
                      QString()};
    for (const SessionPullRequest::Feedback &item : items) {
        QString head = u'@' + item.author;
        if (item.location)
            head += QStringLiteral(" on `") + *item.location + u'`';
        if (item.verdict)
            head += QStringLiteral(" (") + *item.verdict + u')';
        lines.append(head + u':');
        for (const SessionPullRequest::Comment &comment : item.comments) {
            // The heading already names the item's author, so only comments by someone else get a
            // line saying who wrote them.
            if (comment.author != item.author)
                lines.append(u'@' + comment.author + QStringLiteral(" replied:"));
            // A body written in GitHub's web editor breaks its lines with CR LF: each of those
            // lines is quoted too, so no line of a comment reads as the prompt's own.
            for (const QString &piece : comment.body.split(u'\n'))
                lines.append(QStringLiteral("> ") + piece);
        }
        lines.append(QString());
    }
    lines.append(QStringLiteral("Address each in ") + worktreeLabel(pullRequest.repo, session)
                 + QStringLiteral(", then commit and push. Tell me what you changed, and anything you'd push back on rather than change."));
    return lines.join(u'\n');
}

QString diffCommentsPrompt(const QList<DiffComment> &comments, const CodeSession &session)
{
    QStringList lines{QStringLiteral("Comments on your changes so far:"), QString()};
    for (const DiffComment &comment : comments) {
        // In a harness one session can span several worktrees, so the path names the worktree too:
        // `.worktrees/12-fix/tool/src/a.cpp:7` instead of `src/a.cpp:7`.
        const QString location = inHarness(session) ? QStringLiteral(".worktrees/") + session.branch + u'/' + comment.worktreeName
                                                          + u'/' + comment.path
                                                    : comment.path;
        QString line = u'`' + location + u':' + QString::number(comment.line) + u'`';
        // A removed line has its number in the old file, so without this note the number would be
        // looked up in the current one.
        if (comment.isOld)
            line += QStringLiteral(" (a line you removed)");
        lines.append(line);
        // The code's own indentation is trimmed and four spaces set it apart from the comment
        // below; a blank line of code is left out.
        if (const QString code = trimSpacesAndTabs(comment.code); !code.isEmpty())
            lines.append(QStringLiteral("    ") + code);
        lines.append(comment.body);
        lines.append(QString());
    }
    lines.append(QStringLiteral("Address these, then carry on."));
    return lines.join(u'\n');
}

QString commitRequest(const QString &worktreeName, const CodeSession &session)
{
    // `worktreeName` matters only inside a harness; elsewhere there is a single worktree and the
    // name goes unused.
    const QString place = inHarness(session) ? QStringLiteral(".worktrees/") + session.branch + u'/' + worktreeName
                                             : QStringLiteral("this worktree");
    return QStringLiteral("Commit what's staged in ") + place
           + QStringLiteral(" with a clear message. Don't add anything else to the commit.");
}

// The same pull request with the same failing checks in the same order gives the same key, such as
// "checks:P1:a,b". The ids are not sorted, so a new order from `failedChecks` makes a new key, and
// no failures leave the part after the last colon empty.
QString failuresKey(const SessionPullRequest &pullRequest)
{
    QStringList ids;
    for (const SessionPullRequest::Check &check : pullRequest.failedChecks())
        ids.append(check.id());
    return QStringLiteral("checks:") + pullRequest.id + u':' + ids.join(u',');
}

} // namespace sessionprompts
