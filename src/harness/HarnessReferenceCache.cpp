/*
 * Looks up issues and pull requests on GitHub by repository and number and remembers the answers.
 * resolve() marks a key as asked, awaits fetchIssueOrPullRequest(), and stores the result or the
 * time of the failure; item() only reads what is stored, and itemsChanged() tells when to read
 * again. A change of token or account runs clear(), whose generation count makes requests still
 * under way drop their answers.
 */
#include "harness/HarnessReferenceCache.h"

#include "github/AuthStore.h"

#include <QJsonObject>

namespace {

// One shape serves both kinds: an issue fills `state` and `stateReason`, a pull request
// `pullRequestState`, so these are optional and `typeName` tells which to read.
struct ItemNode
{
    QString typeName;
    QString id;
    QString title;
    QUrl url;
    std::optional<QString> state;
    std::optional<QString> pullRequestState;
    std::optional<QString> stateReason;

    static constexpr auto fields = std::tuple{json::field("__typename", &ItemNode::typeName),
                                              json::field("id", &ItemNode::id),
                                              json::field("title", &ItemNode::title),
                                              json::field("url", &ItemNode::url),
                                              json::optional("state", &ItemNode::state),
                                              json::optional("pullRequestState", &ItemNode::pullRequestState),
                                              json::optional("stateReason", &ItemNode::stateReason)};
};

struct RepositoryNode
{
    std::optional<ItemNode> issueOrPullRequest;
    static constexpr auto fields = std::tuple{json::optional("issueOrPullRequest", &RepositoryNode::issueOrPullRequest)};
};

struct Reply
{
    std::optional<RepositoryNode> repository;
    static constexpr auto fields = std::tuple{json::optional("repository", &Reply::repository)};
    // A number nobody used, or a repository out of reach, comes back null beside an error.
    static constexpr std::array nullableOnError{std::string_view("repository")};
};

} // namespace

namespace harnessrefs {

const QString issueOrPullRequestQuery = QStringLiteral(
    "query($owner: String!, $name: String!, $number: Int!) {\n  repository(owner: $owner, name: $name) {\n"
    "    issueOrPullRequest(number: $number) {\n      __typename\n      ... on Issue { id title url state stateReason }\n"
    "      ... on PullRequest { id title url pullRequestState: state }\n    }\n  }\n}");

QString referenceKey(const QString &repo, qint64 number)
{
    return repo + u'#' + QString::number(number);
}

QCoro::Task<std::optional<ResolvedReference>> fetchIssueOrPullRequest(GitHubAPI api, QString repo, qint64 number)
{
    const QStringList pieces = repo.split(u'/', Qt::SkipEmptyParts);
    // "tool" or "a/b/c" ends here, before any request is made.
    if (pieces.size() != 2)
        co_return std::nullopt;
    QJsonObject variables;
    variables.insert(QStringLiteral("owner"), pieces[0]);
    variables.insert(QStringLiteral("name"), pieces[1]);
    variables.insert(QStringLiteral("number"), number);
    auto request = api.graphQL<Reply>(issueOrPullRequestQuery, std::move(variables));
    const Reply reply = co_await std::move(request);
    if (!reply.repository || !reply.repository->issueOrPullRequest)
        co_return std::nullopt;
    const ItemNode &node = *reply.repository->issueOrPullRequest;
    const bool pull = node.typeName == u"PullRequest";
    // The query selects the state under a different name for each kind, so reading the wrong one
    // would find it empty.
    const std::optional<QString> &state = pull ? node.pullRequestState : node.state;
    if (!state || !node.url.isValid())
        throw APIError::decoding(QStringLiteral("issueOrPullRequest: expected a state and an address"));
    // `stateReason` is not selected for pull requests, and an empty optional compares unequal, so
    // they come out as not "not planned".
    co_return ResolvedReference{node.id, node.title, node.url, pull, *state, node.stateReason == u"NOT_PLANNED"};
}

} // namespace harnessrefs

HarnessReferenceCache::HarnessReferenceCache(AuthStore &auth, QObject *parent)
    : QObject(parent)
    , m_auth(auth)
{
    connect(&auth, &AuthStore::tokenChanged, this, &HarnessReferenceCache::clear);
    connect(&auth, &AuthStore::viewerChanged, this, &HarnessReferenceCache::clear);
}

std::optional<ResolvedReference> HarnessReferenceCache::item(const QString &repo, qint64 number) const
{
    const auto found = m_items.constFind(harnessrefs::referenceKey(repo, number));
    return found == m_items.cend() ? std::nullopt : std::optional(*found);
}

void HarnessReferenceCache::clear()
{
    ++m_generation;
    // The marks go too, even when no answer is stored; otherwise the next account could not ask
    // for keys the earlier one had asked.
    m_asked.clear();
    if (!m_items.isEmpty()) {
        m_items.clear();
        Q_EMIT itemsChanged();
    }
}

QCoro::Task<> HarnessReferenceCache::resolve(QString repo, qint64 number)
{
    const QString key = harnessrefs::referenceKey(repo, number);
    if (const auto asked = m_asked.constFind(key); asked != m_asked.cend()) {
        // A mark without a time means under way or answered, and stays until clear(). One with a
        // time blocks for 60 whole seconds: after 59 the call returns, after 60 it asks again.
        if (!asked->has_value() || asked->value().secsTo(now()) < retryAfterSeconds)
            co_return;
    }
    const std::optional<GitHubAPI> api = m_auth.api();
    if (!api)
        co_return;
    // Set before the first suspension, so a second call for the same key during the request
    // returns above.
    m_asked.insert(key, std::nullopt);
    const quint64 generation = m_generation;
    // The cache may be destroyed while the request is awaited; `self` is then null and no member
    // may be touched.
    QPointer<HarnessReferenceCache> self(this);
    std::optional<ResolvedReference> answer;
    try {
        auto fetching = harnessrefs::fetchIssueOrPullRequest(*api, repo, number);
        answer = co_await std::move(fetching);
    } catch (const APIError &) {
        answer.reset();
    }
    // After a clear() the key may already carry the mark of a newer request, so an outdated answer
    // changes neither the marks nor the items.
    if (!self || generation != m_generation)
        co_return;
    if (!answer) {
        // Failed requests and empty answers are treated alike: both start the waiting time now, at
        // the answer, not at the request.
        m_asked.insert(key, now());
        co_return;
    }
    m_items.insert(key, *answer);
    Q_EMIT itemsChanged();
}
