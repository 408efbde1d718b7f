#include "workload/SnapshotNumbers.h"

#include "foundation/TextNumbers.h"

#include <algorithm>

namespace {

//! Numbers texts into a list of them, keeping a copy of each distinct one.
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
        const int number = m_numbers.number(text);
        if (number == m_texts.size())
            m_texts.append(text);
        return number;
    }

private:
    TextNumbers m_numbers;
    QList<QString> &m_texts;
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
            progress.number(issue.id);
        m_issues.push_back(item);
    }
    // Every id that can be in progress is numbered by now: each issue finds its own.
    if (!progress.isEmpty())
        for (qsizetype i = 0; i < source.issues.size(); ++i)
            m_issues[size_t(i)].progress = progress.find(source.issues.at(i).id);
    m_progressCount = int(progress.size());
}
