#include "storage/CacheStep.h"

#include "foundation/AsyncGuard.h"
#include "foundation/Logging.h"
#include "storage/CacheWriteQueue.h"
#include "sync/SyncRun.h"

#include <QPointer>

namespace cachestep {

void begin(SyncRun &run)
{
    run.addStep(id, QStringLiteral("Cache"), QStringLiteral("Saved on this computer"));
    run.startStep(id);
}

void end(SyncRun &run, const std::optional<QString> &failure)
{
    run.endStep(id, failure);
}

QCoro::Task<> written(CacheWriteQueue &queue, QStringList keys, std::shared_ptr<SyncRun> run)
{
    begin(*run);
    const QPointer<CacheWriteQueue> alive(&queue);
    std::optional<QString> failure;
    for (const QString &key : std::as_const(keys)) {
        auto waiting = queue.written(key);
        co_await std::move(waiting);
        if (!alive)
            break;
        if (!failure)
            failure = queue.error(key);
    }
    end(*run, failure);
}

namespace {

QCoro::Task<> writtenThenFinished(CacheWriteQueue &queue, QStringList keys, std::shared_ptr<SyncRun> run)
{
    auto waiting = written(queue, std::move(keys), run);
    co_await std::move(waiting);
    run->finish();
}

} // namespace

void finishWhenWritten(CacheWriteQueue &queue, QStringList keys, std::shared_ptr<SyncRun> run)
{
    async::detach(writtenThenFinished(queue, std::move(keys), std::move(run)), lcStorage(),
                  QStringLiteral("writing a refresh's cache"));
}

} // namespace cachestep
