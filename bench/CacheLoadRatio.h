#pragma once

// What the cache-loading benchmarks share: a cache file read and decoded as a store's worker reads
// it, and each load timed beside a bare parse of the same bytes, outside the benchmark's own
// timing, so that a busy machine slows both alike. ratio_vs_bare is the loads' time over the
// parses'.

#include "LargeWorld.h"
#include "foundation/Files.h"
#include "foundation/Json.h"

#include <QByteArray>
#include <QString>

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdlib>

#include <chrono>
#include <limits>
#include <optional>

//! Large arrays and objects decoded on one thread for as long as it lives, for the share of a load
//! that decoding on several threads saves.
class OneThreadDecoding final
{
public:
    OneThreadDecoding()
        : m_previous(json::setParallelFrom(std::numeric_limits<std::size_t>::max()))
    {
    }
    ~OneThreadDecoding() { json::setParallelFrom(m_previous); }
    OneThreadDecoding(const OneThreadDecoding &) = delete;
    OneThreadDecoding &operator=(const OneThreadDecoding &) = delete;

private:
    std::size_t m_previous;
};

//! The file at `path` read with room to be parsed in place, as the stores read their caches, and
//! decoded as a T; none when it is gone.
template <class T>
std::optional<T> readAndDecode(const QString &path)
{
    std::optional<QByteArray> bytes = files::readIfPresent(path, json::roomForParse);
    if (!bytes)
        return std::nullopt;
    return json::decode<T>(*bytes);
}

//! A bare simdjson parse of `bytes` with a parser that keeps its buffers from one parse to the
//! next: the floor every load is measured against. (The codec gives a large document's buffers
//! back after it, so its own parse would count their allocation in the floor.)
inline void bareParse(const QByteArray &bytes)
{
    static simdjson::dom::parser parser;
    auto parsed = parser.parse(bytes.constData(), size_t(bytes.size()), bytes.capacity() - bytes.size() < qsizetype(simdjson::SIMDJSON_PADDING));
    if (parsed.error())
        std::abort();
    benchmark::DoNotOptimize(parsed.value_unsafe());
}

//! The baseline benchmark: a bare parse of `bytes`, with no records made.
inline void runBareParse(benchmark::State &state, const QByteArray &bytes)
{
    for (auto _ : state)
        bareParse(bytes);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

//! The clocks of one load benchmark: a bare parse beside each load, and the loads themselves.
class BareParseRatio final
{
public:
    BareParseRatio(benchmark::State &state, const QByteArray &bytes)
        : m_state(state)
        , m_bytes(bytes)
    {
    }

    //! A bare parse of the bytes, timed with the benchmark's own timing paused.
    void parseBeside()
    {
        m_state.PauseTiming();
        const auto start = Clock::now();
        bareParse(m_bytes);
        m_bareSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        m_state.ResumeTiming();
    }

    //! Runs `load` on the load's clock and gives back what it returns.
    template <class Load>
    auto timeLoad(Load load)
    {
        const auto start = Clock::now();
        auto loaded = load();
        m_loadSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        return loaded;
    }

    //! The bytes processed and ratio_vs_bare, once the iterations have run.
    void report()
    {
        m_state.SetBytesProcessed(m_state.iterations() * m_bytes.size());
        m_state.counters["ratio_vs_bare"] = m_bareSeconds > 0 ? m_loadSeconds / m_bareSeconds : 0;
    }

private:
    using Clock = std::chrono::steady_clock;
    benchmark::State &m_state;
    const QByteArray &m_bytes;
    double m_bareSeconds = 0;
    double m_loadSeconds = 0;
};

//! The file at `path` as a store reads it (with room to be parsed in place); the benchmark fails
//! without one.
inline QByteArray cacheBytes(const QString &path)
{
    std::optional<QByteArray> bytes = files::readIfPresent(path);
    if (!bytes)
        benchFail(QStringLiteral("no cache file at %1").arg(path));
    json::reserveForParse(*bytes);
    return std::move(*bytes);
}

//! What a store's worker does with a cache file, timed beside a bare parse: read `path` and decode a
//! T, of which `size` must count `expected` records.
template <class T, class Size>
void runDecodeLoads(benchmark::State &state, const QString &path, const QByteArray &bytes, qsizetype expected, Size size)
{
    BareParseRatio ratio(state, bytes);
    for (auto _ : state) {
        ratio.parseBeside();
        std::optional<T> decoded = ratio.timeLoad([&path] { return readAndDecode<T>(path); });
        if (!decoded || size(*decoded) != expected) {
            state.SkipWithError("the cache file went away or decoded a different number of records");
            break;
        }
        benchmark::DoNotOptimize(decoded);
        state.PauseTiming();
        decoded.reset(); // freeing is not loading
        state.ResumeTiming();
    }
    ratio.report();
}

//! A store's whole load, timed beside a bare parse: a fresh store from `make` (not timed) loads its
//! cache, and `load` gives how many records it then holds, which must be `expected`.
template <class Make, class Load>
void runStoreLoads(benchmark::State &state, const QByteArray &bytes, qsizetype expected, Make make, Load load)
{
    BareParseRatio ratio(state, bytes);
    for (auto _ : state) {
        ratio.parseBeside();
        state.PauseTiming();
        auto store = make();
        state.ResumeTiming();
        const qsizetype held = ratio.timeLoad([&store, &load] { return load(*store); });
        if (held != expected) {
            state.SkipWithError("the store did not load the cached history");
            break;
        }
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    ratio.report();
}
