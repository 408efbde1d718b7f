/*
 * Composes the Markdown brief that tells an agent what its issue is about and how to work in its
 * folder. sessionBrief collects the text in one list of lines, to which the helpers append their
 * sections in reading order: heading, facts, description and comments, harness documents, then the
 * working rules. An empty string in the list is a blank line, and each section ends with one so
 * that the next heading stands apart. Parts of the input that haven't been loaded are left out or
 * replaced by a note. Nothing is fetched or written here; the result is returned as text.
 */
#include "sessions/SessionBrief.h"

#include "foundation/Dates.h"
#include "foundation/CalendarDays.h"
#include "issues/IssueFieldValue.h"
#include "sessions/CodeSession.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>

namespace {

// Whole documents about the issue are copied in up to this many characters.
constexpr qsizetype maxDocumentCharacters = 30000;

// An instant's local day in the board's abbreviated style, "Jan 5, 2026", so that the brief reads
// like the app.
QString dateText(const QDateTime &at)
{
    // The conversion has to come before the date is taken: 23:30 UTC on Jan 5 is already Jan 6 for
    // a reader two hours ahead.
    return dates::abbreviatedDayText(at.toLocalTime().date());
}

QString dateTimeText(const QDateTime &at)
{
    return dateText(at) + QStringLiteral(" at ") + dates::shortTime(at.toLocalTime().time());
}

QString issueState(const IssueRecord &record)
{
    // Openness is tested first, so "not planned" only ever qualifies a closed issue.
    if (record.isOpen())
        return QStringLiteral("open");
    return record.isNotPlanned() ? QStringLiteral("closed, not planned") : QStringLiteral("closed");
}

QString boardFact(const IssueProjectFields &board)
{
    // Copied into pairs so that they can be sorted by field name, which keeps the line independent
    // of the order in which the board holds its values. Status "Doing" and Estimate "3" on a board
    // "Roadmap" read `Board "Roadmap": Estimate 3, Status Doing`.
    QList<std::pair<QString, QString>> values;
    for (const auto &entry : board.values)
        values.append({entry.key, entry.value.displayText()});
    // Plain code-point order of the field names.
    std::sort(values.begin(), values.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList parts;
    for (const auto &[name, text] : values)
        parts.append(name + u' ' + text);
    return QStringLiteral("Board \"") + board.projectTitle + QStringLiteral("\": ") + parts.join(QStringLiteral(", "));
}

// One line for each known fact, with the state first. A missing value leaves its line out instead
// of showing an empty one, and sessionBrief adds the bullets.
QStringList facts(const IssueRecord &record, const std::optional<IssueRecord> &parent)
{
    QStringList facts{QStringLiteral("State: ") + issueState(record)};
    if (record.issueType)
        facts.append(QStringLiteral("Type: ") + *record.issueType);
    if (!record.labels.isEmpty())
        facts.append(QStringLiteral("Labels: ") + record.labels.join(QStringLiteral(", ")));
    if (record.milestone)
        facts.append(QStringLiteral("Milestone: ") + *record.milestone);
    // The opening date shares the author's line, so without an author neither is shown.
    if (record.author)
        facts.append(QStringLiteral("Opened by: @") + *record.author + QStringLiteral(", ") + dateText(record.createdAt));
    if (!record.assignees.isEmpty()) {
        QStringList logins;
        for (const QString &login : record.assignees)
            logins.append(u'@' + login);
        facts.append(QStringLiteral("Assignees: ") + logins.join(QStringLiteral(", ")));
    }
    // Title and address are filled in by one two-argument call on purpose: it replaces both places
    // in a single pass, so a title that itself contains "%3" stays as written. Chained calls would
    // put the address into the title.
    if (parent)
        facts.append(QStringLiteral("Parent: #%1 %2 (%3)").arg(parent->number).arg(parent->title, parent->url.toString()));
    for (const IssueProjectFields &board : record.projectFields)
        facts.append(boardFact(board));
    for (const IssueLinkedPullRequest &pull : record.linkedPullRequests)
        facts.append(QStringLiteral("Linked PR: #%1, %2 (%3)").arg(pull.number).arg(pull.state.toLower(), pull.url.toString()));
    return facts;
}

// The text after a front matter that opens the document with "---" and closes with a "---" line.
QString withoutFrontMatter(const QString &text)
{
    if (!text.startsWith(QStringLiteral("---\n")))
        return text;
    // The closing line is looked for after the opening "---" and its newline, as the harness
    // index reads front matter, so the two agree on where a document's text begins.
    const QString closing = QStringLiteral("\n---\n");
    // In "---\ntitle: A\n---\nBody" the search starts at 4 and finds the closing line at 12;
    // skipping its five characters leaves "Body". A front matter that is never closed is taken for
    // ordinary text, and the document is kept whole.
    const qsizetype end = text.indexOf(closing, 4);
    return end < 0 ? text : text.mid(end + closing.size());
}

// Needs a non-empty key, because the first character is overwritten in place.
QString kindWord(HarnessKind kind)
{
    QString word = authoringKey(kind);
    word[0] = word[0].toUpper();
    return word;
}

// Adds the section on the team's documents, or nothing at all, heading included, when no document
// matches the issue. Each match gets its title, kind, status, link and summary; only one that is
// about the issue gets its text as well, which keeps passing mentions from swelling the brief.
void appendDocuments(QStringList &lines, const IssueReference &issue, const HarnessIndex &index, const QUrl &webRoot)
{
    const QList<HarnessMatch> matches = index.matches(issue.repo, issue.number);
    if (matches.isEmpty())
        return;
    lines << QStringLiteral("## Plans and requirements") << QString()
          << QStringLiteral("From the team's harness repo, ") + index.repo
                 + QStringLiteral(", which keeps plans, requirements and findings beside the code. Those about this "
                                  "issue are here in full; the rest mention it.")
          << QString();
    for (const HarnessMatch &match : matches) {
        const HarnessDocument &document = match.document;
        QString line = kindWord(document.kind);
        if (const auto status = document.statusLabel())
            line += QStringLiteral(", ") + status->toLower();
        line += match.isSubject ? QStringLiteral(", about this issue") : QStringLiteral(", mentions it");
        const std::optional<QUrl> url = index.documentURL(document, webRoot);
        // Without a web address the path stands in for the link, so the parentheses are never
        // empty.
        line += QStringLiteral(": `") + document.path + QStringLiteral("` (") + (url ? url->toString() : document.path) + u')';
        lines << QStringLiteral("### ") + document.title << QString() << line << QString();
        if (document.summary)
            lines << *document.summary << QString();
        if (match.isSubject) {
            QString text = withoutFrontMatter(document.text).trimmed();
            // Measured after the front matter and outer blanks are gone, so those don't use up the
            // limit. A text of 30,500 characters loses its last 500 and gets the note on top of
            // the 30,000 kept; one of exactly 30,000 stays whole.
            if (text.size() > maxDocumentCharacters)
                text = text.first(maxDocumentCharacters) + QStringLiteral("\n\n(Cut short; the rest is at the link.)");
            lines << text << QString();
        }
    }
}

// "owner/name" of each linked pull request, once each, in order of first appearance.
QStringList pullRequestRepositories(const IssueRecord &record)
{
    QStringList repositories;
    for (const IssueLinkedPullRequest &pull : record.linkedPullRequests) {
        // The path `/owner/name/pull/12` starts with a slash, so without SkipEmptyParts the first
        // part would be empty and the name would come out wrong. An address with fewer than two
        // parts names no repository and is skipped.
        const QStringList parts = pull.url.toUrl().path().split(u'/', Qt::SkipEmptyParts);
        if (parts.size() < 2)
            continue;
        const QString repository = parts[0] + u'/' + parts[1];
        if (!repositories.contains(repository))
            repositories.append(repository);
    }
    return repositories;
}

// Adds the working rules for a session in the harness. The caller must have checked that
// harnessRepo and harnessPath are set, since both are dereferenced here without a test.
void appendHarnessWork(QStringList &lines, const CodeSession &session, const QString &ref,
                       const std::optional<IssueRecord> &record)
{
    const QString &branch = session.branch;
    const QString folder = QStringLiteral(".worktrees/") + branch;
    // The commands are meant to be run from the harness root. `git -C` changes into the clone
    // first, so a relative worktree path would end up inside `projects/<name>`; `$PWD` is expanded
    // by the shell beforehand and keeps it under the harness. For branch `12-login` and repo `api`
    // the worktree is `.worktrees/12-login/api`. `-b` creates the branch and fails if it exists,
    // hence the advice for that case.
    lines << QStringLiteral("- You're in the team's harness, ") + *session.harnessRepo + QStringLiteral(", checked out at `")
                 + *session.harnessPath + QStringLiteral("`. Its CLAUDE.md lists the projects and how work goes here.")
          << QStringLiteral("- The code repos are shared clones under `projects/<name>` (some a folder further down, as "
                            "`projects/<group>/<name>`), kept on their default branch. Don't work in them. This issue's "
                            "folder is `")
                 + folder + QStringLiteral("/`: give each repo it touches a worktree there, on the branch `") + branch
                 + QStringLiteral("`, from the harness root:")
          << QString() << QStringLiteral("  ```bash") << QStringLiteral("  git -C projects/<name> fetch origin")
          << QStringLiteral("  git -C projects/<name> worktree add \"$PWD/") + folder + QStringLiteral("/<name>\" -b ")
                 + branch + QStringLiteral(" origin/HEAD")
          << QStringLiteral("  ```") << QString()
          << QStringLiteral("  If the branch already exists, leave out `-b` and `origin/HEAD`. If a repo isn't under "
                            "`projects/` yet, clone it there first with `gh repo clone <owner>/<name> projects/<name>`.");
    // The linked pull requests are a hint about which repos to begin with. The line needs the
    // issue's record and at least one usable address, and is dropped otherwise.
    if (record) {
        QStringList repositories = pullRequestRepositories(*record);
        if (!repositories.isEmpty()) {
            for (QString &repository : repositories)
                repository = u'`' + repository + u'`';
            lines << QStringLiteral("- The issue's linked pull requests are in ") + repositories.join(QStringLiteral(", "))
                         + QStringLiteral(", so start there.");
        }
    }
    // Said only when the issue is kept outside the harness repo, where the agent wouldn't
    // otherwise look for it.
    if (session.issue.repo != *session.harnessRepo)
        lines << QStringLiteral("- The issue lives in ") + session.issue.repo + u'.';
    // The reference used in the brief's heading is repeated in the pull request's body and in the
    // plan's `issues` list, so the agent can copy it exactly.
    lines << QStringLiteral("- Commit in each worktree, and open a pull request per repo with `gh pr create`, putting "
                            "\"Closes ")
                 + ref + QStringLiteral("\" in its body so it links to the issue.")
          << QStringLiteral("- A plan for this issue goes in the harness as `plans/YYYY-MM-DD-<slug>.md` from "
                            "`plans/_template.md` (older harnesses keep plans in `requirements/<module>/plans/`), with "
                            "`issues: [")
                 + ref
                 + QStringLiteral("]` and a summary in its front matter as the harness's STANDARDS.md sets out, so Dovrin "
                                  "links it to the issue. Commit and push it in the harness, and tick its checkboxes off "
                                  "as tasks land.")
          << QStringLiteral("- `") + folder
                 + QStringLiteral("/.dovrin/` is Dovrin's (this brief and the session's hooks). `.worktrees/` and "
                                  "`projects/` are kept out of the harness's git.")
          << QString();
}

// Adds the rules for a session with a worktree of its own, which already exists, so no setup
// commands are given. The harness index is optional here and serves only to say where the plan is
// kept.
void appendWorktreeWork(QStringList &lines, const CodeSession &session, const std::optional<HarnessIndex> &index)
{
    lines << QStringLiteral("- This folder is a git worktree of ") + session.repo + QStringLiteral(" on branch `")
                 + session.branch + QStringLiteral("`, made from origin's default branch.");
    if (session.repo != session.issue.repo)
        lines << QStringLiteral("- The issue lives in ") + session.issue.repo
                     + QStringLiteral(", which holds issues rather than code.");
    lines << QStringLiteral("- When the change is ready, open a pull request with `gh pr create` and put \"Closes ")
                 + session.closingReference() + QStringLiteral("\" in its body so it links to the issue.");
    if (index)
        lines << QStringLiteral("- A plan's checkboxes are ticked off as its tasks land. The plan is in ") + index->repo
                     + QStringLiteral(", not this worktree.");
    lines << QStringLiteral("- `.dovrin/` is Dovrin's (this brief and the session's hooks) and is excluded from git.")
          << QString();
}

} // namespace

QString sessionBrief(const CodeSession &session, const SessionBriefInputs &inputs)
{
    const IssueReference &issue = session.issue;
    const QString ref = issue.displayText();
    QStringList lines{QStringLiteral("# ") + ref + QStringLiteral(": ") + issue.title, QString(), issue.url.toString(),
                      QString()};

    if (inputs.record) {
        for (const QString &fact : facts(*inputs.record, inputs.parent))
            lines << QStringLiteral("- ") + fact;
        lines << QString();
    }

    lines << QStringLiteral("## Description") << QString();
    // Details that aren't loaded and a description that is empty are different cases: the first
    // sends the agent to a command that fetches the text, the second tells it there is none to
    // look for.
    if (!inputs.detail) {
        lines << QStringLiteral("(Not loaded in Dovrin yet. `gh issue view %1 --repo %2 --comments` has it.)")
                     .arg(issue.number)
                     .arg(issue.repo)
              << QString();
    } else {
        const QString body = inputs.detail->body.trimmed();
        lines << (body.isEmpty() ? QStringLiteral("(No description.)") : body) << QString();
        const QList<Comment> &comments = inputs.detail->recentComments;
        if (!comments.isEmpty()) {
            // The heading admits when comments are missing: 10 loaded out of 34 gives "Recent
            // comments (10 of 34)", while a full set is headed just "Comments".
            lines << (comments.size() < inputs.detail->commentCount
                          ? QStringLiteral("## Recent comments (%1 of %2)").arg(comments.size()).arg(inputs.detail->commentCount)
                          : QStringLiteral("## Comments"))
                  << QString();
            for (const Comment &comment : comments)
                lines << QStringLiteral("### ") + (comment.author ? u'@' + comment.author->login : QStringLiteral("someone"))
                             + QStringLiteral(", ") + dateTimeText(comment.createdAt)
                      << QString() << comment.body << QString();
        }
    }

    // Placed before the working rules, so that the plans are read before the instructions that
    // refer to them.
    if (inputs.harness)
        appendDocuments(lines, issue, *inputs.harness, inputs.webRoot);

    lines << QStringLiteral("## Working here") << QString();
    // The session's own fields decide, not whether an index was loaded: a harness session gets the
    // harness rules even when the documents section above is absent. This test is also what makes
    // the dereferences in appendHarnessWork valid.
    if (session.harnessPath && session.harnessRepo)
        appendHarnessWork(lines, session, ref, inputs.record);
    else
        appendWorktreeWork(lines, session, inputs.harness);
    // Both variants of the last section end with an empty line, so the joined brief ends in a
    // newline.
    return lines.join(u'\n');
}
