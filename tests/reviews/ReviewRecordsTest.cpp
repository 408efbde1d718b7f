// The review draft's records and stored form, finding keys, the reviewer's folder, prompt and
// brief, and the colours and labels of severities, verdicts and posted states.

#include "reviews/ReviewRecords.h"

#include "foundation/Json.h"

#include <gtest/gtest.h>

namespace {

using Finding = SessionTranscript::Finding;

// Severity is the optional part here and the suggestion is always absent, since neither the keys
// nor the colours tested below use one.
Finding finding(const QString &path, std::optional<int> line, const QString &comment, std::optional<QString> severity = {})
{
    return Finding{path, line, comment, std::move(severity), std::nullopt};
}

PullRequestReference reference(const QString &repo, qint64 number, const QString &title = QStringLiteral("Fix login"))
{
    return PullRequestReference{QStringLiteral("acme"), QStringLiteral("PR_1"), number, title, repo,
                                QUrl(QStringLiteral("https://github.com/") + repo + QStringLiteral("/pull/") + QString::number(number))};
}

// The key is path, line and at most the first 60 visible characters of the comment, joined by
// colons. Draft decisions are stored under it, so a change in its form would detach saved
// decisions from their findings.
TEST(FindingKey, CountsWhatTheUserSeesAsCharacters)
{
    const QString sixty = QString(60, u'a');
    // "e" and a combining acute accent are one character as the user sees it.
    const QString accented = QStringLiteral("e\u0301");
    struct Case
    {
        Finding finding;
        QString key;
    };
    const QList<Case> cases{
        {finding(QStringLiteral("src/io.c"), 12, QStringLiteral("Leaks the buffer when the read fails")),
         QStringLiteral("src/io.c:12:Leaks the buffer when the read fails")},
        {finding(QStringLiteral("src/io.c"), std::nullopt, QStringLiteral("Leaks")), QStringLiteral("src/io.c:0:Leaks")},
        {finding(QStringLiteral("src/io.c"), 0, QStringLiteral("Leaks")), QStringLiteral("src/io.c:0:Leaks")},
        {finding(QStringLiteral("docs/guide.md"), 12, sixty + QString(40, u'b')), QStringLiteral("docs/guide.md:12:") + sixty},
        {finding(QStringLiteral("a"), 1, sixty), QStringLiteral("a:1:") + sixty},
        {finding(QStringLiteral("a"), 1, accented.repeated(61)), QStringLiteral("a:1:") + accented.repeated(60)},
        {finding(QStringLiteral("a:b"), 3, QStringLiteral("x: y")), QStringLiteral("a:b:3:x: y")},
        {finding(QStringLiteral("a"), 1, QString()), QStringLiteral("a:1:")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.finding.decisionKey(), c.key) << c.key.toStdString();
}

TEST(ReviewDecision, ReadsOneCaseAndRefusesEveryOtherShape)
{
    // A row with a decision must decode to it. A row without one must throw, and its message is
    // compared only when the row gives one.
    struct Case
    {
        QByteArray json;
        std::optional<ReviewDraft::Decision> decision;
        // The default lets rows leave the message out.
        QString error = {};
    };
    const QString oneKey = QStringLiteral("Invalid number of keys found, expected one.");
    // The one-key rule counts only the known cases: "note" beside "edited" is ignored, while
    // "edited" together with "dismissed" is refused, as is an empty object. What "dismissed" holds
    // is ignored too, but it must be an object, so null and "yes" fail. "edited" needs a string
    // under "_0".
    const QList<Case> cases{
        {R"({"dismissed":{}})", ReviewDraft::Decision::dismissed()},
        {R"({"dismissed":{"why":1}})", ReviewDraft::Decision::dismissed()},
        {R"({"edited":{"_0":"Use a guard"}})", ReviewDraft::Decision::edited(QStringLiteral("Use a guard"))},
        {R"({"edited":{"_0":"x"},"note":true})", ReviewDraft::Decision::edited(QStringLiteral("x"))},
        {R"({})", std::nullopt, oneKey},
        {R"({"edited":{"_0":"x"},"dismissed":{}})", std::nullopt, oneKey},
        {R"({"dismissed":null})", std::nullopt},
        {R"({"dismissed":"yes"})", std::nullopt},
        {R"({"edited":{}})", std::nullopt},
        {R"({"edited":{"_0":3}})", std::nullopt},
    };
    for (const Case &c : cases) {
        if (c.decision) {
            EXPECT_EQ(json::decode<ReviewDraft::Decision>(c.json), *c.decision) << c.json.toStdString();
            continue;
        }
        // A try block is used instead of EXPECT_THROW because the error's message has to be read.
        try {
            json::decode<ReviewDraft::Decision>(c.json);
            // Reached only when decoding wrongly succeeds. The failure isn't fatal, so the
            // remaining rows still run.
            ADD_FAILURE() << c.json.toStdString() << " decoded";
        } catch (const json::DecodeError &error) {
            if (!c.error.isEmpty()) {
                EXPECT_EQ(error.message(), c.error) << c.json.toStdString();
            }
        }
    }
    // The output is compared byte for byte, as this is the form drafts are stored in; "dismissed"
    // is written with an empty object.
    EXPECT_EQ(json::encode(ReviewDraft::Decision::edited(QStringLiteral("t"))), QByteArray(R"({"edited":{"_0":"t"}})"));
    EXPECT_EQ(json::encode(ReviewDraft::Decision::dismissed()), QByteArray(R"({"dismissed":{}})"));
}

TEST(ReviewDraftForm, WritesWhatIsSetAndReadsWhatWasWritten)
{
    // Decisions and comments are written even when empty, while the unset posted fields are left
    // out.
    EXPECT_EQ(json::encode(ReviewDraft{}), QByteArray(R"({"decisions":{},"comments":[]})"));

    ReviewDraft draft;
    draft.decisions.insert(QStringLiteral("a:1:x"), ReviewDraft::Decision::dismissed());
    draft.decisions.insert(QStringLiteral("a:2:y"), ReviewDraft::Decision::edited(QStringLiteral("z")));
    draft.comments.append({QUuid::fromString(QStringLiteral("0f0e0d0c-0b0a-4908-8706-050403020100")), QStringLiteral("src/a.c"), 7, true,
                           QStringLiteral("Why?")});
    draft.posted = QUrl(QStringLiteral("https://github.com/acme/api/pull/1#pullrequestreview-9"));
    // The stored time counts seconds from 978307200 after the Unix epoch, so this moment,
    // 978307300, is written as 100.
    draft.postedAt = QDateTime::fromSecsSinceEpoch(978307200 + 100, Qt::UTC);
    draft.postedEvent = QStringLiteral("COMMENT");
    const QByteArray written = json::encode(draft);
    // The id was given in lower case and must be written in upper case.
    EXPECT_TRUE(written.contains(R"("id":"0F0E0D0C-0B0A-4908-8706-050403020100")")) << written.toStdString();
    EXPECT_TRUE(written.contains(R"("postedAt":100)")) << written.toStdString();
    EXPECT_EQ(json::decode<ReviewDraft>(written), draft);

    // A null field reads the same as an absent one, and unknown keys are skipped.
    const ReviewDraft bare = json::decode<ReviewDraft>(R"({"decisions":{},"comments":[],"posted":null,"postedAt":null,"extra":1})");
    EXPECT_EQ(bare, ReviewDraft{});
    // In turn: no comments, no decisions, a comment lacking its old-side flag, and a decision with
    // no case. Both lists are required even though they may be empty, and one bad entry refuses
    // the whole draft.
    for (const QByteArray &broken : {QByteArray(R"({"decisions":{}})"), QByteArray(R"({"comments":[]})"),
                                    QByteArray(R"({"decisions":{},"comments":[{"id":"0F0E0D0C-0B0A-4908-8706-050403020100","path":"a","line":1,"body":"b"}]})"),
                                    QByteArray(R"({"decisions":{"k":{}},"comments":[]})")})
        EXPECT_THROW(json::decode<ReviewDraft>(broken), json::DecodeError) << broken.toStdString();
}

TEST(ReviewDraftForm, ComparesCommentsInOrderAndDecisionsAsASet)
{
    // Ids are random, so each comment is made once and copied into both drafts; separately made
    // ones would never compare equal.
    const ReviewDraft::Comment one{QUuid::createUuid(), QStringLiteral("a"), 1, false, QStringLiteral("x")};
    const ReviewDraft::Comment two{QUuid::createUuid(), QStringLiteral("a"), 2, false, QStringLiteral("y")};
    ReviewDraft a;
    ReviewDraft b;
    a.comments = {one, two};
    b.comments = {two, one};
    EXPECT_NE(a, b);
    b.comments = {one, two};
    // The two drafts receive the same decisions in opposite orders, which must make no difference.
    a.decisions.insert(QStringLiteral("k1"), ReviewDraft::Decision::dismissed());
    a.decisions.insert(QStringLiteral("k2"), ReviewDraft::Decision::edited(QStringLiteral("t")));
    b.decisions.insert(QStringLiteral("k2"), ReviewDraft::Decision::edited(QStringLiteral("t")));
    b.decisions.insert(QStringLiteral("k1"), ReviewDraft::Decision::dismissed());
    EXPECT_EQ(a, b);
    // Equal drafts must hash alike or lookups in a hash would miss them, so the hash can't depend
    // on the order of insertion either.
    EXPECT_EQ(qHash(a), qHash(b));
}

TEST(ReviewFolder, NamesTheRepositoryByItsLastPiece)
{
    // Empty pieces between slashes are skipped, so a trailing slash changes nothing and
    // "group/sub/widgets" still gives "widgets". When no piece is left the name is empty, which
    // leaves two hyphens in "review--42".
    const QList<std::pair<PullRequestReference, QString>> cases{
        {reference(QStringLiteral("acme/widgets"), 42), QStringLiteral("review-widgets-42")},
        {reference(QStringLiteral("group/sub/widgets"), 42), QStringLiteral("review-widgets-42")},
        {reference(QStringLiteral("acme/widgets/"), 7), QStringLiteral("review-widgets-7")},
        {reference(QStringLiteral("widgets"), 42), QStringLiteral("review-widgets-42")},
        {reference(QString(), 42), QStringLiteral("review--42")},
        {reference(QStringLiteral("//"), 42), QStringLiteral("review--42")},
    };
    for (const auto &[pull, name] : cases)
        EXPECT_EQ(reviews::reviewFolderName(pull), name) << pull.repo.toStdString();
}

TEST(ReviewerPrompt, IsWrittenOutExactly)
{
    // The quotes in the title check that it goes into the prompt as it is, without escaping.
    const PullRequestReference pull = reference(QStringLiteral("acme/widgets"), 42, QStringLiteral("Say \"hi\""));
    // The whole text is pinned, so any change of wording in the prompt has to be made here too.
    // The JSON shape it asks for uses the lower-case verdicts and severities that the other tests
    // map to events, tints and ranks.
    const QString expected = QStringLiteral(
        "Review pull request acme/widgets#42, \"Say \"hi\"\" (https://github.com/acme/widgets/pull/42). This is a review: "
        "don't edit any files.\n\n"
        "Read it with `gh pr view 42 --repo acme/widgets --comments` and `gh pr diff 42 --repo acme/widgets`. For more than "
        "the diff, the repo's shared clone is `projects/widgets` (if it isn't there, `gh repo clone acme/widgets "
        "projects/widgets`); check the PR out to read around it or run its tests with `git -C projects/widgets fetch origin "
        "pull/42/head && git -C projects/widgets worktree add --detach \"$PWD/.worktrees/review-widgets-42/widgets\" "
        "FETCH_HEAD`. Read the repo's CLAUDE.md, and the harness's STANDARDS.md, for how the team works.\n\n"
        "Look for bugs, missed cases, security problems, and code that doesn't fit the repo or the issue it's for. Comment "
        "only on lines the diff changes or shows. Say what's good in the summary, not as findings.\n\n"
        "End your reply with one fenced ```json block, findings most important first:\n"
        "{\"summary\": \"<a few sentences for the PR's author>\", \"verdict\": \"approve\" | \"comment\" | "
        "\"request_changes\", \"findings\": [{\"path\": \"<path in the repo>\", \"line\": <line in the new file>, "
        "\"severity\": \"blocker\" | \"major\" | \"minor\" | \"nit\", \"comment\": \"<what's wrong and what to do>\", "
        "\"suggestion\": \"<optional: the replacement for that one line>\"}]}\n\n"
        "If I ask you to look again, end the same way.");
    // The folder name is passed in and not worked out by the prompt; it appears in the worktree
    // path as ".worktrees/review-widgets-42/widgets".
    EXPECT_EQ(reviews::reviewerPrompt(pull, reviews::reviewFolderName(pull)), expected);

    // A repository text of slashes only: the prompt uses the text itself as the name.
    const QString slashes = reviews::reviewerPrompt(reference(QStringLiteral("//"), 1), QStringLiteral("f"));
    // "projects/" followed by "//" makes three slashes. The folder name for the same repository
    // uses an empty piece instead, so the two handle this input differently.
    EXPECT_TRUE(slashes.contains(QStringLiteral("`projects///`"))) << slashes.toStdString();
}

TEST(ReviewBrief, NamesThePullRequestAndItsLink)
{
    // The title comes from the helper's default, and the text ends with a newline after the link.
    EXPECT_EQ(reviews::reviewBrief(reference(QStringLiteral("acme/api"), 42)),
              QStringLiteral("# Review of acme/api#42: Fix login\n\nhttps://github.com/acme/api/pull/42\n"));
}

TEST(ReviewColours, SeverityTintRankAndLabel)
{
    using reviews::Tint;
    struct Case
    {
        std::optional<QString> severity;
        Tint tint;
        int rank;
        QString label;
    };
    // Severities match in any case, and a higher rank is more severe. An unknown word such as
    // "critical" keeps its own text, capitalised, but takes the rank of "minor" and the tint of
    // "nit". A missing severity ranks the same and is labelled "Note".
    const QList<Case> cases{
        {QStringLiteral("blocker"), Tint::red, 3, QStringLiteral("Blocker")},
        {QStringLiteral("BLOCKER"), Tint::red, 3, QStringLiteral("Blocker")},
        {QStringLiteral("Major"), Tint::orange, 2, QStringLiteral("Major")},
        {QStringLiteral("minor"), Tint::yellow, 1, QStringLiteral("Minor")},
        {QStringLiteral("NIT"), Tint::secondary, 0, QStringLiteral("Nit")},
        {QStringLiteral("critical"), Tint::secondary, 1, QStringLiteral("Critical")},
        {std::nullopt, Tint::secondary, 1, QStringLiteral("Note")},
    };
    for (const Case &c : cases) {
        const Finding f = finding(QStringLiteral("a"), 1, QStringLiteral("x"), c.severity);
        EXPECT_EQ(reviews::findingTint(f), c.tint) << c.label.toStdString();
        EXPECT_EQ(reviews::severityRank(f), c.rank) << c.label.toStdString();
        EXPECT_EQ(reviews::severityLabel(f), c.label);
    }
}

TEST(ReviewColours, PostedStatesAndVerdicts)
{
    using reviews::Tint;
    // Link and event are set separately to show that the link decides whether there is a posted
    // state, while the event only chooses its label and tint.
    const auto posted = [](std::optional<QString> event, bool withLink) {
        ReviewDraft draft;
        if (withLink)
            draft.posted = QUrl(QStringLiteral("https://github.com/acme/api/pull/1"));
        draft.postedEvent = std::move(event);
        return reviews::postedState(draft);
    };
    // An event without a link counts as not posted.
    EXPECT_EQ(posted(QStringLiteral("APPROVE"), false), std::nullopt);
    EXPECT_EQ(posted(QStringLiteral("APPROVE"), true)->label, QStringLiteral("Approved"));
    EXPECT_EQ(posted(QStringLiteral("APPROVE"), true)->tint, Tint::green);
    EXPECT_EQ(posted(QStringLiteral("REQUEST_CHANGES"), true)->label, QStringLiteral("Changes requested"));
    EXPECT_EQ(posted(QStringLiteral("REQUEST_CHANGES"), true)->tint, Tint::orange);
    EXPECT_EQ(posted(QStringLiteral("COMMENT"), true),
              (reviews::Badge{QStringLiteral("Commented"), QStringLiteral("text.bubble.fill"), Tint::blue}));
    // Posted events must be in upper case. A lower-case or missing event still counts as posted,
    // but gets the general label.
    EXPECT_EQ(posted(QStringLiteral("approve"), true)->label, QStringLiteral("Posted"));
    EXPECT_EQ(posted(std::nullopt, true)->label, QStringLiteral("Posted"));

    EXPECT_EQ(reviews::verdictBadge(QStringLiteral("approve")).label, QStringLiteral("Approve"));
    // The reviewer's verdict to request changes is red, while the same outcome once posted is
    // orange.
    EXPECT_EQ(reviews::verdictBadge(QStringLiteral("request_changes")).tint, Tint::red);
    // Verdicts are the other way round from posted events: only the exact lower-case words are
    // known, so "APPROVE" falls back to "Comment". The optional type is spelled out so that the
    // braced list has one element type.
    for (const std::optional<QString> &other : {std::optional<QString>(QStringLiteral("APPROVE")),
                                               std::optional<QString>(QStringLiteral("Approve")),
                                               std::optional<QString>(QStringLiteral("comment")), std::optional<QString>()})
        EXPECT_EQ(reviews::verdictBadge(other).label, QStringLiteral("Comment"));
}

} // namespace
