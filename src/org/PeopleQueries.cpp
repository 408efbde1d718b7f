#include "org/PeopleQueries.h"

#include "org/RawRecords.h"
#include "org/SnapshotQueries.h"

#include <memory>
#include <utility>

namespace {

struct MembersReply
{
    struct Org
    {
        PagedConnection<Person> membersWithRole;

        static constexpr auto fields = std::tuple{json::field("membersWithRole", &Org::membersWithRole)};
    };
    std::optional<Org> organization;

    static constexpr auto fields = std::tuple{json::optional("organization", &MembersReply::organization)};
};

struct TeamsReply
{
    struct Org
    {
        PagedConnection<RawTeam> teams;

        static constexpr auto fields = std::tuple{json::field("teams", &Org::teams)};
    };
    std::optional<Org> organization;

    static constexpr auto fields = std::tuple{json::optional("organization", &TeamsReply::organization)};
};

struct UserReply
{
    std::optional<Person> user;

    static constexpr auto fields = std::tuple{json::optional("user", &UserReply::user)};
};

// An organisation GitHub does not resolve ends the paging without a progress report for it: the
// page function hands back an empty last page and raises `ended`, and the report is held back.
struct PagingEnd
{
    bool ended = false;
};

GitHubAPI::ProgressCallback unlessEnded(std::shared_ptr<PagingEnd> end, GitHubAPI::ProgressCallback progress)
{
    if (!progress)
        return {};
    return [end = std::move(end), progress = std::move(progress)](qint64 read, std::optional<qint64> total) {
        if (!end->ended)
            progress(read, total);
    };
}

template<class Node>
PagedConnection<Node> lastPage(PagingEnd &end)
{
    end.ended = true;
    return {};
}

QCoro::Task<PagedConnection<Person>> membersPage(GitHubAPI api, QString login, std::optional<QString> cursor,
                                                 RequestContext ctx, std::shared_ptr<PagingEnd> end)
{
    QJsonObject variables = orgqueries::cursorVariables(cursor);
    variables.insert(QStringLiteral("login"), login);
    // Reached for organisations only: a personal account's member is read with one look-up.
    auto request = api.graphQLRetrying<MembersReply>(orgqueries::membersPageQuery(OwnerKind::Organisation),
                                                     std::move(variables), std::move(ctx));
    MembersReply reply = co_await std::move(request);
    if (!reply.organization)
        co_return lastPage<Person>(*end);
    co_return std::move(reply.organization->membersWithRole);
}

QCoro::Task<PagedConnection<RawTeam>> teamsPage(GitHubAPI api, QString login, std::optional<QString> cursor,
                                                RequestContext ctx, std::shared_ptr<PagingEnd> end)
{
    QJsonObject variables = orgqueries::cursorVariables(cursor);
    variables.insert(QStringLiteral("login"), login);
    auto request = api.graphQLRetrying<TeamsReply>(orgqueries::teamsPageQuery(OwnerKind::Organisation),
                                                   std::move(variables), std::move(ctx));
    TeamsReply reply = co_await std::move(request);
    if (!reply.organization)
        co_return lastPage<RawTeam>(*end);
    co_return std::move(reply.organization->teams);
}

} // namespace

QCoro::Task<QList<Person>> fetchMembers(GitHubAPI api, QString login, OwnerKind owner, RequestContext ctx,
                                        GitHubAPI::ProgressCallback progress)
{
    if (owner == OwnerKind::PersonalAccount) {
        QJsonObject variables{{QStringLiteral("login"), login}};
        auto request = api.graphQLRetrying<UserReply>(orgqueries::userLookupQuery(), std::move(variables), ctx);
        UserReply reply = co_await std::move(request);
        if (progress)
            progress(1, 1);
        QList<Person> members;
        if (reply.user)
            members.push_back(std::move(*reply.user));
        co_return members;
    }
    auto end = std::make_shared<PagingEnd>();
    GitHubAPI::PageFunction<Person> page = [=](std::optional<QString> cursor) {
        return membersPage(api, login, std::move(cursor), ctx, end);
    };
    auto paging = GitHubAPI::fetchPages<Person>(orgqueries::memberLimit, std::move(page),
                                                unlessEnded(end, std::move(progress)));
    co_return co_await std::move(paging);
}

QCoro::Task<QList<Team>> fetchTeams(GitHubAPI api, QString login, OwnerKind owner, RequestContext ctx,
                                    GitHubAPI::ProgressCallback progress)
{
    if (owner == OwnerKind::PersonalAccount)
        co_return QList<Team>();
    auto end = std::make_shared<PagingEnd>();
    GitHubAPI::PageFunction<RawTeam> page = [=](std::optional<QString> cursor) {
        return teamsPage(api, login, std::move(cursor), ctx, end);
    };
    auto paging = GitHubAPI::fetchPages<RawTeam>(orgqueries::teamLimit, std::move(page),
                                                 unlessEnded(end, std::move(progress)));
    const QList<RawTeam> raw = co_await std::move(paging);
    QList<Team> teams;
    teams.reserve(raw.size());
    for (const RawTeam &team : raw)
        teams.push_back(team.team());
    co_return teams;
}
