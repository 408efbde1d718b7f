#include "workload/IssueLookup.h"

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
    QString root = webRoot.toString();
    if (!root.endsWith(u'/'))
        root += u'/';
    const QUrl url(root + login + QStringLiteral(".png?size=64"), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

Person personFor(const OrgSnapshot &snapshot, const QString &login, const QUrl &webRoot)
{
    for (const Person &member : snapshot.members)
        if (member.login == login)
            return member;
    return Person{login, std::nullopt, defaultAvatarUrl(webRoot, login)};
}

} // namespace workload
