// An organisation's issue history, read as the issue store reads its cache file at start-up, and
// the tree of parents and sub-issues the store makes of it.
#include "FuzzCheck.h"

#include "issues/IssueRecords.h"
#include "issues/IssueTree.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace {

std::vector<QString> idsOf(const IssueTree &tree)
{
    std::vector<QString> ids;
    for (const IssueRecord *record : tree.records())
        ids.push_back(record->id);
    return ids;
}

// Every record once, in the map's order; each family's parent and children are records of the
// tree, the children in that order and each naming its parent; made again from its own shape (as
// after a change in place) the tree is the same.
void checkTree(const IssueHistory &history)
{
    const IssueTree tree(history);
    const auto &records = tree.records();
    fuzz::check(qsizetype(records.size()) == history.issues.size(), "the tree lost or added records");
    std::unordered_map<const IssueRecord *, std::size_t> places;
    for (std::size_t i = 0; i < records.size(); ++i)
        places.emplace(records[i], i);
    fuzz::check(places.size() == records.size(), "a record twice in the tree");

    // Only a history whose keys are its records' ids (the only kind the store writes) promises
    // the families; a file that says otherwise must still read without harm.
    const bool keyedById = std::all_of(history.issues.keyValueBegin(), history.issues.keyValueEnd(),
                                       [](const auto &entry) { return entry.first == entry.second.id; });
    qsizetype children = 0;
    for (const IssueTree::Family &family : tree.families()) {
        fuzz::check(places.contains(family.parent), "a family's parent is not a record of the tree");
        std::optional<std::size_t> previous;
        for (const IssueRecord *child : family.children) {
            const auto place = places.find(child);
            fuzz::check(place != places.end(), "a child is not a record of the tree");
            fuzz::check(!previous || place->second > *previous, "a family's children out of order");
            previous = place->second;
            if (keyedById)
                fuzz::check(child->parentID == family.parent->id, "a child under another parent", child->id.toUtf8());
            ++children;
        }
    }
    if (keyedById) {
        qsizetype expected = 0;
        for (const IssueRecord &record : history.issues) {
            if (record.parentID && history.issues.contains(*record.parentID))
                ++expected;
        }
        fuzz::check(children == expected, "sub-issues of parents in the history left out of their families");
    }

    const IssueTree again(history, tree.shape());
    fuzz::check(idsOf(again) == idsOf(tree), "the tree made from its shape has other records");
    fuzz::check(again.families().size() == tree.families().size(), "the tree made from its shape has other families");
    for (std::size_t i = 0; i < again.families().size(); ++i) {
        const IssueTree::Family &a = again.families()[i];
        const IssueTree::Family &b = tree.families()[i];
        fuzz::check(a.parent->id == b.parent->id && a.children.size() == b.children.size(),
                    "the tree made from its shape has another family");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray input = fuzz::bytes(data, size);
    // The store gives the parser room behind the bytes; that path reads differently.
    json::reserveForParse(input);
    if (const auto history = fuzz::decodeStored<IssueHistory>(input))
        checkTree(*history);
    return 0;
}
