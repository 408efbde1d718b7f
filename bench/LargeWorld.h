#pragma once

// What the benchmarks share: the simulated GitHub's large world on loopback, and a way to stop
// with a reason.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>

//! The main of a benchmark program: fresh folders (BenchFolders), a core application, `prepare`
//! once, then the benchmarks the command line selects, then `finish`. Returns the exit code.
int runBenchmarks(int argc, char **argv, const std::function<void()> &prepare,
                  const std::function<void()> &finish = {});

//! Prints "<program>: <why>" on standard error and ends the program.
[[noreturn]] void benchFail(const QString &why);

//! Fresh data and config folders for this run (DOVRIN_DATA_DIR, DOVRIN_CONFIG_DIR), deleted with it.
class BenchFolders final
{
public:
    BenchFolders();
    BenchFolders(const BenchFolders &) = delete;
    BenchFolders &operator=(const BenchFolders &) = delete;

private:
    QTemporaryDir m_root;
};

//! The simulated GitHub with its large world, on a free loopback port, for as long as it lives.
//! Its address goes to DOVRIN_GITHUB_API_URL and DOVRIN_GITHUB_WEB_URL. Needs node; the folder is
//! DOVRIN_GITHUB_SIM (else the repository's tools/github-sim), the program DOVRIN_NODE (else node).
class LargeWorld final
{
public:
    LargeWorld();
    ~LargeWorld();
    LargeWorld(const LargeWorld &) = delete;
    LargeWorld &operator=(const LargeWorld &) = delete;

    //! A token of the default user, issued by the simulator's control endpoint.
    QString issueToken();

private:
    QProcess m_process;
    QString m_root;
};

//! runBenchmarks with an application object of type `App` (QApplication for the benchmarks that
//! build pages).
template<typename App>
int runBenchmarksIn(int argc, char **argv, const std::function<void()> &prepare, const std::function<void()> &finish = {})
{
    // Everything the program writes goes to folders of this run's own.
    const BenchFolders folders;
    App app(argc, argv);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    prepare();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (finish)
        finish();
    return 0;
}
