#pragma once

#include "foundation/Json.h"
#include "issues/WorkLogRecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <array>
#include <optional>

//! One organisation's work log: the pull requests active since `coveredFrom`, each under its id.
struct WorkLogHistory
{
    //! The form every history is written in; a file of another form is not read.
    static constexpr qint64 currentVersion = 3;

    std::optional<qint64> version;
    QString orgLogin;
    //! The earliest moment from which the history is complete.
    QDateTime coveredFrom;
    //! When the searches last reached the present.
    QDateTime fetchedAt;
    QMap<QString, WorkLogPullRequest> pullRequests;

    static constexpr auto fields = std::tuple{json::optional("version", &WorkLogHistory::version),
                                              json::field("orgLogin", &WorkLogHistory::orgLogin),
                                              json::field("coveredFrom", &WorkLogHistory::coveredFrom),
                                              json::field("fetchedAt", &WorkLogHistory::fetchedAt),
                                              json::field("pullRequests", &WorkLogHistory::pullRequests)};
};

namespace worklogcache {

//! The cache file's bytes: compact JSON, dates in whole seconds, absent values left out.
QByteArray encode(const WorkLogHistory &history);
//! The history of a cache file; none when it does not decode or is not of the current version.
std::optional<WorkLogHistory> decode(const QByteArray &bytes);

} // namespace worklogcache

//! One dated thing a person did to a pull request: a dot of the work log, the threads and the
//! punchcards. Made again from the pull request whenever it is needed.
struct WorkLogEvent
{
    enum class Kind : quint8 { Commit, Review, Opened, Merged };
    static constexpr std::array allKinds{Kind::Commit, Kind::Review, Kind::Opened, Kind::Merged};

    //! "Commit", "Review", "PR opened", "PR merged".
    static QString kindText(Kind kind);
    //! Only the exact text gives a kind.
    static std::optional<Kind> kindFromText(QStringView text);

    //! The pull request's id and "-c<i>", "-r<i>", "-o" or "-m".
    QString id;
    Kind kind = Kind::Commit;
    QDateTime at;
    QString login;
    WorkLogPullRequest pullRequest;
    //! A commit's additions plus deletions; 0 otherwise.
    qint64 lines = 0;
    //! A commit's author clock offset.
    std::optional<qint64> utcOffset;

    //! "Commit · acme/api#7 Fix retries · 14 lines · 14:05": the kind, the pull request, a
    //! commit's lines and the time of day in the locale's short form and this computer's zone.
    QString summary() const;

    friend bool operator==(const WorkLogEvent &, const WorkLogEvent &) = default;
};

size_t qHash(const WorkLogEvent &event, size_t seed = 0);

namespace worklog {

//! Commits in order (credited to the commit's login, else the author's), reviews not by the
//! author, the opening, the merge (by whoever merged, else the author). Not sorted by time.
QList<WorkLogEvent> events(const WorkLogPullRequest &pull);

} // namespace worklog
