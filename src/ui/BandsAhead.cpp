/*
 * Pure arithmetic on bands, with no state of its own: near turns the part in sight into three band
 * ranges, which may overlap, and next searches them for the closest band its caller wants.
 */
#include "ui/BandsAhead.h"

#include <algorithm>
#include <cmath>

namespace bandsahead {

QList<std::pair<int, int>> near(const Bands &bands, const QRect &sight)
{
    if (sight.isEmpty() || bands.count <= 0 || bands.height <= 0)
        return {};
    const int last = bands.count - 1;
    const int end = bands.extent;
    const int screen = std::max(sight.height(), bands.height);
    const auto range = [&](int from, int to) {
        const auto band = [&](int y) { return std::clamp((y - bands.top) / bands.height, 0, last); };
        return std::pair{band(std::max(bands.top, from)), band(std::max(bands.top, to))};
    };
    // With 50 bands of 100 from 0, an extent of 5000 and a sight of 1000 to 1399, this gives 6 to
    // 17, 0 to 3 and 46 to 49.
    return {range(sight.top() - screen, sight.bottom() + screen), range(bands.top, bands.top + screen - 1),
            range(end - screen, end - 1)};
}

bool within(const QList<std::pair<int, int>> &ranges, int band)
{
    return std::any_of(ranges.cbegin(), ranges.cend(), [band](const auto &range) { return band >= range.first && band <= range.second; });
}

int next(const Bands &bands, const QRect &sight, const std::function<bool(int band)> &wanted)
{
    const double middle = sight.center().y();
    int nearest = -1;
    double distance = 0;
    for (const auto &[first, last] : near(bands, sight))
        for (int band = first; band <= last; ++band) {
            const double away = std::abs(bands.top + (band + 0.5) * bands.height - middle);
            // The caller is asked only about a band closer than the best so far; on a tie the one
            // found first stays.
            if ((nearest < 0 || away < distance) && wanted(band)) {
                nearest = band;
                distance = away;
            }
        }
    return nearest;
}

} // namespace bandsahead
