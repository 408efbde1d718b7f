// Creating issues, linking them under a parent and closing them: against the simulated GitHub, and
// the replies GitHub sends only in odd moments from a stub server on loopback.
#include "ClientTestSupport.h"
#include "GitHubSim.h"

#include "foundation/Async.h"
#include "github/GitHubAPI.h"
#include "github/IssueWrites.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// The variable is there for its initializer: it registers the simulator's environment while
// statics are being set up, before main() can run any test. GoogleTest owns the object from then
// on and deletes it itself, so nothing here may delete it.
[[maybe_unused]] const auto *const g_environment = testing::AddGlobalTestEnvironment(new GitHubSimEnvironment);

// The splitting is checked directly for every spelling. The spellings that don't split also go
// through createIssue(), to show that it gives up before the network.
TEST(IssueWritesStub, ARepositoryThatIsNotOwnerSlashNameFailsBeforeAnythingIsSent)
{
    struct Case
    {
        QString repository;
        // The owner and the name expected from the split, or nullopt when the text must be
        // refused. It also decides whether the case goes on to the createIssue() half of the loop.
        std::optional<std::pair<QString, QString>> pieces;
    };
    // Empty parts between slashes don't count, so "/acme/widgets/" still gives acme and widgets.
    // Exactly two parts must be left: "acme" has one and "acme/widgets/extra" has three, and both
    // are refused.
    const std::vector<Case> cases{
        {QStringLiteral("acme/widgets"), std::pair{QStringLiteral("acme"), QStringLiteral("widgets")}},
        {QStringLiteral("acme//widgets"), std::pair{QStringLiteral("acme"), QStringLiteral("widgets")}},
        {QStringLiteral("/acme/widgets/"), std::pair{QStringLiteral("acme"), QStringLiteral("widgets")}},
        {QStringLiteral("acme"), std::nullopt},
        {QStringLiteral("acme/widgets/extra"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.repository.toStdString());
        EXPECT_EQ(github::ownerAndName(c.repository), c.pieces);
        // A repository that splits would make createIssue() send its lookup, and the stub below
        // has no reply queued for it.
        if (c.pieces)
            continue;
        // A stub for each case, so that its request list can only hold what this case sent.
        StubServer stub;
        const ScopedApiHost host(stub.url());
        const auto error = failureOf<APIError>(github::createIssue(GitHubAPI{QStringLiteral("t")}, c.repository,
                                                                   QStringLiteral("T"), {}, {}));
        ASSERT_TRUE(error.has_value());
        // The sentence repeats the repository as the caller wrote it, for instance "acme isn't
        // owner/name".
        EXPECT_EQ(error->message(), c.repository + QStringLiteral(" isn't owner/name"));
        EXPECT_TRUE(stub.requests().isEmpty());
    }
}

// A write passes only when GitHub's reply carries its payload: a null or missing one, with or
// without errors beside it, is a failure.
TEST(IssueWritesStub, AWriteWithoutItsPayloadFails)
{
    struct Case
    {
        const char *name;
        // Both writes fit this one signature, so the loop can treat them alike. The lambdas stored
        // here only forward to the real function and capture nothing, so no closure has to outlive
        // the task they return.
        std::function<QCoro::Task<>(GitHubAPI)> write;
        QByteArray reply;
        bool passes;
    };
    const auto close = [](GitHubAPI api) { return github::closeIssue(std::move(api), QStringLiteral("I_1")); };
    const auto link = [](GitHubAPI api) {
        return github::addSubIssue(std::move(api), QStringLiteral("I_1"), QStringLiteral("I_2"));
    };
    // All replies go out with status 200, so the body alone decides. The last case is the
    // strictest: the payload is complete, yet the error beside it still makes the write fail.
    const std::vector<Case> cases{
        {"closed", close, R"({"data":{"closeIssue":{"issue":{"id":"I_1"}}}})", true},
        {"close: empty data", close, R"({"data":{}})", false},
        {"close: null payload", close, R"({"data":{"closeIssue":null}})", false},
        {"close: null beside an error", close,
         R"({"data":{"closeIssue":null},"errors":[{"message":"Locked","path":["closeIssue"]}]})", false},
        {"linked", link, R"({"data":{"addSubIssue":{"issue":{"id":"I_1"}}}})", true},
        {"link: empty data", link, R"({"data":{}})", false},
        {"link: null payload", link, R"({"data":{"addSubIssue":null}})", false},
        {"link: payload beside an error", link,
         R"({"data":{"addSubIssue":{"issue":{"id":"I_1"}}},"errors":[{"message":"Nope","path":["addSubIssue"]}]})",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StubServer stub;
        const ScopedApiHost host(stub.url());
        stub.addJson(200, c.reply);
        const auto error = failureOf<APIError>(c.write(GitHubAPI{QStringLiteral("t")}));
        EXPECT_EQ(!error.has_value(), c.passes) << (error ? error->message().toStdString() : "");
        // A failed write isn't sent again: GitHub may already have carried out the first one, and
        // a repeat could apply it twice.
        ASSERT_EQ(stub.requests().size(), 1) << "one attempt";
    }
}

// Creating an issue takes two requests, a lookup of the repository and then the mutation. The
// first half breaks the lookup, the second half lets it pass and breaks the mutation.
TEST(IssueWritesStub, ACreationWithoutItsIssueFailsAndAnUnknownRepositoryIsNamed)
{
    {
        // The block ends this stub before the second half sets up its own, so each half counts its
        // requests from zero.
        StubServer stub;
        const ScopedApiHost host(stub.url());
        // GitHub's own message is "x" here, so the sentence expected below can only have been made
        // by createIssue() from the repository's name.
        stub.addJson(200, R"({"data":{"repository":null},"errors":[{"type":"NOT_FOUND","message":"x","path":["repository"]}]})");
        const auto error = failureOf<APIError>(
            github::createIssue(GitHubAPI{QStringLiteral("t")}, QStringLiteral("acme/gone"), QStringLiteral("T"), {}, {}));
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->message(), QStringLiteral("Couldn't find acme/gone"));
        // The mutation needs the repository's id from the lookup. Without one it isn't sent, and
        // the count stays at 1.
        EXPECT_EQ(stub.requests().size(), 1);
    }
    StubServer stub;
    const ScopedApiHost host(stub.url());
    // The replies are handed out in the order they are added: this one answers the lookup, the
    // next one the mutation.
    stub.addJson(200, R"({"data":{"repository":{"id":"R_1","labels":{"nodes":[]}}}})");
    stub.addJson(200, R"({"data":{"createIssue":null}})");
    const auto error = failureOf<APIError>(
        github::createIssue(GitHubAPI{QStringLiteral("t")}, QStringLiteral("acme/w"), QStringLiteral("T"), {}, {}));
    ASSERT_TRUE(error.has_value());
    // The reply arrived with status 200 and no errors, so the fault lies in its content: the issue
    // that should be decoded isn't there.
    EXPECT_EQ(error->kind(), APIError::Kind::Decoding);
    // This has to be an ASSERT, because the second request is indexed right after it.
    ASSERT_EQ(stub.requests().size(), 2);
    // No labels matched: the input carries no labelIds, and the empty body is sent.
    const QJsonObject input = QJsonDocument::fromJson(stub.requests()[1].body).object()
                                  .value(QStringLiteral("variables")).toObject().value(QStringLiteral("input")).toObject();
    EXPECT_FALSE(input.contains(QStringLiteral("labelIds")));
    // The comparison is with a JSON string, so a body left out of the input would fail too: a
    // missing key reads as undefined, which is not equal to an empty string.
    EXPECT_EQ(input.value(QStringLiteral("body")), QJsonValue(QString()));
}

// Only the repository lookup is a query: it alone asks for the rate limit and reports it; the three
// mutations go as written, so GitHub's replies to them carry no reading.
TEST(IssueWritesStub, OnlyTheLookupReportsTheRateLimit)
{
    // A fragment, not a document of its own: it is spliced into the lookup's reply after a
    // trailing comma, and the "}}" added behind it closes data and the whole reply.
    const QByteArray budget = R"("rateLimit":{"cost":1,"remaining":4990,"limit":5000,"resetAt":"2030-01-01T00:00:00Z"})";
    StubServer stub;
    const ScopedApiHost host(stub.url());
    stub.addJson(200, R"({"data":{"repository":{"id":"R_1","labels":{"nodes":[{"id":"L_1","name":"backend"}]}},)" + budget + "}}");
    stub.addJson(200, R"({"data":{"createIssue":{"issue":{"id":"I_9","number":9,"url":"https://github.com/acme/w/issues/9"}}}})");
    stub.addJson(200, R"({"data":{"addSubIssue":{"issue":{"id":"I_1"}}}})");
    stub.addJson(200, R"({"data":{"closeIssue":{"issue":{"id":"I_9"}}}})");
    int reports = 0;
    GitHubAPI api{QStringLiteral("t")};
    // The counter is captured by reference, so copies of the client add to the same number. It may
    // be, because every task is run to completion before this function returns.
    api.onRateLimit = [&reports](const RateLimit &limit) {
        ++reports;
        EXPECT_EQ(limit.remaining, 4990);
    };
    // "Backend" is asked for while the lookup offers "backend". The label must be matched whatever
    // its case, and its id L_1 is looked for in the mutation's input at the end.
    const github::CreatedIssue created = async::runToCompletion(
        github::createIssue(api, QStringLiteral("acme/w"), QStringLiteral("T"), QStringLiteral("B"), {QStringLiteral("Backend")}));
    EXPECT_EQ(created.id, QStringLiteral("I_9"));
    // Two requests have gone out by now, the lookup and the creation, but only the first reply
    // carried a reading.
    EXPECT_EQ(reports, 1);
    async::runToCompletion(github::addSubIssue(api, QStringLiteral("I_1"), created.id));
    async::runToCompletion(github::closeIssue(api, created.id));
    EXPECT_EQ(reports, 1);

    // Takes the GraphQL text out of each request body, in the order sent. The lambda is called on
    // the spot so that the list can be const.
    const QStringList sent = [&stub] {
        QStringList texts;
        for (const StubServer::Request &request : stub.requests())
            texts.append(QJsonDocument::fromJson(request.body).object().value(QStringLiteral("query")).toString());
        return texts;
    }();
    ASSERT_EQ(sent.size(), 4);
    // The lookup differs from its constant by the rate limit field the client adds; the three
    // mutations below must equal theirs exactly.
    EXPECT_EQ(sent[0], GitHubAPI::addingRateLimit(github::repositoryLabelsQuery));
    EXPECT_TRUE(sent[0].contains(QStringLiteral("rateLimit")));
    EXPECT_EQ(sent[1], github::createIssueMutation);
    EXPECT_EQ(sent[2], github::addSubIssueMutation);
    EXPECT_EQ(sent[3], github::closeIssueMutation);
    // The texts as GitHub gets them, line feeds counted once.
    EXPECT_EQ(github::repositoryLabelsQuery.size(), 131);
    // The comparisons above set each constant against itself as sent, so they would still pass if
    // the text changed. The fixed sizes notice an added blank or a different line ending.
    EXPECT_EQ(github::createIssueMutation.size(), 96);
    EXPECT_EQ(github::addSubIssueMutation.size(), 119);
    EXPECT_EQ(github::closeIssueMutation.size(), 107);
    const QJsonObject input = QJsonDocument::fromJson(stub.requests()[1].body).object()
                                  .value(QStringLiteral("variables")).toObject().value(QStringLiteral("input")).toObject();
    // Names go in, ids go out: the mutation carries the id the lookup gave for the label, not the
    // name the caller typed.
    EXPECT_EQ(input.value(QStringLiteral("labelIds")).toArray(), QJsonArray{QStringLiteral("L_1")});
    EXPECT_EQ(input.value(QStringLiteral("repositoryId")).toString(), QStringLiteral("R_1"));
}

// Runs the same writes against the simulator, which keeps state, so their effect can be read back
// afterwards.
class SimIssueWrites : public SimTokenTest
{
protected:
    GitHubAPI api() const { return GitHubAPI{m_token}; }

    // Asks the simulator directly instead of through GitHubAPI, so the check doesn't lean on the
    // client under test. A reply without data gives an empty object, and the lookups made on it
    // then come out empty as well.
    QJsonObject read(const QString &query, const QJsonObject &variables)
    {
        return m_sim.graphql(query, variables, m_token).json().value(QStringLiteral("data")).toObject();
    }
};

TEST_F(SimIssueWrites, CreatesIssuesWithTheLabelsNamedInAnyCaseAndLinksThemUnderAParent)
{
    // The repository is searched for rather than named, so the test depends on what acme's
    // repositories offer and not on one of them by name.
    const QJsonArray repos = read(QStringLiteral("query { organization(login: \"acme\") { repositories(first: 20) "
                                                 "{ nodes { name isArchived labels(first: 100) { nodes { name } } } } } }"),
                                  {})
                                 .value(QStringLiteral("organization")).toObject().value(QStringLiteral("repositories"))
                                 .toObject().value(QStringLiteral("nodes")).toArray();
    QString name;
    QStringList labels;
    for (const QJsonValue &repo : repos) {
        const QJsonArray nodes = repo[QStringLiteral("labels")][QStringLiteral("nodes")].toArray();
        // The test indexes labels[0] and labels[1] later, so a repository with fewer than two
        // labels is no use to it, and an archived one is passed over.
        if (repo[QStringLiteral("isArchived")].toBool() || nodes.size() < 2)
            continue;
        name = repo[QStringLiteral("name")].toString();
        for (const QJsonValue &label : nodes)
            labels.append(label[QStringLiteral("name")].toString());
        break;
    }
    // If no repository qualified, labels is empty as well, and indexing it below would be out of
    // range.
    ASSERT_FALSE(name.isEmpty());
    const QString repository = QStringLiteral("acme/") + name;

    const github::CreatedIssue parent
        = async::runToCompletion(github::createIssue(api(), repository, QStringLiteral("Parent"), QStringLiteral("Body"), {}));
    // The first label in upper case and twice, the second with a trailing blank (callers trim), an
    // unknown one: only the first is put on.
    const github::CreatedIssue child = async::runToCompletion(github::createIssue(
        api(), QStringLiteral("/") + repository, QStringLiteral("Child"), {},
        {labels[0].toUpper(), labels[0], labels[1] + QLatin1Char(' '), QStringLiteral("no-such-label")}));
    // Issue numbers run on within a repository, so this also shows that the leading slash given
    // for the child led to the same repository as the parent's.
    EXPECT_EQ(child.number, parent.number + 1);
    // The unknown names come back in the order given and spelled as given, trailing blank
    // included. The two spellings of the first label were matched and so are absent.
    EXPECT_EQ(child.unknownLabels, (QStringList{labels[1] + QLatin1Char(' '), QStringLiteral("no-such-label")}))
        << "the names the repository lacks are handed back to be said";
    EXPECT_TRUE(parent.unknownLabels.isEmpty());
    EXPECT_TRUE(child.url.toString().endsWith(QStringLiteral("/%1/issues/%2").arg(repository).arg(child.number)));

    // The parent comes first, the child second.
    async::runToCompletion(github::addSubIssue(api(), parent.id, child.id));
    const QJsonObject node
        = read(QStringLiteral("query($id: ID!) { node(id: $id) { ... on Issue { title labels(first: 10) { nodes { name } } "
                              "parent { id } } } }"),
               {{QStringLiteral("id"), child.id}})
              .value(QStringLiteral("node")).toObject();
    EXPECT_EQ(node[QStringLiteral("title")].toString(), QStringLiteral("Child"));
    EXPECT_EQ(node[QStringLiteral("parent")][QStringLiteral("id")].toString(), parent.id);
    const QJsonArray put = node[QStringLiteral("labels")][QStringLiteral("nodes")].toArray();
    // Two spellings of one label must put it on once. The name read back is the repository's
    // spelling, not the upper-case one that was asked for first.
    ASSERT_EQ(put.size(), 1);
    EXPECT_EQ(put[0][QStringLiteral("name")].toString(), labels[0]);

    // Two lookups, two creations and a link, each its documented text.
    QStringList documents;
    for (const QJsonObject &request : requests())
        documents.append(request.value(QStringLiteral("document")).toString());
    EXPECT_EQ(documents.count(github::createIssueMutation), 2);
    EXPECT_EQ(documents.count(github::addSubIssueMutation), 1);

    // A refused link is a failure with GitHub's sentence, and the child keeps no parent.
    addFault({{QStringLiteral("refuse"), QStringLiteral("addSubIssue")}, {QStringLiteral("message"), QStringLiteral("Not yours")}});
    // The refusal was added only now, so the earlier link could go through. The ids are also the
    // other way round from that call.
    const auto error = failureOf<APIError>(github::addSubIssue(api(), child.id, parent.id));
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->message().contains(u"Not yours")) << error->message().toStdString();
}

} // namespace
