#include "investments/InvestmentWriter.h"

#include "foundation/Json.h"
#include "issues/IssueStore.h"

#include <QJsonObject>

namespace investmentwriter {

namespace {

struct IdOnly
{
    QString id;
    static constexpr auto fields = std::tuple{json::field("id", &IdOnly::id)};
};

struct RepositoryLabel
{
    QString id;
    std::optional<IdOnly> label;
    static constexpr auto fields = std::tuple{json::field("id", &RepositoryLabel::id), json::optional("label", &RepositoryLabel::label)};
};

struct FindReply
{
    std::optional<RepositoryLabel> repository;
    static constexpr auto fields = std::tuple{json::optional("repository", &FindReply::repository)};
};

struct CreatedLabel
{
    std::optional<IdOnly> label;
    static constexpr auto fields = std::tuple{json::optional("label", &CreatedLabel::label)};
};

struct CreateReply
{
    std::optional<CreatedLabel> createLabel;
    static constexpr auto fields = std::tuple{json::optional("createLabel", &CreateReply::createLabel)};
};

// Nothing of an add's or a remove's reply is read: an answer without an error is done.
struct AnyReply
{
    static constexpr auto fields = std::tuple{};
};

constexpr const char *findDocument =
    "query($owner: String!, $name: String!, $label: String!) {\n"
    "  repository(owner: $owner, name: $name) { id label(name: $label) { id } }\n}";
constexpr const char *createDocument =
    "mutation($repo: ID!, $name: String!) {\n"
    "  createLabel(input: { repositoryId: $repo, name: $name, color: \"ededed\" }) { label { id } }\n}";
constexpr const char *addDocument =
    "mutation($issue: ID!, $label: ID!) {\n"
    "  addLabelsToLabelable(input: { labelableId: $issue, labelIds: [$label] }) { clientMutationId }\n}";
constexpr const char *removeDocument =
    "mutation($issue: ID!, $label: ID!) {\n"
    "  removeLabelsFromLabelable(input: { labelableId: $issue, labelIds: [$label] }) { clientMutationId }\n}";

QJsonObject labelVariables(const QString &issueId, const QString &labelId)
{
    QJsonObject variables;
    variables.insert(QLatin1String("issue"), issueId);
    variables.insert(QLatin1String("label"), labelId);
    return variables;
}

QString notFound(const QString &owner, const QString &name)
{
    return QStringLiteral("Couldn't find ") + owner + u'/' + name;
}

QString cacheKey(const QString &owner, const QString &name, const QString &label)
{
    return owner + u'/' + name + QChar(0x0001) + label.toLower();
}

} // namespace

QCoro::Task<Found> findLabel(QString owner, QString name, QString label, GitHubAPI api)
{
    QJsonObject variables;
    variables.insert(QLatin1String("owner"), owner);
    variables.insert(QLatin1String("name"), name);
    variables.insert(QLatin1String("label"), label);
    const FindReply reply = co_await api.graphQLRetrying<FindReply>(QString::fromUtf8(findDocument), variables);
    if (!reply.repository)
        throw InvestmentWriteError(notFound(owner, name));
    Found found;
    found.repositoryId = reply.repository->id;
    if (reply.repository->label)
        found.labelId = reply.repository->label->id;
    co_return found;
}

QCoro::Task<std::optional<QString>> createLabel(QString label, QString repositoryId, GitHubAPI api)
{
    QJsonObject variables;
    variables.insert(QLatin1String("repo"), repositoryId);
    variables.insert(QLatin1String("name"), label);
    const CreateReply reply = co_await api.graphQLRetrying<CreateReply>(QString::fromUtf8(createDocument), variables);
    if (reply.createLabel && reply.createLabel->label)
        co_return reply.createLabel->label->id;
    co_return std::nullopt;
}

QCoro::Task<> addLabel(QString labelId, QString issueId, GitHubAPI api)
{
    co_await api.graphQLRetrying<AnyReply>(QString::fromUtf8(addDocument), labelVariables(issueId, labelId));
}

QCoro::Task<> removeLabel(QString labelId, QString issueId, GitHubAPI api)
{
    co_await api.graphQLRetrying<AnyReply>(QString::fromUtf8(removeDocument), labelVariables(issueId, labelId));
}

QCoro::Task<> writeLabels(InvestmentChange change, QString org, GitHubAPI api, IssueStore &issues,
                          QHash<QString, QString> &labelIds)
{
    const QStringList pieces = change.issue.repo.split(u'/', Qt::SkipEmptyParts);
    if (pieces.size() != 2)
        co_return;
    const QString owner = pieces.at(0);
    const QString name = pieces.at(1);
    QStringList labels = change.issue.labels;
    for (const QString &gone : std::as_const(change.removeLabels)) {
        const QString key = cacheKey(owner, name, gone);
        std::optional<QString> id;
        if (const auto known = labelIds.constFind(key); known != labelIds.cend()) {
            id = *known;
        } else {
            const Found found = co_await findLabel(owner, name, gone, api);
            if (found.labelId)
                labelIds.insert(key, *found.labelId);
            id = found.labelId;
        }
        if (id)
            co_await removeLabel(*id, change.issue.id, api);
        labels.removeIf([&gone](const QString &l) { return l.compare(gone, Qt::CaseInsensitive) == 0; });
    }
    if (change.addLabel) {
        const QString key = cacheKey(owner, name, *change.addLabel);
        std::optional<QString> id;
        if (const auto known = labelIds.constFind(key); known != labelIds.cend()) {
            id = *known;
        } else {
            const Found found = co_await findLabel(owner, name, *change.addLabel, api);
            id = found.labelId;
            if (!id)
                id = co_await createLabel(*change.addLabel, found.repositoryId, api);
            if (id)
                labelIds.insert(key, *id);
        }
        if (id) {
            co_await addLabel(*id, change.issue.id, api);
            labels.append(*change.addLabel);
        }
    }
    issues.setLabels(org, change.issue.id, labels);
}

} // namespace investmentwriter
