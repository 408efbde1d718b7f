#include "investments/InvestmentBalance.h"

namespace investmentscope {

QString text(InvestmentBalance::Scope scope)
{
    switch (scope) {
    case InvestmentBalance::Scope::Completed:
        return QStringLiteral("Completed");
    case InvestmentBalance::Scope::InProgress:
        return QStringLiteral("In progress");
    case InvestmentBalance::Scope::Backlog:
        return QStringLiteral("Backlog");
    case InvestmentBalance::Scope::All:
        return QStringLiteral("All");
    }
    return {};
}

std::optional<InvestmentBalance::Scope> fromText(const QString &text)
{
    for (const InvestmentBalance::Scope scope : all) {
        if (investmentscope::text(scope) == text)
            return scope;
    }
    return std::nullopt;
}

bool includesCompleted(InvestmentBalance::Scope scope)
{
    return scope == InvestmentBalance::Scope::Completed || scope == InvestmentBalance::Scope::All;
}

} // namespace investmentscope

size_t qHash(const InvestmentBalance::Key &key, size_t seed) noexcept
{
    const QtPrivate::QHashCombine combine;
    seed = combine(seed, key.category.has_value());
    return key.category ? qHash(*key.category, seed) : seed;
}

size_t qHash(const InvestmentBalance::Drill &drill, size_t seed) noexcept
{
    const QtPrivate::QHashCombine combine;
    seed = qHash(drill.key, seed);
    seed = combine(seed, int(drill.scope));
    seed = combine(seed, drill.range.start);
    seed = combine(seed, drill.range.end);
    seed = combine(seed, int(drill.period));
    seed = combine(seed, drill.bucket.has_value());
    if (drill.bucket)
        seed = combine(seed, *drill.bucket);
    return combine(seed, drill.title);
}
