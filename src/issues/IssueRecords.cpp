#include "issues/IssueRecords.h"

#include <QAnyStringView>
#include <QUtf8StringView>

#include <map>

bool IssueRecord::isCompleted() const
{
    return closedAt && stateReason == u"COMPLETED";
}

bool IssueRecord::isNotPlanned() const
{
    return closedAt && (stateReason == u"NOT_PLANNED" || stateReason == u"DUPLICATE");
}

const IssueProjectFields *IssueRecord::fieldsInProject(qint64 projectNumber) const
{
    for (const IssueProjectFields &fields : projectFields) {
        if (fields.projectNumber == projectNumber)
            return &fields;
    }
    return nullptr;
}

IssueProjectFields *IssueRecord::fieldsInProject(qint64 projectNumber)
{
    for (IssueProjectFields &fields : projectFields) {
        if (fields.projectNumber == projectNumber)
            return &fields;
    }
    return nullptr;
}

void IssuesById::decode(const json::Value &v, QMap<QString, IssueRecord> &out) const
{
    // Built as a std::map, which takes keys and records by moving them, and handed over whole. A
    // history written from a sorted map comes in order, so each id goes at the end.
    std::map<QString, IssueRecord> issues;
    for (const json::Member &member : v.members()) {
        IssueRecord record;
        json::Codec<IssueRecord>::decode(member.value, record);
        const QUtf8StringView key(member.key.data(), qsizetype(member.key.size()));
        QString id = QAnyStringView::equal(key, record.id) ? record.id : key.toString();
        issues.insert_or_assign(issues.cend(), std::move(id), std::move(record));
    }
    out = QMap<QString, IssueRecord>(std::move(issues));
}
