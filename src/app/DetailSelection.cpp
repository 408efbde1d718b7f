/*
 * Both functions dispatch on the value the variant holds.
 */
#include "app/DetailSelection.h"

size_t qHash(const DetailSelection &selection, size_t seed)
{
    // Mixing in the index separates kinds whose fields hash alike.
    seed = qHashMulti(seed, selection.index());
    return std::visit([seed](const auto &value) { return qHash(value, seed); }, selection);
}

bool opensInDrawer(const DetailSelection &selection)
{
    return std::visit([](const auto &value) { return std::decay_t<decltype(value)>::opensInDrawer; }, selection);
}
