/*
 * Works out what the settings lists show, as plain values built from a snapshot, a merged history
 * and the hidden keys. The functions keep no state between calls and accept a null snapshot or
 * history, which simply contributes nothing. Repositories and people are gathered without
 * duplicates and then sorted; hidden items keep the order in which they are found. Filtering is a
 * separate step: the typed text is trimmed once, then matched against each option.
 */
#include "org/SettingsPaneRows.h"

#include <QCollator>
#include <QHash>

#include <algorithm>

namespace {

// Ignoring case puts "alpha" before "Zeta", where comparing plain character codes would put the
// capital first.
QCollator listCollator()
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

template<typename Item>
void countByRepo(QHash<QString, qint64> &counts, const QList<Item> &items)
{
    // operator[] starts a repository at 0 the first time it is met.
    for (const Item &item : items)
        ++counts[item.repo];
}

} // namespace

// One open pull request, three issues and no merges give "1 open PR · 3 open issues". Zero counts
// are left out, so a repository with none gives an empty string.
QString RepositoryOption::summary() const
{
    QStringList parts;
    if (openPullRequests == 1)
        parts.append(QStringLiteral("1 open PR"));
    else if (openPullRequests > 1)
        parts.append(QString::number(openPullRequests) + QStringLiteral(" open PRs"));
    if (issues == 1)
        parts.append(QStringLiteral("1 open issue"));
    else if (issues > 1)
        parts.append(QString::number(issues) + QStringLiteral(" open issues"));
    if (merged > 0)
        parts.append(QString::number(merged) + QStringLiteral(" merged"));
    return parts.join(QStringLiteral(" \u00b7 "));
}

namespace settingsrows {

QString displayName(const Person &person)
{
    return person.name && !person.name->isEmpty() ? *person.name : person.login;
}

QList<RepositoryOption> repositoryOptions(const OrgSnapshot *snapshot, const MergedHistory *history)
{
    QHash<QString, qint64> open;
    QHash<QString, qint64> issues;
    QHash<QString, qint64> merged;
    QSet<QString> names;
    if (snapshot) {
        countByRepo(open, snapshot->openPullRequests);
        countByRepo(issues, snapshot->issues);
        // These add names only. The merged count comes from the history alone, so without one a
        // repository with four merged pull requests here is listed with a count of 0.
        for (const PullRequest &pr : snapshot->mergedPullRequests)
            names.insert(pr.repo);
    }
    if (history)
        countByRepo(merged, *history);
    for (const auto *counts : { &open, &issues, &merged })
        for (auto it = counts->cbegin(); it != counts->cend(); ++it)
            names.insert(it.key());

    QList<RepositoryOption> rows;
    rows.reserve(names.size());
    // value() gives 0 for a name that a map lacks.
    for (const QString &name : std::as_const(names))
        rows.append(RepositoryOption { name, open.value(name), issues.value(name), merged.value(name) });
    const QCollator collator = listCollator();
    std::sort(rows.begin(), rows.end(), [&](const RepositoryOption &a, const RepositoryOption &b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return rows;
}

QList<PersonOption> personOptions(const OrgSnapshot *snapshot, const MergedHistory *history)
{
    QList<Person> people;
    QHash<QString, qsizetype> known;
    // The first record of a login wins. Members are added before the history is read, so a
    // member's own record is kept over one from a pull request.
    const auto add = [&](const Person &person) {
        if (known.contains(person.login))
            return;
        known.insert(person.login, people.size());
        people.append(person);
    };
    if (snapshot)
        for (const Person &member : snapshot->members)
            add(member);

    QHash<QString, qint64> merged;
    if (history) {
        for (const MergedPullRequestFacts &pr : *history) {
            // Skips the whole pull request, so its reviewers are not added on its account either.
            if (pr.authorIsBot)
                continue;
            if (pr.author) {
                ++merged[pr.author->login];
                add(*pr.author);
            }
            // Reviewers come as bare logins, without name or picture, and reviewing does not raise
            // their merged count. They are added even when the author is missing.
            for (const QString &login : pr.reviewerLogins)
                add(Person { login, std::nullopt, std::nullopt });
        }
    }

    QList<PersonOption> rows;
    rows.reserve(people.size());
    for (const Person &person : std::as_const(people))
        rows.append(PersonOption { person, merged.value(person.login) });
    const QCollator collator = listCollator();
    std::sort(rows.begin(), rows.end(), [&](const PersonOption &a, const PersonOption &b) {
        // Sorted by what the row shows, so a person without a name is placed by login among the
        // names.
        return collator.compare(displayName(a.person), displayName(b.person)) < 0;
    });
    return rows;
}

QList<HiddenItem> hiddenItems(const OrgSnapshot *snapshot, const QSet<QString> &hiddenKeys)
{
    QList<HiddenItem> rows;
    if (!snapshot || hiddenKeys.isEmpty())
        return rows;
    QSet<QString> seen;
    const auto add = [&](const auto &item, QLatin1String kind) {
        // An id found in more than one list makes one row, from the first list that has it: open,
        // then merged, then issues.
        if (!hiddenKeys.contains(item.id) || seen.contains(item.id))
            return;
        seen.insert(item.id);
        // Number 12 in the repository "api" reads "api#12 · pull request".
        rows.append(HiddenItem { item.id, item.title,
            item.repo + QLatin1Char('#') + QString::number(item.number) + QStringLiteral(" \u00b7 ") + kind });
    };
    for (const PullRequest &pr : snapshot->openPullRequests)
        add(pr, QLatin1String("pull request"));
    for (const PullRequest &pr : snapshot->mergedPullRequests)
        add(pr, QLatin1String("pull request"));
    for (const Issue &issue : snapshot->issues)
        add(issue, QLatin1String("issue"));
    return rows;
}

// Strips spaces and tabs at the ends and keeps those inside: for "  my repo " start stops at 2 and
// end at 9, which leaves "my repo". Text of blanks alone becomes empty, and an empty filter lets
// each row pass.
QString trimmedFilter(const QString &typed)
{
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype start = 0;
    qsizetype end = typed.size();
    while (start < end && blank(typed.at(start)))
        ++start;
    while (end > start && blank(typed.at(end - 1)))
        --end;
    return typed.mid(start, end - start);
}

bool matches(const RepositoryOption &row, const QString &filter)
{
    return filter.isEmpty() || row.name.contains(filter, Qt::CaseInsensitive);
}

// The login is searched even when the row shows a name, so a person can be found by either.
bool matches(const PersonOption &row, const QString &filter)
{
    return filter.isEmpty() || row.person.login.contains(filter, Qt::CaseInsensitive)
        || displayName(row.person).contains(filter, Qt::CaseInsensitive);
}

} // namespace settingsrows
