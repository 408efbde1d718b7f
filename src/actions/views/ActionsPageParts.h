#pragma once

#include "actions/ActionsHistory.h"
#include "actions/ActionsPages.h"
#include "platform/Theme.h"
#include "shell/DetailSelection.h"
#include "shell/Navigation.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class ChartView;
class QLabel;
namespace kit {
class Label;
}
class QProgressBar;
class Preferences;
class SegmentedPicker;
class QHBoxLayout;
class QMenu;
class QScrollArea;
class QVBoxLayout;

//! What every Actions page is built with: its organisation, how it opens further pages (here and,
//! from a row's menu, elsewhere), where GitHub's web pages are, how a link is opened and the clock.
struct ActionsPageEnvironment
{
    QString org;
    std::function<void(const DetailSelection &)> navigate;
    std::optional<OpenElsewhereAction> openElsewhere = std::nullopt;
    //! The configured GitHub web host: only links on it are opened.
    QUrl webHost = QUrl(QStringLiteral("https://github.com"));
    //! Opens a web page (the system's browser unless a test says otherwise).
    std::function<bool(const QUrl &)> openUrl = {};
    std::function<QDateTime()> clock = {};
    //! Leaves a repository out of the organisation's stats, or brings it back; none: rows offer no
    //! "Exclude … from Stats".
    std::function<void(const QString &repo)> toggleExcludedRepo = {};

    QDateTime now() const;
    void open(const DetailSelection &selection) const;
    //! Opens `url` when it is on the web host; returns whether it did.
    bool openWeb(const std::optional<QUrl> &url) const;
    //! "Open in New Tab" and "Open in New Window" for `destination`, when the window offers them.
    void addOpenElsewhere(QMenu &menu, const DetailSelection &destination) const;
    //! A row's own items: "Open on GitHub" when `page` is a link on the web host, and
    //! "Exclude <repo> from Stats".
    void addRowItems(QMenu &menu, const std::optional<QUrl> &page, const QString &repo) const;
};

//! The titled block of the Actions pages: the title (title 3, semibold, whole on as many lines as
//! it needs), 10 points, then the content.
class ActionsSection final : public QWidget
{
    Q_OBJECT
public:
    ActionsSection(const QString &title, QWidget *content, QWidget *parent = nullptr);
    QString title() const;
    QWidget *content() const { return m_content; }

private:
    QLabel *m_title;
    QWidget *m_content;
};

//! A job fetch under way: a bar 160 points wide of the runs done, and "Fetching jobs: d of n runs"
//! in the callout style, with digits of one width so the count doesn't shift as it goes.
class JobProgressRow final : public QWidget
{
    Q_OBJECT
public:
    JobProgressRow(const ActionsStore::JobProgress &progress, QWidget *parent = nullptr);
    QProgressBar *bar() const { return m_bar; }
    QLabel *text() const { return m_text; }

private:
    QProgressBar *m_bar;
    QLabel *m_text;
};

//! A row of a list that opens a page: a flat button whose whole area takes the click, with the
//! open-elsewhere items in its menu.
class OpeningRow final : public QWidget
{
    Q_OBJECT
public:
    OpeningRow(const ActionsPageEnvironment &environment, DetailSelection destination, QWidget *parent = nullptr);
    const DetailSelection &destination() const { return m_destination; }

Q_SIGNALS:
    void opened();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    ActionsPageEnvironment m_environment;
    DetailSelection m_destination;
    bool m_hovered = false;
};

//! The runs given, one line each: outcome, number, branch, attempt, trigger and actor, duration,
//! age; a line opens its run's page.
class RunList final : public QWidget
{
    Q_OBJECT
public:
    RunList(const QList<WorkflowRun> &runs, const ActionsPageEnvironment &environment, QWidget *parent = nullptr);
    const QList<OpeningRow *> &rows() const { return m_rows; }

private:
    QList<OpeningRow *> m_rows;
};

//! A chart with its headline title above and a caption line (a hint or a readout) below, its parts
//! `spacing` points apart.
class ChartBlock final : public QWidget
{
    Q_OBJECT
public:
    ChartBlock(const QString &title, int height, QWidget *parent = nullptr, int spacing = 8);
    ChartView *chart() const { return m_chart; }
    void setCaption(const chart::Caption &caption);
    QString caption() const;
    //! The caption line itself.
    const kit::Label *captionLabel() const { return m_caption; }
    void setTitle(const QString &title);
    QString title() const;

private:
    QLabel *m_title = nullptr;
    ChartView *m_chart;
    kit::Label *m_caption;
};

//! Run time per period as stacked bars, one colour per series, the hovered period's bars full and
//! the others faint, its run time read out under the chart.
class StackedRunTimeChart final : public QWidget
{
    Q_OBJECT
public:
    StackedRunTimeChart(const QString &title, int height, QWidget *parent = nullptr);
    void setData(StackedRunTime data, Granularity granularity, QDateTime from, QDateTime through);
    //! The pointer at `at` (seconds since 1970 on the chart's axis), or gone.
    void hover(std::optional<double> at);
    ChartView *chart() const { return m_block->chart(); }
    const std::optional<QDateTime> &hovered() const { return m_hovered; }
    QString caption() const { return m_block->caption(); }
    const ChartBlock *block() const { return m_block; }

private:
    void redraw();

    ChartBlock *m_block;
    StackedRunTime m_data;
    Granularity m_granularity = Granularity::Week;
    QDateTime m_from;
    QDateTime m_through;
    std::optional<QDateTime> m_hovered;
};

//! Every run that passed or failed over time, the hovered one read out under it; a click near a
//! run opens it.
class DurationScatter final : public QWidget
{
    Q_OBJECT
public:
    DurationScatter(QList<WorkflowRun> runs, std::optional<double> median, std::function<void(const WorkflowRun &)> onOpen,
                    QWidget *parent = nullptr);
    ChartView *chart() const { return m_block->chart(); }
    const std::optional<qint64> &hovered() const { return m_hovered; }
    QString caption() const { return m_block->caption(); }
    const ChartBlock *block() const { return m_block; }

private:
    void hover(std::optional<QPointF> position);
    void redraw();

    QList<WorkflowRun> m_points;
    std::optional<double> m_median;
    std::function<void(const WorkflowRun &)> m_onOpen;
    std::optional<qint64> m_hovered;
    ChartBlock *m_block;
};

//! The jobs of a run on one time axis, a row each; a click on a row selects its job, again clears.
class JobTimeline final : public QWidget
{
    Q_OBJECT
public:
    JobTimeline(QList<WorkflowJob> jobs, std::optional<qint64> selected, QDateTime now, QWidget *parent = nullptr);
    ChartView *chart() const { return m_chart; }
    const std::optional<qint64> &selected() const { return m_selected; }

Q_SIGNALS:
    void selectionChanged(std::optional<qint64> job);

private:
    QList<WorkflowJob> m_jobs;
    std::optional<qint64> m_selected;
    QDateTime m_now;
    ChartView *m_chart;
};

//! One job: took, waited, runner labels, its logs on GitHub, and a table of its steps.
class StepList final : public QWidget
{
    Q_OBJECT
public:
    StepList(const WorkflowJob &job, const ActionsPageEnvironment &environment, QWidget *parent = nullptr);
    //! The "Logs on GitHub" link; null when the job has none on the web host.
    QWidget *logsLink() const { return m_logs; }
    //! Each step's row: symbol, name, duration and bar width, in order.
    struct Row
    {
        QString symbol;
        QString name;
        QString duration;
        double barWidth = 0;
    };
    const QList<Row> &rows() const { return m_rows; }

private:
    QWidget *m_logs = nullptr;
    QList<Row> m_rows;
};

//! The outcomes of runs (given newest first) as ticks, the oldest at the left, coloured and as
//! tall as their outcome, with the runs summed up in the tooltip.
class OutcomeStrip final : public QWidget
{
    Q_OBJECT
public:
    OutcomeStrip(const QList<WorkflowRun> &runs, double tick, QWidget *parent = nullptr);
    //! The outcomes from the left.
    const QList<RunOutcome> &ticks() const { return m_ticks; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<RunOutcome> m_ticks;
    double m_tick;
};

namespace actionsparts {

//! Whether two attention lists make the same rows: the same kinds, workflows (id, name,
//! repository), messages and strips of latest runs, in the same order. New figures of a large
//! history hold the same workflows in new copies: comparing every run of theirs held this thread.
bool sameAttentionRows(const QList<ActionsAttention> &a, const QList<ActionsAttention> &b);

//! Text in the callout style on one line: as wide as it is when there is room, cut with "…" (at
//! `mode`) when the line is short, whole in its tooltip.
QLabel *oneLine(const QString &text, Qt::TextElideMode mode, ThemeColor color, QWidget *parent);
//! A symbol in an outcome's colour.
QWidget *outcomeSymbol(RunOutcome outcome, int side, QWidget *parent);
//! A grid of tiles that open nothing.
QWidget *tiles(const QList<StatTile> &tiles, QWidget *parent);
//! The period picker "Per": the segments "Day" then "Week" at their natural size, added to `row`,
//! `current` pressed. It tells the granularity chosen through `choose`.
SegmentedPicker *granularityPicker(QWidget *owner, QHBoxLayout *row, Granularity current,
                                   std::function<void(Granularity)> choose);
//! "Open in New Tab" and "Open in New Window" for `destination`, then a divider, when `action` can
//! open one; nothing otherwise.
void addOpenElsewhere(QMenu &menu, const std::optional<OpenElsewhereAction> &action, const DetailSelection &destination);
//! "Open on GitHub" when `page` is given, opening it through `open`, and "Exclude <repo> from
//! Stats" when `toggleExcluded` is given.
void addRowItems(QMenu &menu, const std::optional<QUrl> &page, const QString &repo, const std::function<void(const QUrl &)> &open,
                 const std::function<void(const QString &)> &toggleExcluded);
//! Keeps `granularity` as the Actions pages' choice and presses its segment.
void keepGranularity(Preferences &preferences, SegmentedPicker *picker, Granularity granularity);
//! The scrolling column of a page: 20 points in, 26 between parts. Returns the column's layout.
QVBoxLayout *pageColumn(QScrollArea *page);

} // namespace actionsparts
