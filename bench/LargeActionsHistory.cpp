/*
 * Builds a synthetic history of workflow runs and times a plain pass over it. One generator with a
 * fixed seed makes the choices in a set order, so equal arguments give an equal history, and a
 * draw that is added, dropped or moved changes the runs after it. The repositories go in first
 * because each run picks one from that list. The timed pass only reads a finished history.
 */
#include "LargeActionsHistory.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>
#include <QStringList>
#include <QUrl>

#include <chrono>

namespace largeactions {

ActionsHistory make(const QString &orgLogin, qint64 runs, const QDateTime &now)
{
    QRandomGenerator random(7);
    ActionsHistory history;
    history.orgLogin = orgLogin;
    QStringList repos;
    for (int r = 0; r < repoCount; ++r) {
        const QString name = orgLogin + QStringLiteral("/repo-%1").arg(r);
        repos.append(name);
        history.repositories.insert(name, {name, QStringLiteral("main"), now.addDays(-190), now});
    }
    // Seven of the ten entries pass, so a draw of 0 to 6 is a success. The bound used at the draw
    // must match the length of this list.
    static const char *const conclusions[] = {"success", "success", "success", "success", "success", "success",
                                              "success", "failure", "cancelled", "skipped"};
    static const char *const events[] = {"push", "pull_request", "schedule", "workflow_dispatch"};
    for (qint64 id = 1; id <= runs; ++id) {
        WorkflowRun run;
        run.id = id;
        run.repo = repos[int(random.bounded(repoCount))];
        run.workflowID = random.bounded(4);
        run.name = QStringLiteral("Workflow %1").arg(run.workflowID);
        run.path = QStringLiteral(".github/workflows/w%1.yml").arg(run.workflowID);
        run.event = QString::fromLatin1(events[random.bounded(4)]);
        run.branch = random.bounded(3) == 0 ? QStringLiteral("feature") : QStringLiteral("main");
        run.headSha = QString::number(random.bounded(20000));
        run.attempt = random.bounded(20) == 0 ? 2 : 1;
        run.status = QStringLiteral("completed");
        run.conclusion = QString::fromLatin1(conclusions[random.bounded(10)]);
        // The draw stays below 16,416,000 seconds (190 days), so a run is created later than the
        // start date in its repository's entry.
        run.createdAt = now.addSecs(-qint64(random.bounded(190 * 86400)));
        run.startedAt = run.createdAt.addSecs(10);
        run.updatedAt = run.startedAt->addSecs(60 + random.bounded(1200));
        run.url = QUrl(QStringLiteral("https://github.com/") + run.repo);
        history.runs.insert(id, run);
    }
    return history;
}

double runsFloor(const ActionsHistory &history)
{
    static const QString probe = QStringLiteral("acme/repo-none");
    const auto start = std::chrono::steady_clock::now();
    qsizetype equal = 0;
    for (const WorkflowRun &run : std::as_const(history.runs))
        equal += run.repo == probe ? 1 : 0;
    // Using the count keeps the compiler from dropping the loop, which would leave nothing to
    // time.
    benchmark::DoNotOptimize(equal);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace largeactions
