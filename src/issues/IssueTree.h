#pragma once

#include "issues/IssueRecords.h"

#include <memory>
#include <vector>

//! An issue history's records in the order of their ids, and its sub-issues by parent: made once
//! per history revision (the issue store keeps the latest) so that what asks for parents and their
//! children (the epics) neither walks the whole map nor searches it for each parent. Keeps a copy
//! of the history, sharing its records, so what it points to stays valid and unchanged for as long
//! as it lives, whatever the store does meanwhile; it can go to a worker.
class IssueTree
{
public:
    //! A parent the history holds, with its sub-issues in the order of their ids.
    struct Family
    {
        const IssueRecord *parent = nullptr;
        std::vector<const IssueRecord *> children;
    };

    //! Where each family's records are in records(): what changes in place (labels, board moves,
    //! field values) leave as they were, since no record comes, goes or changes its id or parent.
    struct Shape
    {
        struct Places
        {
            qsizetype parent = 0;
            std::vector<qsizetype> children;
        };
        qsizetype recordCount = 0;
        std::vector<Places> families;
    };

    explicit IssueTree(const IssueHistory &history);
    //! The tree of `changed`, a later revision of the history `shape` was found in whose records
    //! only changed in place: only where the records now are is read again. Made afresh when the
    //! record count says otherwise.
    IssueTree(const IssueHistory &changed, std::shared_ptr<const Shape> shape);

    //! The history as given.
    const IssueHistory &history() const { return m_history; }
    //! Every record, in the order of the ids (the map's).
    const std::vector<const IssueRecord *> &records() const { return m_records; }
    //! Each parent the history holds, in the order a walk of the records in id order first meets it
    //! as a parent; a parent outside the history (another organisation's) has none.
    const std::vector<Family> &families() const { return m_families; }
    const std::shared_ptr<const Shape> &shape() const { return m_shape; }

private:
    //! Lists the records alone (the families known already).
    void collectRecords();
    //! Lists the records and finds the families.
    void findFamilies();
    void placeFamilies();

    IssueHistory m_history;
    std::vector<const IssueRecord *> m_records;
    std::shared_ptr<const Shape> m_shape;
    std::vector<Family> m_families;
};
