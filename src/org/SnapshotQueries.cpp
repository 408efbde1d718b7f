/*
 * Builds the GraphQL texts, their variables and the search strings of the snapshot fetch, without
 * sending anything itself. The shared selection goes into the pull request and issue fragments,
 * and searchPageQuery() wraps a fragment into a paged search. snapshotSearches() writes the
 * searches under their step ids, and countsRequest() folds such a map into a single query for the
 * totals. Dates in searches pass through one check that throws rather than let an empty date into
 * the text.
 */
#include "org/SnapshotQueries.h"

#include "foundation/Dates.h"
#include "foundation/Errors.h"
#include "github/PersonalAccounts.h"

namespace orgqueries {

// Used for the issues linked to a pull request and for the pull requests linked to an issue, so
// each field named here must exist on both types.
const QString &linkedItemSelection()
{
    static const QString text = QStringLiteral("id number title url state repository { nameWithOwner }");
    return text;
}

// Function-local statics: built once, by whichever thread asks first.
const QString &pullRequestFragment()
{
    // The nested lists are not paged: an eleventh assignee or reviewer is missing from the answer.
    // Of the review requests, `last: 20` keeps the most recent ones.
    static const QString text
        = QStringLiteral(
              "... on PullRequest {\n"
              "  id number title url isDraft state createdAt updatedAt mergedAt reviewDecision additions deletions\n"
              "  commits(last: 1) { nodes { commit { statusCheckRollup { state } } } }\n"
              "  repository { nameWithOwner }\n"
              "  author { login avatarUrl }\n"
              "  assignees(first: 10) { nodes { login avatarUrl } }\n"
              "  reviewRequests(first: 10) { nodes { requestedReviewer { ... on User { login avatarUrl } } } }\n"
              "  latestReviews(first: 10) { nodes { author { login avatarUrl } } }\n"
              "  closingIssuesReferences(first: 10) { nodes { ")
          + linkedItemSelection()
          + QStringLiteral(
              " } }\n"
              "  timelineItems(itemTypes: [REVIEW_REQUESTED_EVENT], last: 20) {\n"
              "    nodes { ... on ReviewRequestedEvent { createdAt requestedReviewer { ... on User { login } } } }\n"
              "  }\n"
              "}");
    return text;
}

const QString &issueFragment()
{
    // includeClosedPrs also brings in linked pull requests that are no longer open, which is why
    // the linked selection's `state` matters.
    static const QString text
        = QStringLiteral("... on Issue {\n"
                         "  id number title url state createdAt updatedAt closedAt\n"
                         "  repository { nameWithOwner }\n"
                         "  author { login avatarUrl }\n"
                         "  assignees(first: 10) { nodes { login avatarUrl } }\n"
                         "  labels(first: 10) { nodes { name color } }\n"
                         "  closedByPullRequestsReferences(first: 10, includeClosedPrs: true) { nodes { ")
          + linkedItemSelection() + QStringLiteral(" } }\n}");
    return text;
}

// GitHub's search type ISSUE covers issues and pull requests alike, so the fragment decides which
// type's fields come back. issueCount is the number of all matches, not of the nodes on the page.
QString searchPageQuery(int pageSize, const QString &fragment)
{
    return QStringLiteral("query($q: String!, $cursor: String) {\n  search(query: $q, type: ISSUE, first: ")
         + QString::number(pageSize)
         + QStringLiteral(", after: $cursor) {\n    issueCount\n    pageInfo { hasNextPage endCursor }\n    nodes { ")
         + fragment + QStringLiteral(" }\n  }\n}");
}

// The field from ownerQueryField() has to use $login, because GraphQL rejects a query that
// declares a variable and leaves it unused.
QString membersPageQuery(OwnerKind owner)
{
    return QStringLiteral("query($login: String!, $cursor: String) {\n  ") + ownerQueryField(owner)
         + QStringLiteral(" {\n    membersWithRole(first: 100, after: $cursor) {\n      totalCount\n"
                          "      pageInfo { hasNextPage endCursor }\n      nodes { login name avatarUrl }\n    }\n  }\n}");
}

// The cursor pages through the teams only; of each team's members, the first 100 are read.
QString teamsPageQuery(OwnerKind owner)
{
    return QStringLiteral("query($login: String!, $cursor: String) {\n  ") + ownerQueryField(owner)
         + QStringLiteral(" {\n    teams(first: 100, after: $cursor) {\n      totalCount\n"
                          "      pageInfo { hasNextPage endCursor }\n"
                          "      nodes { id slug name members(first: 100) { nodes { login } } }\n    }\n  }\n}");
}

QString userLookupQuery()
{
    return QStringLiteral("query($login: String!) { user(login: $login) { login name avatarUrl } }");
}

QString organisationsPageQuery()
{
    return QStringLiteral("query($cursor: String) {\n  viewer {\n    organizations(first: 100, after: $cursor) {\n"
                          "      pageInfo { hasNextPage endCursor }\n"
                          "      nodes { id login name avatarUrl description }\n    }\n  }\n}");
}

// For the first page the variable is left out altogether; $cursor is nullable in the queries, so
// the list then starts at its beginning.
QJsonObject cursorVariables(const std::optional<QString> &cursor)
{
    QJsonObject variables;
    if (cursor)
        variables.insert(QStringLiteral("cursor"), *cursor);
    return variables;
}

// Step ids contain hyphens, which GraphQL names do not allow, so the searches get numbered aliases
// and `keys` maps them back. For "changed-issues" and "changed-prs", s0 with $q0 belongs to
// keys[0], "changed-issues", and s1 with $q1 to keys[1].
CountsRequest countsRequest(const QMap<QString, QString> &searches, const std::optional<QString> &organisationLogin,
                            OwnerKind owner)
{
    CountsRequest request;
    QStringList declarations;
    QStringList fields;
    // QMap iterates its keys in ascending order: the aliases follow the sorted keys.
    int index = 0;
    for (auto it = searches.cbegin(); it != searches.cend(); ++it, ++index) {
        const QString i = QString::number(index);
        request.variables.insert(QStringLiteral("q") + i, it.value());
        request.keys.push_back(it.key());
        declarations.push_back(QStringLiteral("$q") + i + QStringLiteral(": String!"));
        fields.push_back(QStringLiteral("s") + i + QStringLiteral(": search(query: $q") + i
                         + QStringLiteral(", type: ISSUE, first: 1) { issueCount }"));
    }
    // Asked for only when the owner is an organisation; the flag records that the query has an
    // `org` field.
    if (organisationLogin && owner == OwnerKind::Organisation) {
        request.organisation = true;
        request.variables.insert(QStringLiteral("login"), *organisationLogin);
        declarations.push_back(QStringLiteral("$login: String!"));
        fields.push_back(QStringLiteral("org: organization(login: $login) { membersWithRole(first: 1) { totalCount } "
                                        "teams(first: 1) { totalCount } }"));
    }
    // A query with an empty selection is not valid GraphQL, so with nothing to count `query` is
    // left empty.
    if (fields.isEmpty())
        return request;
    request.query = QStringLiteral("query(") + declarations.join(QStringLiteral(", ")) + QStringLiteral(") { ")
                  + fields.join(QLatin1Char(' ')) + QStringLiteral(" }");
    return request;
}

// The days are counted on the zone's calendar. At 10:30 UTC on 15 March in a zone two hours ahead,
// 14 days back is 12:30 on 1 March, and the cutoff is the start of that day there. A look-back too
// long for the date range falls back to the start of today.
QDateTime snapshotCutoff(const QDateTime &now, qint64 lookbackDays, const QTimeZone &zone)
{
    const QDateTime local = now.toTimeZone(zone);
    QDateTime since = local.addDays(-lookbackDays);
    if (!since.isValid())
        since = local;
    return dates::startOfDay(since, zone);
}

namespace {

// A search with an empty date ("merged:>= ") matches what it pleases: a date that does not
// format stops the search instead.
QString formatted(QString text)
{
    if (text.isEmpty())
        throw AppError(QStringLiteral("A search date is out of range. Check the look-back in Settings."));
    return text;
}

} // namespace

QString searchDate(const QDateTime &cutoff)
{
    // Only dates a search can name: four-digit years, as the stamp below.
    const QDate day = cutoff.toUTC().date();
    // Taking the day in UTC never moves the search past the cutoff: midnight on 2 March, two hours
    // ahead of UTC, becomes 1 March, so the search may return merges from slightly before the
    // cutoff.
    return formatted(day.isValid() && day.year() >= 1 && day.year() <= 9999 ? day.toString(Qt::ISODate) : QString());
}

QString searchStamp(const QDateTime &instant)
{
    return formatted(dates::toIso8601(instant)).replace(QLatin1Char('Z'), QStringLiteral("+00:00"));
}

QMap<QString, QString> snapshotSearches(QStringView login, OwnerKind owner, const QDateTime &cutoff,
                                        const std::optional<QDateTime> &changesSince)
{
    const QString base = ownerSearchQualifier(login, owner) + QStringLiteral(" archived:false");
    QMap<QString, QString> searches;
    // The delta searches leave out is:open on purpose: closed and merged items must come back too,
    // or applyingChanges() could not take them off the open lists.
    if (changesSince) {
        const QString stamp = searchStamp(*changesSince);
        searches.insert(QStringLiteral("changed-prs"), base + QStringLiteral(" is:pr updated:>=") + stamp);
        searches.insert(QStringLiteral("changed-issues"), base + QStringLiteral(" is:issue updated:>=") + stamp);
    } else {
        // Sorting by update time means that a search cut off at the limit keeps the most recently
        // updated items.
        searches.insert(QStringLiteral("open-prs"), base + QStringLiteral(" is:pr is:open sort:updated-desc"));
        searches.insert(QStringLiteral("merged-prs"), base + QStringLiteral(" is:pr is:merged merged:>=")
                                                          + searchDate(cutoff) + QStringLiteral(" sort:updated-desc"));
        searches.insert(QStringLiteral("issues"), base + QStringLiteral(" is:issue is:open sort:updated-desc"));
    }
    return searches;
}

} // namespace orgqueries
