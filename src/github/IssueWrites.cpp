#include "github/IssueWrites.h"

#include <QJsonObject>

namespace github {

namespace {

// The reply is not read: any data object will do once GitHub reported no error.
struct NothingRead
{
    static constexpr auto fields = std::tuple{};
};

} // namespace

const QString closeIssueMutation = QStringLiteral(
    "mutation($issue: ID!) {\n  closeIssue(input: { issueId: $issue, stateReason: COMPLETED }) { issue { id } }\n}");

QCoro::Task<> closeIssue(GitHubAPI api, QString issueId)
{
    QJsonObject variables;
    variables.insert(QStringLiteral("issue"), issueId);
    // Made apart from its co_await: GCC 12 mishandles temporaries inside one.
    auto sending = api.graphQL<NothingRead>(closeIssueMutation, std::move(variables));
    co_await std::move(sending);
}

} // namespace github
