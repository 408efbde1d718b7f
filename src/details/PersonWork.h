#pragma once

#include "org/OrgRecords.h"

#include <QList>
#include <QSet>
#include <QString>

#include <array>
#include <optional>

// One person's work as their column shows it, and the column's three choices kept in the user's
// preferences: which filters are on, which part is shown, and which view of their time off.

//! What the person column lists, in the order the filters are offered and written.
enum class PersonFilter : quint8
{
    Active,
    Waiting,
    NotStarted,
    Merged
};

inline size_t qHash(PersonFilter filter, size_t seed = 0)
{
    return ::qHash(quint8(filter), seed);
}

//! One person's work in the snapshot, each list in the snapshot's order.
struct PersonLoad
{
    Person person;
    //! Open pull requests they authored.
    QList<PullRequest> pullRequests;
    //! Open pull requests waiting on their review.
    QList<PullRequest> reviewRequests;
    //! Open issues assigned to them.
    QList<Issue> issues;
    //! Their pull requests merged in the look-back window.
    QList<PullRequest> merged;
    //! Which of `issues` count as in progress.
    QSet<QString> inProgressIssueIDs;

    //! The issues in progress, then the others, each in the order of `issues`.
    QList<Issue> inProgressIssues() const;
    QList<Issue> notStartedIssues() const;
    //! Their open pull requests, plus their review requests, plus the issues in progress that none
    //! of their own open pull requests links (those count once, through the pull request).
    qsizetype inFlightCount() const;
    //! The number a filter's toggle shows.
    qsizetype count(PersonFilter filter) const;
};

namespace personwork {

inline const QString filtersKey = QStringLiteral("personFilters");
inline const QString partKey = QStringLiteral("personPart");
inline const QString timeOffPartKey = QStringLiteral("personTimeOffPart");

inline constexpr std::array allFilters{PersonFilter::Active, PersonFilter::Waiting, PersonFilter::NotStarted,
                                       PersonFilter::Merged};

//! The filter's label, also its stored text: "Active", "Waiting on them", "Not started", "Merged".
QString label(PersonFilter filter);
QString tooltip(PersonFilter filter);

//! The filters on in a stored text: its comma-separated labels, empty pieces and unknown names
//! ignored. None (never stored) gives Active and Waiting.
QSet<PersonFilter> readFilters(const std::optional<QString> &stored);
//! The stored text: the labels of the filters on, in their order, joined by ",".
QString writeFilters(const QSet<PersonFilter> &filters);

//! Which part of the column is shown.
enum class Part : quint8
{
    Work,
    TimeOff
};
//! Which view of the time-off part is shown.
enum class TimeOffPart : quint8
{
    Calendar,
    Report,
    Details
};

QString partText(Part part);
//! A stored text that is no part's exact text reads as Work.
Part readPart(const QString &stored);
QString timeOffPartText(TimeOffPart part);
//! A stored text that is no view's exact text reads as Calendar.
TimeOffPart readTimeOffPart(const QString &stored);

} // namespace personwork
