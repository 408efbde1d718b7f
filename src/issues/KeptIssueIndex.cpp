/*
 * Turns the store's history into a latest-first filter index and swaps it in whole. rebuild()
 * takes a new generation number, then drops the index, builds it at once or hands a copy of the
 * history to a worker; take() installs the result and announces it. pool() and records() speak in
 * positions within the present index, so positions got before an indexChanged must not be used
 * after it.
 */
#include "issues/KeptIssueIndex.h"

#include "issues/IssueStore.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <limits>
#include <vector>

QList<const IssueRecord *> latestFirst(QList<const IssueRecord *> records)
{
    struct Dated
    {
        qint64 at;
        const IssueRecord *record;
    };
    std::vector<Dated> dated;
    dated.reserve(size_t(records.size()));
    for (const IssueRecord *record : std::as_const(records)) {
        const QDateTime &date = record->closedAt ? *record->closedAt : record->createdAt;
        dated.push_back(Dated{date.isValid() ? date.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min(), record});
    }
    // The stable sort with a strict comparison is what keeps equal dates in their given order.
    std::stable_sort(dated.begin(), dated.end(), [](const Dated &a, const Dated &b) { return a.at > b.at; });
    for (size_t i = 0; i < dated.size(); ++i)
        records[qsizetype(i)] = dated[i].record;
    return records;
}

bool IssuePoolRules::admits(const IssueRecord &record) const
{
    if (!IssueFilters::includes(state, record))
        return false;
    if (!showHidden && !hidden.isEmpty() && hidden.contains(record.id))
        return false;
    // An issue without assignees matches nobody, so any team leaves it out; a team set with no
    // members lets no issue through.
    return !team || std::any_of(record.assignees.cbegin(), record.assignees.cend(),
                                [this](const QString &login) { return team->contains(login); });
}

struct KeptIssueIndex::Indexed
{
    IssueHistory history;
    IssueFilterIndex index;
};

KeptIssueIndex::KeptIssueIndex(IssueStore &issues, QString org, QObject *parent)
    : QObject(parent)
    , m_issues(issues)
    , m_org(std::move(org))
{
    // An empty login is taken to concern every organisation.
    connect(&m_issues, &IssueStore::historyChanged, this, [this](const QString &login) {
        if (login.isEmpty() || login == m_org)
            rebuild();
    });
}

void KeptIssueIndex::setNames(IssueFilters::Names names)
{
    m_names = std::move(names);
    rebuild();
}

//! The history is only read here: a shared copy must not detach, or the pointers would lead into a
//! copy that is about to go.
KeptIssueIndex::Indexed KeptIssueIndex::indexHistory(IssueHistory history, const IssueFilters::Names &names)
{
    const IssueHistory &held = history;
    QList<const IssueRecord *> records;
    records.reserve(held.issues.size());
    for (const IssueRecord &record : held.issues)
        records.append(&record);
    IssueFilterIndex index(latestFirst(std::move(records)), names);
    // Moving the history hands over its list's storage without moving the records, so the
    // addresses the index holds stay good.
    return {std::move(history), std::move(index)};
}

void KeptIssueIndex::rebuild()
{
    // Counted before the early returns, so a worker still busy with an earlier history finds
    // another number even when the history has since vanished.
    const quint64 generation = ++m_generation;
    const IssueHistory *history = m_issues.history(m_org);
    if (!history) {
        // Nothing to wait for: the list empties at once.
        const std::optional<IssueHistory> previous = std::exchange(m_held, std::nullopt);
        // `previous` lives until the return, so receivers of the signal can still replace pointers
        // into the old records.
        m_index = {};
        ++m_revision;
        Q_EMIT indexChanged();
        return;
    }
    if (history->issues.size() <= indexInline) {
        take(indexHistory(*history, m_names));
        return;
    }
    auto *watcher = new QFutureWatcher<Indexed>(this);
    // Connected before setFuture(), so that a quick worker's finish is not missed.
    connect(watcher, &QFutureWatcher<Indexed>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation == m_generation)
            take(watcher->result());
    });
    // The worker reads only what it is handed; the watcher goes with this object, and with it the
    // result nobody waits for any more.
    watcher->setFuture(QtConcurrent::run(&KeptIssueIndex::indexHistory, *history, m_names));
}

void KeptIssueIndex::take(Indexed indexed)
{
    // The old records stay alive until whoever follows has worked everything out from the new ones.
    const std::optional<IssueHistory> previous = std::exchange(m_held, std::move(indexed.history));
    // Declared after `previous` and so destroyed before it: the old entries go before the records
    // they point at.
    const IssueFilterIndex previousIndex = std::exchange(m_index, std::move(indexed.index));
    // Raised before the signal, so a receiver that reads revision() sees the new number.
    ++m_revision;
    Q_EMIT indexChanged();
}

QList<int> KeptIssueIndex::pool(const IssuePoolRules &rules,
                                const std::function<bool(const IssueFilterIndex::Entry &)> &keep) const
{
    QList<int> entries;
    const QList<IssueFilterIndex::Entry> &all = m_index.entries();
    // Walking upwards keeps the latest first: if entries 1 and 3 of five pass, the result is {1,
    // 3}. `keep` is asked only about entries the rules admit.
    for (qsizetype i = 0; i < all.size(); ++i)
        if (rules.admits(*all.at(i).record) && (!keep || keep(all.at(i))))
            entries.append(int(i));
    return entries;
}

QList<const IssueRecord *> KeptIssueIndex::records(const QList<int> &entries) const
{
    QList<const IssueRecord *> out;
    out.reserve(entries.size());
    const QList<IssueFilterIndex::Entry> &all = m_index.entries();
    for (int at : entries)
        out.append(all.at(at).record);
    return out;
}
