/*
 * Maps the sidebar's issue lists to raw texts and back, the way back by trying rawValue on each
 * list.
 */
#include "issues/IssueLists.h"

namespace issuelists {

QString rawValue(IssueList list)
{
    return list == IssueList::All ? QStringLiteral("All") : QStringLiteral("Not on a board");
}

std::optional<IssueList> fromRawValue(QStringView raw)
{
    for (IssueList list : all())
        if (raw == rawValue(list))
            return list;
    return std::nullopt;
}

const QList<IssueList> &all()
{
    // A list left out here is never found by fromRawValue.
    static const QList<IssueList> lists{IssueList::All, IssueList::NotOnBoard};
    return lists;
}

} // namespace issuelists
