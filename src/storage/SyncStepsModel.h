#pragma once

#include "foundation/KeyedListModel.h"
#include "storage/SyncActivity.h"

#include <memory>

namespace syncsteproles {
enum : int {
    Key = Qt::UserRole + 1, //!< the step's id
    Symbol, //!< the state's symbol; empty while running (a spinner turns instead)
    SymbolColor, //!< the symbol's ThemeColor, as an int
    Running, //!< whether the step runs
    Muted, //!< pending or skipped: the title in the secondary colour
    Count, //!< the count as shown; empty when the step has none
    Progress, //!< the share of the row the running highlight heads for: the progress while it runs, else 0
};
} // namespace syncsteproles

//! One step of a run as the sync panel lists it.
struct SyncStepLine
{
    SyncStep step;

    const QString &key() const { return step.id; }
    friend bool operator==(const SyncStepLine &, const SyncStepLine &) = default;
};

//! The steps of one sync run, following the run as it changes: a step that moves on changes its
//! row alone. Display role: the title; tooltip role: the step's help.
class SyncStepsModel final : public KeyedListModel<SyncStepLine>
{
    Q_OBJECT

public:
    explicit SyncStepsModel(std::shared_ptr<SyncRun> run, QObject *parent = nullptr);

    const std::shared_ptr<SyncRun> &run() const { return m_run; }

    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void publish();

    std::shared_ptr<SyncRun> m_run;
};
