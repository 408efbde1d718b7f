#pragma once

#include "metrics/MetricStats.h"
#include "overview/DeliveryTiles.h"
#include "overview/OverviewTexts.h"
#include "overview/StatTiles.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class MetricsStore;
class OrgConfigStore;
class OrgStore;
class Preferences;

//! Which part of the overview a page shows: the summary of the organisation, or the delivery
//! numbers of the window in depth.
enum class OverviewPart : quint8 { Overview, Delivery };

//! Everything an overview page shows, as texts and tile values. Two contents are equal when the
//! page would look the same.
struct OverviewContent
{
    MetricsWindow window;
    //! "Delivery · last 30 days", and the same for the other sections.
    QString deliveryTitle;
    QString investmentsTitle;
    QString ciTitle;
    //! "Changes against the 30 days before" or "No history for … yet".
    QString comparisonCaption;
    //! The organisation's merged pull requests are being synced.
    bool syncing = false;
    //! "Metrics sync failed: …" while the last sync of the organisation failed.
    std::optional<QString> syncError;
    //! Said above numbers that cover a team's authors only.
    std::optional<QString> scopeNote;
    //! "History covers only 3 March 2026 on": the history does not reach back to what the window
    //! and the period before need, so the numbers are not the whole truth.
    std::optional<QString> coverageNote;
    //! Said while there are no numbers yet and the sync runs.
    std::optional<QString> fetchingNotice;
    //! No numbers, no sync and no error.
    bool noMetricsYet = false;
    //! The snapshot's lists GitHub's search cut short, each a sentence.
    QStringList shortfalls;

    QList<StatTileSpec> attention;
    bool hasMetrics = false;
    QList<StatTileSpec> summaryTiles;
    QList<GoalResult> goalResults;
    std::optional<overviewtext::GoalsLine> goalsLine;
    QList<StatTileSpec> flowTiles;
    QList<deliverytiles::StageEntry> stages;
    QList<WeekMetrics> weeks;

    friend bool operator==(const OverviewContent &, const OverviewContent &) = default;
};

//! The overview of one organisation as the page shows it, worked out once per change of what it
//! reads (the snapshot, the delivery numbers, the sync state, the goals, the window) and never
//! while painting. contentChanged() is emitted only when the content differs.
//!
//! The delivery numbers are handed in (setMetrics) by whoever computes them; the model never
//! computes a history itself.
class OverviewModel final : public QObject
{
    Q_OBJECT

public:
    struct Sources
    {
        MetricsStore *metrics = nullptr;
        OrgStore *orgs = nullptr;
        OrgConfigStore *configs = nullptr;
        //! Where the window's code is kept; none keeps it in memory only.
        Preferences *preferences = nullptr;
        //! The window whose "metricsWindowDays" the page follows; empty: the app-wide value.
        QString windowId;
        //! Turns delivery numbers and goal targets into goal rows; unset: no goals are shown.
        std::function<QList<GoalResult>(const OrgMetrics &, const MetricGoals::Targets &)> evaluateGoals;
    };

    OverviewModel(Sources sources, QString org, QObject *parent = nullptr);

    const QString &org() const { return m_org; }
    const OverviewContent &content() const { return m_content; }
    //! The delivery numbers shown; null while there are none.
    const OrgMetrics *metrics() const { return m_metrics.get(); }

    MetricsWindow window() const;
    //! Chooses another window for every page of the window (stored as "metricsWindowDays").
    void setWindow(const MetricsWindow &window);
    //! The numbers of the window, or none while the store holds no history.
    void setMetrics(std::shared_ptr<const OrgMetrics> metrics);

    //! The banner's retry: a forced sync of the organisation, back as far as the window needs.
    QCoro::Task<> retrySync();

    //! Works the content out again (the clock moved: relative ages, the stale rule).
    void refresh();

Q_SIGNALS:
    void contentChanged();
    //! The window's code changed (here or on another page of the window).
    void windowChanged();

private:
    OverviewContent compute() const;
    QString windowKey() const;

    Sources m_sources;
    QString m_org;
    std::optional<qint64> m_memoryWindow;
    std::shared_ptr<const OrgMetrics> m_metrics;
    OverviewContent m_content;
};
