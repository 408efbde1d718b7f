#pragma once

#include "foundation/Describe.h"

#include <QHashFunctions>
#include <QString>

//! A metric drill-down list: which list, for whom, and what it is called. The delivery numbers
//! fill in the kinds; pages only compare and title it.
struct MetricDrill
{
    QString kind;
    //! The person of a per-person list ("personStats"), else empty.
    QString login;
    QString title;

    friend bool operator==(const MetricDrill &, const MetricDrill &) = default;
};
inline size_t qHash(const MetricDrill &drill, size_t seed = 0)
{
    return qHashMulti(seed, drill.kind, drill.login, drill.title);
}

//! A metric drill-down opened as a page.
struct MetricDrillSelection
{
    MetricDrill drill;

    static constexpr bool opensInDrawer = false;
    QString describe() const { return describeAs(QStringLiteral("Metric"), drill.title); }

    friend bool operator==(const MetricDrillSelection &, const MetricDrillSelection &) = default;
    friend size_t qHash(const MetricDrillSelection &selection, size_t seed = 0)
    {
        return qHash(selection.drill, seed);
    }
};
