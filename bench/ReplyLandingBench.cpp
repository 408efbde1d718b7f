// What a large GitHub reply costs the main thread when it lands, on the simulated GitHub's large
// world: a page of 100 open issues with their fields (the snapshot's issue search), a page of the
// issue sync's fuller records, a page of 100 members, and a page of repositories as the CI page
// lists them. One frame is 16 ms.
//
// - BM_DecodedOnTheMainThread (before): the reply read and decoded where it landed, as the client
//   once did, beside its floor, a bare parse of the same bytes.
// - BM_Landing: the longest main-thread turn (the stall watchdog's measure) while the same request
//   is sent, lands and is decoded, beside its floor: the longest turn while a small reply (the
//   viewer's login, decoded where it lands) comes back.
#include "FloorRatio.h"
#include "actions/ActionsRequests.h"
#include "LargeWorld.h"
#include "foundation/Async.h"
#include "foundation/Json.h"
#include "foundation/StallWatch.h"
#include "github/GitHubAPI.h"
#include "github/GraphQLAt.h"
#include "github/GraphQLReply.h"
#include "issues/IssueNodes.h"
#include "issues/IssueQueries.h"
#include "org/OrgRecords.h"
#include "org/RawRecords.h"
#include "org/SnapshotQueries.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <chrono>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

const QString orgLogin = QStringLiteral("acme");

std::unique_ptr<LargeWorld> g_world;
QString g_token;
floorratio::Summaries g_summaries;

// The repositories as the CI page pages through them: what each node carries matters, not its type.
struct RawRepositoryNode
{
    QString nameWithOwner;
    std::optional<QDateTime> pushedAt;
    static constexpr auto fields = std::tuple{json::field("nameWithOwner", &RawRepositoryNode::nameWithOwner),
                                              json::optional("pushedAt", &RawRepositoryNode::pushedAt)};
};

using IssuePage = SearchResponse<json::Lossy<RawIssue>>;
using IssueRecordPage = SearchResponse<json::Lossy<RawIssueRecord>>;
using MembersPage = github::detail::DataAt<"organization?.membersWithRole", PagedConnection<Person>, NullOnError::Fails>;
using RepositoriesPage
    = github::detail::DataAt<"organization?.repositories", PagedConnection<RawRepositoryNode>, NullOnError::Fails>;

struct Request
{
    QString query;
    QJsonObject variables;
};

Request issuePageRequest()
{
    QJsonObject variables = orgqueries::cursorVariables(std::nullopt);
    variables.insert(QStringLiteral("q"), QStringLiteral("org:%1 is:issue is:open").arg(orgLogin));
    return {orgqueries::searchPageQuery(orgqueries::issuePageSize, orgqueries::issueFragment()), variables};
}

Request issueRecordPageRequest()
{
    QJsonObject variables = orgqueries::cursorVariables(std::nullopt);
    variables.insert(QStringLiteral("q"), QStringLiteral("org:%1 is:issue is:open").arg(orgLogin));
    return {orgqueries::searchPageQuery(issuequeries::recordPageSize, issueNodeFragment()), variables};
}

Request membersPageRequest()
{
    QJsonObject variables = orgqueries::cursorVariables(std::nullopt);
    variables.insert(QStringLiteral("login"), orgLogin);
    return {orgqueries::membersPageQuery(OwnerKind::Organisation), variables};
}

Request repositoriesPageRequest()
{
    return {actionsrequests::repositoriesQuery(OwnerKind::Organisation), QJsonObject{{QStringLiteral("login"), orgLogin}}};
}

Request viewerRequest()
{
    return {QStringLiteral("query { viewer { login } }"), {}};
}

// The reply's body as GitHub sends it, read past the client.
QByteArray replyBody(const Request &request)
{
    QNetworkAccessManager network;
    QNetworkRequest post(GitHubAPI().root().value_or(QUrl()).resolved(QUrl(QStringLiteral("graphql"))));
    post.setRawHeader("Authorization", QByteArrayLiteral("Bearer ") + g_token.toUtf8());
    post.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const QJsonObject envelope{{QStringLiteral("query"), GitHubAPI::addingRateLimit(request.query)},
                               {QStringLiteral("variables"), request.variables}};
    QNetworkReply *reply = network.post(post, QJsonDocument(envelope).toJson(QJsonDocument::Compact));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    if (!body.contains("\"nodes\""))
        benchFail(QStringLiteral("the simulated GitHub sent no page: %1").arg(QString::fromUtf8(body.left(300))));
    return body;
}

template<class T>
qsizetype nodesOf(const T &page)
{
    if constexpr (requires { page.search; })
        return page.search.nodes.size();
    else
        return page.value ? page.value->nodes.size() : 0;
}

template<class T>
void decodedOnTheMainThread(benchmark::State &state, const Request &request, const char *what)
{
    const QByteArray body = replyBody(request);
    qsizetype nodes = 0;
    github::readGraphQLReply(body, [&nodes](const json::Value &data) { nodes = nodesOf(data.as<T>()); });
    const QString over = QStringLiteral("%1 nodes, %2 KB").arg(nodes).arg(body.size() / 1024);
    floorratio::timedAgainstFloor(
        state, g_summaries,
        [&] {
            github::readGraphQLReply(body, [&nodes](const json::Value &data) { nodes = nodesOf(data.as<T>()); });
            benchmark::DoNotOptimize(nodes);
        },
        [&body] {
            const auto start = std::chrono::steady_clock::now();
            const json::Document document = json::parse(body);
            benchmark::DoNotOptimize(document.root().isObject());
            return floorratio::secondsSince(start);
        },
        what, over);
    state.counters["bytes"] = double(body.size());
    state.counters["nodes"] = double(nodes);
}

// The longest main-thread turn while `T` is asked for and lands.
template<class T>
double longestLandingTurn(const Request &request)
{
    const GitHubAPI api{g_token};
    stallwatch::takeLongestTurn();
    const T page = async::runToCompletion(api.graphQL<T>(request.query, request.variables), std::chrono::minutes(1));
    benchmark::DoNotOptimize(page);
    return stallwatch::takeLongestTurn() / 1e3;
}

struct ViewerLogin
{
    QString login;
    static constexpr auto fields = std::tuple{json::field("login", &ViewerLogin::login)};
};
using ViewerReply = github::detail::DataAt<"viewer", ViewerLogin, NullOnError::Fails>;

template<class T>
void landing(benchmark::State &state, const Request &request, const char *what)
{
    stallwatch::start(QString());
    std::vector<double> turns;
    std::vector<double> floors;
    for (auto _ : state) {
        turns.push_back(longestLandingTurn<T>(request));
        state.PauseTiming();
        floors.push_back(longestLandingTurn<ViewerReply>(viewerRequest()));
        state.ResumeTiming();
    }
    stallwatch::stop();
    g_summaries.report(state, turns, floors, what, QStringLiteral("a reply of %1 KB").arg(replyBody(request).size() / 1024));
}

// One kind of reply: how it is asked for, decoded where it lands (before) and landing (after).
struct ReplyKind
{
    const char *name;
    Request (*request)();
    void (*decoded)(benchmark::State &, const Request &, const char *);
    void (*landed)(benchmark::State &, const Request &, const char *);
    const char *what;
};

template<class T>
constexpr ReplyKind replyKind(const char *name, Request (*request)(), const char *what)
{
    return {name, request, &decodedOnTheMainThread<T>, &landing<T>, what};
}

const ReplyKind replyKinds[] = {
    replyKind<IssuePage>("IssuePage", &issuePageRequest, "a page of 100 issues"),
    replyKind<IssueRecordPage>("IssueRecordPage", &issueRecordPageRequest, "a page of the issue sync's records"),
    replyKind<MembersPage>("MembersPage", &membersPageRequest, "a page of 100 members"),
    replyKind<RepositoriesPage>("RepositoriesPage", &repositoriesPageRequest, "a page of repositories"),
};

// BM_<kind>DecodedOnTheMainThread and BM_<kind>Landing for every kind of reply.
void registerBenchmarks()
{
    static std::vector<std::string> labels;
    labels.reserve(std::size(replyKinds) * 2);
    for (const ReplyKind &kind : replyKinds) {
        labels.push_back(std::string(kind.what) + " decoded on the main thread (before)");
        const char *decodedLabel = labels.back().c_str();
        benchmark::RegisterBenchmark((std::string("BM_") + kind.name + "DecodedOnTheMainThread").c_str(),
                                     [&kind, decodedLabel](benchmark::State &state) {
                                         kind.decoded(state, kind.request(), decodedLabel);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(30);
        labels.push_back(std::string(kind.what) + " landing, longest main-thread turn");
        const char *landedLabel = labels.back().c_str();
        benchmark::RegisterBenchmark((std::string("BM_") + kind.name + "Landing").c_str(),
                                     [&kind, landedLabel](benchmark::State &state) {
                                         kind.landed(state, kind.request(), landedLabel);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(15)
            ->UseRealTime();
    }
}

} // namespace

int main(int argc, char **argv)
{
    const int code = runBenchmarks(
        argc, argv,
        [] {
            g_world = std::make_unique<LargeWorld>();
            g_token = g_world->issueToken();
            registerBenchmarks();
        },
        [] { g_world.reset(); });
    g_summaries.print();
    return code;
}
