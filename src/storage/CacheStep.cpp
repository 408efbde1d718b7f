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

namespace {

// Turns the step done once every file in `failed` has been written since: a write of the key
// that ends with no error left is one that reached the disk (the queue keeps a failure until a
// write succeeds). The connection goes with the run or the queue, whichever goes first.
void doneOnceWritten(CacheWriteQueue &queue, QStringList failed, SyncRun &run)
{
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(
        &queue, &CacheWriteQueue::writeEnded, &run, [&queue, &run, failed = std::move(failed), connection](const QString &key) mutable {
            if (!failed.contains(key) || queue.error(key))
                return;
            failed.removeAll(key);
            if (!failed.isEmpty())
                return;
            QObject::disconnect(*connection);
            if (const std::optional<SyncStep> step = run.step(id); step && step->state.status == SyncStep::Status::Warning)
                end(run, std::nullopt);
        });
}

} // namespace

QCoro::Task<> written(CacheWriteQueue &queue, QStringList keys, std::shared_ptr<SyncRun> run)
{
    begin(*run);
    const QPointer<CacheWriteQueue> alive(&queue);
    std::optional<QString> failure;
    QStringList failed;
    for (const QString &key : std::as_const(keys)) {
        auto waiting = queue.written(key);
        co_await std::move(waiting);
        if (!alive)
            break;
        if (std::optional<QString> error = queue.error(key)) {
            failed.append(key);
            if (!failure)
                failure = std::move(error);
        }
    }
    end(*run, failure);
    if (alive && !failed.isEmpty())
        doneOnceWritten(queue, std::move(failed), *run);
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
