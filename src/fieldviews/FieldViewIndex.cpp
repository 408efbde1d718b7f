/*
 * Answers a field view page's repeated questions about one board and state from kept results. The
 * constructor fixes the list of issues, and the orders, values and pass flags all refer to an
 * issue by its position in that list, so it must not change afterwards; a changed history needs a
 * new index. viewIssues() and quickFilterValues() both start from passing(), which reads the
 * values valuesOf() keeps per key. The list of shared scopes is common to all indexes and has no
 * lock, so indexes must not be constructed concurrently.
 */
#include "fieldviews/FieldViewIndex.h"

#include "fieldviews/FieldViewModels.h"
#include "fieldviews/FieldViewPageRules.h"

#include <algorithm>

namespace {

// The scopes that living indexes took in, by what they were made from. Held weakly: a scope goes
// with the last index that holds it.
struct KeptScope
{
    const void *store = nullptr;
    QString org;
    quint64 revision = 0;
    const IssueHistory *history = nullptr;
    std::optional<qint64> projectNumber;
    FieldViewState state = FieldViewState::all;
    std::weak_ptr<const QList<IssueRecord>> issues;

    // The revision stands for the history's content, which is not compared: a history changed
    // under the same number would still match and give the old issues.
    bool matches(const FieldViewIndex::HistoryRevision &made, const IssueHistory *from, std::optional<qint64> project,
                 FieldViewState taken) const
    {
        return store == made.store && revision == made.revision && org == made.org && history == from
            && projectNumber == project && state == taken;
    }
};

std::vector<KeptScope> &keptScopes()
{
    static std::vector<KeptScope> kept;
    return kept;
}

} // namespace

FieldViewIndex::FieldViewIndex(std::optional<qint64> projectNumber, FieldViewState state, const IssueHistory *history,
                               std::shared_ptr<FieldContext> context, std::optional<HistoryRevision> revision)
    : m_context(std::move(context))
{
    std::vector<KeptScope> &kept = keptScopes();
    // Entries of scopes that no index holds any more are dropped only here, at the next
    // construction.
    std::erase_if(kept, [](const KeptScope &scope) { return scope.issues.expired(); });
    if (revision && history) {
        for (const KeptScope &scope : kept) {
            if (scope.matches(*revision, history, projectNumber, state)) {
                m_shared = scope.issues.lock();
                break;
            }
        }
    }
    // Reached when no living scope matched, or when there is no revision or history to match by;
    // such a list is not offered to other indexes. `context` must not be null, as it is
    // dereferenced here.
    if (!m_shared) {
        FieldView scope;
        scope.projectNumber = projectNumber;
        scope.state = state;
        m_shared = std::make_shared<const QList<IssueRecord>>(fieldviewmodels::selectedIssues(scope, history, *m_context));
        if (revision && history)
            kept.push_back({revision->store, revision->org, revision->revision, history, projectNumber, state, m_shared});
    }
    // A copy of the shared list: its records are not copied.
    m_issues = *m_shared;
}

// The reference stays good when later keys make the hash grow, since the hash holds pointers and
// the values themselves do not move.
const FieldViewIndex::KeyValues &FieldViewIndex::valuesOf(const FieldKey &key)
{
    if (const auto found = m_values.constFind(key); found != m_values.cend())
        return **found;
    auto made = std::make_shared<KeyValues>(fieldviewmodels::issueValues(key, m_issues, *m_context));
    return **m_values.insert(key, std::move(made));
}

std::vector<char> FieldViewIndex::passing(const QList<FieldFilter> &filters, const FieldKey *skipped)
{
    std::vector<char> passes(size_t(m_issues.size()), 1);
    for (const FieldFilter &filter : filters) {
        // Compared by key and not by filter id, so several filters on the skipped key are all left
        // out.
        if (filter.values.isEmpty() || (skipped && filter.key == *skipped))
            continue;
        const KeyValues &values = valuesOf(filter.key);
        // Names are looked up once per distinct value; the loop over issues then reads only flags.
        std::vector<char> accepted(size_t(values.ordered.size()));
        for (qsizetype at = 0; at < values.ordered.size(); ++at)
            accepted[size_t(at)] = filter.values.contains(values.ordered.at(at).name);
        for (size_t issue = 0; issue < passes.size(); ++issue) {
            if (!passes[issue])
                continue;
            // The places of issue i run from starts[i] up to starts[i + 1]. With starts {0, 2, 2,
            // 3}, places {0, 1, 1} and only value 1 accepted, issues 0 and 2 pass; issue 1 has an
            // empty range and fails. An issue must pass each filter, by any one of its values.
            const auto first = values.places.begin() + values.starts[issue];
            const auto last = values.places.begin() + values.starts[issue + 1];
            passes[issue] = std::any_of(first, last, [&accepted](qsizetype place) { return accepted[size_t(place)] != 0; });
        }
    }
    return passes;
}

QList<IssueRecord> FieldViewIndex::viewIssues(const QList<FieldFilter> &filters, const FieldSort &sort)
{
    for (qsizetype at = 0; at < m_selected.size(); ++at) {
        // Filters compare with their ids and in their order, so the same conditions rearranged
        // count as a new selection.
        if (m_selected.at(at).filters == filters && m_selected.at(at).sort == sort) {
            m_selected.move(at, m_selected.size() - 1);
            return m_selected.last().issues;
        }
    }
    // A sorted list's members taken in order are the same members sorted: the stable sort keeps
    // the history's order for ties, and leaving issues out keeps that too.
    if (m_sortedBy != sort) {
        // Orders the whole scope and not the filtered part, so a change of filters alone reuses
        // it.
        m_order = fieldviewmodels::sortedOrder(m_issues, sort, *m_context);
        m_sortedBy = sort;
    }
    const std::vector<char> passes = passing(filters, nullptr);
    QList<IssueRecord> out;
    for (const qsizetype at : m_order) {
        if (passes[size_t(at)])
            out.append(m_issues.at(at));
    }
    // The least recently asked goes first: after A, B, C, D and then A again, a new E drops B.
    if (m_selected.size() >= kSelectionsKept)
        m_selected.removeFirst();
    m_selected.append({filters, sort, out});
    return out;
}

QList<std::pair<FieldValue, int>> FieldViewIndex::quickFilterValues(const QList<FieldFilter> &filters, const FieldKey &key)
{
    // Leaving out the filters on `key` keeps its unticked values countable, while filters on other
    // keys still narrow the counts.
    const std::vector<char> passes = passing(filters, &key);
    const KeyValues &values = valuesOf(key);
    std::vector<int> counts(size_t(values.ordered.size()));
    for (size_t issue = 0; issue < passes.size(); ++issue) {
        if (!passes[issue])
            continue;
        // An issue with two values counts once under each, so the counts may add up to more than
        // the issues.
        for (qsizetype at = values.starts[issue]; at < values.starts[issue + 1]; ++at)
            ++counts[size_t(values.places[size_t(at)])];
    }
    QList<std::pair<FieldValue, int>> out;
    for (qsizetype at = 0; at < values.ordered.size(); ++at) {
        if (counts[size_t(at)] > 0)
            out.append({values.ordered.at(at), counts[size_t(at)]});
    }
    fieldviewpage::orderQuickFilterValues(out, key);
    return out;
}
