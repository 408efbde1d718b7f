// The harness's reads of branches, trees and repository names against a stub server on loopback:
// the page limits, the default branch of a later page, a cut-short tree, and the owner forms,
// none of which the simulated GitHub can be made to show cheaply.
#include "harness/HarnessGitHub.h"

#include "QtPrinters.h"
#include "ScopedEnvironment.h"
#include "StubServer.h"
#include "foundation/Async.h"
#include "github/APIError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Answers the reads in harnessgithub with hand-made replies and checks both what they return and
// the requests they sent. The small functions take a GraphQL request apart and build the reply; a
// cursor is simply the decimal offset of the next name, so a responder can work out the page from
// the request alone. Replies added with addJson are used in the order they were added, one per
// request, so they must be queued in the order of the calls. The stub's list of requests grows
// through a test, and an index into it counts from the test's first request.
QJsonObject requestBody(const StubServer::Request &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// A request without variables gives an empty object here, so looking for a key in it finds nothing
// and does not fail.
QJsonObject variablesOf(const StubServer::Request &request)
{
    return requestBody(request).value(QStringLiteral("variables")).toObject();
}

// GraphQL puts its result under "data", so a test need only write what is inside.
QByteArray dataReply(const QJsonObject &data)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("data"), data}}).toJson(QJsonDocument::Compact);
}

// A page of `count` names starting at `first`, numbered so that they sort as they were made.
QJsonObject page(int first, int count, bool hasNext, const QString &field)
{
    QJsonArray nodes;
    // Five digits with leading zeros make text order the same as number order: n00099 comes before
    // n00100, where n99 would come after n100.
    for (int i = first; i < first + count; ++i)
        nodes.append(QJsonObject{{field, QStringLiteral("n%1").arg(i, 5, 10, QLatin1Char('0'))}});
    QJsonObject info{{QStringLiteral("hasNextPage"), hasNext}};
    // Only a page with another after it has an end cursor. For first 100 and count 100 it is
    // "200", the offset firstOf reads back from the next request.
    if (hasNext)
        info.insert(QStringLiteral("endCursor"), QString::number(first + count));
    return QJsonObject{{QStringLiteral("pageInfo"), info}, {QStringLiteral("nodes"), nodes}};
}

class HarnessGitHubPagingTest : public testing::Test
{
protected:
    // A fatal failure here keeps the test's body from running against a server that isn't there.
    void SetUp() override { ASSERT_TRUE(m_stub.isListening()); }

    // The page a request's cursor asks for, 100 names a page.
    static int firstOf(const StubServer::Request &request)
    {
        // The first request of a list has no cursor and so stands for offset 0.
        const QJsonValue cursor = variablesOf(request).value(QStringLiteral("cursor"));
        return cursor.isString() ? cursor.toString().toInt() : 0;
    }

    // The order of these three matters: the address comes from the stub, and the variable holding
    // it is set before m_api is built.
    StubServer m_stub;
    ScopedEnvironment m_host{"DOVRIN_GITHUB_API_URL", m_stub.url().toString().toUtf8()};
    GitHubAPI m_api{QStringLiteral("t")};
};

TEST_F(HarnessGitHubPagingTest, BranchesStopAtAThousandAfterTenPagesAndKeepTheFirstDefaultBranch)
{
    struct Case
    {
        const char *name;
        // How many names the server has, which may be more than the read will take.
        int total;
        // The page (counted from 0) that first names a default branch; -1: none does.
        int defaultOnPage;
        // The requests expected: one for every hundred names begun, but at least one and at most
        // ten. So 250 names take 3 and none at all still take 1.
        int pages;
        qsizetype names;
        std::optional<QString> defaultBranch;
    };
    // With 1,250 names the tenth page still says there is more (900 + 100 < 1250), so the limit
    // ends the read. With exactly 1,000 that page says there is no more, and both ways of stopping
    // meet.
    const Case cases[] = {
        {"more than a thousand", 1250, 0, 10, 1000, QStringLiteral("b0")},
        {"exactly a thousand", 1000, 0, 10, 1000, QStringLiteral("b0")},
        {"a default branch only on a later page", 250, 2, 3, 250, QStringLiteral("b2")},
        {"no commits: no names, no default branch", 0, -1, 1, 0, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a server of its own, so its requests are counted from zero. The address is
        // set again before the GitHubAPI below is made, in place of the fixture's.
        StubServer stub;
        const ScopedEnvironment host("DOVRIN_GITHUB_API_URL", stub.url().toString().toUtf8());
        int served = 0;
        stub.setResponder([&c, &served](const StubServer::Request &request) {
            const int first = firstOf(request);
            // For 250 names the offsets 0, 100 and 200 give 100, 100 and 50. A total of 0 gives an
            // empty page, and the clamp keeps the count from going below zero.
            const int count = std::clamp(c.total - first, 0, 100);
            QJsonObject repository{{QStringLiteral("refs"), page(first, count, first + count < c.total, QStringLiteral("name"))}};
            // Every page from the first naming one on names a branch of its own: only the first counts.
            repository.insert(QStringLiteral("defaultBranchRef"),
                              c.defaultOnPage >= 0 && served >= c.defaultOnPage
                                  ? QJsonValue(QJsonObject{{QStringLiteral("name"), QStringLiteral("b%1").arg(served)}})
                                  : QJsonValue(QJsonValue::Null));
            // Counted after the reply is built, so the first page is number 0 and would name b0.
            ++served;
            return StubServer::Reply::json(200, dataReply({{QStringLiteral("repository"), repository}}));
        });
        const HarnessBranches branches =
            async::runToCompletion(harnessgithub::fetchBranches(GitHubAPI{QStringLiteral("t")}, u"acme"_qs, u"harness"_qs));
        EXPECT_EQ(stub.requests().size(), c.pages);
        EXPECT_EQ(branches.all.size(), c.names);
        if (!branches.all.isEmpty()) {
            EXPECT_EQ(branches.all.first(), u"n00000"_qs);
            // Numbering starts at 0, so 250 names end in n00249. With the size checked above, this
            // shows that the pages were joined in order.
            EXPECT_EQ(branches.all.last(), QStringLiteral("n%1").arg(c.names - 1, 5, 10, QLatin1Char('0')));
        }
        EXPECT_EQ(branches.defaultBranch, c.defaultBranch);
        ASSERT_FALSE(stub.requests().isEmpty());
        EXPECT_FALSE(variablesOf(stub.requests().first()).contains(QStringLiteral("cursor"))) << "the first page has no cursor";
        EXPECT_EQ(variablesOf(stub.requests().first()).value(QStringLiteral("owner")).toString(), u"acme"_qs);
        EXPECT_EQ(variablesOf(stub.requests().first()).value(QStringLiteral("name")).toString(), u"harness"_qs);
        if (stub.requests().size() > 1) {
            // The second request hands back the first page's end cursor, 0 + 100.
            EXPECT_EQ(variablesOf(stub.requests()[1]).value(QStringLiteral("cursor")).toString(), u"100"_qs);
        }
    }
}

TEST_F(HarnessGitHubPagingTest, ANullRepositoryEndsTheBranchListWithWhatWasGathered)
{
    // This page says there is more, so a second request follows, and that one meets the null
    // repository. The hundred names already read are kept and nothing is thrown.
    m_stub.addJson(200, dataReply({{QStringLiteral("repository"),
                                    QJsonObject{{QStringLiteral("refs"), page(0, 100, true, QStringLiteral("name"))},
                                                {QStringLiteral("defaultBranchRef"), QJsonValue::Null}}}}));
    m_stub.addJson(200, dataReply({{QStringLiteral("repository"), QJsonValue::Null}}));
    const HarnessBranches branches = async::runToCompletion(harnessgithub::fetchBranches(m_api, u"acme"_qs, u"harness"_qs));
    EXPECT_EQ(branches.all.size(), 100);
    EXPECT_EQ(branches.defaultBranch, std::nullopt);
}

TEST_F(HarnessGitHubPagingTest, ABranchHeadIsLookedUpByItsFullRefAndNeverFallsBackToTheDefault)
{
    const QJsonObject main{{QStringLiteral("name"), QStringLiteral("main")},
                           {QStringLiteral("target"), QJsonObject{{QStringLiteral("oid"), QStringLiteral("abc")}}}};
    // Named: GitHub answers the ref only; a missing branch is null even where a default exists.
    m_stub.addJson(200, dataReply({{QStringLiteral("repository"), QJsonObject{{QStringLiteral("ref"), main}}}}));
    // The default branch beside the null ref is there to tempt: a read that fell back to it would
    // succeed, and failure() would return an empty string.
    m_stub.addJson(200, dataReply({{QStringLiteral("repository"),
                                    QJsonObject{{QStringLiteral("ref"), QJsonValue::Null}, {QStringLiteral("defaultBranchRef"), main}}}}));
    // The last two replies are for the calls that name no branch, first one that finds the default
    // and then one that finds none.
    m_stub.addJson(200, dataReply({{QStringLiteral("repository"), QJsonObject{{QStringLiteral("defaultBranchRef"), main}}}}));
    m_stub.addJson(200, dataReply({{QStringLiteral("repository"), QJsonObject{{QStringLiteral("defaultBranchRef"), QJsonValue::Null}}}}));

    const HarnessBranchHead head =
        async::runToCompletion(harnessgithub::branchHead(m_api, u"acme"_qs, u"harness"_qs, u"main"_qs));
    EXPECT_EQ(head.name, u"main"_qs);
    EXPECT_EQ(head.oid, u"abc"_qs);
    // The caller gives the short name and the request carries refs/heads/main.
    EXPECT_EQ(variablesOf(m_stub.requests()[0]).value(QStringLiteral("ref")).toString(), u"refs/heads/main"_qs);
    // The whole text is compared, line breaks and blanks included, so any change to the query has
    // to be made here too.
    EXPECT_EQ(harnessgithub::branchHeadQuery(true),
              u"query($owner: String!, $name: String!, $ref: String!) {\n  repository(owner: $owner, name: $name) { "
              "ref(qualifiedName: $ref) { name target { oid } } }\n}"_qs);
    // What is sent is not the bare query but the one addingRateLimit makes of it.
    EXPECT_EQ(requestBody(m_stub.requests()[0]).value(QStringLiteral("query")).toString(),
              GitHubAPI::addingRateLimit(harnessgithub::branchHeadQuery(true)));

    // Returns the error's message, or an empty string if nothing was thrown, which then matches
    // none of the expected sentences.
    const auto failure = [this](std::optional<QString> branch) {
        try {
            async::runToCompletion(harnessgithub::branchHead(m_api, u"acme"_qs, u"harness"_qs, std::move(branch)));
        } catch (const APIError &error) {
            return error.message();
        }
        return QString();
    };
    EXPECT_EQ(failure(u"refs/heads/dev"_qs), u"Couldn't find the branch refs/heads/dev in acme/harness."_qs);
    EXPECT_EQ(variablesOf(m_stub.requests()[1]).value(QStringLiteral("ref")).toString(), u"refs/heads/refs/heads/dev"_qs)
        << "a branch given with its prefix is looked up with it twice";

    const HarnessBranchHead fallback = async::runToCompletion(harnessgithub::branchHead(m_api, u"acme"_qs, u"harness"_qs, std::nullopt));
    EXPECT_EQ(fallback.name, u"main"_qs);
    // The query for the default branch declares no $ref, so the variables carry none either.
    EXPECT_FALSE(variablesOf(m_stub.requests()[2]).contains(QStringLiteral("ref")));
    EXPECT_EQ(harnessgithub::branchHeadQuery(false),
              u"query($owner: String!, $name: String!) {\n  repository(owner: $owner, name: $name) { "
              "defaultBranchRef { name target { oid } } }\n}"_qs);
    EXPECT_EQ(requestBody(m_stub.requests()[2]).value(QStringLiteral("query")).toString(),
              GitHubAPI::addingRateLimit(harnessgithub::branchHeadQuery(false)));
    EXPECT_EQ(failure(std::nullopt), u"Couldn't find acme/harness, or it has no default branch."_qs);
}

// GitHub names a repository it cannot find in an error beside a null repository: the reply's data
// still decodes, and the head's failure says what was looked for.
TEST_F(HarnessGitHubPagingTest, ARepositoryNotFoundEndsInTheHeadsOwnSentence)
{
    // The status is still 200. The null repository and the error stand side by side, so the read
    // has to get past the errors to come to its own message.
    const QByteArray notFound = QJsonDocument(QJsonObject{
        {QStringLiteral("data"), QJsonObject{{QStringLiteral("repository"), QJsonValue::Null}}},
        {QStringLiteral("errors"), QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("NOT_FOUND")},
                                                          {QStringLiteral("message"), QStringLiteral("Could not resolve to a Repository.")}}}}})
                                    .toJson(QJsonDocument::Compact);
    struct Case
    {
        std::optional<QString> branch;
        QByteArray reply;
        QString message;
    };
    // The last case has the null repository without an error beside it and has to end in the same
    // sentence as the first.
    const Case cases[] = {
        {u"main"_qs, notFound, u"Couldn't find the branch main in acme/gone."_qs},
        {std::nullopt, notFound, u"Couldn't find acme/gone, or it has no default branch."_qs},
        {u"main"_qs, dataReply({{QStringLiteral("repository"), QJsonValue::Null}}), u"Couldn't find the branch main in acme/gone."_qs},
    };
    for (const Case &c : cases) {
        // One reply is queued for the one request each pass makes, so no reply is left over for
        // the next case.
        m_stub.addJson(200, c.reply);
        QString message;
        try {
            async::runToCompletion(harnessgithub::branchHead(m_api, u"acme"_qs, u"gone"_qs, c.branch));
        } catch (const APIError &error) {
            // If nothing is thrown the message stays empty and the comparison below fails.
            message = error.message();
        }
        EXPECT_EQ(message, c.message);
    }
    // The branch list of such a repository is empty, and no failure.
    m_stub.addJson(200, notFound);
    const HarnessBranches branches = async::runToCompletion(harnessgithub::fetchBranches(m_api, u"acme"_qs, u"gone"_qs));
    EXPECT_TRUE(branches.all.isEmpty());
    EXPECT_EQ(branches.defaultBranch, std::nullopt);
    EXPECT_EQ(requestBody(m_stub.requests().last()).value(QStringLiteral("query")).toString(),
              GitHubAPI::addingRateLimit(harnessgithub::branchesQuery));
}

TEST_F(HarnessGitHubPagingTest, RepositoryNamesStopAtTwoThousandAndSortIgnoringCase)
{
    // 2,150 names on 22 pages, each page in reverse so that only the sort puts them in order.
    m_stub.setResponder([](const StubServer::Request &request) {
        // Offsets run in hundreds, so the page at 2100 would hold the last 50 names; the read
        // stops before it gets there.
        const int first = firstOf(request);
        const int count = std::clamp(2150 - first, 0, 100);
        QJsonObject connection = page(first, count, first + count < 2150, QStringLiteral("nameWithOwner"));
        QJsonArray nodes;
        const QJsonArray made = connection.value(QStringLiteral("nodes")).toArray();
        for (qsizetype i = made.size() - 1; i >= 0; --i)
            nodes.append(made[i]);
        // Replaces the nodes page() made, leaving its pageInfo as it was.
        connection.insert(QStringLiteral("nodes"), nodes);
        return StubServer::Reply::json(
            200, dataReply({{QStringLiteral("organization"), QJsonObject{{QStringLiteral("repositories"), connection}}}}));
    });
    const QStringList names =
        async::runToCompletion(harnessgithub::fetchRepositoryNames(m_api, u"acme"_qs, OwnerKind::Organisation));
    // Twenty pages of a hundred make the two thousand; the server still says there is more, but
    // pages 21 and 22 are not asked for.
    EXPECT_EQ(m_stub.requests().size(), 20);
    ASSERT_EQ(names.size(), 2000);
    EXPECT_EQ(names.first(), u"n00000"_qs);
    // The twentieth page arrives with n01999 first and n01900 last, so this holds only after
    // sorting.
    EXPECT_EQ(names.last(), u"n01999"_qs);
    const QString query = requestBody(m_stub.requests().first()).value(QStringLiteral("query")).toString();
    EXPECT_TRUE(query.contains(u"organization(login: $login) {"_qs)) << query.toStdString();
    EXPECT_TRUE(query.contains(u"isArchived: false, orderBy: { field: NAME, direction: ASC }) {"_qs)) << query.toStdString();
    EXPECT_EQ(variablesOf(m_stub.requests().first()).value(QStringLiteral("login")).toString(), u"acme"_qs);
}

TEST_F(HarnessGitHubPagingTest, APersonalAccountListsTheRepositoriesItOwnsAndCaseOnlyNamesSitTogether)
{
    QJsonArray nodes;
    // Chosen so that plain character order would give the wrong answer: there Alpha and Zeta, with
    // their capitals, both come before alpha and beta.
    for (const char *name : {"mara/Zeta", "mara/beta", "mara/Alpha", "mara/alpha"})
        nodes.append(QJsonObject{{QStringLiteral("nameWithOwner"), QString::fromLatin1(name)}});
    const QJsonObject connection{{QStringLiteral("pageInfo"), QJsonObject{{QStringLiteral("hasNextPage"), false}}},
                                 {QStringLiteral("nodes"), nodes}};
    // The reply is keyed "organization" although the owner is a person, because the query gives
    // its user field that alias. One way of decoding then serves both kinds of owner.
    m_stub.addJson(200, dataReply({{QStringLiteral("organization"), QJsonObject{{QStringLiteral("repositories"), connection}}}}));
    const QStringList names =
        async::runToCompletion(harnessgithub::fetchRepositoryNames(m_api, u"mara"_qs, OwnerKind::PersonalAccount));
    ASSERT_EQ(names.size(), 4);
    // The order of two names that differ only in case is left open, so they are compared in lower
    // case; what counts is that they stand next to each other.
    EXPECT_EQ(names.mid(0, 2).join(u',').toLower(), u"mara/alpha,mara/alpha"_qs);
    EXPECT_EQ(names.mid(2), (QStringList{u"mara/beta"_qs, u"mara/Zeta"_qs}));
    const QString query = requestBody(m_stub.requests().first()).value(QStringLiteral("query")).toString();
    EXPECT_TRUE(query.contains(u"organization: user(login: $login) {"_qs)) << query.toStdString();
    // Keeps the list to repositories the account itself owns.
    EXPECT_TRUE(query.contains(u"direction: ASC }, ownerAffiliations: [OWNER]) {"_qs)) << query.toStdString();
}

TEST_F(HarnessGitHubPagingTest, ACutShortTreeGivesTheFilesItListedAndAnEntryWithoutItsIdFailsTheRead)
{
    const auto entry = [](const char *path, const char *type, const char *sha) {
        return QJsonObject{{QStringLiteral("path"), QString::fromLatin1(path)},
                           {QStringLiteral("type"), QString::fromLatin1(type)},
                           {QStringLiteral("sha"), QString::fromLatin1(sha)}};
    };
    // Of the four entries the folder ("tree") and the submodule ("commit") are dropped, and the
    // two blobs come back in the order listed. That the tree is marked as cut short is not treated
    // as a failure.
    const QJsonObject tree{{QStringLiteral("tree"), QJsonArray{entry("plans", "tree", "t1"), entry("plans/a.md", "blob", "b1"),
                                                               entry("vendor/lib", "commit", "c1"), entry("README.md", "blob", "b2")}},
                           {QStringLiteral("truncated"), true}};
    m_stub.addJson(200, QJsonDocument(tree).toJson(QJsonDocument::Compact));
    const QList<HarnessTreeEntry> files = async::runToCompletion(harnessgithub::fetchTree(m_api, u"acme/harness"_qs, u"abc"_qs));
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].path, u"plans/a.md"_qs);
    EXPECT_EQ(files[0].sha, u"b1"_qs);
    EXPECT_EQ(files[1].path, u"README.md"_qs);
    // One recursive request fetches the whole tree, which is why plans/a.md appears with its full
    // path.
    EXPECT_EQ(m_stub.requests().first().target, QByteArray("/repos/acme/harness/git/trees/abc?recursive=1"));

    // Here truncated is present, so the missing sha is the only thing that can make the read fail.
    QJsonObject broken{{QStringLiteral("tree"), QJsonArray{QJsonObject{{QStringLiteral("path"), QStringLiteral("a.md")},
                                                                       {QStringLiteral("type"), QStringLiteral("blob")}}}},
                       {QStringLiteral("truncated"), false}};
    m_stub.addJson(200, QJsonDocument(broken).toJson(QJsonDocument::Compact));
    EXPECT_THROW(async::runToCompletion(harnessgithub::fetchTree(m_api, u"acme/harness"_qs, u"abc"_qs)), APIError);
    m_stub.addJson(200, R"({"tree":[]})");
    EXPECT_THROW(async::runToCompletion(harnessgithub::fetchTree(m_api, u"acme/harness"_qs, u"abc"_qs)), APIError)
        << "a reply without truncated does not read";
}

TEST_F(HarnessGitHubPagingTest, BlobTextsOfNoExpressionsAreNoneAndAskNothing)
{
    // No reply has been queued yet, so a request sent by mistake would have nothing prepared to
    // answer it.
    const QList<std::optional<QString>> texts
        = async::runToCompletion(harnessgithub::fetchBlobTexts(m_api, u"acme"_qs, u"harness"_qs, {}));
    EXPECT_TRUE(texts.isEmpty());
    EXPECT_TRUE(m_stub.requests().isEmpty()) << "an empty selection is no query to send";

    // One expression still asks, and gets its one text.
    m_stub.addJson(200, dataReply(QJsonObject{{QStringLiteral("repository"),
                                               QJsonObject{{QStringLiteral("f0"), QJsonObject{{QStringLiteral("text"), QStringLiteral("x")}}}}}}));
    // The text comes back under f0, the alias for the first expression. An expression is a commit
    // and a path with a colon between them.
    const QList<std::optional<QString>> one
        = async::runToCompletion(harnessgithub::fetchBlobTexts(m_api, u"acme"_qs, u"harness"_qs, {u"abc:a.md"_qs}));
    EXPECT_EQ(one, (QList<std::optional<QString>>{u"x"_qs}));
    // One request in the whole test, which confirms again that the empty call sent none.
    EXPECT_EQ(m_stub.requests().size(), 1);
}

} // namespace
