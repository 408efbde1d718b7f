// The brief a session starts with: its heading, the issue's facts and board values, description
// and comments, the harness documents about the issue (cut when long, front matter left out), and
// the working rules of a harness session and of a worktree session.
#include "sessions/SessionBrief.h"
#include "foundation/Dates.h"

#include "sessions/CodeSession.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

// Fixture holding one session for issue 12 of acme/api on branch 12-fix-login. The expected briefs
// spell out dates as literal text, so the locale and the time zone are pinned while a test runs.
class SessionBriefTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The current default is copied before the next line replaces it, so TearDown has
        // something to put back.
        savedLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        savedTz = qgetenv("TZ");
        qputenv("TZ", "UTC");
        // The C library caches the zone, so it has to be told to read TZ again after the variable
        // changes. TearDown repeats the call for the same reason.
        tzset();
        session.id = QUuid::createUuid();
        session.issue = IssueReference{u"acme"_qs, u"I_12"_qs, 12, u"Fix login"_qs, u"acme/api"_qs,
                                       QUrl(u"https://github.com/acme/api/issues/12"_qs)};
        // The session's repository and the issue's are separate fields. They match here, and the
        // tests that need a session elsewhere change just one of them.
        session.repo = u"acme/api"_qs;
        session.branch = u"12-fix-login"_qs;
    }
    void TearDown() override
    {
        QLocale::setDefault(savedLocale);
        qputenv("TZ", savedTz);
        tzset();
    }

    // The smallest record the tests build on. Having no closedAt makes it an open issue. It does
    // have a creation time, but without an author the brief gives no "Opened by" line, so its
    // state is the one fact reported.
    static IssueRecord openRecord()
    {
        IssueRecord record;
        record.id = u"I_12"_qs;
        record.number = 12;
        record.title = u"Fix login"_qs;
        record.repo = u"acme/api"_qs;
        record.createdAt = QDateTime(QDate(2026, 1, 5), QTime(15, 4), Qt::UTC);
        return record;
    }

    // Builds a plan that refers to acme/api#12. With subject true the document is about the issue
    // and its text goes into the brief; with false it merely mentions the issue and gets a heading
    // and a link.
    static HarnessDocument document(const QString &path, bool subject, const QString &text)
    {
        HarnessDocument d;
        d.path = path;
        d.kind = HarnessKind::plans;
        d.title = u"Login plan"_qs;
        d.text = text;
        d.references = {HarnessReference{u"acme/api"_qs, 12, subject}};
        return d;
    }

    // The repo and branch set here become part of every document link, as in
    // /acme/harness/blob/main/plans/a.md.
    static HarnessIndex index(QList<HarnessDocument> documents)
    {
        HarnessIndex index;
        index.repo = u"acme/harness"_qs;
        index.branch = u"main"_qs;
        index.documents = std::move(documents);
        return index;
    }

    CodeSession session;
    QLocale savedLocale;
    QByteArray savedTz;
};

TEST_F(SessionBriefTest, WithNothingCachedOnlyTheHeadingDescriptionNoteAndWorkingRules)
{
    const QString brief = sessionBrief(session, {});
    // Comparing the whole text, not a part of it, also pins the blank lines between sections and
    // proves that no facts, comments or documents section appears when there is nothing to put in
    // it.
    EXPECT_EQ(brief, QStringLiteral(
        "# acme/api#12: Fix login\n"
        "\n"
        "https://github.com/acme/api/issues/12\n"
        "\n"
        "## Description\n"
        "\n"
        "(Not loaded in Dovrin yet. `gh issue view 12 --repo acme/api --comments` has it.)\n"
        "\n"
        "## Working here\n"
        "\n"
        "- This folder is a git worktree of acme/api on branch `12-fix-login`, made from origin's default branch.\n"
        "- When the change is ready, open a pull request with `gh pr create` and put \"Closes #12\" in its body so it links to the issue.\n"
        "- `.dovrin/` is Dovrin's (this brief and the session's hooks) and is excluded from git.\n"));
}

TEST_F(SessionBriefTest, AnOpenIssueWithNothingElseHasOneFact)
{
    SessionBriefInputs inputs;
    inputs.record = openRecord();
    // The expected text runs from the issue's link through to the next heading, so an extra fact
    // on either side of the state would break the match.
    EXPECT_TRUE(sessionBrief(session, inputs).contains(u"https://github.com/acme/api/issues/12\n\n- State: open\n\n## Description"_qs));
}

TEST_F(SessionBriefTest, EveryFactInOrder)
{
    IssueRecord record = openRecord();
    // The closing time is what turns the state to closed; the reason on the next line only adds ",
    // not planned" to it.
    record.closedAt = record.createdAt.addDays(2);
    record.stateReason = u"NOT_PLANNED"_qs;
    record.issueType = u"Bug"_qs;
    record.labels = {u"auth"_qs, u"p1"_qs};
    record.milestone = u"v2"_qs;
    record.author = u"ann"_qs;
    record.assignees = {u"bo"_qs, u"cy"_qs};
    IssueProjectFields board;
    board.projectTitle = u"Roadmap"_qs;
    // The values go in as Status, Estimate, Big, Ratio, Due and are expected back sorted by name:
    // Big, Due, Estimate, Ratio, Status.
    board.values.insert(u"Status"_qs, IssueFieldValue::option(u"In progress"_qs, 1));
    board.values.insert(u"Estimate"_qs, IssueFieldValue::number(3.0));
    // Numbers are written in their short form: 3.0 becomes "3", 2.5 stays "2.5", and a value this
    // large turns into "1e+15".
    board.values.insert(u"Big"_qs, IssueFieldValue::number(1e15));
    board.values.insert(u"Ratio"_qs, IssueFieldValue::number(2.5));
    board.values.insert(u"Due"_qs, IssueFieldValue::date(QDateTime(QDate(2026, 2, 1), QTime(0, 0), Qt::UTC)));
    // A board with no values still gets its line, with nothing after the colon, because being on
    // the board is itself a fact.
    IssueProjectFields empty;
    empty.projectTitle = u"Triage"_qs;
    record.projectFields = {board, empty};
    IssueLinkedPullRequest pull;
    pull.number = 7;
    pull.state = u"MERGED"_qs;
    pull.url = QUrl(u"https://github.com/acme/web/pull/7"_qs);
    record.linkedPullRequests = {pull};
    // The parent starts as a copy of issue 12, so its number, title and link are replaced. Those
    // are the three things its line shows.
    IssueRecord parent = openRecord();
    parent.number = 3;
    parent.title = u"Accounts"_qs;
    parent.url = QUrl(u"https://github.com/acme/api/issues/3"_qs);

    SessionBriefInputs inputs;
    inputs.record = record;
    inputs.parent = parent;
    const QString brief = sessionBrief(session, inputs);
    EXPECT_TRUE(brief.contains(QStringLiteral(
        "- State: closed, not planned\n"
        "- Type: Bug\n"
        "- Labels: auth, p1\n"
        "- Milestone: v2\n"
        "- Opened by: @ann, Jan 5, 2026\n"
        "- Assignees: @bo, @cy\n"
        "- Parent: #3 Accounts (https://github.com/acme/api/issues/3)\n"
        "- Board \"Roadmap\": Big 1e+15, Due Feb 1, 2026, Estimate 3, Ratio 2.5, Status In progress\n"
        "- Board \"Triage\": \n"
        "- Linked PR: #7, merged (https://github.com/acme/web/pull/7)\n"
        "\n## Description"))) << brief.toStdString();

    // Completed is the ordinary way to close an issue, so this reason adds nothing after "closed".
    record.stateReason = u"COMPLETED"_qs;
    inputs.record = record;
    EXPECT_TRUE(sessionBrief(session, inputs).contains(u"- State: closed\n"_qs));
}

TEST_F(SessionBriefTest, DescriptionAndComments)
{
    ItemDetail detail;
    // The spaces and blank lines around the body are expected to be trimmed, leaving "It crashes."
    // with a single blank line on each side.
    detail.body = u"\n  It crashes.  \n\n"_qs;
    // The issue has five comments but only two are held, which gives the heading "Recent comments
    // (2 of 5)".
    detail.commentCount = 5;
    Comment first;
    first.author = Person{u"ann"_qs, {}, {}};
    first.body = u"Seen on iOS."_qs;
    first.createdAt = QDateTime(QDate(2026, 1, 5), QTime(15, 4), Qt::UTC);
    // This comment has no author, and the brief then writes "someone" without the @ sign.
    Comment second;
    second.body = u"Me too"_qs;
    second.createdAt = QDateTime(QDate(2026, 1, 6), QTime(9, 30), Qt::UTC);
    detail.recentComments = {first, second};
    SessionBriefInputs inputs;
    inputs.detail = detail;
    const QString brief = sessionBrief(session, inputs);
    // The clock text comes from the same formatter the app uses, so the match doesn't depend on
    // how the locale data spaces the time from AM or PM. The check on 3:04 further down keeps this
    // from passing with a wrong time.
    const QString time1 = dates::shortTime(QTime(15, 4));
    const QString time2 = dates::shortTime(QTime(9, 30));
    EXPECT_TRUE(brief.contains(u"## Description\n\nIt crashes.\n\n## Recent comments (2 of 5)\n\n### @ann, Jan 5, 2026 at "_qs + time1
                               + u"\n\nSeen on iOS.\n\n### someone, Jan 6, 2026 at "_qs + time2 + u"\n\nMe too\n\n## Working here"_qs))
        << brief.toStdString();
    EXPECT_TRUE(time1.startsWith(u"3:04"_qs)) << time1.toStdString();

    // With as many comments held as the issue has, the heading drops the counts and is plain
    // "Comments". The body on the next line is only white space, which counts as no description.
    detail.commentCount = 2;
    detail.body = u"  \n"_qs;
    inputs.detail = detail;
    const QString all = sessionBrief(session, inputs);
    EXPECT_TRUE(all.contains(u"(No description.)\n\n## Comments\n\n"_qs)) << all.toStdString();

    // The count still says 2, but with no comments in hand the section is left out altogether.
    detail.recentComments.clear();
    inputs.detail = detail;
    EXPECT_FALSE(sessionBrief(session, inputs).contains(u"Comments"_qs));
}

TEST_F(SessionBriefTest, HarnessDocumentsAboutTheIssueComeWhole)
{
    // The front matter between the two --- lines must not reach the brief; the text is expected to
    // start at "# Login plan".
    HarnessDocument subject = document(u"plans/2026-01-05-login.md"_qs, true,
                                       u"---\nissues: [acme/api#12]\n---\n\n# Login plan\n\n- [ ] Fix it\n"_qs);
    // The hyphen in the status becomes a space, giving "Plan, in progress, about this issue".
    subject.status = u"in-progress"_qs;
    subject.summary = u"How login gets fixed."_qs;
    HarnessDocument mention = document(u"findings/auth.md"_qs, false, u"Mentions #12"_qs);
    mention.kind = HarnessKind::findings;
    mention.title = u"Auth notes"_qs;
    SessionBriefInputs inputs;
    // The mention is put first on purpose: the brief has to move the document about the issue
    // ahead of it. The mention's own text, "Mentions #12", is not copied.
    inputs.harness = index({mention, subject});
    // The web root makes the document links absolute. Without it they begin at the slash, as the
    // front matter test below shows.
    inputs.webRoot = QUrl(u"https://github.com"_qs);
    const QString brief = sessionBrief(session, inputs);
    EXPECT_TRUE(brief.contains(QStringLiteral(
        "## Plans and requirements\n\n"
        "From the team's harness repo, acme/harness, which keeps plans, requirements and findings beside the code. Those "
        "about this issue are here in full; the rest mention it.\n\n"
        "### Login plan\n\n"
        "Plan, in progress, about this issue: `plans/2026-01-05-login.md` "
        "(https://github.com/acme/harness/blob/main/plans/2026-01-05-login.md)\n\n"
        "How login gets fixed.\n\n"
        "# Login plan\n\n- [ ] Fix it\n\n"
        "### Auth notes\n\n"
        "Finding, mentions it: `findings/auth.md` (https://github.com/acme/harness/blob/main/findings/auth.md)\n\n"
        "## Working here"))) << brief.toStdString();
    // This rule comes with the plan. The brief without documents, compared in full in the first
    // test, doesn't have it.
    EXPECT_TRUE(brief.contains(u"- A plan's checkboxes are ticked off as its tasks land. The plan is in acme/harness, not this worktree.\n"_qs));
}

TEST_F(SessionBriefTest, LongDocumentsAreCutAndUnclosedFrontMatterIsKept)
{
    // The limit is 30000 characters, so 10000 of these are dropped and a note points to the link
    // for the rest.
    const QString longText = QString(40000, u'x');
    SessionBriefInputs inputs;
    inputs.harness = index({document(u"plans/a.md"_qs, true, longText)});
    const QString brief = sessionBrief(session, inputs);
    EXPECT_TRUE(brief.contains(u"\n"_qs + QString(30000, u'x') + u"\n\n(Cut short; the rest is at the link.)\n\n"_qs));
    // The check above would also pass if more text had been kept elsewhere. One x more than the
    // limit must not occur anywhere in a row.
    EXPECT_FALSE(brief.contains(QString(30001, u'x')));

    // The opening line is never closed here, so none of it is front matter. Stripping up to the
    // end would lose the whole document.
    inputs.harness = index({document(u"plans/a.md"_qs, true, u"---\nissues: [acme/api#12]\nno end"_qs)});
    EXPECT_TRUE(sessionBrief(session, inputs).contains(u"\n---\nissues: [acme/api#12]\nno end\n\n## Working here"_qs));

    // The closing line counts only after the opening line: "---" twice in a row opens and does
    // not close.
    inputs.harness = index({document(u"plans/a.md"_qs, true, u"---\n---\nBody\n---\nTail"_qs)});
    // The first --- opens, the second is passed over, and "Body" is still front matter until the
    // fourth line closes it, which leaves just "Tail". The document has no status, so the kind is
    // followed directly by "about this issue".
    EXPECT_TRUE(sessionBrief(session, inputs).contains(u"Plan, about this issue: `plans/a.md` (/acme/harness/blob/main/plans/a.md)\n\nTail\n\n## Working here"_qs))
        << sessionBrief(session, inputs).toStdString();
}

TEST_F(SessionBriefTest, AHarnessSessionsWorkingRules)
{
    // The session now runs in the harness repository itself while its issue stays in acme/api.
    // That selects the harness rules and makes the issue's home worth telling.
    session.repo = u"acme/harness"_qs;
    session.harnessRepo = u"acme/harness"_qs;
    session.harnessPath = u"~/Dovrin/acme-harness"_qs;
    IssueRecord record = openRecord();
    // Two of the links are in acme/web, which must be named once, and the repositories keep the
    // order in which they first appear: web, then api. The last address has no owner and
    // repository in its path, so it adds no name.
    for (const char *url : {"https://github.com/acme/web/pull/7", "https://github.com/acme/api/pull/9",
                            "https://github.com/acme/web/pull/8", "https://github.com/x"}) {
        IssueLinkedPullRequest pull;
        pull.url = QUrl(QString::fromUtf8(url));
        pull.state = u"OPEN"_qs;
        record.linkedPullRequests.append(pull);
    }
    SessionBriefInputs inputs;
    inputs.record = record;
    const QString brief = sessionBrief(session, inputs);
    // Everything before the working rules is cut away, so the issue's facts, including the linked
    // pull requests, play no part in the comparison.
    const QString working = brief.mid(brief.indexOf(u"## Working here"_qs));
    // The branch name serves both as the branch in each repo and as the issue's folder under
    // .worktrees. The closing words name acme/api#12 in full, because the pull requests may be
    // opened in other repositories, where a bare #12 would mean a different issue.
    EXPECT_EQ(working, QStringLiteral(
        "## Working here\n"
        "\n"
        "- You're in the team's harness, acme/harness, checked out at `~/Dovrin/acme-harness`. Its CLAUDE.md lists the projects and how work goes here.\n"
        "- The code repos are shared clones under `projects/<name>` (some a folder further down, as `projects/<group>/<name>`), kept on their default branch. Don't work in them. This issue's folder is `.worktrees/12-fix-login/`: give each repo it touches a worktree there, on the branch `12-fix-login`, from the harness root:\n"
        "\n"
        "  ```bash\n"
        "  git -C projects/<name> fetch origin\n"
        "  git -C projects/<name> worktree add \"$PWD/.worktrees/12-fix-login/<name>\" -b 12-fix-login origin/HEAD\n"
        "  ```\n"
        "\n"
        "  If the branch already exists, leave out `-b` and `origin/HEAD`. If a repo isn't under `projects/` yet, clone it there first with `gh repo clone <owner>/<name> projects/<name>`.\n"
        "- The issue's linked pull requests are in `acme/web`, `acme/api`, so start there.\n"
        "- The issue lives in acme/api.\n"
        "- Commit in each worktree, and open a pull request per repo with `gh pr create`, putting \"Closes acme/api#12\" in its body so it links to the issue.\n"
        "- A plan for this issue goes in the harness as `plans/YYYY-MM-DD-<slug>.md` from `plans/_template.md` (older harnesses keep plans in `requirements/<module>/plans/`), with `issues: [acme/api#12]` and a summary in its front matter as the harness's STANDARDS.md sets out, so Dovrin links it to the issue. Commit and push it in the harness, and tick its checkboxes off as tasks land.\n"
        "- `.worktrees/12-fix-login/.dovrin/` is Dovrin's (this brief and the session's hooks). `.worktrees/` and `projects/` are kept out of the harness's git.\n"));

    // An issue of the harness itself is not said to live elsewhere.
    session.issue.repo = u"acme/harness"_qs;
    EXPECT_FALSE(sessionBrief(session, {}).contains(u"- The issue lives in"_qs));
}

TEST_F(SessionBriefTest, AWorktreeSessionInAnotherRepositoryThanItsIssue)
{
    // One changed field has two effects: a line telling where the issue lives, and "Closes
    // acme/api#12" in place of "Closes #12", which GitHub would take as issue 12 of acme/web.
    session.repo = u"acme/web"_qs;
    const QString brief = sessionBrief(session, {});
    EXPECT_TRUE(brief.contains(QStringLiteral(
        "- This folder is a git worktree of acme/web on branch `12-fix-login`, made from origin's default branch.\n"
        "- The issue lives in acme/api, which holds issues rather than code.\n"
        "- When the change is ready, open a pull request with `gh pr create` and put \"Closes acme/api#12\" in its body so it links to the issue.\n")))
        << brief.toStdString();
}

} // namespace
