#pragma once

#include "boards/BoardModel.h"
#include "fieldviews/FieldView.h"
#include "fieldviews/IssueSignals.h"
#include "harness/HarnessModels.h"
#include "issues/IssueRecords.h"
#include "issues/IssueWorkflow.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

//! One value of a key for one issue: its name (none when the issue has no value) and its place
//! among the key's values.
struct FieldValue
{
    std::optional<QString> name;
    double order = 0;

    //! The entry of an issue without a value: no name, sorted after every real value.
    static const FieldValue noValue;
    //! The one list holding only noValue, shared so that issues without a value cost nothing.
    static const QList<FieldValue> &noValueList();

    bool isNoValue() const;

    //! By order first; equal orders by name as file names compare (case folded, numbers by value).
    friend bool operator<(const FieldValue &a, const FieldValue &b);
    friend bool operator>(const FieldValue &a, const FieldValue &b) { return b < a; }
    friend bool operator<=(const FieldValue &a, const FieldValue &b) { return !(b < a); }
    friend bool operator>=(const FieldValue &a, const FieldValue &b) { return !(a < b); }
    friend bool operator==(const FieldValue &, const FieldValue &) = default;
    friend size_t qHash(const FieldValue &value, size_t seed = 0)
    {
        // 0 and -0 are equal orders and must hash alike.
        return qHashMulti(seed, value.name.value_or(QString()), value.name.has_value(),
                          value.order == 0 ? 0.0 : value.order);
    }
};

//! What one computation of a view shares: the board, the workflow, one instant for every duration,
//! the history and the harness, and each issue's signals worked out once. Made for a computation
//! and dropped after it; used on one thread.
class FieldContext final
{
public:
    FieldContext(std::optional<qint64> board, IssueWorkflow workflow, QDateTime now,
                 const IssueHistory *history = nullptr, const HarnessIndex *harness = nullptr,
                 QTimeZone zone = QTimeZone::systemTimeZone());

    const std::optional<qint64> &board() const { return m_board; }
    const IssueWorkflow &workflow() const { return m_workflow; }
    const QDateTime &now() const { return m_now; }
    const IssueHistory *history() const { return m_history; }
    const HarnessIndex *harness() const { return m_harness; }
    const QTimeZone &zone() const { return m_zone; }

    //! The board record whose current option order single-select values follow; without it
    //! they keep the place stored at the last sync, which goes stale once options move.
    void setBoardRecord(const Board *board) { m_boardRecord = board; }
    const Board *boardRecord() const { return m_boardRecord; }

    //! The issue's signals, computed on first asking and kept by issue id for the context's life.
    const IssueSignals &signals(const IssueRecord &issue);

private:
    std::optional<qint64> m_board;
    IssueWorkflow m_workflow;
    QDateTime m_now;
    const IssueHistory *m_history;
    const HarnessIndex *m_harness;
    QTimeZone m_zone;
    const Board *m_boardRecord = nullptr;
    QHash<QString, IssueSignals> m_cache;
};

namespace fieldvalues {

//! The issue's values for `key`, never empty: noValue alone when it has none.
QList<FieldValue> fieldValues(const IssueRecord &issue, FieldContext &context, const FieldKey &key);

//! The bucket of a duration in seconds, 0 ("Under a day") to 5 ("Over a month").
int durationBucket(double seconds);
//! "Under a day", "1 to 3 days", "3 to 7 days", "1 to 2 weeks", "2 to 4 weeks", "Over a month".
QString durationBucketLabel(int bucket);

} // namespace fieldvalues
