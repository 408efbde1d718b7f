#pragma once

// What the benchmarks that time work beside a floor share: each iteration times the work and, with
// the benchmark's clock paused, a floor measured in the same run, so a busy machine slows both
// alike. The medians and their ratio become counters and one line printed at the end.

#include <QString>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace floorratio {

inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

//! The floor of the work over an issue history: one pass over its records (values or pointers),
//! comparing one string with each title.
template <typename Records>
double titleScanFloor(const Records &records)
{
    static const QString probe = QStringLiteral("Fix the login flow when paging");
    const auto start = std::chrono::steady_clock::now();
    qsizetype equal = 0;
    for (const auto &record : records) {
        if constexpr (std::is_pointer_v<std::decay_t<decltype(record)>>)
            equal += record->title == probe ? 1 : 0;
        else
            equal += record.title == probe ? 1 : 0;
    }
    benchmark::DoNotOptimize(equal);
    return secondsSince(start);
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
    return values[values.size() / 2];
}

//! One line per timed piece of work: "<what>: median M ms, Rx the floor (F ms) over <over>; a frame
//! is 16 ms".
class Summaries
{
public:
    void report(benchmark::State &state, const std::vector<double> &times, const std::vector<double> &floors,
                const char *what, const QString &over)
    {
        const double ms = median(times) * 1e3;
        const double floorMs = median(floors) * 1e3;
        const double ratio = floorMs > 0 ? ms / floorMs : 0;
        state.counters["median_ms"] = ms;
        state.counters["floor_median_ms"] = floorMs;
        state.counters["ratio"] = ratio;
        m_lines[what] = QStringLiteral("%1: median %2 ms, %3x the floor (%4 ms) over %5; a frame is 16 ms")
                            .arg(QString::fromLatin1(what))
                            .arg(ms, 0, 'f', 2)
                            .arg(ratio, 0, 'f', 1)
                            .arg(floorMs, 0, 'f', 3)
                            .arg(over);
    }

    void print() const
    {
        for (const auto &[what, line] : m_lines)
            std::printf("%s\n", qPrintable(line));
    }

private:
    std::map<std::string, QString> m_lines;
};

//! The floor is timed beside each of the first this many iterations, then beside one in this many:
//! work of a few microseconds runs hundreds of thousands of iterations, and timing a floor of
//! milliseconds beside each of them took most of a run while adding nothing to its median.
inline constexpr std::size_t floorsBesideEach = 100;

//! Times `work` once per iteration and, with the benchmark's clock paused, `floor` (which returns
//! its own seconds) beside the first floorsBesideEach iterations and one in floorsBesideEach after
//! them, then reports both medians under `what` over `over`.
template <typename Work, typename Floor>
void timedAgainstFloor(benchmark::State &state, Summaries &summaries, Work work, Floor floor, const char *what,
                       const QString &over)
{
    std::vector<double> times;
    std::vector<double> floors;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(secondsSince(start));
        if (times.size() <= floorsBesideEach || times.size() % floorsBesideEach == 0) {
            state.PauseTiming();
            floors.push_back(floor());
            state.ResumeTiming();
        }
    }
    summaries.report(state, times, floors, what, over);
}

} // namespace floorratio
