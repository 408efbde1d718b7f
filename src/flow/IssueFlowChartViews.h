#pragma once

#include "flow/IssueFlowCharts.h"

#include <QFont>
#include <QWidget>

#include <functional>
#include <optional>

class ChartView;

namespace kit {
class Label;
}

//! Open issues per bucket and opened and closed per bucket, one above the other, with a read-out of
//! the bucket under the pointer (either chart highlights it in both).
class OpenClosedCharts final : public QWidget
{
    Q_OBJECT
public:
    explicit OpenClosedCharts(QWidget *parent = nullptr);

    void setBuckets(QList<IssueMetrics::Bucket> buckets, Granularity granularity);
    const std::optional<QDateTime> &hovered() const { return m_hovered; }
    QString readoutText() const;
    QFont readoutFont() const;
    ChartView *openIssuesView() const { return m_open; }
    ChartView *openedClosedView() const { return m_openedClosed; }

protected:
    //! The marks take their colours when made: a change of appearance makes them again.
    void changeEvent(QEvent *event) override;

private:
    void setHovered(std::optional<QDateTime> hovered);
    void rebuild();

    QList<IssueMetrics::Bucket> m_buckets;
    Granularity m_granularity = Granularity::Week;
    std::optional<QDateTime> m_hovered;
    ChartView *m_open = nullptr;
    ChartView *m_openedClosed = nullptr;
    kit::Label *m_readout = nullptr;
};

//! Issues in progress at midday of each day of the window, as a smooth line.
class WipChart final : public QWidget
{
    Q_OBJECT
public:
    explicit WipChart(QWidget *parent = nullptr);
    void setDays(QList<IssueMetrics::DayCount> days);
    ChartView *chartView() const { return m_chart; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QList<IssueMetrics::DayCount> m_days;
    ChartView *m_chart = nullptr;
};

//! Each completed issue as a dot by its close and its days in progress, with the median as a
//! dashed rule; hovering a dot names it, clicking it opens it.
class CycleScatter final : public QWidget
{
    Q_OBJECT
public:
    explicit CycleScatter(QWidget *parent = nullptr);

    //! `completed` must outlive the scatter's use of it (the page keeps the metrics).
    void setIssues(const QList<IssueTiming> *completed, std::optional<double> median);
    void setOnOpen(std::function<void(const IssueRecord &)> open) { m_onOpen = std::move(open); }

    //! The dot within 12 points of `position` (widget coordinates), nearest first.
    const IssueTiming *nearestIssue(const QPointF &position) const;
    const std::optional<QString> &hoveredId() const { return m_hoveredId; }
    QString readoutText() const;
    ChartView *chartView() const { return m_chart; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();

    QList<issuecharts::ScatterPoint> m_points;
    std::optional<double> m_median;
    std::optional<QString> m_hoveredId;
    std::function<void(const IssueRecord &)> m_onOpen;
    ChartView *m_chart = nullptr;
    kit::Label *m_readout = nullptr;
};
