#pragma once

#include "stats/MetricDrill.h"
#include "stats/DrillLists.h"
#include "workload/Workload.h"

#include <QList>
#include <QUrl>
#include <QString>

#include <optional>

// What a drill-down column lists, as values: its heading and help, then sections of rows, each row
// with what it shows and where choosing it leads.
namespace drills {

struct Row
{
    enum class Leads : quint8 { PullRequest, Issue, Person };

    //! Where choosing the row leads, and the id or login it leads to.
    Leads leads = Leads::PullRequest;
    QString target;
    QString title;
    //! The caption pieces under the title.
    QStringList caption;
    //! The duration shown at the trailing edge.
    std::optional<double> value;
    //! The item on GitHub; empty for a row that is no item (a person's current work).
    QUrl url;

    friend bool operator==(const Row &, const Row &) = default;
};

struct Section
{
    //! None: a section without a header (the person's "Current work").
    std::optional<QString> title;
    QList<Row> rows;
};

struct Content
{
    QString title;
    std::optional<QString> help;
    QList<Section> sections;
};

//! The column of `drill` from the window's numbers and workload (either may be absent: its lists
//! are then empty, their headers still shown).
Content content(const MetricDrill &drill, const OrgMetrics *metrics, const Workload *workload,
                const QDateTime &now = QDateTime::currentDateTimeUtc(),
                const IsoCalendar &calendar = IsoCalendar::shared());

//! The caption of a merged pull request's row: "acme/api#12", "by ana", "·", "merged 2 days ago".
QStringList mergedCaption(const MetricPullRequest &pr, const QDateTime &now);

} // namespace drills
