// Reading GitHub's answers member for member, dropping what cannot be read, and flattening them
// into the application's records.
#include "org/RawRecords.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Builds an account as a query returns it, with an avatar URL that ends in the login, so "ana"
// gives ".../ana". There is no "name" member, which is why a converted Person has an empty name.
QJsonObject actor(const QString &login)
{
    return {{QStringLiteral("login"), login}, {QStringLiteral("avatarUrl"), QStringLiteral("https://avatars.example/") + login}};
}

// Wraps a list in the {"nodes": [...]} object that GraphQL connections use. An empty list gives a
// connection that is present but holds nothing, which is a different case from removing the member
// altogether.
QJsonObject nodes(const QJsonArray &list)
{
    return {{QStringLiteral("nodes"), list}};
}

// One shape serves both directions: an issue closed by a pull request and a pull request that
// closes an issue. Only the id varies, so expectations can rely on number 7, the repository and
// the state "MERGED".
QJsonObject linked(const QString &id)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("number"), 7}, {QStringLiteral("title"), QStringLiteral("Linked")},
            {QStringLiteral("url"), QStringLiteral("https://github.example/acme/widgets/issues/7")},
            {QStringLiteral("state"), QStringLiteral("MERGED")},
            {QStringLiteral("repository"), QJsonObject{{QStringLiteral("nameWithOwner"), QStringLiteral("acme/widgets")}}}};
}

// Both parameters are QJsonValue rather than strings so that a caller can pass null as the time or
// an empty object as the reviewer.
QJsonObject requested(const QJsonValue &reviewer, const QJsonValue &at)
{
    return {{QStringLiteral("createdAt"), at}, {QStringLiteral("requestedReviewer"), reviewer}};
}

// A pull-request node as the fragment selects it.
QJsonObject pullRequestNode()
{
    // Good and unusable entries are mixed on purpose. Ben's two requests come with the later time
    // first, 11:00 and then 09:00, so code that let the last entry win would end up with 09:00 and
    // fail. Ana is author, assignee and reviewer, while ben is only requested, which shows up any
    // mix-up between those lists. Tests that need a variation change their own copy of this node.
    return {
        {QStringLiteral("id"), QStringLiteral("PR_1")},
        {QStringLiteral("number"), 12},
        {QStringLiteral("title"), QStringLiteral("Faster widgets")},
        {QStringLiteral("url"), QStringLiteral("https://github.example/acme/widgets/pull/12")},
        {QStringLiteral("isDraft"), false},
        {QStringLiteral("state"), QStringLiteral("OPEN")},
        {QStringLiteral("createdAt"), QStringLiteral("2024-05-01T08:00:00Z")},
        {QStringLiteral("updatedAt"), QStringLiteral("2024-05-14T08:00:00Z")},
        {QStringLiteral("mergedAt"), QJsonValue::Null},
        {QStringLiteral("reviewDecision"), QStringLiteral("APPROVED")},
        {QStringLiteral("additions"), 30},
        {QStringLiteral("deletions"), 4},
        {QStringLiteral("commits"), nodes({QJsonObject{{QStringLiteral("commit"), QJsonObject{{QStringLiteral("statusCheckRollup"), QJsonObject{{QStringLiteral("state"), QStringLiteral("FAILURE")}}}}}}})},
        {QStringLiteral("repository"), QJsonObject{{QStringLiteral("nameWithOwner"), QStringLiteral("acme/widgets")}}},
        {QStringLiteral("author"), actor(QStringLiteral("ana"))},
        {QStringLiteral("assignees"), nodes({actor(QStringLiteral("ana")), QJsonObject{}})},
        {QStringLiteral("reviewRequests"), nodes({QJsonObject{{QStringLiteral("requestedReviewer"), actor(QStringLiteral("ben"))}},
                                                  QJsonObject{{QStringLiteral("requestedReviewer"), QJsonObject{}}}})},
        {QStringLiteral("latestReviews"), nodes({QJsonObject{{QStringLiteral("author"), actor(QStringLiteral("ana"))}}})},
        {QStringLiteral("closingIssuesReferences"), nodes({linked(QStringLiteral("I_7"))})},
        {QStringLiteral("timelineItems"),
         nodes({requested(QJsonObject{{QStringLiteral("login"), QStringLiteral("ben")}}, QStringLiteral("2024-05-10T11:00:00Z")),
                requested(QJsonObject{{QStringLiteral("login"), QStringLiteral("ben")}}, QStringLiteral("2024-05-10T09:00:00Z")),
                requested(QJsonObject{}, QStringLiteral("2024-05-10T10:00:00Z")), // a team
                requested(QJsonObject{{QStringLiteral("login"), QStringLiteral("cleo")}}, QJsonValue::Null),
                QJsonObject{}, // another kind of event
                requested(QJsonObject{{QStringLiteral("login"), QStringLiteral("dan")}}, QStringLiteral("not a date")),
                requested(QJsonObject{{QStringLiteral("login"), QStringLiteral("eve")}}, QStringLiteral("2024-05-09T09:00:00Z"))})},
    };
}

// Goes through compact JSON bytes instead of handing the object over, so the test runs the same
// parsing from text as a reply would. T appears only in the return type and therefore has to be
// named at the call.
template<class T>
T decode(const QJsonObject &object)
{
    return json::decode<T>(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Text that does not parse gives an invalid QDateTime and no error, so pass well-formed ISO times.
// The conversion to UTC keeps expected values in one time zone whatever offset the text carries.
QDateTime at(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC();
}

TEST(RawActor, IsAPersonOnlyWithALoginAndNeverHasAName)
{
    // An empty `person` means that the JSON must still decode but yields nobody.
    struct Case
    {
        const char *json;
        std::optional<Person> person;
    };
    // A missing avatar and a null one must give the same result, a person without an avatar. A
    // missing login must give no person even when an avatar is there.
    const Case cases[] = {
        {R"({"login":"ana","avatarUrl":"https://avatars.example/ana"})",
         Person{QStringLiteral("ana"), std::nullopt, QUrl(QStringLiteral("https://avatars.example/ana"))}},
        {R"({"login":"ben"})", Person{QStringLiteral("ben"), std::nullopt, std::nullopt}},
        {R"({"login":"cleo","avatarUrl":null})", Person{QStringLiteral("cleo"), std::nullopt, std::nullopt}},
        {R"({})", std::nullopt},                                          // a team asked for review
        {R"({"avatarUrl":"https://avatars.example/team"})", std::nullopt}, // an actor without a login
    };
    // Decoding is expected to succeed for each case, `{}` included, because the absence of a login
    // is only judged in person(). That is what lets a list keep its readable people when one entry
    // is a team.
    for (const Case &c : cases)
        EXPECT_EQ(json::decode<RawActor>(QByteArray(c.json)).person(), c.person) << c.json;
}

TEST(RawPullRequest, ConvertsFieldByField)
{
    // Two steps: decoding mirrors the JSON in RawPullRequest, then pullRequest() flattens
    // connections and nested objects into plain fields. The expectations below look at the
    // flattened result only.
    const PullRequest pr = decode<RawPullRequest>(pullRequestNode()).pullRequest();
    EXPECT_EQ(pr.id, QStringLiteral("PR_1"));
    EXPECT_EQ(pr.repo, QStringLiteral("acme/widgets"));
    // Stops the test here if the author is missing, since dereferencing an empty optional is
    // undefined. The size checks below guard the [0] accesses in the same way.
    ASSERT_TRUE(pr.author);
    EXPECT_EQ(pr.author->login, QStringLiteral("ana"));
    EXPECT_EQ(pr.author->name, std::nullopt);
    EXPECT_EQ(pr.reviewDecision, PullRequest::ReviewState::Approved);
    EXPECT_EQ(pr.mergedAt, std::nullopt);
    // The empty assignee object (no login) and the team reviewer are left out.
    ASSERT_EQ(pr.assignees.size(), 1);
    EXPECT_EQ(pr.assignees[0].login, QStringLiteral("ana"));
    // Pending requests come from "reviewRequests" and finished reviews from the authors in
    // "latestReviews". The two lists stay apart: ben is in this one, ana in `reviewers`.
    ASSERT_EQ(pr.requestedReviewers.size(), 1);
    EXPECT_EQ(pr.requestedReviewers[0].login, QStringLiteral("ben"));
    ASSERT_EQ(pr.reviewers.size(), 1);
    EXPECT_EQ(pr.reviewers[0].login, QStringLiteral("ana"));
    ASSERT_EQ(pr.linkedIssues.size(), 1);
    // The linked item's state is kept as GitHub's own text, not turned into an enum, and
    // "nameWithOwner" is lifted out of its repository object.
    EXPECT_EQ(pr.linkedIssues[0],
              (LinkedItem{QStringLiteral("I_7"), 7, QStringLiteral("Linked"),
                          QUrl(QStringLiteral("https://github.example/acme/widgets/issues/7")),
                          QStringLiteral("acme/widgets"), QStringLiteral("MERGED")}));
    // The latest time per user whatever the order; teams, undated events, events of another kind
    // and unreadable events count for nothing; eve has an event but no pending request.
    EXPECT_EQ(pr.reviewRequestedAt, (FlatMap<QDateTime>{{QStringLiteral("ben"), at("2024-05-10T11:00:00Z")},
                                                              {QStringLiteral("eve"), at("2024-05-09T09:00:00Z")}}));
    // Read from the node's single commit, through commit, statusCheckRollup and state: "FAILURE"
    // becomes CheckState::Failure.
    EXPECT_EQ(pr.checks, ItemDetail::CheckState::Failure);
}

// Missing optional parts must not make decoding fail. Each case alters one aspect of a complete
// node, so a wrong result points at that change and at nothing else.
TEST(RawPullRequest, MissingConnectionsGiveEmptyListsAndNoChecks)
{
    struct Case
    {
        const char *name;
        // Edits the node in place before it is decoded.
        std::function<void(QJsonObject &)> change;
        std::optional<ItemDetail::CheckState> checks;
    };
    // The argument stands for the whole rollup, not just its state string, so null can take the
    // place of the object.
    const auto rollup = [](const QJsonValue &state) {
        return nodes({QJsonObject{{QStringLiteral("commit"), QJsonObject{{QStringLiteral("statusCheckRollup"), state}}}}});
    };
    // State names are matched exactly: "success" is not "SUCCESS" and leaves the checks empty, yet
    // the pull request still decodes. An unknown review decision is treated more strictly, as the
    // search test shows.
    const Case cases[] = {
        {"no commits", [](QJsonObject &o) { o.remove(QStringLiteral("commits")); }, std::nullopt},
        {"no commit nodes", [](QJsonObject &o) { o.insert(QStringLiteral("commits"), nodes({})); }, std::nullopt},
        {"null rollup", [&](QJsonObject &o) { o.insert(QStringLiteral("commits"), rollup(QJsonValue::Null)); }, std::nullopt},
        {"lower-case state", [&](QJsonObject &o) { o.insert(QStringLiteral("commits"), rollup(QJsonObject{{QStringLiteral("state"), QStringLiteral("success")}})); }, std::nullopt},
        {"pending", [&](QJsonObject &o) { o.insert(QStringLiteral("commits"), rollup(QJsonObject{{QStringLiteral("state"), QStringLiteral("PENDING")}})); }, ItemDetail::CheckState::Pending},
        {"no optional connections", [](QJsonObject &o) {
             // "commits" is left in place, so the failure state must survive the loss of the other
             // four connections.
             for (const char *key : {"reviewRequests", "latestReviews", "closingIssuesReferences", "timelineItems"})
                 o.remove(QString::fromLatin1(key));
         }, ItemDetail::CheckState::Failure},
    };
    for (const Case &c : cases) {
        // Built anew for each case; otherwise one case's removals would carry over into the next.
        QJsonObject node = pullRequestNode();
        c.change(node);
        const PullRequest pr = decode<RawPullRequest>(node).pullRequest();
        EXPECT_EQ(pr.checks, c.checks) << c.name;
        // The view compares characters, where == on two const char pointers would compare
        // addresses. The text must match the case's name above exactly, or these four checks are
        // skipped without notice.
        if (QByteArrayView(c.name) == "no optional connections") {
            EXPECT_TRUE(pr.requestedReviewers.isEmpty());
            EXPECT_TRUE(pr.reviewers.isEmpty());
            EXPECT_TRUE(pr.linkedIssues.isEmpty());
            EXPECT_TRUE(pr.reviewRequestedAt.isEmpty());
        }
    }
}

// Lossy wraps each node separately, so a node that fails to decode becomes an empty value while
// the rest of the page is kept. The wrapper does not cover the page's own members.
TEST(SearchResponse, AnUnexpectedNodeIsDroppedNotThePage)
{
    // A decision outside the known names is a decoding error for the whole pull request, unlike an
    // unknown check state, which only leaves the checks empty.
    QJsonObject badDecision = pullRequestNode();
    badDecision.insert(QStringLiteral("reviewDecision"), QStringLiteral("MAYBE"));
    // "assignees" is required, in contrast to the connections that the previous test removes
    // without harm.
    QJsonObject noAssignees = pullRequestNode();
    noAssignees.remove(QStringLiteral("assignees"));
    // Null is a valid answer for both the author and the decision, so this node must be kept. Its
    // own id tells it apart from the first one.
    QJsonObject deletedAuthor = pullRequestNode();
    deletedAuthor.insert(QStringLiteral("id"), QStringLiteral("PR_2"));
    deletedAuthor.insert(QStringLiteral("author"), QJsonValue::Null);
    deletedAuthor.insert(QStringLiteral("reviewDecision"), QJsonValue::Null);
    // The count of 2500 is far above the six nodes listed, so it can only have been read from
    // "issueCount" and not derived from the list's size.
    const QJsonObject page{
        {QStringLiteral("rateLimit"), QJsonObject{{QStringLiteral("cost"), 1}}},
        {QStringLiteral("search"),
         QJsonObject{{QStringLiteral("issueCount"), 2500},
                     {QStringLiteral("pageInfo"), QJsonObject{{QStringLiteral("hasNextPage"), true}, {QStringLiteral("endCursor"), QStringLiteral("c1")}}},
                     {QStringLiteral("nodes"), QJsonArray{pullRequestNode(), QJsonObject{}, QJsonValue::Null, badDecision, noAssignees, deletedAuthor}}}}};
    const auto response = decode<SearchResponse<json::Lossy<RawPullRequest>>>(page);
    // Dropped nodes keep their place as empty entries. The size stays 6, and index 5 is still the
    // node with the deleted author.
    ASSERT_EQ(response.search.nodes.size(), 6);
    EXPECT_EQ(response.search.issueCount, 2500);
    EXPECT_EQ(response.search.pageInfo.endCursor, QStringLiteral("c1"));
    // By position: complete node, empty object, null, unknown decision, no assignees, deleted
    // author. Only the first and the last are readable.
    const std::vector<bool> present{true, false, false, false, false, true};
    for (std::size_t i = 0; i < present.size(); ++i)
        EXPECT_EQ(response.search.nodes[qsizetype(i)].value.has_value(), present[i]) << i;
    const PullRequest second = response.search.nodes[5].value->pullRequest();
    EXPECT_EQ(second.author, std::nullopt);
    EXPECT_EQ(second.reviewDecision, std::nullopt);

    // Without "search" the page itself fails.
    EXPECT_THROW(decode<SearchResponse<json::Lossy<RawPullRequest>>>(QJsonObject{{QStringLiteral("rateLimit"), QJsonObject{}}}),
                 json::DecodeError);
}

// Covers three outcomes from one base node: a full conversion, a conversion without the optional
// connections, and an issue dropped because of a single label.
TEST(RawIssue, ConvertsAndDropsANodeWithABadLabel)
{
    // A null "author" and a null "closedAt" belong to the ordinary case here, so the base node
    // itself already proves that they are accepted.
    QJsonObject node{
        {QStringLiteral("id"), QStringLiteral("I_1")},
        {QStringLiteral("number"), 3},
        {QStringLiteral("title"), QStringLiteral("Broken")},
        {QStringLiteral("url"), QStringLiteral("https://github.example/acme/widgets/issues/3")},
        {QStringLiteral("state"), QStringLiteral("OPEN")},
        {QStringLiteral("createdAt"), QStringLiteral("2024-05-01T08:00:00Z")},
        {QStringLiteral("updatedAt"), QStringLiteral("2024-05-02T08:00:00Z")},
        {QStringLiteral("closedAt"), QJsonValue::Null},
        {QStringLiteral("repository"), QJsonObject{{QStringLiteral("nameWithOwner"), QStringLiteral("acme/widgets")}}},
        {QStringLiteral("author"), QJsonValue::Null},
        {QStringLiteral("assignees"), nodes({actor(QStringLiteral("ana"))})},
        {QStringLiteral("labels"), nodes({QJsonObject{{QStringLiteral("name"), QStringLiteral("bug")}, {QStringLiteral("color"), QStringLiteral("d73a4a")}}})},
        {QStringLiteral("closedByPullRequestsReferences"), nodes({linked(QStringLiteral("PR_9"))})},
    };
    const Issue issue = decode<RawIssue>(node).issue();
    EXPECT_EQ(issue.author, std::nullopt);
    EXPECT_EQ(issue.labels, (QList<IssueLabel>{{QStringLiteral("bug"), QStringLiteral("d73a4a")}}));
    ASSERT_EQ(issue.linkedPullRequests.size(), 1);
    EXPECT_EQ(issue.linkedPullRequests[0].repo, QStringLiteral("acme/widgets"));

    // A copy, so `node` keeps its labels for the case further down. Both removed connections are
    // optional and must come back as empty lists.
    QJsonObject bare = node;
    bare.remove(QStringLiteral("labels"));
    bare.remove(QStringLiteral("closedByPullRequestsReferences"));
    const Issue plain = decode<RawIssue>(bare).issue();
    EXPECT_TRUE(plain.labels.isEmpty());
    EXPECT_TRUE(plain.linkedPullRequests.isEmpty());

    // A label needs a colour. Lossy stands around the issue and not around its labels, so one
    // label with a null colour empties the whole issue instead of just losing that label.
    QJsonObject nullColour = node;
    nullColour.insert(QStringLiteral("labels"), nodes({QJsonObject{{QStringLiteral("name"), QStringLiteral("bug")}, {QStringLiteral("color"), QJsonValue::Null}}}));
    EXPECT_FALSE(decode<json::Lossy<RawIssue>>(nullColour).value.has_value());
}

// One type reads replies whose members differ in shape. Everything in CountNode is optional, so an
// object with none of the members it knows decodes to an empty node and raises no error.
TEST(CountNode, AnyOtherMemberReadsAsEmpty)
{
    const auto answer = json::decode<QMap<QString, std::optional<CountNode>>>(
        R"({"rateLimit":{"cost":1,"remaining":4999,"limit":5000,"resetAt":"2024-05-15T11:00:00Z"},
            "s0":{"issueCount":7},"s1":null,
            "org":{"membersWithRole":{"totalCount":25},"teams":{"totalCount":4}}})");
    ASSERT_TRUE(answer.value(QStringLiteral("rateLimit")).has_value());
    EXPECT_FALSE(answer.value(QStringLiteral("rateLimit"))->issueCount.has_value());
    EXPECT_EQ(answer.value(QStringLiteral("s0"))->issueCount, 7);
    // value() returns an empty optional for an absent key too, so contains() is needed to show
    // that "s1" was answered with null and not left out.
    EXPECT_TRUE(answer.contains(QStringLiteral("s1")));
    EXPECT_FALSE(answer.value(QStringLiteral("s1")).has_value());
    EXPECT_EQ(answer.value(QStringLiteral("org"))->membersWithRole->totalCount, 25);
    EXPECT_EQ(answer.value(QStringLiteral("org"))->teams->totalCount, 4);
}

// Unlike a pull request's people, a team's members are not filtered: a member without a login
// fails the whole team.
TEST(RawTeam, KeepsMemberLoginsInOrderAndNeedsEveryField)
{
    // Ben comes before ana so that sorting the members by name would be noticed.
    const RawTeam raw = json::decode<RawTeam>(
        R"({"id":"T_1","slug":"core","name":"Core","members":{"nodes":[{"login":"ben"},{"login":"ana"}]}})");
    EXPECT_EQ(raw.team(), (Team{QStringLiteral("T_1"), QStringLiteral("core"), QStringLiteral("Core"),
                                {QStringLiteral("ben"), QStringLiteral("ana")}}));
    EXPECT_THROW(json::decode<RawTeam>(R"({"id":"T_1","slug":"core","name":"Core","members":{"nodes":[{}]}})"), json::DecodeError);
    EXPECT_THROW(json::decode<RawTeam>(R"({"id":"T_1","slug":"core","members":{"nodes":[]}})"), json::DecodeError);
}

} // namespace
