// The issue charts and a pull request's stage swatches take their colours from the palette in the
// appearance in force when they are drawn: switching the appearance recolours what is shown.
#include "flow/IssueFlowChartViews.h"
#include "stats/DrillColumns.h"

#include "platform/Theme.h"
#include "ui/ChartModel.h"
#include "ui/ChartView.h"

#include <QApplication>
#include <QEvent>
#include <QImage>

#include <gtest/gtest.h>

namespace {

const QDateTime monday(QDate(2026, 3, 2), QTime(0, 0), Qt::UTC);

} // namespace

TEST(IssueFlowColours, SwitchingTheAppearanceRecoloursTheChartsAndSwatchesShown)
{
    OpenClosedCharts buckets;
    buckets.setBuckets({{monday, 3, 1, 2}, {monday.addDays(7), 1, 2, 1}}, Granularity::Week);
    WipChart wip;
    wip.setDays({{monday, 2}, {monday.addDays(1), 3}});
    MetricPullRequest pr;
    pr.createdAt = monday;
    pr.mergedAt = monday.addDays(2);
    TimelineSection timeline(pr, std::nullopt);
    timeline.adjustSize();
    QWidget *swatch = timeline.findChild<QWidget *>(QStringLiteral("stageSwatch"));
    ASSERT_NE(swatch, nullptr) << "the coding stage has a length, so its swatch shows";

    struct Case
    {
        Appearance appearance;
        QColor blue;
        QColor teal;
    };
    // Dark first: the views were made in the light appearance.
    const QList<Case> cases{
        {Appearance::Dark, QColor(57, 135, 229), QColor(25, 158, 112)},
        {Appearance::Light, QColor(42, 120, 214), QColor(27, 175, 122)},
        {Appearance::Dark, QColor(57, 135, 229), QColor(25, 158, 112)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.appearance == Appearance::Dark ? "dark" : "light");
        theme::setAppearanceOverride(c.appearance);
        QApplication::setPalette(theme::palette(c.appearance));
        // The application tells its windows while its event loop runs, which a test's does not.
        for (QWidget *window : {static_cast<QWidget *>(&buckets), static_cast<QWidget *>(&wip)}) {
            QEvent changed(QEvent::ApplicationPaletteChange);
            QCoreApplication::sendEvent(window, &changed);
        }
        ASSERT_FALSE(buckets.openedClosedView()->chart().bars.isEmpty());
        EXPECT_EQ(buckets.openedClosedView()->chart().bars.first().color, c.blue) << "opened";
        ASSERT_FALSE(buckets.openIssuesView()->chart().lines.isEmpty());
        EXPECT_EQ(buckets.openIssuesView()->chart().lines.first().color, c.teal) << "open issues";
        ASSERT_FALSE(wip.chartView()->chart().lines.isEmpty());
        EXPECT_EQ(wip.chartView()->chart().lines.first().color, c.blue) << "in progress";
        // The coding stage's swatch, as painted.
        const QImage painted = swatch->grab().toImage();
        EXPECT_EQ(painted.pixelColor(painted.width() / 2, painted.height() / 2), c.blue) << "coding swatch";
    }
    theme::setAppearanceOverride(std::nullopt);
    QApplication::setPalette(theme::palette(theme::appearance()));
}
