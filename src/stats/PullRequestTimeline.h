#pragma once

#include "metrics/MetricStats.h"
#include "org/OrgConfigNames.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One merged pull request's way from first commit to merge, as rows: its events in a fixed order,
// each cycle stage's length beside the event that ends it, a notice where no review came before the
// merge, and what became of each review request.
namespace timeline {

struct Row
{
    enum class Kind : quint8 { Event, Stage, NoReviewNeeded, NoReview };

    Kind kind = Kind::Event;
    //! An event's label, or a notice's text.
    QString label;
    //! An event's time.
    std::optional<QDateTime> at;
    //! The stage shown beside it, with its length, when it has one.
    std::optional<CycleStage> stage;
    std::optional<double> length;
    //! The notice's help text.
    QString help;

    friend bool operator==(const Row &, const Row &) = default;
};

//! "Cycle time 2.0d": merge minus cycle start.
QString header(const MetricPullRequest &pr);

//! The rows: first commit, opened, ready for review (when marked ready), the coding stage, the
//! first review (or a notice: a repository listed in `reposWithoutReview` needs none), approved
//! (with a final approval) and merged.
QList<Row> rows(const MetricPullRequest &pr, const std::optional<NameSet> &reposWithoutReview);

//! What became of a review request: "reviewed after 3.0h", "never reviewed" or "request withdrawn".
QString requestStatus(const MetricPullRequest &pr, const MetricReviewRequest &request);

//! What a stage measures, the help of its cell.
QString stageHelp(CycleStage stage);

} // namespace timeline
