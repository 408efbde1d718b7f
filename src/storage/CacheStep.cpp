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

// Turns the step done once every file in `failed` has been written since. A clear forgets the
// failures without writing anything: the step keeps its warning then. The connections go with the
// run or the queue, whichever goes first.
void doneOnceWritten(CacheWriteQueue &queue, QStringList failed, SyncRun &run)
{
    struct Following
    {
        QStringList failed;
        QMetaObject::Connection written;
        QMetaObject::Connection forgotten;

        void stop() const
        {
            QObject::disconnect(written);
            QObject::disconnect(forgotten);
        }
    };
    auto following = std::make_shared<Following>();
    following->failed = std::move(failed);
    following->written = QObject::connect(&queue, &CacheWriteQueue::fileWritten, &run, [&run, following](const QString &key) {
        if (following->failed.removeAll(key) == 0 || !following->failed.isEmpty())
            return;
        following->stop();
        if (const std::optional<SyncStep> step = run.step(id); step && step->state.status == SyncStep::Status::Warning)
            end(run, std::nullopt);
    });
    following->forgotten = QObject::connect(&queue, &CacheWriteQueue::errorChanged, &run, [&queue, following](const QString &key) {
        if (following->failed.contains(key) && !queue.error(key))
            following->stop();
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
