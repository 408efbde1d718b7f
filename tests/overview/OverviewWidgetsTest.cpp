// The overview's widgets offscreen: tiles as buttons, the adaptive grid, the flow layout, the stage
// bar and legend, and the summary cards' states.
#include "overview/FlowLayout.h"
#include "overview/OverviewModel.h"
#include "overview/OverviewSections.h"
#include "overview/OverviewTexts.h"
#include "overview/OverviewView.h"
#include "overview/StageBlock.h"
#include "overview/StatTileView.h"
#include "metrics/DurationFormat.h"
#include "platform/Theme.h"
#include "ui/ChartPalette.h"
#include "ui/Banner.h"
#include "ui/Kit.h"
#include "support/DigitsOfOneWidth.h"
#include "support/HoverText.h"

#include <QLabel>
#include <QToolTip>
#include <QMenu>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Leaves opens at its default, which lets a tile with a drill open; tests that need a closed tile
// clear it themselves. The value is the same for all tiles because only the title and drill tell
// them apart.
StatTile tile(const char *title, std::optional<MetricDrill> drill = std::nullopt)
{
    StatTile value{QString::fromUtf8(title), QStringLiteral("7")};
    value.drill = std::move(drill);
    return value;
}

// Distinct drills by name, for tiles whose list does not matter.
MetricDrill drill(const char *name)
{
    return MetricDrill::repo(QString::fromUtf8(name));
}

// Built during static initialisation, before main runs, so MetricDrill::of must not need a running
// application.
const MetricDrill cycleTimeDrill = MetricDrill::of(MetricDrill::Kind::CycleTime);

TEST(StatTileViewTest, OnlyATileWithADrillThatMayOpenItIsAButton)
{
    StatTileView view;
    // mouseClick without a position aims at the widget's centre, so the view gets a real size and
    // is shown first.
    view.resize(240, 100);
    view.show();
    // One spy watches all three tiles in turn, so its counts add up: 0, still 0, then 1 and 2.
    QSignalSpy activated(&view, &StatTileView::activated);

    StatTile plain = tile("PRs opened");
    view.setTile(plain);
    EXPECT_FALSE(view.showsChevron());
    QTest::mouseClick(&view, Qt::LeftButton);
    EXPECT_EQ(activated.count(), 0);

    StatTile closed = tile("Cycle time", cycleTimeDrill);
    // Having a drill and being allowed to open it are separate conditions: the chevron needs the
    // first, clicks and selection need both.
    closed.opens = false;
    view.setTile(closed);
    EXPECT_TRUE(view.showsChevron()) << "the chevron follows the drill alone";
    QTest::mouseClick(&view, Qt::LeftButton);
    EXPECT_EQ(activated.count(), 0);
    // The request is dropped, not remembered: isSelected stays false straight after it.
    view.setSelected(true);
    EXPECT_FALSE(view.isSelected()) << "a tile that does not open is never selected";

    view.setTile(tile("Cycle time", cycleTimeDrill));
    QTest::mouseClick(&view, Qt::LeftButton);
    ASSERT_EQ(activated.count(), 1);
    // The signal carries the drill itself, so a receiver need not look up which tile was clicked.
    // The spy keeps it in a QVariant, which works only while MetricDrill is a registered metatype.
    EXPECT_EQ(activated.at(0).at(0).value<MetricDrill>(), cycleTimeDrill);
    view.setSelected(true);
    QTest::mouseClick(&view, Qt::LeftButton);
    EXPECT_EQ(activated.count(), 2) << "clicking a selected tile asks again; nothing toggles";
    EXPECT_TRUE(view.isSelected());
}

// A tile that opens its drill offers it in another tab or window from its context menu; a tile
// without a drill, or one the page does not let open, has no menu.
TEST(StatTileViewTest, ATileThatOpensOffersItsDrillInAnotherTabOrWindow)
{
    QList<DetailSelection> offered;
    // Plays the part of the page that fills the menu. It records the destination it was asked for,
    // so the test can check both the entries and where they would lead.
    const auto add = [&offered](QMenu &menu, const DetailSelection &destination) {
        offered.append(destination);
        menu.addAction(QStringLiteral("Open in New Tab"));
        menu.addAction(QStringLiteral("Open in New Window"));
    };
    StatTile closed = tile("Cycle time", cycleTimeDrill);
    closed.opens = false;
    struct Case
    {
        const char *name;
        StatTile tile;
        QStringList items;
    };
    // An empty item list also stands for "the callback was not called", which the expected
    // destinations below are derived from.
    const QList<Case> cases{
        {"opens", tile("Cycle time", cycleTimeDrill), {QStringLiteral("Open in New Tab"), QStringLiteral("Open in New Window")}},
        {"does not open", closed, {}},
        {"no drill", tile("PRs opened"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        offered.clear();
        StatTileView view;
        view.setAddOpenElsewhere(add);
        view.setTile(c.tile);
        // The menu comes back even when there is nothing to offer, only without actions; the loop
        // below dereferences it in all three cases.
        const std::unique_ptr<QMenu> menu = view.contextMenu();
        QStringList items;
        for (const QAction *action : menu->actions())
            items.append(action->text());
        EXPECT_EQ(items, c.items);
        const QList<DetailSelection> expected = c.items.isEmpty()
                                                    ? QList<DetailSelection>{}
                                                    : QList<DetailSelection>{MetricDrillSelection{cycleTimeDrill}};
        EXPECT_EQ(offered, expected);
    }

    // The grid hands its menu to the tiles it has and to those it makes later.
    TileGrid grid;
    // The order matters: tile a exists before the callback is set and b is made after it, so the
    // two take different routes to the same menu.
    grid.setTiles({tile("a", drill("a"))});
    grid.setAddOpenElsewhere(add);
    grid.setTiles({tile("a", drill("a")), tile("b", drill("b"))});
    offered.clear();
    for (StatTileView *view : grid.tiles())
        EXPECT_EQ(view->contextMenu()->actions().size(), 2) << view->titleText().toStdString();
    // The destinations follow the order in which the loop opened the menus, and each tile passes
    // on its own drill.
    EXPECT_EQ(offered, (QList<DetailSelection>{MetricDrillSelection{drill("a")}, MetricDrillSelection{drill("b")}}));
}

TEST(StatTileViewTest, TheChangeIsColouredByItsJudgement)
{
    StatTileView view;
    StatTile value = tile("Cycle time", cycleTimeDrill);
    // With no change the text is empty, so nothing stale or made up shows beside the value.
    view.setTile(value);
    EXPECT_EQ(view.changeText(), QString());
    value.change = StatChange{QStringLiteral("+25%"), true};
    view.setTile(value);
    EXPECT_EQ(view.changeText(), QStringLiteral("+25%"));
    // The label is found by its object name; renaming it in the view makes findChild return null
    // here.
    EXPECT_TRUE(digitsOfOneWidth(view.findChild<QLabel *>(QStringLiteral("tileChange"))->font()));
    EXPECT_EQ(view.changeColor(), chart::red());
    // The text stays "+25%" through all three states, so the colour can only come from the flag
    // and not from the sign. The view has to be given the tile again, as changing the local value
    // does not repaint it.
    value.change->isWorse = false;
    view.setTile(value);
    EXPECT_EQ(view.changeColor(), chart::green());
    value.change->isWorse.reset();
    view.setTile(value);
    EXPECT_EQ(view.changeColor(), theme::color(ThemeColor::TextSecondary));
}

// The number and its change are figures that change in place: digits of one width, the number in
// the title size at semibold, the change in the callout size at medium.
TEST(StatTileViewTest, TheValueAndItsChangeAreFiguresOfOneWidth)
{
    StatTileView view;
    StatTile value = tile("Cycle time", cycleTimeDrill);
    value.value = QStringLiteral("23h");
    value.change = StatChange{QStringLiteral("-8%"), false};
    view.setTile(value);
    // Finds labels by what they show, so the value and change must differ from each other and from
    // the title. The return type is spelled out because QLabel * and nullptr would not deduce to
    // one type.
    const auto labelShowing = [&view](const QString &text) -> QLabel * {
        for (QLabel *label : view.findChildren<QLabel *>())
            if (label->text() == text)
                return label;
        return nullptr;
    };
    QLabel *number = labelShowing(QStringLiteral("23h"));
    QLabel *change = labelShowing(QStringLiteral("-8%"));
    ASSERT_NE(number, nullptr);
    ASSERT_NE(change, nullptr);
    EXPECT_TRUE(digitsOfOneWidth(number->font()));
    EXPECT_EQ(number->font().pixelSize(), theme::textSize(TextStyle::Title));
    // Checked on the labels' resolved fonts, so a size or weight lost on the way from the theme to
    // the label shows up here.
    EXPECT_EQ(number->font().weight(), QFont::DemiBold);
    EXPECT_TRUE(digitsOfOneWidth(change->font()));
    EXPECT_EQ(change->font().pixelSize(), theme::textSize(TextStyle::Callout));
    EXPECT_EQ(change->font().weight(), QFont::Medium);
    EXPECT_EQ(change->toolTip(), QStringLiteral("Change on the period before"));
}

// Seven tiles (the CI page's) at the widths its page has: no tile is left on a row of its own,
// one more than fits narrows the row rather than wrap, and no tile is narrower than 170.
TEST(TileGridTest, NoTileIsLeftAloneOnARow)
{
    TileGrid grid;
    QList<StatTile> tiles;
    for (const char *title : {"Run time", "Runs", "Failure rate", "Typical run (p90)", "Default branch", "Red now", "Re-run"})
        tiles.append(tile(title));
    grid.setTiles(tiles);
    grid.show();
    // With a gap of 12 and a normal minimum of 190, n columns need 202n - 12 points. At 1100 five
    // would fit, yet rows of 4 and 3 are expected instead of 5 and 2. At 1230 six fit and the
    // seventh would stand alone; seven across would be (1230 - 72) / 7 = 165 wide, under 170, so
    // it is 4 again. At 1292 seven come to 174 and share the row.
    const struct
    {
        int width;
        int columns;
    } cases[] = {{972, 4}, {1100, 4}, {1230, 4}, {1292, 7}, {1500, 7}};
    for (const auto &c : cases) {
        grid.resize(c.width, 400);
        EXPECT_EQ(grid.columns(), c.columns) << c.width;
        const int lastTop = grid.tiles().last()->geometry().top();
        // The last tile counts itself, so a result of 1 would mean that it stands alone.
        const auto beside = std::count_if(grid.tiles().cbegin(), grid.tiles().cend(),
                                          [lastTop](const StatTileView *view) { return view->geometry().top() == lastTop; });
        EXPECT_GT(beside, 1) << c.width << ": the last tile shares its row";
        EXPECT_GE(grid.tiles().last()->width(), 170) << c.width;
    }
    // Over every width a page of four columns or more has.
    for (int width = 796; width <= 2000; width += 7) {
        // columnsAt answers for a width without resizing the grid, which keeps the sweep free of
        // layout work.
        const int columns = grid.columnsAt(width);
        EXPECT_TRUE(columns == int(tiles.size()) || int(tiles.size()) % columns != 1) << width << ": a tile alone on the last row";
        // Takes the gaps out first, one fewer than there are columns, then shares the rest out in
        // whole points.
        EXPECT_GE((width - 12 * (columns - 1)) / columns, 170) << width;
    }
}

// Five tiles on a grid whose columns may be 160 points: all five share a row from 5 × 160 + 4 × 12
// points on, where the default 190 still wraps them; below that the rows stay even and no tile
// narrows under the minimum set.
TEST(TileGridTest, ANarrowerMinimumPutsMoreTilesOnARow)
{
    TileGrid grid;
    grid.setTiles({tile("a"), tile("b"), tile("c"), tile("d"), tile("e")});
    grid.show();
    EXPECT_EQ(grid.minimumColumnWidth(), 190);
    // At 848 four columns of 190 fit, which would leave the fifth tile alone, and five across
    // would be 160 wide, too narrow under the default minimum. That leaves rows of 3 and 2.
    EXPECT_EQ(grid.columnsAt(848), 3);
    grid.setMinimumColumnWidth(160);
    EXPECT_EQ(grid.minimumColumnWidth(), 160);
    // Pairs of widths one point apart mark the steps: 332 is 2 * 160 + 12, 504 is 3 * 160 + 24 and
    // 848 is 5 * 160 + 48. At 847 four columns fit, but that would leave one tile alone and five
    // would drop under 160, so it stays at three. At 159 not even one column fits, and one is
    // still used.
    const struct
    {
        int width;
        int columns;
    } cases[] = {{159, 1}, {332, 2}, {503, 2}, {504, 3}, {847, 3}, {848, 5}, {1200, 5}};
    for (const auto &c : cases) {
        grid.resize(c.width, 400);
        EXPECT_EQ(grid.columns(), c.columns) << c.width;
        // A single column takes whatever width there is, 159 in the first case, so the minimum
        // holds only from two columns on.
        if (c.columns > 1) {
            EXPECT_GE(grid.tiles().first()->width(), 160) << c.width;
        }
    }
    grid.resize(848, 400);
    EXPECT_EQ(grid.tiles().last()->geometry().top(), grid.tiles().first()->geometry().top()) << "one row";
}

TEST(TileGridTest, ColumnsFollowTheWidthAndTilesUpdateInPlace)
{
    TileGrid grid;
    grid.setTiles({tile("a", drill("a")), tile("b", drill("b")), tile("c"), tile("d"), tile("e"), tile("f")});
    grid.show();
    // 392 is 2 * 190 + 12 and 594 is 3 * 190 + 24, each tested with the width one point below. Six
    // across at 1000 would be (1000 - 60) / 6 = 156 wide, under 170; at 1100 they are 173. From
    // 1400 on more than six would fit, but the count is capped at the number of tiles.
    struct Case
    {
        int width;
        int columns;
    };
    // Five fit at 1000 but the sixth would stand alone: two rows of three; at 1100 the six narrow
    // to share one row.
    for (const Case c : {Case{391, 1}, Case{392, 2}, Case{593, 2}, Case{594, 3}, Case{1000, 3}, Case{1100, 6},
                         Case{1400, 6}, Case{2000, 6}}) {
        grid.resize(c.width, 400);
        EXPECT_EQ(grid.columns(), c.columns) << c.width;
    }
    // Four tiles where five columns fit share the row among themselves, with no empty column.
    grid.setTiles({tile("a", drill("a")), tile("b", drill("b")), tile("c"), tile("d")});
    grid.resize(1000, 400);
    EXPECT_EQ(grid.columns(), 4);
    // QRect::right() is the last pixel inside the rectangle, hence the + 1 to get the edge.
    EXPECT_EQ(grid.tiles()[3]->geometry().right() + 1, 1000) << "the last tile reaches the grid's edge";
    EXPECT_EQ(grid.heightForWidth(1000), grid.tiles()[0]->sizeHint().height()) << "one row";
    grid.resize(392, 400);
    // (392 - 12) / 2 gives 190 for each tile, and the second starts after the first and the gap,
    // at 202.
    EXPECT_EQ(grid.tiles()[0]->geometry().width(), 190);
    EXPECT_EQ(grid.tiles()[1]->geometry().x(), 202);
    EXPECT_GT(grid.tiles()[2]->geometry().y(), grid.tiles()[0]->geometry().bottom()) << "the third begins row two";

    // Holds the address to show that setTiles reuses a view by position and gives it the new
    // content, so a refresh does not replace a tile under the pointer. Here the count also drops
    // from four to two.
    const StatTileView *first = grid.tiles()[0];
    grid.setTiles({tile("a2", drill("a")), tile("b", drill("b"))});
    EXPECT_EQ(grid.tiles().size(), 2);
    EXPECT_EQ(grid.tiles()[0], first) << "kept, not made again";
    EXPECT_EQ(first->titleText(), QStringLiteral("a2"));

    // Two tiles with the shown drill both look selected; another does not.
    grid.setTiles({tile("a", drill("a")), tile("a again", drill("a")), tile("b", drill("b"))});
    // Selection goes by equal drills and not by position, so one call can mark several tiles, and
    // nullopt clears them all.
    grid.setSelectedDrill(drill("a"));
    EXPECT_TRUE(grid.tiles()[0]->isSelected());
    EXPECT_TRUE(grid.tiles()[1]->isSelected());
    EXPECT_FALSE(grid.tiles()[2]->isSelected());
    grid.setSelectedDrill(std::nullopt);
    EXPECT_FALSE(grid.tiles()[0]->isSelected());
}

TEST(FlowLayoutTest, WidgetsWrapAtTheTrailingEdge)
{
    QWidget container;
    // The 14 is the gap between items on a row. The 6 points between rows in the figures below are
    // the layout's own.
    auto *flow = new FlowLayout(14, &container);
    QList<QWidget *> items;
    for (int i = 0; i < 3; ++i) {
        auto *item = new QWidget(&container);
        item->setFixedSize(40, 20);
        flow->addWidget(item);
        items.append(item);
    }
    // Two items need 40 + 14 + 40 = 94 and fit in 100; a third would need 148. That makes two
    // rows, 20 + 6 + 20 = 46 high.
    EXPECT_EQ(flow->heightForWidth(100), 46);
    EXPECT_EQ(flow->heightForWidth(200), 20);
    // The container is never shown, so no layout pass would come by itself; the geometry is set by
    // hand.
    flow->setGeometry(QRect(0, 0, 100, 46));
    EXPECT_EQ(items[1]->geometry(), QRect(54, 0, 40, 20));
    EXPECT_EQ(items[2]->geometry(), QRect(0, 26, 40, 20));
    // The preferred size is everything on one row: 3 * 40 + 2 * 14 = 148.
    EXPECT_EQ(flow->sizeHint(), QSize(148, 20));
}

TEST(FlowLegendTest, EntriesKeepTheirOrderAndWrapFourteenPointsApartWithNoInsets)
{
    FlowLegend legend;
    QList<QWidget *> entries;
    for (int i = 0; i < 3; ++i) {
        // Made without a parent on purpose: addEntry must take it over, which the parentWidget
        // check below confirms. Otherwise the entry would leak and never show inside the legend.
        auto *entry = new QWidget;
        entry->setFixedSize(40, 20);
        legend.addEntry(entry);
        entries.append(entry);
    }
    EXPECT_EQ(legend.flow()->itemSpacing(), 14);
    // Layouts get margins from the style unless told otherwise. Any inset on the widget or its
    // layout would move the first entry off 0, 0 and change the wrapped height.
    EXPECT_EQ(legend.contentsMargins(), QMargins());
    EXPECT_EQ(legend.flow()->contentsMargins(), QMargins());
    EXPECT_FALSE(legend.autoFillBackground());
    // An enclosing layout asks for a height by width only when this is true; without it a wrapped
    // second row would get no room.
    ASSERT_TRUE(legend.hasHeightForWidth());
    EXPECT_EQ(legend.heightForWidth(100), 46);
    legend.resize(100, 46);
    legend.flow()->setGeometry(legend.rect());
    EXPECT_EQ(entries[0]->parentWidget(), &legend);
    EXPECT_EQ(entries[0]->geometry(), QRect(0, 0, 40, 20));
    EXPECT_EQ(entries[1]->geometry(), QRect(54, 0, 40, 20));
    EXPECT_EQ(entries[2]->geometry(), QRect(0, 26, 40, 20));
}

TEST(StageBlockTest, SegmentsFollowTheMediansAndTheLegendOpensEachStage)
{
    StageBlock block;
    StageSummaries stages;
    // Medians are in seconds. Rework is left without one, to see what the bar makes of a missing
    // stage.
    const double hour = 3600;
    stages[CycleStage::Coding].overall.median = hour;
    stages[CycleStage::Waiting].overall.median = 3 * hour;
    stages[CycleStage::Merging].overall.median = 2 * hour;
    for (CycleStage stage : allCycleStages)
        stages[stage].share = 1;
    block.setStages(deliverytiles::stageEntries(stages));
    // 606 is 600 for the segments plus three gaps of 2. Six hours over 600 points makes 100 an
    // hour, so the widths are 100, 300, 0 and 200. The empty Rework segment keeps its place and
    // its gap, which puts Merging at 100 + 300 + 3 * 2 = 406.
    block.bar()->resize(606, 18);
    const QList<QRectF> segments = block.bar()->segments();
    ASSERT_EQ(segments.size(), 4);
    EXPECT_EQ(segments[0].width(), 100);
    EXPECT_EQ(segments[1].width(), 300);
    EXPECT_EQ(segments[2].width(), 0);
    EXPECT_EQ(segments[3].width(), 200);
    EXPECT_EQ(segments[3].x(), 406);

    QSignalSpy activated(&block, &StageBlock::activated);
    ASSERT_EQ(block.legendEntries().size(), 4);
    // Entries come in stage order, so index 2 is Rework. Its segment has no width and cannot be
    // hit in the bar, but its legend entry still opens the stage.
    QPushButton *rework = block.legendEntries()[2];
    EXPECT_EQ(rework->toolTip(), QStringLiteral("First review to final approval. Zero when the first review is an approval"));
    rework->click();
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).value<MetricDrill>(), MetricDrill::stage(CycleStage::Rework));
    EXPECT_EQ(activated.at(0).at(0).value<MetricDrill>().title(), QStringLiteral("Rework"));
}

TEST(StageBlockTest, ALegendEntryShowsItsNumberApartInEvenDigitsAndTakesClicksAnywhere)
{
    StageBlock block;
    StageSummaries stages;
    stages[CycleStage::Waiting].overall.median = 3 * 3600;
    stages[CycleStage::Waiting].share = 1;
    // Rework has no overall median here, so the hour in its text can only come from whenItHappens.
    // With a share under 1 the entry puts that share in front: a quarter of the PRs, one hour when
    // it happens.
    stages[CycleStage::Rework].whenItHappens.median = 3600;
    stages[CycleStage::Rework].share = 0.25;
    // The locale is given explicitly, and the expected text uses the same one, so the machine's
    // own settings play no part.
    block.setStages(deliverytiles::stageEntries(stages, QLocale(QLocale::English)));
    block.resize(800, 200);
    block.show();
    ASSERT_EQ(block.legendEntries().size(), 4);
    StageLegendEntry *rework = block.legendEntries()[2];
    EXPECT_EQ(rework->titleLabel()->text(), QStringLiteral("Rework"));
    EXPECT_EQ(rework->titleLabel()->color(), ThemeColor::TextPrimary);
    EXPECT_EQ(rework->valueLabel()->text(), QStringLiteral("25% of PRs · ") + formatDuration(3600, QLocale(QLocale::English)));
    EXPECT_EQ(rework->valueLabel()->color(), ThemeColor::TextSecondary);
    EXPECT_TRUE(digitsOfOneWidth(rework->valueLabel()->font()));
    EXPECT_EQ(rework->titleLabel()->font().family(), rework->valueLabel()->font().family())
        << "the figures keep the text's face";
    // Subtracting right() and another 1 leaves just the free pixels between the two labels.
    EXPECT_EQ(rework->valueLabel()->geometry().left() - rework->titleLabel()->geometry().right() - 1, 5);
    EXPECT_GE(rework->width(), rework->valueLabel()->geometry().right());

    QSignalSpy activated(&block, &StageBlock::activated);
    // The label's geometry is in the entry's coordinates, so its centre can be used directly as
    // the click position.
    QTest::mouseClick(rework, Qt::LeftButton, {}, rework->valueLabel()->geometry().center());
    ASSERT_EQ(activated.count(), 1) << "a click on the number opens the stage too";
    EXPECT_EQ(activated.at(0).at(0).value<MetricDrill>(), MetricDrill::stage(CycleStage::Rework));
}

TEST(SummaryCardsViewTest, TheCISaysItsFiguresAreBeingWorkedOutBeforeTheFirstArrive)
{
    ActionsSummaryCard actions;
    ActionsCardContent content;
    content.hasHistory = true;
    // hasRuns is still false, which alone would give the no-runs text; workingOut has to be looked
    // at first.
    content.workingOut = true;
    content.syncing = true;
    actions.setContent(content, MetricsWindow{30});
    EXPECT_EQ(actions.message(), overviewtext::computingNotice(MetricsWindow{30}))
        << "not the no-runs text: the runs are held, their figures not yet made";
    // The card itself is never shown, so isVisible would be false whatever its state. isVisibleTo
    // asks whether the tiles would show if the card did.
    EXPECT_FALSE(actions.tiles()->isVisibleTo(&actions));
}

TEST(SummaryCardsViewTest, CardsSayWhyTheyShowNoNumbers)
{
    ActionsSummaryCard actions;
    // Before any content arrives the card says its numbers are unavailable, which is a different
    // state from empty content, where it says it is fetching.
    EXPECT_EQ(actions.message(), summarycards::unavailableText(QStringLiteral("CI numbers")));
    ActionsCardContent content;
    actions.setContent(content, MetricsWindow{30});
    EXPECT_EQ(actions.message(), summarycards::fetchingRunsText()) << "no history and no error";
    content.error = QStringLiteral("GitHub timed out.");
    actions.setContent(content, MetricsWindow{30});
    // An error without a history takes the form of a banner with a retry button; the card passes
    // the click on as its own signal and leaves the fetching to its owner.
    auto *banner = actions.findChild<Banner *>(QStringLiteral("cardError"));
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->message(), QStringLiteral("Couldn't load workflow runs: GitHub timed out."));
    QSignalSpy retried(&actions, &ActionsSummaryCard::retryRequested);
    ASSERT_NE(banner->retryButton(), nullptr);
    banner->retryButton()->click();
    EXPECT_EQ(retried.count(), 1);
    // The error is still set in the same content, so this checks precedence: once there is a
    // history, its state is what the card reports.
    content.hasHistory = true;
    actions.setContent(content, MetricsWindow{-1});
    EXPECT_EQ(actions.message(), QStringLiteral("No workflow runs in this month.")) << "a history hides the error";
    content.hasRuns = true;
    content.tiles = {tile("Run time"), tile("Failure rate"), tile("Typical run (p90)"), tile("Red now")};
    content.attention = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")};
    // Runs parallel to attention: the id at an index belongs to the line at that index, so the two
    // lists must be built and ordered together.
    content.attentionWorkflowIds = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                                    QStringLiteral("5")};
    actions.setContent(content, MetricsWindow{30});
    EXPECT_EQ(actions.message(), QString());
    EXPECT_EQ(actions.tiles()->tiles().size(), 4);
    QSignalSpy chosen(&actions, &ActionsSummaryCard::workflowChosen);
    // Counts the link buttons anywhere in the card, so another one added elsewhere in it would
    // break this. Of five attention lines the card shows four, and the second sends the second id.
    const QList<kit::LinkButton *> items = actions.findChildren<kit::LinkButton *>();
    ASSERT_EQ(items.size(), 4) << "the first four";
    items[1]->click();
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), QStringLiteral("2"));

    InvestmentsSummaryCard investments;
    EXPECT_EQ(investments.message(), summarycards::unavailableText(QStringLiteral("Investment numbers")));
    InvestmentsCardContent balance;
    // completed stays 0, and the summary then leaves out its categorised share, since there are no
    // issues to take a share of.
    balance.hasHistory = true;
    balance.inProgress = 2;
    investments.setContent(balance, MetricsWindow{30});
    EXPECT_EQ(investments.message(), QStringLiteral("Nothing completed in the window."));
    EXPECT_EQ(investments.summaryText(), QStringLiteral("0 issues completed · 2 in progress now"));
    // The count of completed issues is set a little heavier than the rest of its line.
    QFont::Weight countWeight = QFont::Normal;
    QFont::Weight restWeight = QFont::Medium;
    for (const QLabel *label : investments.findChildren<QLabel *>()) {
        if (label->text() == u"0 issues completed")
            countWeight = label->font().weight();
        else if (label->text() == u"· 2 in progress now")
            restWeight = label->font().weight();
    }
    EXPECT_EQ(countWeight, QFont::Medium);
    EXPECT_EQ(restWeight, QFont::Normal);
}

// The CI card turns a spinner beside its progress line until the first runs arrive, not beside a
// failure or its no-runs text; its cached numbers, or its no-runs text, go to half opacity while
// the runs sync.
TEST(SummaryCardsViewTest, TheCISpinsWhileFetchingAndFadesWhatItShowsWhileTheRunsSync)
{
    ActionsSummaryCard card;
    card.show();
    // Default content has no history, no error and no sync running. It still counts as fetching,
    // so the card does not flash an empty state before the first sync begins.
    ActionsCardContent content;
    card.setContent(content, MetricsWindow{30});
    EXPECT_EQ(card.message(), summarycards::fetchingRunsText());
    EXPECT_TRUE(card.showsSpinner()) << "also before a sync has started";
    content.syncing = true;
    card.setContent(content, MetricsWindow{30});
    EXPECT_TRUE(card.showsSpinner());
    EXPECT_EQ(card.opacity(), 1.0) << "nothing to fade yet";

    content.syncing = false;
    content.error = QStringLiteral("GitHub timed out.");
    card.setContent(content, MetricsWindow{30});
    EXPECT_FALSE(card.showsSpinner()) << "a failure is no progress";

    // The error from the step above is still set; having a history is enough to put the no-runs
    // text in its place.
    content.hasHistory = true;
    content.syncing = true;
    card.setContent(content, MetricsWindow{-6});
    EXPECT_EQ(card.message(), QStringLiteral("No workflow runs in last year."));
    EXPECT_FALSE(card.showsSpinner());
    // Fading needs both something to show and a running sync. The no-runs text counts as
    // something, so it fades just as the numbers do.
    EXPECT_EQ(card.opacity(), 0.5);
    content.hasRuns = true;
    content.tiles = {tile("Run time"), tile("Failure rate"), tile("Typical run (p90)"), tile("Red now")};
    card.setContent(content, MetricsWindow{-6});
    EXPECT_EQ(card.opacity(), 0.5);
    // Only the sync flag changes here, so the return to full opacity depends on that flag and not
    // on new figures.
    content.syncing = false;
    card.setContent(content, MetricsWindow{-6});
    EXPECT_EQ(card.opacity(), 1.0);
}

// While the card has no history it can use it turns a spinner beside its progress line; with one,
// it shows the numbers, at half opacity while the issues sync.
TEST(InvestmentsCardTest, ItSpinsWhileFetchingAndFadesItsNumbersWhileTheySync)
{
    InvestmentsSummaryCard card;
    card.show();
    InvestmentsCardContent content;
    // Unlike the CI card's test, this one starts with the sync already running and checks the
    // window's name in the progress line.
    content.syncing = true;
    card.setContent(content, MetricsWindow{-1});
    EXPECT_EQ(card.message(), QStringLiteral("Fetching issues for this month."));
    EXPECT_TRUE(card.showsSpinner());
    EXPECT_EQ(card.opacity(), 1.0) << "nothing to fade yet";

    content.error = QStringLiteral("GitHub timed out.");
    content.syncing = false;
    card.setContent(content, MetricsWindow{-1});
    EXPECT_FALSE(card.showsSpinner()) << "a failure is no progress";

    // The old error stays set to show that a history outranks it here too: numbers appear, with no
    // spinner and no banner text in their place.
    content.hasHistory = true;
    content.syncing = true;
    // One completed issue gives the singular "issue", and with none uncategorised the share is
    // 100%.
    content.completed = 1;
    card.setContent(content, MetricsWindow{-1});
    EXPECT_FALSE(card.showsSpinner());
    EXPECT_EQ(card.summaryText(), QStringLiteral("1 issue completed · 100% categorised · 0 in progress now"));
    EXPECT_EQ(card.opacity(), 0.5);
    content.syncing = false;
    card.setContent(content, MetricsWindow{-1});
    EXPECT_EQ(card.opacity(), 1.0);
}

// The Investments card's rows: one per category with completed issues, each with its count, its
// share of the completed issues and its swatch, opening its drill on a click and in another tab or
// window from its context menu.
TEST(InvestmentsCardTest, ItsRowsShowTheirSharesOpenTheirDrillAndOfferAnotherTabOrWindow)
{
    InvestmentsSummaryCard card;
    card.resize(700, 300);
    QList<DetailSelection> offered;
    // Set before the content, so the rows made by setContent below can use it for their menus.
    card.setAddOpenElsewhere([&offered](QMenu &menu, const DetailSelection &destination) {
        offered.append(destination);
        menu.addAction(QStringLiteral("Open in New Tab"));
        menu.addAction(QStringLiteral("Open in New Window"));
    });
    InvestmentsCardContent balance;
    // The total and the rows have to agree: 3 + 0 + 1 makes the 4 completed issues, and the shares
    // are taken from that total.
    balance.hasHistory = true;
    balance.completed = 4;
    balance.uncategorised = 1;
    // The week drill is derived from the count, so counts of 3, 0 and 1 give the weeks 21, 0 and 7
    // days after the first date. Two rows with the same count would get equal drills and the
    // checks below could no longer tell them apart.
    const auto row = [](QString name, std::optional<int> slot, qint64 count) {
        InvestmentRow r;
        r.name = std::move(name);
        r.slot = slot;
        r.count = count;
        // A drill of its own for each row.
        r.drill = MetricDrill::week(QDateTime(QDate(2025, 3, 3).addDays(7 * count), QTime(0, 0), QTimeZone::utc()));
        return r;
    };
    balance.rows = {row(QStringLiteral("New things"), 0, 3), row(QStringLiteral("Upkeep"), 1, 0),
                    row(QStringLiteral("Uncategorised"), std::nullopt, 1)};
    card.setContent(balance, MetricsWindow{30});
    card.show();

    const QList<InvestmentShareRow *> rows = card.rows();
    ASSERT_EQ(rows.size(), 2) << "no row for a category without completed issues";
    struct Expected
    {
        QString name;
        QString share;
        QColor swatch;
    };
    // 3 of 4 is 75% and 1 of 4 is 25%. The slot picks the palette colour; a row without one gets
    // the neutral colour.
    const QList<Expected> expected{{QStringLiteral("New things"), QStringLiteral("75%"), chart::paletteColor(0)},
                                   {QStringLiteral("Uncategorised"), QStringLiteral("25%"), chart::neutralColor()}};
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i]->row().name, expected[i].name);
        EXPECT_EQ(rows[i]->shareText(), expected[i].share);
        EXPECT_EQ(rows[i]->swatchColor(), expected[i].swatch);
    }
    // Two columns of at least 300 points side by side in 700.
    EXPECT_EQ(rows[0]->y(), rows[1]->y());
    EXPECT_LT(rows[0]->x(), rows[1]->x());
    EXPECT_GE(rows[0]->width(), 300);

    QSignalSpy chosen(&card, &InvestmentsSummaryCard::drillChosen);
    // Upkeep has no row, so the second row on the card is the third in the content. A row must
    // carry its own drill and not look it up by its position on the card.
    QTest::mouseClick(rows[1], Qt::LeftButton);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).value<MetricDrill>(), balance.rows[2].drill);

    const std::unique_ptr<QMenu> menu = rows[0]->contextMenu();
    QStringList items;
    for (const QAction *action : menu->actions())
        items.append(action->text());
    EXPECT_EQ(items, (QStringList{QStringLiteral("Open in New Tab"), QStringLiteral("Open in New Window")}));
    // Only one menu was opened, and the click before it went through the signal, so the callback
    // must have run exactly once.
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered[0], DetailSelection(MetricDrillSelection{balance.rows[0].drill}));

    // Narrower than two columns: one row under the other.
    card.resize(400, 300);
    // A resize only schedules the new arrangement in part; turning the event loop lets the layout
    // settle before positions are read.
    QCoreApplication::processEvents();
    EXPECT_GT(rows[1]->y(), rows[0]->y());
    EXPECT_EQ(rows[1]->x(), rows[0]->x());
}

TEST(InvestmentsCardTest, ALongCategoryNameIsCutAndShowsWholeUnderThePointer)
{
    InvestmentRow category;
    category.name = QStringLiteral("Keeping the lights on across every platform, region and customer we have ever had");
    category.slot = 2;
    category.count = 12;
    InvestmentShareRow row(category, 40);
    // 300 points is far less than the name needs. The height comes from the hint, so only the
    // width is short.
    row.resize(300, row.sizeHint().height());
    row.show();
    // Hover help depends on where the name was laid out, so the test waits until the window is
    // really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    EXPECT_TRUE(row.nameIsCut());
    const auto helpAt = [&row](const QPoint &at) { return hoverText(row, at); };
    // Aimed at the name's rectangle and not the row's centre, since help belongs to the name
    // alone.
    const QPoint overName = row.nameRect().center();
    EXPECT_EQ(helpAt(overName), category.name);
    // Over the figures there is nothing to tell.
    EXPECT_EQ(helpAt(QPoint(row.width() - 20, row.height() / 2)), QString());
    // Given the room it asks for, the name is whole and shows no help.
    row.resize(row.sizeHint().width(), row.height());
    EXPECT_FALSE(row.nameIsCut());
    // Measured with the row's own font: the rectangle must hold the full text, which backs up what
    // nameIsCut reports.
    EXPECT_GE(row.nameRect().width(), QFontMetrics(row.font()).horizontalAdvance(category.name));
    EXPECT_EQ(helpAt(row.nameRect().center()), QString());
    // The tool tip belongs to the application and not to this row, so one left open could reach
    // into the next test.
    QToolTip::hideText();
}

// The Investments card syncs its organisation's issues while it shows: once when it appears, again
// for another window (the one before cancelled), never twice for the same window, and what runs is
// cancelled when the page is hidden or goes.
TEST(InvestmentsCardSyncTest, TheCardSyncsWhileItShowsAndCancelsWhenItGoes)
{
    struct Started
    {
        QString org;
        qint64 window = 0;
        CancellationToken token;
    };
    // Declared before the page and captured by reference below, so it outlives every page that may
    // still call in.
    QList<Started> started;
    OverviewModel::Sources sources;
    auto model = std::make_unique<OverviewModel>(sources, QStringLiteral("acme"));
    // Moving the unique_ptr into the page does not move the model, so this reference stays good
    // until page.reset() and must not be used after it.
    OverviewModel &windows = *model;
    windows.setWindow(MetricsWindow{30});
    OverviewView::Environment environment;
    environment.org = QStringLiteral("acme");
    environment.reads.syncInvestments = [&started](const QString &org, const MetricsWindow &window, CancellationToken token) {
        // The kept token shares its state with the page's, which is how the test sees a
        // cancellation that happens later.
        started.append({org, window.code, std::move(token)});
    };
    auto page = std::make_unique<OverviewView>(std::move(model), OverviewPart::Overview, environment);
    EXPECT_TRUE(started.isEmpty()) << "not before it shows";

    page->show();
    // The sync starts within show() itself; no events are processed in between. The assert guards
    // the indexing that follows.
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0].org, QStringLiteral("acme"));
    EXPECT_EQ(started[0].window, 30);
    page->update();
    QCoreApplication::processEvents();
    EXPECT_EQ(started.size(), 1) << "drawn again, it starts nothing";

    // A new window cancels the old sync and starts its own at once, so at most one sync is live at
    // a time.
    windows.setWindow(MetricsWindow{7});
    ASSERT_EQ(started.size(), 2);
    EXPECT_TRUE(started[0].token.isCancelled());
    EXPECT_EQ(started[1].window, 7);
    EXPECT_FALSE(started[1].token.isCancelled());

    page->hide();
    EXPECT_TRUE(started[1].token.isCancelled());
    // The model takes the new window while the page is hidden, and the page acts on it only when
    // it shows again: the third sync asks for 30, not 7.
    windows.setWindow(MetricsWindow{30});
    EXPECT_EQ(started.size(), 2) << "hidden, it starts nothing";
    page->show();
    ASSERT_EQ(started.size(), 3);
    EXPECT_EQ(started[2].window, 30);

    // Destroying a page that is still visible must cancel too, not only hiding it; otherwise the
    // sync would go on for nobody.
    page.reset();
    EXPECT_TRUE(started[2].token.isCancelled());

    // The delivery part has no card, and so no sync.
    OverviewView delivery(std::make_unique<OverviewModel>(sources, QStringLiteral("acme")), OverviewPart::Delivery, environment);
    // It gets the same environment, so a sync started by mistake would be added to the three
    // already counted.
    delivery.show();
    EXPECT_EQ(started.size(), 3);
}

// Each summary card follows its own store: an issue change (a refresh's sync starting and ending)
// does not work out the CI card's figures again, a burst of changes is worked out once, and a page
// that was shown and is behind another works out neither card until it shows again.
TEST(OverviewCardsTest, EachCardFollowsItsOwnStoreAndAHiddenPageWaitsUntilShown)
{
    int actionsReads = 0;
    int investmentsReads = 0;
    // The page hands its change callbacks over through the watch functions. Keeping them lets the
    // test play the store and announce changes itself.
    std::function<void(const QString &)> actionsChanged;
    std::function<void()> investmentsChanged;
    OverviewModel::Sources sources;
    OverviewView::Environment environment;
    environment.org = QStringLiteral("acme");
    environment.reads.actions = [&actionsReads](const QString &, const MetricsWindow &) {
        ++actionsReads;
        return ActionsCardContent{};
    };
    environment.reads.investments = [&investmentsReads](const QString &, const MetricsWindow &) {
        ++investmentsReads;
        return InvestmentsCardContent{};
    };
    environment.reads.watchActions = [&actionsChanged](QObject *, std::function<void(const QString &)> changed) {
        actionsChanged = std::move(changed);
    };
    environment.reads.watchInvestments = [&investmentsChanged](QObject *, const std::function<void()> &changed) {
        investmentsChanged = changed;
    };
    // Declared last and so destroyed first, before the counters and callbacks that its environment
    // refers to.
    OverviewView page(std::make_unique<OverviewModel>(sources, QStringLiteral("acme")), OverviewPart::Overview,
                      environment);
    // Both watches are set up in the constructor, and each card is read once there, before the
    // page shows.
    ASSERT_TRUE(actionsChanged && investmentsChanged);
    EXPECT_EQ(actionsReads, 1);
    EXPECT_EQ(investmentsReads, 1);
    page.show();
    QCoreApplication::processEvents();
    // Showing may read again, so the counts after it are the baseline and later checks look only
    // at the difference.
    const int actionsShown = actionsReads;
    const int investmentsShown = investmentsReads;

    // Two announcements before the event loop turns: the work is put off until events are
    // processed, so they fold into a single read.
    investmentsChanged();
    investmentsChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(actionsReads, actionsShown) << "an issue change leaves the CI card's figures alone";
    EXPECT_EQ(investmentsReads, investmentsShown + 1) << "a burst is worked out once";

    // Again both calls come before the event loop turns, so one more read is expected in total,
    // not one for each.
    actionsChanged(QStringLiteral("acme"));
    actionsChanged(QStringLiteral("other"));
    QCoreApplication::processEvents();
    EXPECT_EQ(actionsReads, actionsShown + 1);
    EXPECT_EQ(investmentsReads, investmentsShown + 1) << "an Actions change leaves the Investments card alone";

    page.hide();
    actionsChanged(QStringLiteral("acme"));
    investmentsChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(actionsReads, actionsShown + 1) << "hidden, it works out nothing";
    EXPECT_EQ(investmentsReads, investmentsShown + 1);

    // No events are processed between this and the checks, so the catching up must happen within
    // show(). Each card reads once more, however many changes it missed while hidden.
    page.show();
    EXPECT_EQ(actionsReads, actionsShown + 2) << "shown again, it catches up before it paints";
    EXPECT_EQ(investmentsReads, investmentsShown + 2);
}

} // namespace

TEST(StatTileViewTest, ADetailTooLongForTheTileIsCutWithAnEllipsis)
{
    StatTileView view;
    // 190 is the grid's default column width, so this is a size a tile really gets.
    view.resize(190, 100);
    view.show();
    StatTile rushed = tile("Rushed large PRs");
    rushed.detail = QStringLiteral("Approved within 15 minutes, or unreviewed, of over 400 lines");
    view.setTile(rushed);
    // The label can only be cut once the layout has given it a width, which takes a turn of the
    // event loop.
    QCoreApplication::processEvents();
    auto *detail = view.findChild<QLabel *>(QStringLiteral("tileDetail"));
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(detail->text().endsWith(QChar(0x2026))) << detail->text().toStdString();
    // Dropping the ellipsis must leave a plain prefix of the full text. The tool tip and
    // detailText keep the whole of it, so nothing is lost by the cut.
    EXPECT_TRUE(rushed.detail->startsWith(detail->text().chopped(1))) << "cut at its end, not in the middle";
    EXPECT_EQ(detail->toolTip(), *rushed.detail);
    EXPECT_EQ(view.detailText(), *rushed.detail);

    rushed.detail = QStringLiteral("Short");
    view.setTile(rushed);
    // The label found earlier is read again: a new tile updates it in place, and a text that fits
    // is shown without an ellipsis.
    EXPECT_EQ(detail->text(), QStringLiteral("Short"));
}
