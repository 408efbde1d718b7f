// Turning findings and the user's draft into one review: which findings become line comments and
// which go into the body, the body's text, the sheet's footers and when it may post.

#include "reviews/ReviewPost.h"

#include "sessions/SessionChangesRecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using Finding = SessionTranscript::Finding;
using reviews::BodyFinding;
using reviews::LineComment;

// src/io.c: a removed line 10, then new lines 10 and 11 (11 a context row, old side 11).
ReviewedPullRequest pullRequest()
{
    ReviewedPullRequest pull;
    pull.headSHA = QStringLiteral("abc");
    pull.files.append({QStringLiteral("src/io.c"), QStringLiteral("modified"), 1, 1,
                       sessionchanges::parseDiff(QStringLiteral("@@ -10,2 +10,2 @@\n-old\n+new\n same")).rows});
    return pull;
}

// Severity is fixed at "minor", which is why each body finding expected from the partition carries
// that word.
Finding finding(const QString &path, std::optional<int> line, const QString &comment, std::optional<QString> suggestion = {})
{
    return Finding{path, line, comment, QStringLiteral("minor"), std::move(suggestion)};
}

// The result takes summary, verdict and findings in that order, while the parameters start with
// the findings so that tests can leave out the rest.
SessionTranscript::ReviewResult review(QList<Finding> findings, QString summary = QStringLiteral("Looks fine."),
                                       std::optional<QString> verdict = QStringLiteral("comment"))
{
    return {std::move(summary), std::move(verdict), std::move(findings)};
}

// A finding becomes a line comment when its path matches a changed file exactly and its line is on
// the new side of the diff. Otherwise it goes to the body, unless the draft dismissed it.
TEST(ReviewPartition, PlacesFindingsByTheNewSideLinesTheDiffShows)
{
    const Finding onNew = finding(QStringLiteral("src/io.c"), 10, QStringLiteral("Check the read"), QStringLiteral("if (n < 0) return;"));
    const Finding onContext = finding(QStringLiteral("src/io.c"), 11, QStringLiteral("Name it"));
    // The last new line shown is 11, so 12 falls just outside the hunk.
    const Finding oldOnly = finding(QStringLiteral("src/io.c"), 12, QStringLiteral("Beyond the diff"));
    const Finding noLine = finding(QStringLiteral("src/io.c"), std::nullopt, QStringLiteral("Add a test for an empty file"));
    const Finding lineZero = finding(QStringLiteral("src/io.c"), 0, QStringLiteral("Zero"));
    const Finding otherFile = finding(QStringLiteral("src/other.c"), 10, QStringLiteral("Elsewhere"), QStringLiteral("x"));
    // Only the case of the path differs from the changed file, and that is enough to send the
    // finding to the body.
    const Finding wrongCase = finding(QStringLiteral("src/IO.c"), 10, QStringLiteral("Case"));
    const Finding dismissed = finding(QStringLiteral("src/io.c"), 10, QStringLiteral("Dropped"));
    const Finding edited = finding(QStringLiteral("src/io.c"), 11, QStringLiteral("Rename"), QStringLiteral("int count;"));

    ReviewDraft draft;
    // Decisions are looked up by a key made of path, line and the start of the comment. This
    // finding shares path and line with the first one, but "Dropped" and "Check the read" give
    // different keys, so dismissing one leaves the other in place.
    draft.decisions.insert(dismissed.decisionKey(), ReviewDraft::Decision::dismissed());
    // Edited text replaces the finding's comment. The finding also has the suggestion "int
    // count;", yet the expected line comment is the edited text alone, with no suggestion block.
    draft.decisions.insert(edited.decisionKey(), ReviewDraft::Decision::edited(QStringLiteral("Rename it to count")));
    const QUuid first = QUuid::createUuid();
    draft.comments.append({first, QStringLiteral("src/io.c"), 10, true, QStringLiteral("Why was this removed?")});
    draft.comments.append({QUuid::createUuid(), QStringLiteral("src/io.c"), 10, false, QStringLiteral("Second on the line")});

    const reviews::Partition got = reviews::partition(
        review({onNew, onContext, oldOnly, noLine, lineZero, otherFile, wrongCase, dismissed, edited}), pullRequest(), draft);
    // Order matters here, as the lists are compared element by element: findings come first in the
    // review's order, then the user's own comments in the draft's order. A suggestion follows its
    // comment after a blank line, in a fenced block.
    const QList<LineComment> lines{
        {QStringLiteral("src/io.c"), 10, QStringLiteral("RIGHT"), QStringLiteral("Check the read\n\n```suggestion\nif (n < 0) return;\n```")},
        {QStringLiteral("src/io.c"), 11, QStringLiteral("RIGHT"), QStringLiteral("Name it")},
        {QStringLiteral("src/io.c"), 11, QStringLiteral("RIGHT"), QStringLiteral("Rename it to count")},
        {QStringLiteral("src/io.c"), 10, QStringLiteral("LEFT"), QStringLiteral("Why was this removed?")},
        {QStringLiteral("src/io.c"), 10, QStringLiteral("RIGHT"), QStringLiteral("Second on the line")},
    };
    EXPECT_EQ(got.lineComments, lines);
    const QList<BodyFinding> body{
        {QStringLiteral("src/io.c"), 12, QStringLiteral("minor"), QStringLiteral("Beyond the diff")},
        {QStringLiteral("src/io.c"), std::nullopt, QStringLiteral("minor"), QStringLiteral("Add a test for an empty file")},
        {QStringLiteral("src/io.c"), 0, QStringLiteral("minor"), QStringLiteral("Zero")},
        {QStringLiteral("src/other.c"), 10, QStringLiteral("minor"), QStringLiteral("Elsewhere")},
        {QStringLiteral("src/IO.c"), 10, QStringLiteral("minor"), QStringLiteral("Case")},
    };
    EXPECT_EQ(got.bodyFindings, body);
}

TEST(ReviewPartition, WithoutAReviewOnlyTheOwnCommentsGo)
{
    ReviewDraft draft;
    // This path isn't among the pull request's files, yet the comment still goes inline: own
    // comments aren't matched against the diff as findings are.
    draft.comments.append({QUuid::createUuid(), QStringLiteral("any/path"), 3, false, QStringLiteral("Mine")});
    const reviews::Partition got = reviews::partition(std::nullopt, pullRequest(), draft);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(got.lineComments, (QList<LineComment>{{QStringLiteral("any/path"), 3, QStringLiteral("RIGHT"), QStringLiteral("Mine")}}));
    EXPECT_TRUE(got.bodyFindings.isEmpty());
    EXPECT_EQ(reviews::prefillEvent(std::nullopt), QStringLiteral("COMMENT"));
    // QString compares null and empty as equal, so this asks for no text, not for a null string.
    EXPECT_EQ(reviews::prefillBody(std::nullopt, {}), QString());
}

TEST(ReviewBody, SummaryThenOneLinePerBodyFinding)
{
    // The severity is set here but never shows in the expected body text.
    const BodyFinding noLine{QStringLiteral("src/io.c"), std::nullopt, QStringLiteral("major"), QStringLiteral("Add a test for an empty file")};
    const BodyFinding withLine{QStringLiteral("src/io.c"), 12, std::nullopt, QStringLiteral("Close it")};
    const auto summary = [](const QString &text) { return std::optional(review({}, text)); };
    EXPECT_EQ(reviews::prefillBody(summary(QStringLiteral("Looks fine.")), {noLine}),
              QStringLiteral("Looks fine.\n\n- `src/io.c`: Add a test for an empty file"));
    EXPECT_EQ(reviews::prefillBody(summary(QStringLiteral("Looks fine.")), {noLine, withLine}),
              QStringLiteral("Looks fine.\n\n- `src/io.c`: Add a test for an empty file\n- `src/io.c:12`: Close it"));
    // The separator is written even when the summary is empty, so the body starts with two
    // newlines.
    EXPECT_EQ(reviews::prefillBody(summary(QString()), {withLine}), QStringLiteral("\n\n- `src/io.c:12`: Close it"));
    EXPECT_EQ(reviews::prefillBody(summary(QStringLiteral("Only this.")), {}), QStringLiteral("Only this."));
}

// Matching is case-sensitive: "request_changes" maps to REQUEST_CHANGES, but the upper-case
// spelling falls back to COMMENT like any unknown or missing verdict.
TEST(ReviewBody, TheEventComesFromTheExactVerdict)
{
    const QList<std::pair<std::optional<QString>, QString>> cases{
        {QStringLiteral("approve"), QStringLiteral("APPROVE")},
        {QStringLiteral("request_changes"), QStringLiteral("REQUEST_CHANGES")},
        {QStringLiteral("Request_changes"), QStringLiteral("COMMENT")},
        {QStringLiteral("REQUEST_CHANGES"), QStringLiteral("COMMENT")},
        {QStringLiteral("comment"), QStringLiteral("COMMENT")},
        {std::nullopt, QStringLiteral("COMMENT")},
    };
    for (const auto &[verdict, event] : cases)
        EXPECT_EQ(reviews::prefillEvent(review({}, QString(), verdict)), event) << verdict.value_or(QStringLiteral("none")).toStdString();
}

TEST(ReviewSheet, FootersAndWhenItMayPost)
{
    // With nothing moved to the body there is no footer at all, whereas the inline header still
    // counts zero.
    EXPECT_EQ(reviews::bodyFooter(0), QString());
    EXPECT_EQ(reviews::bodyFooter(1), QStringLiteral("1 finding isn't on a line the diff shows, so it's in the body."));
    EXPECT_EQ(reviews::bodyFooter(3), QStringLiteral("3 findings aren't on a line the diff shows, so they're in the body."));
    EXPECT_EQ(reviews::inlineHeader(0), QStringLiteral("0 inline comments"));
    EXPECT_EQ(reviews::inlineHeader(1), QStringLiteral("1 inline comment"));
    EXPECT_EQ(reviews::inlineHeader(2), QStringLiteral("2 inline comments"));

    struct Case
    {
        QString event;
        QString body;
        qsizetype comments;
        bool may;
    };
    // Whitespace counts as an empty body. An approval may go without text, but the blank COMMENT
    // and REQUEST_CHANGES cases with no inline comments may not. One inline comment is enough to
    // let an empty COMMENT through.
    for (const Case &c : {Case{QStringLiteral("COMMENT"), QStringLiteral(" \n\t"), 0, false},
                          Case{QStringLiteral("REQUEST_CHANGES"), QString(), 0, false},
                          Case{QStringLiteral("APPROVE"), QStringLiteral(" \n"), 0, true},
                          Case{QStringLiteral("COMMENT"), QString(), 1, true},
                          Case{QStringLiteral("COMMENT"), QStringLiteral("x"), 0, true}})
        EXPECT_EQ(reviews::canPost(c.event, c.body, c.comments), c.may) << c.event.toStdString() << c.comments;
}

TEST(ReviewSheet, TheRequestCarriesTheCommitEventBodyAndComments)
{
    // The body is two spaces to show that the request carries the text untrimmed.
    const QByteArray body = reviews::requestBody(QStringLiteral("abc"), QStringLiteral("APPROVE"), QStringLiteral("  "),
                                                 {{QStringLiteral("a.c"), 3, QStringLiteral("LEFT"), QStringLiteral("x")}});
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    // QJsonObject returns its keys sorted, so this checks which keys exist and not the order they
    // were written in.
    EXPECT_EQ(object.keys(), (QStringList{QStringLiteral("body"), QStringLiteral("comments"), QStringLiteral("commit_id"), QStringLiteral("event")}));
    EXPECT_EQ(object.value(QStringLiteral("commit_id")).toString(), QStringLiteral("abc"));
    EXPECT_EQ(object.value(QStringLiteral("body")).toString(), QStringLiteral("  "));
    // Comparing the whole object also rules out extra keys, and it requires the line to be a JSON
    // number, not a string.
    EXPECT_EQ(object.value(QStringLiteral("comments")).toArray().first().toObject(),
              (QJsonObject{{QStringLiteral("path"), QStringLiteral("a.c")}, {QStringLiteral("line"), 3},
                           {QStringLiteral("side"), QStringLiteral("LEFT")}, {QStringLiteral("body"), QStringLiteral("x")}}));
}

} // namespace
