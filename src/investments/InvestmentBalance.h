#pragma once

#include "flow/Granularity.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QString>
#include <QUuid>

#include <optional>

//! How an organisation's issue work divides between its investment categories. So far only the
//! values that name one list of it: which category, which part of the balance, and which range and
//! period it was cut from; the balance itself grows here.
struct InvestmentBalance
{
    //! Which category a share or an issue belongs to: one of the configuration's, or none.
    struct Key
    {
        //! The category's id; none for the issues no category claims.
        std::optional<QUuid> category;

        static Key of(const QUuid &id) { return Key{id}; }
        static Key uncategorised() { return Key{}; }
        bool isUncategorised() const { return !category.has_value(); }

        friend bool operator==(const Key &, const Key &) = default;
    };

    //! Which part of the balance a list shows. Its text is its label and its stored form.
    enum class Scope : quint8 { Completed, InProgress, Backlog, All };

    //! A date interval: its start and end instants.
    struct Range
    {
        QDateTime start;
        QDateTime end;

        friend bool operator==(const Range &, const Range &) = default;
    };

    //! The identity of one drill-down list of the balance. `title` is composed by whoever opens it,
    //! and counts like every other field: two drills that differ only in their titles differ.
    struct Drill
    {
        Key key;
        Scope scope = Scope::Completed;
        //! The range of the balance.
        Range range;
        Granularity period = Granularity::Week;
        //! The start of the chosen period; none for the whole range.
        std::optional<QDateTime> bucket;
        QString title;

        friend bool operator==(const Drill &, const Drill &) = default;
    };
};

namespace investmentscope {

inline const QList<InvestmentBalance::Scope> all{InvestmentBalance::Scope::Completed,
                                                 InvestmentBalance::Scope::InProgress,
                                                 InvestmentBalance::Scope::Backlog, InvestmentBalance::Scope::All};

//! "Completed", "In progress", "Backlog", "All".
QString text(InvestmentBalance::Scope scope);
//! Only an exact text gives a scope.
std::optional<InvestmentBalance::Scope> fromText(const QString &text);
//! The two scopes that show the period buckets: completed and all.
bool includesCompleted(InvestmentBalance::Scope scope);

} // namespace investmentscope

//! By value: the category's id, or a mark of its own for the uncategorised key.
size_t qHash(const InvestmentBalance::Key &key, size_t seed = 0) noexcept;
//! The six fields in order: key, scope, range, period, bucket, title.
size_t qHash(const InvestmentBalance::Drill &drill, size_t seed = 0) noexcept;
