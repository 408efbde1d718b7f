// A change of an organisation's settings while its team's settings live in the harness, as a field
// view's layout switch or chip pick stores one: the main thread's share of it, the change's own
// turn and the turn after it (what the change queued), in processor and in wall time. The edits not
// yet committed are kept on disk by a write that syncs the file and its folder: that wait shows in
// wall time only, and swings with what the disk is doing. Each round changes the setting to another
// value than the harness holds, so every round has a file to write.
#include "LargeWorld.h"

#include "app/FeatureSlices.h"
#include "foundation/Files.h"
#include "foundation/Json.h"
#include "github/AuthStore.h"
#include "harness/HarnessConfig.h"
#include "harness/HarnessStore.h"
#include "org/OrgConfigStore.h"
#include "platform/Preferences.h"
#include "storage/UserDatabase.h"
#include "teamdata/TeamDataStore.h"
#include "teamdata/TeamFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

namespace {

const QString org = QStringLiteral("acme");
const HarnessConfig harnessConfig{QStringLiteral("acme/harness"), std::nullopt, std::nullopt, {}};

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

//! The stores as the application wires them, over a harness whose cached index holds the team's
//! exclusions file.
struct Stores
{
    Stores()
    {
        configs.addSlices(features::registerSlices);
        configs.update(org, [](OrgConfig &config) { config.set(HarnessSettings{harnessConfig, {}}); });
        HarnessIndex index;
        index.parserVersion = HarnessIndex::currentParserVersion;
        index.repo = harnessConfig.repo;
        index.branch = QStringLiteral("main");
        index.commit = QStringLiteral("c0ffee");
        index.fetchedAt = QDateTime::currentDateTimeUtc();
        OrgConfig shared;
        shared.excludedRepos = NameSet{QStringLiteral("acme/old")};
        index.dataFiles = QList<HarnessDataFile>{
            {teamfiles::exclusionsPath, QStringLiteral("s-exclusions"), *teamfiles::exclusionsText(shared)}};
        files::writeAtomically(HarnessStore::cacheFolder() + u'/' + HarnessStore::cacheFileName(org, harnessConfig.repo),
                               json::encode(index));
        harness = std::make_unique<HarnessStore>(auth);
        team = std::make_unique<TeamDataStore>(*harness);
        team->setSetup([this](const QString &login) { return configs.configs().value(login).get<HarnessSettings>().harness; });
        team->setSlices(&configs.slices());
        configs.setTeam(team.get());
        QElapsedTimer waited;
        waited.start();
        while (!harness->index(org, harnessConfig) && waited.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!team->hasTeamData(org))
            benchFail(QStringLiteral("the harness's team files were not read"));
    }

    //! Whether the file of the pending edits holds what the store holds in memory.
    bool onDisk() const
    {
        const std::optional<QByteArray> bytes = files::readIfPresent(files::cacheFilePath(TeamDataStore::pendingFolder(), org));
        const PendingTeamFiles edits = team->pending(org);
        return edits.isEmpty() ? !bytes : bytes == json::encode(edits);
    }

    Preferences preferences;
    AuthStore auth{preferences};
    UserDatabase database{preferences};
    OrgConfigStore configs{database, preferences};
    std::unique_ptr<HarnessStore> harness;
    std::unique_ptr<TeamDataStore> team;
};

void BM_TeamSettingChanged(benchmark::State &state)
{
    Stores stores;
    std::vector<double> wall;
    std::vector<double> cpu;
    int round = 0;
    for (auto _ : state) {
        const QString repo = QStringLiteral("acme/repo-%1").arg(++round % 2);
        const double cpuStart = threadSeconds();
        const auto start = std::chrono::steady_clock::now();
        stores.configs.update(org, [&repo](OrgConfig &config) { config.excludedRepos = NameSet{repo}; });
        // The calls the change queued, each a turn of its own in the application.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpu.push_back(threadSeconds() - cpuStart);
        state.PauseTiming();
        // Every change is on disk before the next, so each round writes once.
        QElapsedTimer waited;
        waited.start();
        while (!stores.onDisk() && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (!stores.onDisk())
            state.SkipWithError("the change never reached the disk");
        state.ResumeTiming();
    }
    state.counters["main thread wall median ms"] = 1000.0 * median(wall);
    state.counters["main thread wall worst ms"] = wall.empty() ? 0.0 : 1000.0 * *std::max_element(wall.begin(), wall.end());
    state.counters["main thread cpu median ms"] = 1000.0 * median(cpu);
}

BENCHMARK(BM_TeamSettingChanged)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, [] {});
}
