#include "issues/IssueTree.h"

#include "foundation/TextNumbers.h"

#include <algorithm>

namespace {

using Records = std::vector<const IssueRecord *>;

//! The first place in `[from, end)` of `records` (in id order) whose id is not before `id`: steps
//! of 1, 2, 4… from `from` until one passes it, then a binary search within the last step.
qsizetype gallopTo(const Records &records, qsizetype from, QStringView id)
{
    const auto end = qsizetype(records.size());
    const auto before = [&](qsizetype at) { return QStringView(records[size_t(at)]->id) < id; };
    qsizetype step = 1;
    qsizetype low = from;
    while (end - low > step && before(low + step - 1)) {
        low += step;
        step *= 2;
    }
    qsizetype high = std::min(low + step, end);
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        if (before(middle))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

} // namespace

IssueTree::IssueTree(const IssueHistory &history)
    : m_history(history)
{
    findFamilies();
    placeFamilies();
}

IssueTree::IssueTree(const IssueHistory &changed, std::shared_ptr<const Shape> shape)
    : m_history(changed)
    , m_shape(std::move(shape))
{
    if (m_shape && m_shape->recordCount == m_history.issues.size())
        collectRecords();
    else
        findFamilies();
    placeFamilies();
}

void IssueTree::collectRecords()
{
    m_records.reserve(size_t(m_history.issues.size()));
    for (const IssueRecord &record : std::as_const(m_history.issues))
        m_records.push_back(&record);
}

void IssueTree::findFamilies()
{
    // The records and the sub-issues by parent id, the parents numbered in the order first met, in
    // one walk of the map: each record is visited once.
    m_records.clear();
    m_records.reserve(size_t(m_history.issues.size()));
    TextNumbers parents(4096);
    std::vector<std::vector<qsizetype>> children;
    for (const IssueRecord &record : std::as_const(m_history.issues)) {
        const auto at = qsizetype(m_records.size());
        m_records.push_back(&record);
        if (!record.parentID)
            continue;
        const int number = parents.number(*record.parentID);
        if (size_t(number) == children.size())
            children.emplace_back();
        children[size_t(number)].push_back(at);
    }
    auto shape = std::make_shared<Shape>();
    shape->recordCount = qsizetype(m_records.size());
    // The parents looked up in the order of their ids, each search starting where the one before
    // it ended: parents lie a few records apart, so each takes a few comparisons near the last.
    std::vector<int> byId(children.size());
    for (size_t number = 0; number < children.size(); ++number)
        byId[number] = int(number);
    std::sort(byId.begin(), byId.end(), [&parents](int a, int b) { return parents.text(a) < parents.text(b); });
    std::vector<qsizetype> parentAt(children.size(), -1);
    qsizetype from = 0;
    for (const int number : byId) {
        const QStringView id = parents.text(number);
        from = gallopTo(m_records, from, id);
        if (from < qsizetype(m_records.size()) && QStringView(m_records[size_t(from)]->id) == id)
            parentAt[size_t(number)] = from;
    }
    for (size_t number = 0; number < children.size(); ++number)
        if (parentAt[number] >= 0)
            shape->families.push_back(Shape::Places{parentAt[number], std::move(children[number])});
    m_shape = std::move(shape);
}

void IssueTree::placeFamilies()
{
    m_families.reserve(m_shape->families.size());
    for (const Shape::Places &places : m_shape->families) {
        Family &family = m_families.emplace_back();
        family.parent = m_records[size_t(places.parent)];
        family.children.reserve(places.children.size());
        for (const qsizetype at : places.children)
            family.children.push_back(m_records[size_t(at)]);
    }
}
