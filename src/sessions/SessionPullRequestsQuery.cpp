/*
 * Writes the GraphQL texts for a session's pull requests and turns the answers into
 * SessionPullRequest values. fetch() sends queryText() with variables(); the answer is decoded
 * into raw records, and pullRequestsFrom() converts, deduplicates and sorts them. probe() sends a
 * similar text without the threads' comments and keeps the answer as raw JSON, good only for
 * comparing with another probe. The aliases u0, u1 and so on tie the parts together:
 * operationText(), variables() and both fromJson() functions must agree on them.
 */
#include "sessions/SessionPullRequestsQuery.h"

#include "github/GitHubAPI.h"

#include <QJsonArray>

#include <algorithm>

QList<SessionPullRequest::Check> SessionPullRequest::failedChecks() const
{
    QList<Check> failed;
    for (const Check &check : checks)
        if (check.state == Check::State::failed)
            failed.append(check);
    return failed;
}

QList<SessionPullRequest::Check> SessionPullRequest::pendingChecks() const
{
    QList<Check> pending;
    for (const Check &check : checks)
        if (check.state == Check::State::pending)
            pending.append(check);
    return pending;
}

void sortChecks(QList<SessionPullRequest::Check> &checks)
{
    // Compares the enumerators by their declared order, so reordering State changes the listing.
    // The stable sort keeps equal states in place: passed A, failed B, passed C becomes B, A, C.
    std::stable_sort(checks.begin(), checks.end(),
                     [](const SessionPullRequest::Check &a, const SessionPullRequest::Check &b) { return a.state < b.state; });
}

namespace {

using State = SessionPullRequest::Check::State;

// Gives a URL only for text that parses strictly and has a scheme. A relative one such as
// "builds/12" is dropped, and the check then has no URL.
std::optional<QUrl> validUrl(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    return url;
}

QString loginOr(const std::optional<RawSessionPullRequest::Login> &author)
{
    return author ? author->login : QStringLiteral("someone");
}

} // namespace

// Maps GitHub's two kinds of check to one type. Whatever is not a StatusContext is read as a check
// run.
SessionPullRequest::Check RawSessionPullRequest::Context::check() const
{
    SessionPullRequest::Check check;
    if (typeName == u"StatusContext") {
        check.name = context.value_or(QStringLiteral("Status"));
        // States other than these three, PENDING or EXPECTED for instance, count as pending.
        if (state == u"SUCCESS")
            check.state = State::passed;
        else if (state == u"FAILURE" || state == u"ERROR")
            check.state = State::failed;
        else
            check.state = State::pending;
        check.url = validUrl(targetUrl);
        return check;
    }
    check.name = name.value_or(QStringLiteral("Check"));
    // Status is asked before conclusion, because an unfinished run has no conclusion yet and would
    // otherwise fall through to failed. Among completed runs, failed is the fallback: it takes
    // FAILURE and TIMED_OUT, and also a conclusion this code doesn't know.
    if (status != u"COMPLETED")
        check.state = State::pending;
    else if (conclusion == u"SUCCESS" || conclusion == u"NEUTRAL")
        check.state = State::passed;
    else if (conclusion == u"SKIPPED" || conclusion == u"CANCELLED" || conclusion == u"STALE")
        check.state = State::skipped;
    else
        check.state = State::failed;
    check.url = validUrl(detailsUrl);
    // Each level can be absent, so runID stays empty for a check run with no workflow run behind
    // it.
    if (checkSuite && checkSuite->workflowRun && checkSuite->workflowRun->databaseId)
        check.runID = checkSuite->workflowRun->databaseId;
    return check;
}

SessionPullRequest::Feedback RawSessionPullRequest::Thread::feedback() const
{
    SessionPullRequest::Feedback item;
    for (const Comment &comment : comments.nodes)
        item.comments.append({loginOr(comment.author), comment.body, comment.url});
    item.id = id;
    // The thread counts as written by whoever opened it, which is the author of its first comment.
    item.author = item.comments.isEmpty() ? QStringLiteral("someone") : item.comments.first().author;
    // The current line wins over the original one. With path "src/a.cpp", no line and an original
    // line of 42 the location is "src/a.cpp:42"; with neither it is the path alone.
    if (line || originalLine)
        item.location = path + u':' + QString::number(line ? *line : *originalLine);
    else
        item.location = path;
    return item;
}

std::optional<SessionPullRequest> RawSessionPullRequest::sessionPullRequest() const
{
    // Also filters out what is no pull request: the fragment selects fields on PullRequest only,
    // so an address that leads to something else yields a record without them. The dereferences
    // below rely on this check.
    if (!id || !number || !title || !url || !state || !repository)
        return std::nullopt;
    SessionPullRequest pr;
    pr.id = *id;
    pr.number = *number;
    pr.title = *title;
    pr.url = *url;
    pr.state = *state;
    pr.repo = repository->nameWithOwner;
    pr.isDraft = isDraft.value_or(false);
    pr.reviewDecision = reviewDecision;
    pr.mergeable = mergeable;
    // The query asks for the last commit only, so these are the checks of the newest one. Without
    // a rollup the list stays empty.
    if (commits && !commits->nodes.isEmpty())
        if (const std::optional<Rollup> &rollup = commits->nodes.last().commit.statusCheckRollup)
            for (const Context &context : rollup->contexts.nodes)
                pr.checks.append(context.check());
    sortChecks(pr.checks);
    // Only threads that still need an answer are kept: resolved and outdated ones are left out, as
    // are those without comments.
    if (reviewThreads)
        for (const Thread &thread : reviewThreads->nodes)
            if (!thread.isResolved && !thread.isOutdated && !thread.comments.nodes.isEmpty())
                pr.feedback.append(thread.feedback());
    if (reviews) {
        const std::optional<QString> prAuthor = author ? std::optional(author->login) : std::nullopt;
        for (const Review &review : reviews->nodes) {
            const std::optional<QString> reviewer = review.author ? std::optional(review.author->login) : std::nullopt;
            // Skips the pull request author's own reviews and those without text, whose line
            // comments arrive as threads anyway. The logins are compared as optionals, so two
            // missing authors count as the same one.
            if (reviewer == prAuthor || review.body.trimmed().isEmpty())
                continue;
            // Approved, dismissed and pending reviews are not feedback here, even when they have
            // text.
            if (review.state != u"CHANGES_REQUESTED" && review.state != u"COMMENTED")
                continue;
            SessionPullRequest::Feedback item;
            item.id = review.id;
            item.author = loginOr(review.author);
            if (review.state == u"CHANGES_REQUESTED")
                item.verdict = QStringLiteral("changes requested");
            item.comments.append({item.author, review.body, review.url});
            pr.feedback.append(std::move(item));
        }
    }
    return pr;
}

// Collects the records of the search and of the lookups in one list. The same pull request may
// appear in both; pullRequestsFrom() removes the repeat.
void fromJson(const json::Value &value, SessionPRResponse &out)
{
    out.pullRequests.clear();
    if (!value.isObject())
        return;
    for (const json::Member &member : value.members()) {
        // A part that does not read loses only its own records.
        try {
            // Each as() call decodes its whole part before anything is appended, so a part that
            // throws adds nothing and the loop goes on with the next member. A lookup that found
            // nothing is null and is skipped.
            if (member.key == "search") {
                const auto search = member.value.as<Connection<RawSessionPullRequest>>();
                out.pullRequests.append(search.nodes);
            } else if (member.key.starts_with('u') && !member.value.isNull()) {
                out.pullRequests.append(member.value.as<RawSessionPullRequest>());
            }
        } catch (const json::DecodeError &) {
        }
    }
}

namespace sessionpullrequests {

// Stores each part as its JSON text under its key instead of decoding it, so a change in any
// selected field makes two probes unequal.
void fromJson(const json::Value &value, SessionPRProbe &out)
{
    out.parts.clear();
    if (!value.isObject())
        return;
    // The rate-limit block changes at every answer and says nothing of the pull requests.
    for (const json::Member &member : value.members())
        if (member.key == "search" || member.key.starts_with('u'))
            out.parts.insert(QString::fromUtf8(member.key.data(), qsizetype(member.key.size())), member.value.rawJson());
}

namespace {

//! The operation of the session query or its probe: the search and one lookup per address, each
//! selecting `fragment`.
QString operationText(int lookups, const QString &fragment)
{
    QStringList declarations{QStringLiteral("$q: String!")};
    QStringList lines;
    // With two lookups the declarations become $q, $u0 and $u1, and the second line asks
    // resource(url: $u1) under the alias u1. With none, only the search is left.
    for (int i = 0; i < lookups; ++i) {
        const QString alias = QStringLiteral("u") + QString::number(i);
        declarations.append(u'$' + alias + QStringLiteral(": URI!"));
        lines.append(alias + QStringLiteral(": resource(url: $") + alias + QStringLiteral(") { ...") + fragment + QStringLiteral(" }"));
    }
    return QStringLiteral("query(") + declarations.join(QStringLiteral(", ")) + QStringLiteral(") {\n")
           + QStringLiteral("  search(type: ISSUE, query: $q, first: 10) { nodes { ...") + fragment + QStringLiteral(" } }\n  ")
           + lines.join(u'\n') + QStringLiteral("\n}\n");
}

//! A fragment of the session query or its probe: the pull request's fields (and `extraFields`),
//! its checks and reviews, then `threads`.
QString fragmentText(const QString &name, const QString &extraFields, const QString &threads)
{
    // Shared by query and probe, so a field added here is both fetched and watched for changes.
    return QStringLiteral("fragment ") + name + QStringLiteral(" on PullRequest {\n")
           + QStringLiteral("  id number title url state isDraft reviewDecision mergeable") + extraFields
           + QStringLiteral(
               "\n"
               "  author { login }\n"
               "  repository { nameWithOwner }\n"
               "  commits(last: 1) { nodes { commit { statusCheckRollup { contexts(first: 80) { nodes {\n"
               "    __typename\n"
               "    ... on CheckRun { name status conclusion detailsUrl checkSuite { workflowRun { databaseId } } }\n"
               "    ... on StatusContext { context state targetUrl }\n"
               "  } } } } } }\n"
               "  reviews(last: 30) { nodes { id author { login } state body url } }\n")
           + threads + u'}';
}

} // namespace

// Asks for the threads' ids and flags without their comments, which keeps the answer small, and
// adds updatedAt, which the full query doesn't need.
QString probeText(int lookups)
{
    return operationText(lookups, QStringLiteral("SessionPRProbe"))
           + fragmentText(QStringLiteral("SessionPRProbe"), QStringLiteral(" updatedAt"),
                          QStringLiteral("  reviewThreads(first: 60) { nodes { id isResolved isOutdated path line originalLine } }\n"));
}

QCoro::Task<SessionPRProbe> probe(GitHubAPI api, QString ownerQualifier, QString branch, QList<QUrl> urls)
{
    // The same limit as in variables(): the text must declare exactly as many addresses as get a
    // value. Addresses beyond maxLookups are not asked for.
    const int lookups = std::min<int>(maxLookups, int(urls.size()));
    auto asking = api.graphQL<SessionPRProbe>(probeText(lookups), variables(ownerQualifier, branch, urls));
    co_return co_await std::move(asking);
}

QString queryText(int lookups)
{
    return operationText(lookups, QStringLiteral("SessionPR"))
           + fragmentText(QStringLiteral("SessionPR"), QString(),
                          QStringLiteral("  reviewThreads(first: 60) { nodes { id isResolved isOutdated path line originalLine\n"
                                         "    comments(first: 20) { nodes { author { login } body url } } } }\n"));
}

QJsonObject variables(const QString &ownerQualifier, const QString &branch, const QList<QUrl> &urls)
{
    // For the qualifier "org:acme" and the branch "fix-login" the search is "org:acme is:pr
    // head:fix-login".
    QJsonObject variables{{QStringLiteral("q"), ownerQualifier + QStringLiteral(" is:pr head:") + branch}};
    for (int i = 0; i < std::min<int>(maxLookups, int(urls.size())); ++i)
        variables.insert(QStringLiteral("u") + QString::number(i), urls[i].toString());
    return variables;
}

QList<SessionPullRequest> pullRequestsFrom(const QList<RawSessionPullRequest> &raw)
{
    QList<SessionPullRequest> list;
    QSet<QString> seen;
    for (const RawSessionPullRequest &record : raw) {
        std::optional<SessionPullRequest> pr = record.sessionPullRequest();
        // Incomplete records are dropped, and of several with one id the first is kept.
        if (!pr || seen.contains(pr->id))
            continue;
        seen.insert(pr->id);
        list.append(std::move(*pr));
    }
    // Equal numbers (two repositories) keep a fixed order by repository, since the answer's keys
    // come in no defined order.
    std::stable_sort(list.begin(), list.end(), [](const SessionPullRequest &a, const SessionPullRequest &b) {
        // Example: 12 in acme/web, 15 in acme/web and 12 in acme/api come out as 15, then 12 of
        // acme/api, then 12 of acme/web. A fixed order matters because the stored list is compared
        // element by element, and a mere swap would count as a change.
        if (a.number != b.number)
            return a.number > b.number;
        return a.repo < b.repo;
    });
    return list;
}

// The parameters are taken by value, so they live in the coroutine until the answer arrives. A
// failure leaves as an exception through the await; SessionPullRequests::refreshNow() catches it.
QCoro::Task<QList<SessionPullRequest>> fetch(GitHubAPI api, QString ownerQualifier, QString branch, QList<QUrl> urls)
{
    const int lookups = std::min<int>(maxLookups, int(urls.size()));
    auto asking = api.graphQL<SessionPRResponse>(queryText(lookups), variables(ownerQualifier, branch, urls));
    const SessionPRResponse response = co_await std::move(asking);
    co_return pullRequestsFrom(response.pullRequests);
}

} // namespace sessionpullrequests
