/*
 * Splits a person's issues into started and not started, counts what each filter's toggle shows,
 * and turns the column's choices into stored text and back. The two issue lists are worked out
 * afresh on each call from the same id set, so together they hold every issue once. The labels
 * shown are also the stored text: rewording one makes choices saved under the old wording read as
 * unknown and drop out.
 */
#include "details/PersonWork.h"

QList<Issue> PersonLoad::inProgressIssues() const
{
    QList<Issue> out;
    for (const Issue &issue : issues)
        if (inProgressIssueIDs.contains(issue.id))
            out.append(issue);
    return out;
}

QList<Issue> PersonLoad::notStartedIssues() const
{
    QList<Issue> out;
    for (const Issue &issue : issues)
        if (!inProgressIssueIDs.contains(issue.id))
            out.append(issue);
    return out;
}

qsizetype PersonLoad::inFlightCount() const
{
    // An issue in progress through someone else's pull request still adds one. With two open pull
    // requests, one review request and two issues in progress, one of them linked by their own
    // pull request, the count is 2 + 1 + 1 = 4.
    QSet<QString> linkedByTheirs;
    for (const PullRequest &pull : pullRequests)
        for (const LinkedItem &linked : pull.linkedIssues)
            linkedByTheirs.insert(linked.id);
    qsizetype count = pullRequests.size() + reviewRequests.size();
    for (const Issue &issue : inProgressIssues())
        if (!linkedByTheirs.contains(issue.id))
            ++count;
    return count;
}

qsizetype PersonLoad::count(PersonFilter filter) const
{
    switch (filter) {
    case PersonFilter::Active:
        return pullRequests.size() + inProgressIssues().size();
    case PersonFilter::Waiting:
        return reviewRequests.size();
    case PersonFilter::NotStarted:
        return notStartedIssues().size();
    case PersonFilter::Merged:
        break;
    }
    return merged.size();
}

namespace personwork {

QString label(PersonFilter filter)
{
    switch (filter) {
    case PersonFilter::Active:
        return QStringLiteral("Active");
    case PersonFilter::Waiting:
        return QStringLiteral("Waiting on them");
    case PersonFilter::NotStarted:
        return QStringLiteral("Not started");
    case PersonFilter::Merged:
        break;
    }
    return QStringLiteral("Merged");
}

QString tooltip(PersonFilter filter)
{
    switch (filter) {
    case PersonFilter::Active:
        return QStringLiteral("Their open PRs, and assigned issues with an open PR");
    case PersonFilter::Waiting:
        return QStringLiteral("Reviews requested of them");
    case PersonFilter::NotStarted:
        return QStringLiteral("Assigned issues nobody has opened a PR for");
    case PersonFilter::Merged:
        break;
    }
    return QStringLiteral("Their PRs merged in the lookback window");
}

QSet<PersonFilter> readFilters(const std::optional<QString> &stored)
{
    // Never stored and stored empty differ: writeFilters() gives an empty text when every filter
    // is off, and that must read back as no filters rather than as the defaults.
    if (!stored)
        return {PersonFilter::Active, PersonFilter::Waiting};
    QSet<PersonFilter> filters;
    // Pieces are compared whole, untrimmed and with case, so "Active, Merged" turns on Active
    // alone. A label must therefore never contain a comma.
    for (const QString &piece : stored->split(u',', Qt::SkipEmptyParts))
        for (PersonFilter filter : allFilters)
            if (piece == label(filter))
                filters.insert(filter);
    return filters;
}

QString writeFilters(const QSet<PersonFilter> &filters)
{
    // Walking allFilters rather than the set, whose order is not fixed, gives one text for one
    // choice: Merged and Active are written as "Active,Merged".
    QStringList labels;
    for (PersonFilter filter : allFilters)
        if (filters.contains(filter))
            labels.append(label(filter));
    return labels.join(u',');
}

QString partText(Part part)
{
    return part == Part::TimeOff ? QStringLiteral("Time off") : QStringLiteral("Work");
}

Part readPart(const QString &stored)
{
    return stored == partText(Part::TimeOff) ? Part::TimeOff : Part::Work;
}

QString timeOffPartText(TimeOffPart part)
{
    switch (part) {
    case TimeOffPart::Calendar:
        return QStringLiteral("Calendar");
    case TimeOffPart::Report:
        return QStringLiteral("Report");
    case TimeOffPart::Details:
        break;
    }
    return QStringLiteral("Details");
}

TimeOffPart readTimeOffPart(const QString &stored)
{
    // Calendar is not tried because it is the fallback anyway.
    for (TimeOffPart part : {TimeOffPart::Report, TimeOffPart::Details})
        if (stored == timeOffPartText(part))
            return part;
    return TimeOffPart::Calendar;
}

} // namespace personwork
