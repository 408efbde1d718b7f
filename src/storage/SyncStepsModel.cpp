/*
 * Offers the steps of one sync run as rows of a list model. Each time the run signals a change,
 * publish() copies all its steps into new rows and hands them to setRows() of the keyed base
 * model. data() and flags() read those copies through rowAt(), never the run itself, so views see
 * a change once it has been published.
 */
#include "storage/SyncStepsModel.h"

#include "platform/Theme.h"
#include "storage/SyncStatus.h"

namespace {

// There is no default case, so a compiler can warn when a new status is left out; the last return
// covers a value outside the enum.
QString symbolOf(SyncStep::Status status)
{
    switch (status) {
    case SyncStep::Status::Pending: return QStringLiteral("circle.dashed");
    case SyncStep::Status::Running: return {};
    case SyncStep::Status::Done: return QStringLiteral("checkmark.circle.fill");
    case SyncStep::Status::Skipped: return QStringLiteral("minus.circle");
    case SyncStep::Status::Failed: return QStringLiteral("xmark.circle.fill");
    case SyncStep::Status::Warning: return QStringLiteral("exclamationmark.triangle.fill");
    }
    return {};
}

ThemeColor symbolColour(SyncStep::Status status)
{
    switch (status) {
    case SyncStep::Status::Done: return ThemeColor::Green;
    case SyncStep::Status::Failed: return ThemeColor::Red;
    case SyncStep::Status::Warning: return ThemeColor::Orange;
    default: return ThemeColor::TextTertiary;
    }
}

} // namespace

SyncStepsModel::SyncStepsModel(std::shared_ptr<SyncRun> run, QObject *parent)
    : KeyedListModel(parent)
    , m_run(std::move(run))
{
    // The signal tells only of later changes, so the first rows need the explicit publish() after
    // it. The model shares ownership of the run, which therefore lives at least as long as the
    // model.
    connect(m_run.get(), &SyncRun::stepsChanged, this, &SyncStepsModel::publish);
    publish();
}

void SyncStepsModel::publish()
{
    QList<SyncStepLine> rows;
    rows.reserve(m_run->steps().size());
    for (const SyncStep &step : m_run->steps())
        rows.append({step});
    setRows(std::move(rows));
}

QVariant SyncStepsModel::data(const QModelIndex &index, int role) const
{
    const SyncStepLine *row = rowAt(index);
    // An index without a row gets an empty value for every role; the step is read only past this
    // check.
    if (!row)
        return {};
    const SyncStep &step = row->step;
    const SyncStep::Status status = step.state.status;
    switch (role) {
    case Qt::DisplayRole: return step.title;
    case Qt::ToolTipRole: return syncstatus::stepHelpText(step);
    case syncsteproles::Key: return step.id;
    case syncsteproles::Symbol: return symbolOf(status);
    case syncsteproles::SymbolColor: return int(symbolColour(status));
    case syncsteproles::Running: return status == SyncStep::Status::Running;
    case syncsteproles::Muted: return status == SyncStep::Status::Pending || status == SyncStep::Status::Skipped;
    case syncsteproles::Count: return step.count ? QString::number(*step.count) : QString();
    case syncsteproles::Progress: return status == SyncStep::Status::Running ? step.progress() : 0.0;
    default: return {};
    }
}

Qt::ItemFlags SyncStepsModel::flags(const QModelIndex &index) const
{
    return rowAt(index) ? Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}
