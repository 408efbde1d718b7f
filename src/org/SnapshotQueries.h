#pragma once

#include "github/PersonalAccounts.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTimeZone>

#include <optional>

// The texts the snapshot sends to GitHub: query documents, node fragments and search strings.
// Kept apart from the requests so that each can be checked word for word.
namespace orgqueries {

//! The fields of one linked issue or pull request, shared by both fragments.
const QString &linkedItemSelection();
//! What a pull-request search reads of each node (RawPullRequest field for field).
const QString &pullRequestFragment();
//! What an issue search reads of each node (RawIssue field for field).
const QString &issueFragment();

//! Pull-request searches read 50 nodes a page, issue searches 100.
inline constexpr int pullRequestPageSize = 50;
inline constexpr int issuePageSize = 100;
//! GitHub's search stops at 1000 results; members and organisations are read as far, teams to 300.
inline constexpr qint64 searchLimit = 1000;
inline constexpr qint64 memberLimit = 1000;
inline constexpr qint64 teamLimit = 300;
inline constexpr qint64 organisationLimit = 1000;

//! One page of an issue search with `fragment` as the node selection; variables "q" and "cursor".
QString searchPageQuery(int pageSize, const QString &fragment);
//! An organisation's members, a page of 100; variables "login" and "cursor".
QString membersPageQuery(OwnerKind owner);
//! An organisation's teams with their first 100 member logins, a page of 100.
QString teamsPageQuery(OwnerKind owner);
//! The only member of a personal account; variable "login".
QString userLookupQuery();
//! The viewer's organisations, a page of 100; variable "cursor".
QString organisationsPageQuery();

//! The variables every paged query starts from: empty for the first page, else "cursor".
QJsonObject cursorVariables(const std::optional<QString> &cursor);

//! Many search counts, and optionally an organisation's member and team totals, in one request.
struct CountsRequest
{
    //! Empty when there is nothing to ask: then nothing is sent.
    QString query;
    QJsonObject variables;
    //! The caller's keys in the order of the aliases s0, s1, …
    QStringList keys;
    //! Whether the "org" alias is asked for.
    bool organisation = false;
};

//! The searches (caller key → search string) in ascending key order, and the organisation part
//! when `organisationLogin` is given and `owner` is no personal account.
CountsRequest countsRequest(const QMap<QString, QString> &searches, const std::optional<QString> &organisationLogin,
                            OwnerKind owner);

// --- Search strings of a snapshot -----------------------------------------------------------

//! The start of the day, in `zone`, that lies `lookbackDays` calendar days before `now`: merged
//! pull requests count from then on, and a merge keeps nothing merged earlier.
QDateTime snapshotCutoff(const QDateTime &now, qint64 lookbackDays, const QTimeZone &zone);

//! The UTC calendar day of the cut-off, as search dates are read: "2024-05-01". A date that does
//! not format (invalid, or outside the years 1 to 9999) throws AppError: never an empty date.
QString searchDate(const QDateTime &cutoff);
//! An instant to the second in UTC with "+00:00" for the zone: "2024-05-15T09:25:00+00:00".
//! Throws as searchDate() does.
QString searchStamp(const QDateTime &instant);

//! Step id → search string. Without `changesSince`: "open-prs", "merged-prs" and "issues";
//! with it: "changed-prs" and "changed-issues". Throws as searchDate() does.
QMap<QString, QString> snapshotSearches(QStringView login, OwnerKind owner, const QDateTime &cutoff,
                                        const std::optional<QDateTime> &changesSince);

} // namespace orgqueries
