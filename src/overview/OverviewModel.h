#pragma once

#include "metrics/DeliveryReport.h"
#include "metrics/MetricStats.h"
#include "overview/DeliveryTiles.h"
#include "overview/OverviewTexts.h"
#include "overview/StatTiles.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class HiddenStore;
class MetricsStore;
class OrgConfigStore;
class OrgStore;
class Preferences;
class TeamChoice;
class Workload;
class WorkloadCache;
struct OrgSnapshot;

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
    //! What the overview's delivery section says in that case: what it waits for (the numbers of a
    //! history at hand, or the first sync) rather than nothing.
    std::optional<QString> waitingNotice;
    //! The snapshot's lists GitHub's search cut short, each a sentence.
    QStringList shortfalls;

    QList<StatTile> attention;
    bool hasMetrics = false;
    QList<StatTile> summaryTiles;
    QList<GoalResult> goalResults;
    std::optional<overviewtext::GoalsLine> goalsLine;
    QList<StatTile> flowTiles;
    QList<deliverytiles::StageEntry> stages;
    QList<WeekMetrics> weeks;

    friend bool operator==(const OverviewContent &, const OverviewContent &) = default;
};

//! The overview of one organisation as the page shows it, worked out once per change of what it
//! reads (the snapshot, the delivery numbers, the sync state, the goals, the window) and never
//! while painting. contentChanged() is emitted only when the content differs.
//!
//! The delivery numbers come from a DeliveryReport the model feeds (history, window, team,
//! members, hidden items, filters, open pull requests, goals): it computes on a worker once per
//! change of those inputs, and the model takes each result as it comes.
class OverviewModel final : public QObject
{
    Q_OBJECT

public:
    struct Sources
    {
        MetricsStore *metrics = nullptr;
        OrgStore *orgs = nullptr;
        OrgConfigStore *configs = nullptr;
        HiddenStore *hidden = nullptr;
        //! Where the window's code is kept; none keeps it in memory only.
        Preferences *preferences = nullptr;
        //! The window whose "metricsWindowDays" the page follows; empty: the app-wide value.
        QString windowId;
        //! The workloads the "Right now" tiles count (the settings' filters and hidden items
        //! applied); none: the snapshot's whole lists.
        WorkloadCache *workloads = nullptr;
        //! The team the window narrows to, followed; none: the page's own setTeam().
        const TeamChoice *team = nullptr;
    };

    OverviewModel(Sources sources, QString org, QObject *parent = nullptr);

    const QString &org() const { return m_org; }
    const OverviewContent &content() const { return m_content; }
    //! The delivery numbers shown; null while there are none.
    const OrgMetrics *metrics() const { return m_numbers ? &m_numbers->metrics : nullptr; }
    //! What computes them.
    DeliveryReport &report() { return m_report; }

    MetricsWindow window() const;
    //! The calendar the numbers are counted in (the store's).
    IsoCalendar calendar() const;
    //! Chooses another window for every page of the window (stored as "metricsWindowDays").
    void setWindow(const MetricsWindow &window);
    //! The team the page narrows to; none is the whole organisation.
    const std::optional<Team> &team() const { return m_team; }
    //! Who the what-changed section names, by login: the people of the page's workload (its team's
    //! when narrowed), the first of them kept when a login comes again; empty without a snapshot.
    QHash<QString, Person> explanationPeople() const;
    void setTeam(std::optional<Team> team);

    //! Syncs the organisation's merged pull requests back as far as the window needs: unforced when
    //! the page shows or its window changes (a fresh history that reaches back does nothing), forced
    //! by the banner's retry. Nobody needs to keep the task: it touches nothing of the model after
    //! it starts the store's sync.
    QCoro::Task<> sync(bool force);

    //! Works the content out again (the clock moved: relative ages, the stale rule).
    void refresh();

Q_SIGNALS:
    void contentChanged();
    //! The window's code changed (here or on another page of the window).
    void windowChanged();

private:
    OverviewContent compute() const;
    QString windowKey() const;
    void feedSnapshot();
    void feedConfig();
    //! The window's team choice, as a team of the snapshot (none when it has no such team).
    void followTeamChoice();
    Workload workload(const OrgSnapshot &snapshot) const;

    Sources m_sources;
    QString m_org;
    std::optional<qint64> m_memoryWindow;
    std::optional<Team> m_team;
    DeliveryReport m_report;
    std::shared_ptr<const DeliveryNumbers> m_numbers;
    OverviewContent m_content;
};
