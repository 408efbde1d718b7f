/*
 * Moves one issue's category label on GitHub and then brings the cached issue record into line.
 * writeLabels() drives the rest: it resolves label names to node ids through the shared `labelIds`
 * cache or findLabel(), takes labels off, puts the chosen one on (creating it if need be), and
 * patches the store last. Each helper sends one GraphQL request and throws, or returns nothing,
 * when the reply lacks what was asked for. The reply structs mirror the nesting of the documents
 * below, so a change to one needs the other.
 */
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

// `label` is optional because GitHub answers null for a name the repository does not have, which
// is a normal outcome here.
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

// An add or a remove is done when GitHub answers with its payload and no error names it (the
// client fails a mutation whose reply carries errors).
struct Payload
{
    // No id is sent with the mutations, so this is expected to be null. It is selected because
    // GraphQL needs at least one field; the presence of the payload around it is what counts as
    // confirmation.
    std::optional<QString> clientMutationId;
    static constexpr auto fields = std::tuple{json::optional("clientMutationId", &Payload::clientMutationId)};
};

struct AddReply
{
    std::optional<Payload> addLabelsToLabelable;
    static constexpr auto fields = std::tuple{json::optional("addLabelsToLabelable", &AddReply::addLabelsToLabelable)};
};

struct RemoveReply
{
    std::optional<Payload> removeLabelsFromLabelable;
    static constexpr auto fields = std::tuple{json::optional("removeLabelsFromLabelable", &RemoveReply::removeLabelsFromLabelable)};
};

// Asks for the repository's id together with the label's, so that creating a missing label needs
// no further lookup.
constexpr const char *findDocument =
    "query($owner: String!, $name: String!, $label: String!) {\n"
    "  repository(owner: $owner, name: $name) { id label(name: $label) { id } }\n}";
// GitHub requires a colour for a new label, hence the fixed one.
constexpr const char *createDocument =
    "mutation($repo: ID!, $name: String!) {\n"
    "  createLabel(input: { repositoryId: $repo, name: $name, color: \"ededed\" }) { label { id } }\n}";
// This mutation adds to the issue's labels and leaves the others in place, which is why the old
// category labels are removed separately.
constexpr const char *addDocument =
    "mutation($issue: ID!, $label: ID!) {\n"
    "  addLabelsToLabelable(input: { labelableId: $issue, labelIds: [$label] }) { clientMutationId }\n}";
constexpr const char *removeDocument =
    "mutation($issue: ID!, $label: ID!) {\n"
    "  removeLabelsFromLabelable(input: { labelableId: $issue, labelIds: [$label] }) { clientMutationId }\n}";

// The keys must equal the variable names $issue and $label that both the add and the remove
// document declare.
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

QString notConfirmed()
{
    return QStringLiteral("GitHub didn't confirm the label change.");
}

// Lower-casing the label lets "Bug" and "bug" share an entry, as GitHub ignores case in label
// names. Owner and name keep their case, so another spelling of them merely costs one more lookup.
QString cacheKey(const QString &owner, const QString &name, const QString &label)
{
    return owner + u'/' + name + QChar(0x0001) + label.toLower();
}

} // namespace

// The parameters are taken by value, here and in the other coroutines, because the caller's
// strings may be gone by the time a suspended task resumes.
QCoro::Task<Found> findLabel(QString owner, QString name, QString label, GitHubAPI api)
{
    QJsonObject variables;
    variables.insert(QLatin1String("owner"), owner);
    variables.insert(QLatin1String("name"), name);
    variables.insert(QLatin1String("label"), label);
    auto request = api.graphQLRetrying<FindReply>(QString::fromUtf8(findDocument), variables);
    const FindReply reply = co_await std::move(request);
    if (!reply.repository)
        throw InvestmentWriteError(notFound(owner, name));
    Found found;
    found.repositoryId = reply.repository->id;
    if (reply.repository->label)
        found.labelId = reply.repository->label->id;
    co_return found;
}

// A reply without a label, or with an empty id, gives none instead of an exception: the caller
// knows the owner and name that the error message needs.
QCoro::Task<std::optional<QString>> createLabel(QString label, QString repositoryId, GitHubAPI api)
{
    QJsonObject variables;
    variables.insert(QLatin1String("repo"), repositoryId);
    variables.insert(QLatin1String("name"), label);
    auto request = api.graphQLRetrying<CreateReply>(QString::fromUtf8(createDocument), variables);
    const CreateReply reply = co_await std::move(request);
    if (reply.createLabel && reply.createLabel->label && !reply.createLabel->label->id.isEmpty())
        co_return reply.createLabel->label->id;
    co_return std::nullopt;
}

// The label's id comes first here but second in labelVariables(). Both are plain strings, so the
// compiler does not catch a swap.
QCoro::Task<> addLabel(QString labelId, QString issueId, GitHubAPI api)
{
    auto request = api.graphQLRetrying<AddReply>(QString::fromUtf8(addDocument), labelVariables(issueId, labelId));
    const AddReply reply = co_await std::move(request);
    if (!reply.addLabelsToLabelable)
        throw InvestmentWriteError(notConfirmed());
}

QCoro::Task<> removeLabel(QString labelId, QString issueId, GitHubAPI api)
{
    auto request = api.graphQLRetrying<RemoveReply>(QString::fromUtf8(removeDocument), labelVariables(issueId, labelId));
    const RemoveReply reply = co_await std::move(request);
    if (!reply.removeLabelsFromLabelable)
        throw InvestmentWriteError(notConfirmed());
}

QString notARepository(const QString &repo)
{
    return QStringLiteral("Couldn't tell the repository of ") + repo + QStringLiteral(": expected owner/name.");
}

QString notCreated(const QString &label, const QString &owner, const QString &name)
{
    return QStringLiteral("GitHub didn't return the label ") + label + QStringLiteral(" made in ") + owner + u'/' + name + u'.';
}

// `issues` and `labelIds` are references used after suspension points, so both must outlive the
// task.
QCoro::Task<> writeLabels(InvestmentChange change, QString org, GitHubAPI api, IssueStore &issues,
                          QHash<QString, QString> &labelIds)
{
    // Empty parts are dropped, so "owner/name/" still passes, while "name" alone or "a/b/c" is
    // refused before any request is sent.
    const QStringList pieces = change.issue.repo.split(u'/', Qt::SkipEmptyParts);
    // Nothing can be written without the repository; saying so beats counting it as written.
    if (pieces.size() != 2)
        throw InvestmentWriteError(notARepository(change.issue.repo));
    const QString owner = pieces.at(0);
    const QString name = pieces.at(1);
    // Follows what GitHub has confirmed so far. With [Bug, ui], Bug to remove and Feature to add,
    // success ends at [ui, Feature]; if the add fails, it stands at [ui], and that is what the
    // store receives.
    QStringList labels = change.issue.labels;
    std::exception_ptr failure;
    try {
        for (const QString &gone : std::as_const(change.removeLabels)) {
            const QString key = cacheKey(owner, name, gone);
            std::optional<QString> id;
            if (const auto known = labelIds.constFind(key); known != labelIds.cend()) {
                id = *known;
            } else {
                auto lookup = findLabel(owner, name, gone, api);
                const Found found = co_await std::move(lookup);
                // A missing label is not remembered, so a later change in the run that names it
                // looks again.
                if (found.labelId)
                    labelIds.insert(key, *found.labelId);
                id = found.labelId;
            }
            // Without an id the repository has no such label, so there is nothing to take off on
            // GitHub and only the local list is tidied.
            if (id) {
                auto removal = removeLabel(*id, change.issue.id, api);
                co_await std::move(removal);
            }
            labels.removeIf([&gone](const QString &l) { return l.compare(gone, Qt::CaseInsensitive) == 0; });
        }
        // Runs after the removals; if one of them throws, the new label is not added.
        if (change.addLabel) {
            const QString key = cacheKey(owner, name, *change.addLabel);
            std::optional<QString> id;
            if (const auto known = labelIds.constFind(key); known != labelIds.cend()) {
                id = *known;
            } else {
                auto lookup = findLabel(owner, name, *change.addLabel, api);
                const Found found = co_await std::move(lookup);
                id = found.labelId;
                if (!id) {
                    auto creation = createLabel(*change.addLabel, found.repositoryId, api);
                    id = co_await std::move(creation);
                    if (!id)
                        throw InvestmentWriteError(notCreated(*change.addLabel, owner, name));
                }
                // Found and newly made ids are both kept, so later changes of the run in this
                // repository skip the lookup and the creation.
                labelIds.insert(key, *id);
            }
            auto addition = addLabel(*id, change.issue.id, api);
            co_await std::move(addition);
            labels.append(*change.addLabel);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // What GitHub did before a failure stays done there; the cached record follows it.
    if (labels != change.issue.labels || !failure)
        issues.setLabels(org, change.issue.id, labels);
    // Passed on only after the store is patched, so the caller learns of the failure and the
    // record still shows the steps that succeeded.
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace investmentwriter
