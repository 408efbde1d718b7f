#include "org/OrgRecords.h"

#include "platform/Theme.h"

namespace {

// An absent and an empty value must hash apart, as they compare apart.
template<typename T> size_t hashOptional(size_t seed, const std::optional<T> &value) noexcept
{
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}

template<typename T> size_t hashList(size_t seed, const QList<T> &list) noexcept
{
    seed = qHashMulti(seed, list.size());
    for (const T &element : list)
        seed = qHashMulti(seed, element);
    return seed;
}

constexpr json::EnumName<PullRequest::ReviewState> reviewStates[] = {
    { PullRequest::ReviewState::Approved, "APPROVED" },
    { PullRequest::ReviewState::ChangesRequested, "CHANGES_REQUESTED" },
    { PullRequest::ReviewState::ReviewRequired, "REVIEW_REQUIRED" },
};

constexpr json::EnumName<ItemDetail::CheckState> checkStates[] = {
    { ItemDetail::CheckState::Success, "SUCCESS" },
    { ItemDetail::CheckState::Failure, "FAILURE" },
    { ItemDetail::CheckState::Error, "ERROR" },
    { ItemDetail::CheckState::Pending, "PENDING" },
    { ItemDetail::CheckState::Expected, "EXPECTED" },
};

template<typename E, std::size_t N>
std::optional<E> fromText(QStringView text, const json::EnumName<E> (&names)[N])
{
    for (const json::EnumName<E> &entry : names) {
        if (text == QLatin1StringView(entry.name.data(), qsizetype(entry.name.size())))
            return entry.value;
    }
    return std::nullopt;
}

template<typename E, std::size_t N> QString toText(E value, const json::EnumName<E> (&names)[N])
{
    const std::string_view name = json::enumName(value, names);
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

} // namespace

// --- Person ---------------------------------------------------------------------------------

size_t qHash(const Person &person, size_t seed) noexcept
{
    seed = qHashMulti(seed, person.login);
    seed = hashOptional(seed, person.name);
    return hashOptional(seed, person.avatarUrl);
}

void fromJson(const json::Value &v, Person &out)
{
    out.login = v.required<QString>("login");
    out.name = v.optional<QString>("name");
    out.avatarUrl = v.optional<QUrl>("avatarUrl");
}

void toJson(json::Writer &w, const Person &person)
{
    w.beginObject();
    w.field("login", person.login);
    w.field("name", person.name);
    w.field("avatarUrl", person.avatarUrl);
    w.endObject();
}

Person toPerson(const Viewer &viewer)
{
    return Person { viewer.login, viewer.name, viewer.avatarUrl };
}

Viewer toViewer(const Person &person)
{
    return Viewer { person.login, person.name, person.avatarUrl };
}

// --- Team -----------------------------------------------------------------------------------

size_t qHash(const Team &team, size_t seed) noexcept
{
    seed = qHashMulti(seed, team.id, team.slug, team.name);
    return hashList(seed, team.members);
}

void fromJson(const json::Value &v, Team &out)
{
    out.id = v.required<QString>("id");
    out.slug = v.required<QString>("slug");
    out.name = v.required<QString>("name");
    out.members = v.required<QStringList>("members");
}

void toJson(json::Writer &w, const Team &team)
{
    w.beginObject();
    w.field("id", team.id);
    w.field("slug", team.slug);
    w.field("name", team.name);
    w.field("members", team.members);
    w.endObject();
}

// --- Organisation ---------------------------------------------------------------------------

QString Organisation::displayName() const
{
    return name && !name->isEmpty() ? *name : login;
}

size_t qHash(const Organisation &org, size_t seed) noexcept
{
    seed = qHashMulti(seed, org.id, org.login);
    seed = hashOptional(seed, org.name);
    seed = hashOptional(seed, org.avatarUrl);
    seed = hashOptional(seed, org.description);
    return hashOptional(seed, org.isUser);
}

void fromJson(const json::Value &v, Organisation &out)
{
    out.id = v.required<QString>("id");
    out.login = v.required<QString>("login");
    out.name = v.optional<QString>("name");
    out.avatarUrl = v.optional<QUrl>("avatarUrl");
    out.description = v.optional<QString>("description");
    out.isUser = v.optional<bool>("isUser");
}

void toJson(json::Writer &w, const Organisation &org)
{
    w.beginObject();
    w.field("id", org.id);
    w.field("login", org.login);
    w.field("name", org.name);
    w.field("avatarUrl", org.avatarUrl);
    w.field("description", org.description);
    w.field("isUser", org.isUser);
    w.endObject();
}

// --- IssueLabel, LinkedItem, Comment --------------------------------------------------------

size_t qHash(const IssueLabel &label, size_t seed) noexcept
{
    return qHashMulti(seed, label.name, label.color);
}

void fromJson(const json::Value &v, IssueLabel &out)
{
    out.name = v.required<QString>("name");
    out.color = v.required<QString>("color");
}

void toJson(json::Writer &w, const IssueLabel &label)
{
    w.beginObject();
    w.field("name", label.name);
    w.field("color", label.color);
    w.endObject();
}

size_t qHash(const LinkedItem &item, size_t seed) noexcept
{
    return qHashMulti(seed, item.id, item.number, item.title, item.url, item.repo, item.state);
}

void fromJson(const json::Value &v, LinkedItem &out)
{
    out.id = v.required<QString>("id");
    out.number = v.required<qint64>("number");
    out.title = v.required<QString>("title");
    out.url = v.required<QUrl>("url");
    out.repo = v.required<QString>("repo");
    out.state = v.required<QString>("state");
}

void toJson(json::Writer &w, const LinkedItem &item)
{
    w.beginObject();
    w.field("id", item.id);
    w.field("number", item.number);
    w.field("title", item.title);
    w.field("url", item.url);
    w.field("repo", item.repo);
    w.field("state", item.state);
    w.endObject();
}

size_t qHash(const Comment &comment, size_t seed) noexcept
{
    seed = qHashMulti(seed, comment.url);
    seed = hashOptional(seed, comment.author);
    return qHashMulti(seed, comment.body, comment.createdAt);
}

void fromJson(const json::Value &v, Comment &out)
{
    out.url = v.required<QUrl>("url");
    out.author = v.optional<Person>("author");
    out.body = v.required<QString>("body");
    out.createdAt = v.required<QDateTime>("createdAt");
}

void toJson(json::Writer &w, const Comment &comment)
{
    w.beginObject();
    w.field("url", comment.url);
    w.field("author", comment.author);
    w.field("body", comment.body);
    w.field("createdAt", comment.createdAt);
    w.endObject();
}

// --- ItemDetail -----------------------------------------------------------------------------

QString checkStateText(ItemDetail::CheckState state)
{
    return toText(state, checkStates);
}

std::optional<ItemDetail::CheckState> checkStateFromText(QStringView text)
{
    return fromText(text, checkStates);
}

size_t qHash(ItemDetail::CheckState state, size_t seed) noexcept
{
    return qHash(checkStateText(state), seed);
}

void fromJson(const json::Value &v, ItemDetail::CheckState &out)
{
    out = json::decodeEnum(v, checkStates);
}

void toJson(json::Writer &w, ItemDetail::CheckState state)
{
    w.writeUtf8(json::enumName(state, checkStates));
}

size_t qHash(const ItemDetail &detail, size_t seed) noexcept
{
    seed = qHashMulti(seed, detail.body, detail.commentCount);
    seed = hashList(seed, detail.recentComments);
    seed = hashOptional(seed, detail.headRef);
    seed = hashOptional(seed, detail.baseRef);
    seed = hashOptional(seed, detail.checks);
    return hashOptional(seed, detail.updatedAt);
}

void fromJson(const json::Value &v, ItemDetail &out)
{
    out.body = v.required<QString>("body");
    out.commentCount = v.required<qint64>("commentCount");
    out.recentComments = v.required<QList<Comment>>("recentComments");
    out.headRef = v.optional<QString>("headRef");
    out.baseRef = v.optional<QString>("baseRef");
    out.checks = v.optional<ItemDetail::CheckState>("checks");
    out.updatedAt = v.optional<QDateTime>("updatedAt");
}

void toJson(json::Writer &w, const ItemDetail &detail)
{
    w.beginObject();
    w.field("body", detail.body);
    w.field("commentCount", detail.commentCount);
    w.field("recentComments", detail.recentComments);
    w.field("headRef", detail.headRef);
    w.field("baseRef", detail.baseRef);
    w.field("checks", detail.checks);
    w.field("updatedAt", detail.updatedAt);
    w.endObject();
}

// --- PullRequest ----------------------------------------------------------------------------

QString reviewStateText(PullRequest::ReviewState state)
{
    return toText(state, reviewStates);
}

std::optional<PullRequest::ReviewState> reviewStateFromText(QStringView text)
{
    return fromText(text, reviewStates);
}

size_t qHash(PullRequest::ReviewState state, size_t seed) noexcept
{
    return qHash(reviewStateText(state), seed);
}

void fromJson(const json::Value &v, PullRequest::ReviewState &out)
{
    out = json::decodeEnum(v, reviewStates);
}

void toJson(json::Writer &w, PullRequest::ReviewState state)
{
    w.writeUtf8(json::enumName(state, reviewStates));
}

QSet<QString> PullRequest::ownerLogins() const
{
    QSet<QString> logins;
    for (const Person &assignee : assignees)
        logins.insert(assignee.login);
    if (author)
        logins.insert(author->login);
    return logins;
}

PullRequest::Status PullRequest::status() const noexcept
{
    if (mergedAt)
        return Status::Merged;
    if (state == QLatin1String("CLOSED"))
        return Status::Closed;
    if (isDraft)
        return Status::Draft;
    if (!reviewDecision || *reviewDecision == ReviewState::ReviewRequired)
        return Status::InReview;
    if (*reviewDecision == ReviewState::ChangesRequested)
        return Status::ChangesRequested;
    return Status::Approved;
}

QString PullRequest::statusLabel() const
{
    switch (status()) {
    case Status::Merged: return QStringLiteral("Merged");
    case Status::Closed: return QStringLiteral("Closed");
    case Status::Draft: return QStringLiteral("Draft");
    case Status::InReview: return QStringLiteral("In review");
    case Status::ChangesRequested: return QStringLiteral("Changes requested");
    case Status::Approved: return QStringLiteral("Approved");
    }
    Q_UNREACHABLE();
}

ThemeColor PullRequest::statusColorRole() const noexcept
{
    switch (status()) {
    case Status::Merged: return ThemeColor::Purple;
    case Status::Closed: return ThemeColor::Red;
    case Status::Draft: return ThemeColor::Gray;
    case Status::InReview: return ThemeColor::Blue;
    case Status::ChangesRequested: return ThemeColor::Orange;
    case Status::Approved: return ThemeColor::Green;
    }
    Q_UNREACHABLE();
}

QColor PullRequest::statusColor() const
{
    return theme::color(statusColorRole());
}

size_t qHash(const PullRequest &pr, size_t seed) noexcept
{
    seed = qHashMulti(seed, pr.id, pr.number, pr.title, pr.url, pr.repo);
    seed = hashOptional(seed, pr.author);
    seed = qHashMulti(seed, pr.isDraft, pr.state, pr.createdAt, pr.updatedAt);
    seed = hashOptional(seed, pr.mergedAt);
    seed = hashOptional(seed, pr.reviewDecision);
    seed = qHashMulti(seed, pr.additions, pr.deletions);
    seed = hashList(seed, pr.assignees);
    seed = hashList(seed, pr.requestedReviewers);
    // A map's hash must not depend on its order; QMap keeps its keys sorted, so walking it is.
    seed = qHashMulti(seed, pr.reviewRequestedAt.size());
    for (auto it = pr.reviewRequestedAt.cbegin(); it != pr.reviewRequestedAt.cend(); ++it)
        seed = qHashMulti(seed, it.key(), it.value());
    seed = hashList(seed, pr.reviewers);
    seed = hashList(seed, pr.linkedIssues);
    return hashOptional(seed, pr.checks);
}

void fromJson(const json::Value &v, PullRequest &out)
{
    out.id = v.required<QString>("id");
    out.number = v.required<qint64>("number");
    out.title = v.required<QString>("title");
    out.url = v.required<QUrl>("url");
    out.repo = v.required<QString>("repo");
    out.author = v.optional<Person>("author");
    out.isDraft = v.required<bool>("isDraft");
    out.state = v.required<QString>("state");
    out.createdAt = v.required<QDateTime>("createdAt");
    out.updatedAt = v.required<QDateTime>("updatedAt");
    out.mergedAt = v.optional<QDateTime>("mergedAt");
    out.reviewDecision = v.optional<PullRequest::ReviewState>("reviewDecision");
    out.additions = v.required<qint64>("additions");
    out.deletions = v.required<qint64>("deletions");
    out.assignees = v.required<QList<Person>>("assignees");
    out.requestedReviewers = v.required<QList<Person>>("requestedReviewers");
    out.reviewRequestedAt = v.required<QMap<QString, QDateTime>>("reviewRequestedAt");
    out.reviewers = v.required<QList<Person>>("reviewers");
    out.linkedIssues = v.required<QList<LinkedItem>>("linkedIssues");
    out.checks = v.optional<ItemDetail::CheckState>("checks");
}

void toJson(json::Writer &w, const PullRequest &pr)
{
    w.beginObject();
    w.field("id", pr.id);
    w.field("number", pr.number);
    w.field("title", pr.title);
    w.field("url", pr.url);
    w.field("repo", pr.repo);
    w.field("author", pr.author);
    w.field("isDraft", pr.isDraft);
    w.field("state", pr.state);
    w.field("createdAt", pr.createdAt);
    w.field("updatedAt", pr.updatedAt);
    w.field("mergedAt", pr.mergedAt);
    w.field("reviewDecision", pr.reviewDecision);
    w.field("additions", pr.additions);
    w.field("deletions", pr.deletions);
    w.field("assignees", pr.assignees);
    w.field("requestedReviewers", pr.requestedReviewers);
    w.field("reviewRequestedAt", pr.reviewRequestedAt);
    w.field("reviewers", pr.reviewers);
    w.field("linkedIssues", pr.linkedIssues);
    w.field("checks", pr.checks);
    w.endObject();
}

// --- Issue ----------------------------------------------------------------------------------

size_t qHash(const Issue &issue, size_t seed) noexcept
{
    seed = qHashMulti(seed, issue.id, issue.number, issue.title, issue.url, issue.repo);
    seed = hashOptional(seed, issue.author);
    seed = qHashMulti(seed, issue.state, issue.createdAt, issue.updatedAt);
    seed = hashOptional(seed, issue.closedAt);
    seed = hashList(seed, issue.assignees);
    seed = hashList(seed, issue.labels);
    return hashList(seed, issue.linkedPullRequests);
}

void fromJson(const json::Value &v, Issue &out)
{
    out.id = v.required<QString>("id");
    out.number = v.required<qint64>("number");
    out.title = v.required<QString>("title");
    out.url = v.required<QUrl>("url");
    out.repo = v.required<QString>("repo");
    out.author = v.optional<Person>("author");
    out.state = v.required<QString>("state");
    out.createdAt = v.required<QDateTime>("createdAt");
    out.updatedAt = v.required<QDateTime>("updatedAt");
    out.closedAt = v.optional<QDateTime>("closedAt");
    out.assignees = v.required<QList<Person>>("assignees");
    out.labels = v.required<QList<IssueLabel>>("labels");
    out.linkedPullRequests = v.required<QList<LinkedItem>>("linkedPullRequests");
}

void toJson(json::Writer &w, const Issue &issue)
{
    w.beginObject();
    w.field("id", issue.id);
    w.field("number", issue.number);
    w.field("title", issue.title);
    w.field("url", issue.url);
    w.field("repo", issue.repo);
    w.field("author", issue.author);
    w.field("state", issue.state);
    w.field("createdAt", issue.createdAt);
    w.field("updatedAt", issue.updatedAt);
    w.field("closedAt", issue.closedAt);
    w.field("assignees", issue.assignees);
    w.field("labels", issue.labels);
    w.field("linkedPullRequests", issue.linkedPullRequests);
    w.endObject();
}

// --- OrgSnapshot ----------------------------------------------------------------------------

void fromJson(const json::Value &v, OrgSnapshot &out)
{
    out.orgLogin = v.required<QString>("orgLogin");
    out.fetchedAt = v.required<QDateTime>("fetchedAt");
    out.peopleFetchedAt = v.optional<QDateTime>("peopleFetchedAt");
    out.fullFetchedAt = v.optional<QDateTime>("fullFetchedAt");
    out.lookbackDays = v.required<qint64>("lookbackDays");
    out.members = v.required<QList<Person>>("members");
    out.teams = v.required<QList<Team>>("teams");
    out.openPullRequests = v.required<QList<PullRequest>>("openPullRequests");
    out.mergedPullRequests = v.required<QList<PullRequest>>("mergedPullRequests");
    out.issues = v.required<QList<Issue>>("issues");
    out.openPullRequestsMatched = v.optional<qint64>("openPullRequestsMatched");
    out.mergedPullRequestsMatched = v.optional<qint64>("mergedPullRequestsMatched");
    out.issuesMatched = v.optional<qint64>("issuesMatched");
    out.warnings = v.required<QStringList>("warnings");
}

void toJson(json::Writer &w, const OrgSnapshot &snapshot)
{
    w.beginObject();
    w.field("orgLogin", snapshot.orgLogin);
    w.field("fetchedAt", snapshot.fetchedAt);
    w.field("peopleFetchedAt", snapshot.peopleFetchedAt);
    w.field("fullFetchedAt", snapshot.fullFetchedAt);
    w.field("lookbackDays", snapshot.lookbackDays);
    w.field("members", snapshot.members);
    w.field("teams", snapshot.teams);
    w.field("openPullRequests", snapshot.openPullRequests);
    w.field("mergedPullRequests", snapshot.mergedPullRequests);
    w.field("issues", snapshot.issues);
    w.field("openPullRequestsMatched", snapshot.openPullRequestsMatched);
    w.field("mergedPullRequestsMatched", snapshot.mergedPullRequestsMatched);
    w.field("issuesMatched", snapshot.issuesMatched);
    w.field("warnings", snapshot.warnings);
    w.endObject();
}
