#pragma once

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class CacheWriteQueue;
class SyncRun;

//! The step a refresh's run shows for writing its cache files: "Cache", "Saved on this computer".
//! A write that fails is no failure of the refresh, but must not pass for a success either: the
//! step ends with the write's sentence as its warning.
namespace cachestep {

inline const QString id = QStringLiteral("cache");

//! Adds the step to `run` and starts it.
void begin(SyncRun &run);
//! Ends it: done, or with `failure` as its warning.
void end(SyncRun &run, const std::optional<QString> &failure);

//! The writes queued so far for each of `keys` as the step: begun now, ended once they have all
//! ended, with the first key's failure as its warning. Ends at once when the queue goes. A step
//! that ended with a warning turns done once the queue has written every file that failed (it
//! tries again by itself), so that the footer stops saying "Not saved" of a cache now on disk.
//! (A clear drops the store's runs with its files, so no step of a cleared cache is left to say.)
QCoro::Task<> written(CacheWriteQueue &queue, QStringList keys, std::shared_ptr<SyncRun> run);
//! written(), then the run finishes, on its own: for a refresh that is done once its data is in
//! memory, while its run (and the footer's sync) lasts until the data is on disk.
void finishWhenWritten(CacheWriteQueue &queue, QStringList keys, std::shared_ptr<SyncRun> run);

} // namespace cachestep
