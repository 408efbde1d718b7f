/*
 * Turns pull requests into case-folded texts so that a search is a substring test for each word,
 * and works out the order they are listed in. PullRequestSearchIndex::update() joins the two
 * lists, keeps or makes each text, then sorts positions in the joined list by time. Texts and
 * orders are addressed by those positions, so they hold until the next update. Texts carry over
 * between updates through entries keyed by id.
 */
#include "pullrequests/PullRequestSearchIndex.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace pullrequestsearch {

QStringList words(const QString &search)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QStringList split = search.split(space, Qt::SkipEmptyParts);
    for (QString &word : split)
        word = word.toCaseFolded();
    return split;
}

QString text(const PullRequest &pull)
{
    QString joined;
    joined.reserve(pull.title.size() + pull.repo.size() + 128);
    const auto add = [&joined](const QString &part) { joined.append(part).append(u'\n'); };
    add(pull.title);
    add(pull.repo);
    // "#N" holds "N", so the bare number needs no text of its own.
    joined.append(u'#').append(QString::number(pull.number)).append(u'\n');
    const auto addPerson = [&add](const Person &person) {
        add(person.login);
        if (person.name && !person.name->isEmpty() && *person.name != person.login)
            add(*person.name);
    };
    if (pull.author)
        addPerson(*pull.author);
    for (const QList<Person> *list : {&pull.assignees, &pull.requestedReviewers, &pull.reviewers})
        for (const Person &person : *list)
            addPerson(person);
    return std::move(joined).toCaseFolded();
}

bool matches(const QStringList &words, const QString &text)
{
    // An empty word list gives true, so a blank search keeps everything. Words match as
    // substrings: "#12" is found in a text holding "#123".
    return std::all_of(words.cbegin(), words.cend(), [&text](const QString &word) { return text.contains(word); });
}

} // namespace pullrequestsearch

namespace {

bool samePeople(const QList<Person> &a, const QList<Person> &b)
{
    // With both ends given, std::equal also compares the lengths. The order counts too: the same
    // people listed in another order get their text made again.
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                      [](const Person &x, const Person &y) { return x.login == y.login && x.name == y.name; });
}

//! Whether the two give the same searched text.
bool sameTexts(const PullRequest &a, const PullRequest &b)
{
    // This comparison has to cover every field text() reads; one added there but not here would
    // leave an outdated text in use.
    const auto sameAuthor = [&] {
        if (a.author.has_value() != b.author.has_value())
            return false;
        return !a.author || (a.author->login == b.author->login && a.author->name == b.author->name);
    };
    return a.number == b.number && a.title == b.title && a.repo == b.repo && sameAuthor() && samePeople(a.assignees, b.assignees)
        && samePeople(a.requestedReviewers, b.requestedReviewers) && samePeople(a.reviewers, b.reviewers);
}

} // namespace

void PullRequestSearchIndex::update(const QList<const PullRequest *> &open, const QList<const PullRequest *> &merged,
                                    std::shared_ptr<const void> owner)
{
    // The pull requests of the last update stay alive until this one is done: they are compared.
    const std::shared_ptr<const void> previous = std::exchange(m_owner, std::move(owner));
    const quint64 update = ++m_updates;
    m_pulls = open + merged;
    m_texts.clear();
    m_texts.reserve(m_pulls.size());
    m_made = 0;
    m_entries.reserve(m_pulls.size());
    qsizetype seen = 0;
    for (const PullRequest *pull : std::as_const(m_pulls)) {
        // An id not seen before gets a default entry, with a null pull and update 0. The counter
        // is already at least 1 here, so a new entry is not taken for a repeat.
        Entry &entry = m_entries[pull->id];
        if (entry.update == update) {
            // Listed twice (open and merged): the same text.
            m_texts.append(entry.text);
            continue;
        }
        // Counts distinct ids: A, B, A gives 2.
        ++seen;
        // The same address is taken as unchanged without a look at its fields, so a pull request
        // must not be edited in place between updates. For another address the earlier object is
        // read, so it must still be alive.
        if (!entry.pull || (entry.pull != pull && !sameTexts(*entry.pull, *pull))) {
            entry.text = pullrequestsearch::text(*pull);
            ++m_made;
        }
        entry.pull = pull;
        entry.update = update;
        m_texts.append(entry.text);
    }
    // Every id seen has an entry, so equal counts mean no entry is left over and the sweep can be
    // skipped.
    if (seen != m_entries.size())
        m_entries.removeIf([update](const QHash<QString, Entry>::iterator &it) { return it->update != update; });

    m_openOrder.clear();
    m_mergedOrder.clear();
    for (qsizetype position = 0; position < m_pulls.size(); ++position)
        (m_pulls[position]->mergedAt ? m_mergedOrder : m_openOrder).append(position);
    // Compared as numbers: a key of the page sorts nothing, but the workload's change sorts them all.
    QList<qint64> times(m_pulls.size());
    for (qsizetype position = 0; position < m_pulls.size(); ++position) {
        const PullRequest &pull = *m_pulls[position];
        const QDateTime &time = pull.mergedAt ? *pull.mergedAt : pull.updatedAt;
        // The lowest value puts a pull request without a valid time last.
        times[position] = time.isValid() ? time.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    }
    const auto newestFirst = [&times](qsizetype a, qsizetype b) { return times[a] > times[b]; };
    // A stable sort keeps list order on ties: times 5, 9, 9 give positions 1, 2, 0.
    std::stable_sort(m_openOrder.begin(), m_openOrder.end(), newestFirst);
    std::stable_sort(m_mergedOrder.begin(), m_mergedOrder.end(), newestFirst);
}
