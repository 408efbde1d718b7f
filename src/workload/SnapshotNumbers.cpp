#include "workload/SnapshotNumbers.h"

#include "foundation/TextNumbers.h"

#include <algorithm>
#include <array>

namespace {

//! Numbers texts into a list of them, keeping a copy of each distinct one. Texts decoded from a
//! cache file share their characters among equal ones: the last few places seen are remembered,
//! so such a text is known by where its characters are, without hashing them.
class Numbering
{
public:
    Numbering(qsizetype expected, QList<QString> &texts)
        : m_numbers(expected)
        , m_texts(texts)
    {
    }

    int number(const QString &text)
    {
        // The snapshot holds every text for as long as this lives, so a place seen is still the
        // same characters.
        const QChar *const at = text.constData();
        Seen &seen = m_seen[(quintptr(at) >> 4) & (seenCount - 1)];
        if (seen.at == at && seen.size == text.size())
            return seen.number;
        const int number = m_numbers.number(text);
        if (number == m_texts.size())
            m_texts.append(text);
        seen = Seen{at, text.size(), number};
        return number;
    }

private:
    struct Seen
    {
        const QChar *at = nullptr;
        qsizetype size = -1;
        int number = -1;
    };
    static constexpr size_t seenCount = 1024;

    TextNumbers m_numbers;
    QList<QString> &m_texts;
    std::array<Seen, seenCount> m_seen{};
};

} // namespace

SnapshotNumbers::SnapshotNumbers(const OrgSnapshot &snapshot)
    : m_snapshot(snapshot)
{
    const OrgSnapshot &source = m_snapshot;
    Numbering logins(512, m_logins);
    Numbering repos(128, m_repos);
    // The ids that can be in progress: those open pull requests link, and those of issues that link
    // an open pull request.
    TextNumbers progress(2 * (source.openPullRequests.size() + 1));

    m_members.reserve(size_t(source.members.size()));
    for (const Person &member : source.members)
        m_members.push_back(logins.number(member.login));

    const auto span = [&](const QList<Person> &people, quint32 &at, quint32 &count) {
        at = quint32(m_itemLogins.size());
        count = quint32(people.size());
        for (const Person &person : people)
            m_itemLogins.push_back(logins.number(person.login));
    };
    const auto pullItem = [&](const PullRequest &pull, bool open) {
        Item item;
        item.idHash = TextNumbers::hash(pull.id);
        item.repo = repos.number(pull.repo);
        item.author = pull.author ? logins.number(pull.author->login) : -1;
        span(pull.assignees, item.assignees, item.assigneeCount);
        if (open) {
            span(pull.requestedReviewers, item.reviewers, item.reviewerCount);
            item.links = quint32(m_links.size());
            item.linkCount = quint32(pull.linkedIssues.size());
            for (const LinkedItem &linked : pull.linkedIssues)
                m_links.push_back(progress.number(linked.id));
        }
        return item;
    };
    m_open.reserve(size_t(source.openPullRequests.size()));
    for (const PullRequest &pull : source.openPullRequests)
        m_open.push_back(pullItem(pull, true));
    m_merged.reserve(size_t(source.mergedPullRequests.size()));
    for (const PullRequest &pull : source.mergedPullRequests)
        m_merged.push_back(pullItem(pull, false));

    m_issues.reserve(size_t(source.issues.size()));
    for (const Issue &issue : source.issues) {
        Item item;
        item.idHash = TextNumbers::hash(issue.id);
        item.repo = repos.number(issue.repo);
        span(issue.assignees, item.assignees, item.assigneeCount);
        item.linksOpenPull = std::any_of(issue.linkedPullRequests.cbegin(), issue.linkedPullRequests.cend(),
                                         [](const LinkedItem &linked) { return linked.state == u"OPEN"; });
        if (item.linksOpenPull)
            progress.number(issue.id, item.idHash);
        m_issues.push_back(item);
    }
    // Every id that can be in progress is numbered by now: each issue finds its own (by the hash
    // of its id, so most read no characters again).
    if (!progress.isEmpty())
        for (qsizetype i = 0; i < source.issues.size(); ++i)
            m_issues[size_t(i)].progress = progress.find(source.issues.at(i).id, m_issues[size_t(i)].idHash);
    m_progressCount = int(progress.size());
}
