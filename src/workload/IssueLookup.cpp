/*
 * Answers small questions about an issue's texts and its people by plain scans, leaving the search
 * and the picture address to shared helpers; nothing is kept between calls.
 */
#include "workload/IssueLookup.h"
#include "github/GitHubHosts.h"

#include "issues/IssueFilters.h"

#include <algorithm>

namespace workload {

bool anyContains(const QStringList &texts, const QString &word)
{
    return std::any_of(texts.cbegin(), texts.cend(),
                       [&word](const QString &text) { return text.contains(word, Qt::CaseInsensitive); });
}

bool matchesSearch(const IssueRecord &record, const QString &query)
{
    // The issue lists' own search, with people known by their logins only.
    return IssueSearch(query).matches(record, {});
}

std::optional<QUrl> defaultAvatarUrl(const QUrl &webRoot, const QString &login)
{
    return github::loginAvatarUrl(webRoot, login);
}

Person personFor(const OrgSnapshot &snapshot, const QString &login, const QUrl &webRoot)
{
    // The comparison is exact, so a login that differs in letter case alone misses the member and
    // gets the made person below.
    for (const Person &member : snapshot.members)
        if (member.login == login)
            return member;
    return Person{login, std::nullopt, defaultAvatarUrl(webRoot, login)};
}

} // namespace workload
