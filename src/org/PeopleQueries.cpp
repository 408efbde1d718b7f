/*
 * Reads an organisation's members and teams from GitHub page by page, and answers for a personal
 * account without paging. Each paged fetch pairs a page coroutine with a wrapped progress
 * callback, and the two share one PagingEnd made for that call: a page that finds no organisation
 * raises the flag, and the callback is silent from then on. Members are decoded straight into
 * records, while teams arrive as RawTeam and are converted once the paging is over.
 */
#include "org/PeopleQueries.h"

#include "github/GraphQLAt.h"
#include "org/RawRecords.h"
#include "org/SnapshotQueries.h"

#include <memory>
#include <utility>

namespace {

// An organisation GitHub does not resolve ends the paging without a progress report for it: the
// page function hands back an empty last page and raises `ended`, and the report is held back.
struct PagingEnd
{
    bool ended = false;
};

// The flag is read at each report, not when the wrapper is made, so pages that arrived before the
// end are still reported.
GitHubAPI::ProgressCallback unlessEnded(std::shared_ptr<PagingEnd> end, GitHubAPI::ProgressCallback progress)
{
    // An absent callback stays absent: wrapped, it would test as set and then have nothing to
    // call.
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
    // Raised before the empty page is handed back, so the flag already stands when that page would
    // be reported.
    end.ended = true;
    return {};
}

// Takes its arguments by value, since the coroutine frame must own them while the request is under
// way.
QCoro::Task<PagedConnection<Person>> membersPage(GitHubAPI api, QString login, std::optional<QString> cursor,
                                                 RequestContext ctx, std::shared_ptr<PagingEnd> end)
{
    QJsonObject variables = orgqueries::cursorVariables(cursor);
    variables.insert(QStringLiteral("login"), login);
    // Reached for organisations only: a personal account's member is read with one look-up.
    auto request = github::graphQLRetryingAt<PagedConnection<Person>, "organization?.membersWithRole">(api,
        orgqueries::membersPageQuery(OwnerKind::Organisation), std::move(variables), std::move(ctx));
    std::optional<PagedConnection<Person>> page = co_await std::move(request);
    if (!page)
        co_return lastPage<Person>(*end);
    co_return std::move(*page);
}

QCoro::Task<PagedConnection<RawTeam>> teamsPage(GitHubAPI api, QString login, std::optional<QString> cursor,
                                                RequestContext ctx, std::shared_ptr<PagingEnd> end)
{
    QJsonObject variables = orgqueries::cursorVariables(cursor);
    variables.insert(QStringLiteral("login"), login);
    auto request = github::graphQLRetryingAt<PagedConnection<RawTeam>, "organization?.teams">(api,
        orgqueries::teamsPageQuery(OwnerKind::Organisation), std::move(variables), std::move(ctx));
    std::optional<PagedConnection<RawTeam>> page = co_await std::move(request);
    if (!page)
        co_return lastPage<RawTeam>(*end);
    co_return std::move(*page);
}

} // namespace

QCoro::Task<QList<Person>> fetchMembers(GitHubAPI api, QString login, OwnerKind owner, RequestContext ctx,
                                        GitHubAPI::ProgressCallback progress)
{
    if (owner == OwnerKind::PersonalAccount) {
        QJsonObject variables{{QStringLiteral("login"), login}};
        auto request = github::graphQLRetryingAt<Person, "user?">(api, orgqueries::userLookupQuery(), std::move(variables), ctx);
        std::optional<Person> user = co_await std::move(request);
        // Reported whether or not a user was found, so the look-up counts as done even when the
        // list stays empty.
        if (progress)
            progress(1, 1);
        QList<Person> members;
        if (user)
            members.push_back(std::move(*user));
        co_return members;
    }
    auto end = std::make_shared<PagingEnd>();
    // Captures by copy; copying `end` shares the one flag with the callback below, whereas a
    // separate PagingEnd would never silence it.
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
    // If the first page brings 100 teams and the second finds no organisation, these 100 are
    // converted and returned as usual.
    const QList<RawTeam> raw = co_await std::move(paging);
    QList<Team> teams;
    teams.reserve(raw.size());
    for (const RawTeam &team : raw)
        teams.push_back(team.team());
    co_return teams;
}
