// The people and repository stats pages offscreen: the table, or the progress row, the people
// page's failure with its retry, or "No metrics yet."; the guide; a row's menu excludes it.
#include "stats/StatsPages.h"

#include "stats/DrillColumns.h"
#include "details/DetailStore.h"
#include "details/DetailViews.h"
#include "storage/HiddenStore.h"
#include "ui/AvatarCache.h"

#include "foundation/Async.h"
#include "github/AuthStore.h"
#include "github/PersonalAccounts.h"
#include "metrics/DurationFormat.h"
#include "metrics/MetricsStore.h"
#include "metrics/MetricsSyncIndicator.h"
#include "org/OrgConfigStore.h"
#include "platform/Preferences.h"
#include "platform/Theme.h"
#include "stats/StatsTable.h"
#include "storage/SyncActivity.h"
#include "storage/UserDatabase.h"
#include "support/FeatureSlices.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPromise>
#include <QTest>
#include <QVariantAnimation>
#include <QTimer>
#include <QApplication>
#include <QContextMenuEvent>
#include "ui/Banner.h"
#include "ui/Kit.h"
#include "ui/Pill.h"
#include "details/DetailViews.h"
#include "support/DigitsOfOneWidth.h"
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// The organisation whose pages and syncs the tests watch.
const QString acme = QStringLiteral("acme");

// Pages over a real MetricsStore with three of its network calls replaced. The merged search ends
// in a 500 error, so a sync here can be started and watched but brings no numbers; tests that need
// numbers hand them to the page with setMetrics. Setting m_hold before a sync keeps that sync
// under way until the test finishes the promise.
class StatsPagesTest : public testing::Test
{
protected:
    StatsPagesTest()
    {
        m_auth.setToken(QStringLiteral("test-token"));
        m_configs.addSlices(registerFeatureSlices);
        // Takes the defaults and replaces three of them, so a dependency not named here keeps its
        // normal behaviour. The replacements have to be in place before the store is made from the
        // struct below.
        MetricsStore::Dependencies dependencies = MetricsStore::defaultDependencies();
        dependencies.searchMerged = [this](GitHubAPI, QString, RequestContext ctx, GitHubAPI::ProgressCallback,
                                           bool) -> QCoro::Task<MergedSearchResult> {
            // Without m_hold the search fails straight away. With it, the coroutine suspends here
            // until the test calls finish(). The future sits in a local, so it lives in the
            // coroutine's frame for as long as the wait lasts.
            if (m_hold) {
                QFuture<void> held = m_hold->future();
                co_await async::settled(held);
            }
            // Comes before the error, so that a sync cancelled during the wait ends as cancelled
            // and not as a failed one.
            ctx.cancel.throwIfCancelled();
            throw APIError::http(500, QStringLiteral("boom"));
        };
        // Nothing leaves this computer: the counts are answered here too.
        dependencies.countSearches = [](GitHubAPI, QMap<QString, QString>, OwnerKind,
                                        RequestContext) -> QCoro::Task<QMap<QString, qint64>> { co_return {}; };
        // The counts answer with nothing instead of failing, so the error a test sees comes from
        // the merged search.
        dependencies.countOpened = [](GitHubAPI, QString, OwnerKind, QList<QDateTime>, IsoCalendar, RequestContext,
                                      std::function<void(qint64, qint64)>) -> QCoro::Task<QMap<QDateTime, qint64>> {
            co_return {};
        };
        m_store = std::make_unique<MetricsStore>(m_auth, m_activity, m_accounts, dependencies);
    }

    // The page's callbacks record into the fixture: the id of an opened row goes to m_opened, the
    // days of a retry to m_retries. They hold this, so a page must not outlive the fixture; the
    // tests keep theirs in a local.
    std::unique_ptr<StatsPage> page(StatsPage::Kind kind)
    {
        auto made = std::make_unique<StatsPage>(StatsPage::Inputs{kind, *m_store, m_configs, m_preferences, acme, QString(),
                                                                  [this](const QString &id) { m_opened.append(id); }, {},
                                                                  [this](const QString &, qint64 days) { m_retries.append(days); }});
        made->resize(1100, 600);
        return made;
    }

    // The order of these members matters. C++ initialises them as declared, and m_auth,
    // m_accounts, m_database and m_configs are built from members above them.
    Preferences m_preferences;
    AuthStore m_auth{m_preferences};
    SyncActivity m_activity;
    PersonalAccounts m_accounts{m_preferences};
    UserDatabase m_database{m_preferences};
    OrgConfigStore m_configs{m_database, m_preferences};
    // Made in the constructor's body and not here, because its dependencies have to be replaced
    // first.
    std::unique_ptr<MetricsStore> m_store;
    // Empty means the search doesn't wait. A test calls emplace() and start(), begins the sync,
    // and later calls finish(). Beginning the sync first would let the search run on to its error.
    std::optional<QPromise<void>> m_hold;
    QStringList m_opened;
    // One entry for each retry, holding the number of days the page asked for.
    QList<qint64> m_retries;
};

// The least that gives both pages a row: ana with two merges for the people page, acme/api for the
// repository page. The argument sets isTeamScoped, on which the people page's caption depends.
std::shared_ptr<const OrgMetrics> someMetrics(bool team = false)
{
    auto metrics = std::make_shared<OrgMetrics>();
    metrics->window = MetricsWindow{30};
    PersonMetrics ana;
    ana.person.login = QStringLiteral("ana");
    ana.merged = 2;
    metrics->people = {ana};
    metrics->repos = {RepoMetrics{QStringLiteral("acme/api"), 2, {}}};
    metrics->isTeamScoped = team;
    return metrics;
}

} // namespace

// The steps build on one another: nothing yet, a sync under way, its failure, then numbers on top
// of that failure. Both pages watch one store, so where they differ the cause is their kind.
TEST_F(StatsPagesTest, ChoosesBetweenTableProgressFailureAndNothingYet)
{
    auto people = page(StatsPage::Kind::People);
    auto repos = page(StatsPage::Kind::Repositories);
    EXPECT_EQ(people->state(), QStringLiteral("empty"));

    // A first sync under way: the progress row.
    m_hold.emplace();
    m_hold->start();
    // A QCoro task runs at once up to its first suspension, so the sync is already under way on
    // the next line, without a turn of the event loop.
    QCoro::Task<> running = m_store->sync(acme, 30, true);
    EXPECT_EQ(people->state(), QStringLiteral("progress"));
    EXPECT_TRUE(people->showsUpdating());
    EXPECT_EQ(people->progressText(),
              QStringLiteral("Fetching merged PRs for the last 30 days. The first sync of a large org can take a minute."));
    // A window of -1 reads as "this month". The text follows the preference as it stands now,
    // although the running sync was started for 30 days.
    m_preferences.setValue(QStringLiteral("metricsWindowDays"), -1);
    EXPECT_EQ(repos->progressText(), QStringLiteral("Fetching merged PRs for this month."));

    // It fails: the people page says so with a retry; the repository page has nothing yet.
    m_hold->finish();
    async::runToCompletion(std::move(running));
    EXPECT_EQ(people->state(), QStringLiteral("error"));
    ASSERT_TRUE(people->banner());
    // The part after the prefix is read from the store, so the test holds whatever wording the
    // error has.
    EXPECT_EQ(static_cast<Banner *>(people->banner())->message(), QStringLiteral("Metrics sync failed: ") + *m_store->error(acme));
    static_cast<Banner *>(people->banner())->retryButton()->click();
    // The callback given by page() just records the click and starts no sync.
    EXPECT_EQ(m_retries.size(), 1);
    // The same store has failed for this page too, yet it shows its empty state and no error.
    EXPECT_EQ(repos->state(), QStringLiteral("empty"));

    // Numbers at hand: the table, whatever else is true; the caption only for a team's numbers.
    people->setMetrics(someMetrics(true));
    EXPECT_EQ(people->state(), QStringLiteral("table"));
    EXPECT_TRUE(people->showsScopeCaption());
    repos->setMetrics(someMetrics(true));
    EXPECT_FALSE(repos->showsScopeCaption());
    // No sync is running any more, so the table is not dimmed.
    EXPECT_EQ(people->tableOpacity(), 1.0);
}

// One store serves two indicators, for acme and for globex, and a sync of acme must move the first
// alone. The fade is checked at its start and at its end, so its length can change without
// touching this test.
TEST_F(StatsPagesTest, UpdatingFadesInWhileTheOrganisationsMetricsSyncAndOutAfter)
{
    auto people = page(StatsPage::Kind::People);
    people->setMetrics(someMetrics());
    people->show();
    auto *updating = people->findChild<MetricsSyncIndicator *>();
    ASSERT_NE(updating, nullptr);
    // Another organisation's indicator, beside it: another's sync is none of its business.
    QWidget toolbar;
    // Owned by toolbar, which is a local and deletes it at the end of the test.
    auto *other = new MetricsSyncIndicator(*m_store, QStringLiteral("globex"), &toolbar);
    toolbar.show();
    EXPECT_TRUE(other->isHidden());
    EXPECT_TRUE(updating->isHidden());

    m_hold.emplace();
    m_hold->start();
    QCoro::Task<> running = m_store->sync(acme, 30, true);
    EXPECT_TRUE(updating->isVisible());
    EXPECT_TRUE(updating->isShowingSync());
    EXPECT_LT(updating->opacity(), 1.0) << "it fades in rather than appearing at once";
    // qWaitFor runs the event loop while it polls, which the animation needs to advance; it gives
    // up after five seconds by default.
    EXPECT_TRUE(QTest::qWaitFor([&] { return updating->opacity() == 1.0; }));
    const auto *text = updating->findChild<QLabel *>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("Updating"));
    // Compared with the theme's own font, so a change of the theme's weight carries over to the
    // test.
    EXPECT_EQ(text->font().weight(), theme::font(TextStyle::Callout).weight());
    EXPECT_TRUE(other->isHidden());
    EXPECT_FALSE(other->isShowingSync());

    m_hold->finish();
    async::runToCompletion(std::move(running));
    // Two states that part here: isShowingSync() turns false as soon as the sync ends, while the
    // widget stays visible until its fade has run. Hiding it at once would cut the fade off.
    EXPECT_FALSE(updating->isShowingSync());
    EXPECT_TRUE(updating->isVisible()) << "still fading out";
    EXPECT_TRUE(QTest::qWaitFor([&] { return updating->isHidden(); }));
    EXPECT_EQ(updating->opacity(), 0.0);
}


// Two opacities are in play. tableOpacity() is the value the page is heading for and changes the
// moment a sync starts or ends; shownOpacity() is the value on screen and follows through the
// animation.
TEST_F(StatsPagesTest, ARefreshDimsTheTableEasedAndItsEndBringsItBack)
{
    auto people = page(StatsPage::Kind::People);
    // The numbers have to be there before the sync: without them the page would show its progress
    // row and there would be no table to dim.
    people->setMetrics(someMetrics());
    people->show();
    StatsTable *table = people->table();
    ASSERT_EQ(table->shownOpacity(), 1.0);

    m_hold.emplace();
    m_hold->start();
    QCoro::Task<> running = m_store->sync(acme, 30, true);
    EXPECT_EQ(people->state(), QStringLiteral("table")) << "numbers at hand stay on screen";
    EXPECT_EQ(people->tableOpacity(), StatsTable::fadedOpacity);
    EXPECT_EQ(table->shownOpacity(), 1.0) << "the dimming starts from the table as it was";
    // The animation must exist by now, before the event loop has run a single frame of it.
    ASSERT_NE(table->fadeAnimation(), nullptr);
    EXPECT_EQ(table->fadeAnimation()->duration(), 200);
    EXPECT_EQ(table->fadeAnimation()->easingCurve().type(), QEasingCurve::OutCubic);
    // The fade takes 200 ms. The limit of 5 seconds leaves room for a slow machine and costs
    // nothing when the fade is on time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return table->shownOpacity() == StatsTable::fadedOpacity; }, 5'000));

    m_hold->finish();
    async::runToCompletion(std::move(running));
    // The sync ended in an error, and the table still returns to full opacity: it is the end of
    // the sync that counts, not its success.
    EXPECT_EQ(people->tableOpacity(), 1.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return table->shownOpacity() == 1.0; }, 5'000));
}

// Follows one row through what a user can do with it, a click and then the context menu, and goes
// on to the guide behind the page's button.
TEST_F(StatsPagesTest, RowsOpenTheirDrillAndTheirMenuExcludesThem)
{
    auto people = page(StatsPage::Kind::People);
    people->setMetrics(someMetrics());
    people->show();
    StatsTable *table = people->table();
    EXPECT_EQ(table->displayedIDs(), QList<QString>{QStringLiteral("ana")});
    // The row's rectangle is in the viewport's coordinates, so the click has to be sent to the
    // viewport and not to the table around it.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->rowRect(0).center());
    EXPECT_EQ(m_opened, QStringList{QStringLiteral("ana")});

    QMenu menu;
    // The page's menu for the row, as a secondary click builds it.
    QContextMenuEvent event(QContextMenuEvent::Mouse, table->rowRect(0).center(), table->mapToGlobal(table->rowRect(0).center()));
    // Queued before the event is sent, because the menu is worked through while sendEvent is still
    // running: the timer fires inside that call, finds the open popup, picks the action and closes
    // it. Set up afterwards, it would come too late for the check that follows.
    QTimer::singleShot(0, [] {
        if (auto *shown = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            const QList<QAction *> actions = shown->actions();
            // Excluding is the last entry, so a new action belongs above it.
            EXPECT_EQ(actions.last()->text(), QStringLiteral("Exclude ana from Stats"));
            actions.last()->trigger();
            shown->close();
        }
    });
    QApplication::sendEvent(table->viewport(), &event);
    // This also covers a menu that did not appear. The checks in the timer are skipped in that
    // case, and the login would be absent from the excluded authors.
    EXPECT_TRUE(m_configs.config(acme).excludedAuthors.contains(QStringLiteral("ana")));

    // U+FE0E after the warning sign asks for its plain text form instead of a coloured emoji.
    EXPECT_EQ(people->guideButton()->guide().footnote,
              QStringLiteral("Bars compare against the team (90th percentile = full). \u26a0\ufe0e answers under half, or over a "
                             "day at the median."));
    people->guideButton()->click();
    EXPECT_TRUE(people->guideButton()->isShowing());
    // The button stands at the page's trailing edge; the guide stays inside the window.
    const QRect frame = people->window()->frameGeometry();
    const QRect guide = people->guideButton()->popover()->frameGeometry();
    EXPECT_GE(guide.left(), frame.left());
    EXPECT_LE(guide.right(), frame.right());
    QFrame *popover = people->guideButton()->popover();
    ASSERT_TRUE(popover);
    EXPECT_EQ(popover->frameShape(), QFrame::StyledPanel) << "a popover shows its edge";
    EXPECT_GT(popover->frameWidth(), 0);
    // Each group under its title in small semibold capitals.
    QStringList titles;
    // The titles are found by their object name, so groupTitle is part of what the popover has to
    // keep.
    for (QLabel *title : popover->findChildren<QLabel *>(QStringLiteral("groupTitle"))) {
        titles.append(title->text());
        EXPECT_EQ(title->font().weight(), QFont::DemiBold);
        EXPECT_EQ(title->font().pointSizeF(), theme::font(TextStyle::Caption).pointSizeF());
    }
    EXPECT_EQ(titles, (QStringList{"AUTHORING", "REVIEWING"}));
    // The meanings of every group start on one line, whatever the length of each group's names.
    const QList<ColumnGuide::Group> &groups = people->guideButton()->guide().groups;
    // With a single group the alignment check would say nothing about groups lining up.
    ASSERT_GE(groups.size(), 2);
    QList<int> starts;
    // The labels that hold meanings are found by their text, the second half of an entry. Their
    // left edges are mapped into the popover, because a label's own position is relative to its
    // direct parent and could not be compared across groups.
    for (const ColumnGuide::Group &group : groups)
        for (const auto &entry : group.entries)
            for (const QLabel *label : popover->findChildren<QLabel *>())
                if (label->text() == entry.second)
                    starts.append(label->mapTo(popover, QPoint(0, 0)).x());
    ASSERT_GE(starts.size(), 2);
    // Counts the starts equal to the first one; that count reaches the full size only when they
    // are all equal.
    EXPECT_EQ(std::count(starts.cbegin(), starts.cend(), starts.first()), starts.size()) << "meanings start at different places";
}

// A meaning longer than the guide's width takes more lines inside it rather than running past its
// edge, cut.
TEST(ColumnGuideButtonTest, ALongMeaningWrapsInsideTheGuide)
{
    // Far too long for one line of the guide. The short meaning beside it shows that an ordinary
    // one is still given its full width.
    const QString longMeaning = QStringLiteral("Runs up to 60s, 5, 10, 20, 60 minutes, longer, and then a good deal more besides that");
    ColumnGuide guide;
    guide.groups = {ColumnGuide::Group{QStringLiteral("Repositories"),
                                       {{QStringLiteral("Run time"), QStringLiteral("Wall clock summed over runs")},
                                        {QStringLiteral("Distribution"), longMeaning}}}};
    QWidget window;
    // The window owns the button and deletes it.
    auto *button = new ColumnGuideButton(guide, &window);
    window.resize(800, 600);
    // At x = 760 in a window 800 wide, the button leaves 40 to its right, so the guide is tried
    // near the window's edge.
    button->move(760, 10);
    window.show();
    button->click();
    QFrame *popover = button->popover();
    ASSERT_NE(popover, nullptr);
    // Lets pending layout work finish before sizes and positions are read.
    QApplication::processEvents();
    const QRect inside = popover->contentsRect();
    // Counts the labels examined. Without the check at the end, a popover in which neither text
    // was found would pass.
    int checked = 0;
    for (const QLabel *label : popover->findChildren<QLabel *>()) {
        if (label->text() != longMeaning && label->text() != guide.groups[0].entries[0].second)
            continue;
        ++checked;
        const QRect at(label->mapTo(popover, QPoint(0, 0)), label->size());
        EXPECT_TRUE(inside.contains(at)) << label->text().toStdString() << " runs past the guide's edge";
        // Text can be cut in two ways. A wrapped label may be lower than its text needs at this
        // width, and a label on one line may be narrower than its text.
        if (label->wordWrap()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString() << " is cut";
        } else {
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString() << " is cut";
        }
    }
    EXPECT_EQ(checked, 2);
    popover->close();
}

// The table holds 200 rows inside the page's scroll area. Its height must not pass into the page's
// minimum size, or the window would be forced to grow instead of scrolling.
TEST_F(StatsPagesTest, ALargeTeamsLastRowIsReachedInASmallWindowWhichTheTableNeverGrows)
{
    auto metrics = std::make_shared<OrgMetrics>();
    metrics->window = MetricsWindow{30};
    for (int i = 0; i < 200; ++i) {
        PersonMetrics person;
        // Padded to three digits, so 7 becomes person007 and the logins sort in the same order as
        // the numbers.
        person.person.login = QStringLiteral("person%1").arg(i, 3, 10, QLatin1Char('0'));
        // The counts run from 0 to 199 without a repeat, so sorting by them leaves no ties.
        person.merged = i;
        metrics->people.append(person);
    }
    auto people = page(StatsPage::Kind::People);
    people->setMetrics(metrics);
    people->resize(1100, 500);
    people->show();
    QApplication::processEvents();
    ASSERT_EQ(people->state(), QStringLiteral("table"));
    // The page asks for no more room than a small window has.
    EXPECT_LT(people->minimumSizeHint().height(), 500);
    EXPECT_LE(people->height(), 500);

    QScrollArea *scroll = people->scrollArea();
    ASSERT_TRUE(scroll);
    StatsTable *table = people->table();
    // Maps the last row from the table's viewport into the scroll area's. It counts as shown only
    // when it lies wholly inside, its bottom edge included.
    const auto lastRowShown = [&] {
        const QRect row = table->rowRect(table->displayedIDs().size() - 1);
        const QPoint top = table->viewport()->mapTo(scroll->viewport(), row.topLeft());
        return top.y() >= 0 && top.y() + row.height() <= scroll->viewport()->height();
    };
    // The row must be out of sight at first, or the End key would prove nothing.
    EXPECT_FALSE(lastRowShown());
    // The keys go to the scroll area itself, so it has to handle them without the table's help.
    QTest::keyClick(scroll, Qt::Key_End);
    EXPECT_TRUE(lastRowShown());
    // Back at 0, any positive value after Page Down shows that this key scrolled by itself.
    QTest::keyClick(scroll, Qt::Key_Home);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
    QTest::keyClick(scroll, Qt::Key_PageDown);
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
}

namespace {

//! The darkest grey level in `area` of `image`: 255 where nothing but the white background shows.
int darkest(const QImage &image, const QRect &area)
{
    // Starting from white makes an empty area give 255. Callers pass widget coordinates as pixel
    // positions, so the area must lie inside the image and the picture must have one pixel per
    // coordinate.
    int level = 255;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            level = std::min(level, qGray(image.pixel(x, y)));
    return level;
}

//! The columns of the text ending nearest the right edge of `row`: from its last inked column
//! back to the first one before a gap of eight blank columns.
QRect trailingText(const QImage &image, const QRect &row)
{
    // A column has ink when something in it is darker than 200; fainter traces, such as the soft
    // edge of a glyph, count as blank.
    const auto inked = [&](int x) { return darkest(image, QRect(x, row.top(), 1, row.height())) < 200; };
    // Walks in from the right edge to the last inked column, which becomes the result's right
    // side.
    int right = row.right();
    while (right > row.left() && !inked(right))
        --right;
    // Walks on to the left, counting blank columns and starting again at each inked one, so gaps
    // between letters and words don't end the text. With ink from 400 to 440 the eighth blank
    // column is 392, and adding 8 leads back to 400. The text must therefore begin at least eight
    // columns in from the row's left edge.
    int left = right;
    for (int blank = 0; left > row.left() && blank < 8; --left)
        blank = inked(left - 1) ? 0 : blank + 1;
    return QRect(QPoint(left + 8, row.top()), QPoint(right, row.bottom()));
}

//! The column's list on a white background, so that its ink can be read off a picture.
void onWhite(MetricColumn &column)
{
    // Works on a copy of the list's palette and changes the base colour in it, so the text colours
    // stay as the list has them.
    QPalette white = column.list()->palette();
    white.setColor(QPalette::Base, Qt::white);
    column.list()->setPalette(white);
}

} // namespace

// Works from pixels: both rows are drawn into one picture, and the darkness of the same columns is
// compared between them.
TEST_F(StatsPagesTest, AHiddenPullRequestsRowIsDimmedDurationIncludedUnderItsMark)
{
    HiddenStore hidden(m_database);
    AvatarCache avatars;
    MetricColumn column(avatars, {});
    column.setHiddenStore(&hidden);
    onWhite(column);
    // Both rows have the same title and the same 36 hours, so a difference in the picture comes
    // from one of them being hidden.
    const auto row = [](const QString &id) {
        return drills::Row{drills::Row::Leads::PullRequest, id, QStringLiteral("Title"), {}, 36.0 * 3600, {}};
    };
    column.setContent(drills::Content{QStringLiteral("Cycle time"), std::nullopt,
                                      {drills::Section{QStringLiteral("Pull requests"), {row("shown"), row("gone")}}}});
    // Hidden after the content was set, so the column has to follow the store's change without
    // being given its rows again.
    hidden.toggle(QStringLiteral("gone"));
    column.resize(500, 400);
    column.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&column));

    // Row 0 is the section's heading, so "shown" is row 1 and "gone" is row 2.
    EXPECT_EQ(column.model().index(2, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("Hidden"));
    EXPECT_FALSE(column.model().index(1, 0).data(Qt::ToolTipRole).isValid());
    const QImage shot = column.list()->viewport()->grab().toImage();
    const QRect shownRow = column.list()->visualRect(column.model().index(1, 0));
    const QRect hiddenRow = column.list()->visualRect(column.model().index(2, 0));
    // The same duration in both rows, in the same columns; the mark goes just before it.
    const QRect shownDuration = trailingText(shot, shownRow);
    ASSERT_GT(shownDuration.width(), 10);
    // Takes the columns found in the shown row instead of searching the hidden one, where the
    // paler ink could fall short of the threshold for ink.
    const QRect hiddenDuration(shownDuration.left(), hiddenRow.top(), shownDuration.width(), hiddenRow.height());
    // A strip 22 wide that ends two columns before the duration, so the duration's own ink stays
    // out of it.
    const auto markBand = [&](const QRect &r) { return QRect(shownDuration.left() - 24, r.top(), 22, r.height()); };
    EXPECT_LT(darkest(shot, shownDuration), 100) << "the shown row's duration in full ink";
    // Measured against the other row and not against a set level: at least 40 grey levels lighter.
    EXPECT_GT(darkest(shot, hiddenDuration), darkest(shot, shownDuration) + 40) << "the hidden row's duration is dimmed with it";
    EXPECT_GT(darkest(shot, markBand(shownRow)), 240) << "no mark on a shown row";
    EXPECT_LT(darkest(shot, markBand(hiddenRow)), 230) << "the eye.slash mark on the hidden one";
}

// Checks the model's roles first, then the rows' heights, and last the picture, to tell where the
// duration and the request's line are drawn.
TEST_F(StatsPagesTest, ADurationStandsOnItsTitlesLineAndARequestsLineComesBeneathTheCaption)
{
    AvatarCache avatars;
    MetricColumn column(avatars, {});
    onWhite(column);
    drills::Row merged{drills::Row::Leads::PullRequest, QStringLiteral("merged"), QStringLiteral("Title"),
                       {QStringLiteral("acme/api#1"), QStringLiteral("by ann"), QStringLiteral("\u00b7"), QStringLiteral("merged today")},
                       36.0 * 3600, {}};
    // A copy of the first row with a request added, so any extra height comes from the request's
    // line.
    drills::Row asked = merged;
    asked.target = QStringLiteral("asked");
    asked.belowName = QStringLiteral("bo");
    asked.below = {QStringLiteral("asked 3 Mar 2025, 10:00")};
    column.setContent(drills::Content{QStringLiteral("Cycle time"), std::nullopt,
                                      {drills::Section{QStringLiteral("Pull requests"), {merged, asked}}}});
    column.resize(500, 400);
    column.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&column));

    // The name comes first in the joined list and is offered again under a role of its own, which
    // lets it be told from the rest of the line.
    EXPECT_EQ(column.model().index(2, 0).data(DrillRowsModel::BelowRole).toStringList(),
              (QStringList{"bo", "asked 3 Mar 2025, 10:00"}));
    EXPECT_EQ(column.model().index(2, 0).data(DrillRowsModel::BelowNameRole).toString(), QStringLiteral("bo"));
    EXPECT_TRUE(column.model().index(1, 0).data(DrillRowsModel::BelowRole).toStringList().isEmpty());
    const QRect mergedRow = column.list()->visualRect(column.model().index(1, 0));
    const QRect askedRow = column.list()->visualRect(column.model().index(2, 0));
    // One line of the caption font, the least by which the row with a request must be taller.
    const int line = QFontMetrics(theme::font(TextStyle::Caption)).height();
    EXPECT_GE(askedRow.height(), mergedRow.height() + line) << "the request's line is a line of its own";

    // The duration's ink lies in the upper part of the row, beside the title, not in its middle.
    const QImage shot = column.list()->viewport()->grab().toImage();
    // A band one line high just above the row's bottom edge, in its left half, where the request's
    // line should be and the duration can't reach.
    const QRect lastLine(askedRow.left() + 8, askedRow.bottom() - line - 2, askedRow.width() / 2, line);
    EXPECT_LT(darkest(shot, lastLine), 200) << "the request's line is drawn";
    const QRect duration = trailingText(shot, mergedRow);
    ASSERT_GT(duration.width(), 10);
    // The bounds start crossed over, top at the bottom and bottom at the top. If no line of pixels
    // is dark enough they stay crossed, and the assertion after the loop stops the test.
    int top = duration.bottom();
    int bottom = duration.top();
    for (int y = duration.top(); y <= duration.bottom(); ++y) {
        if (darkest(shot, QRect(duration.left(), y, duration.width(), 1)) < 150) {
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    ASSERT_LE(top, bottom);
    // The middle of the duration's ink must lie more than 3 pixels above the row's middle. Centred
    // in the row, it would fail.
    EXPECT_LT((top + bottom) / 2, mergedRow.center().y() - 3);
}

// Detail fetches that wait for the test to answer them: one answer per fetch, in the order asked.
struct HeldFetches
{
    // The tokens and the answers share an index: asked[i] is the token of the fetch that
    // answers[i] lets go on.
    QList<CancellationToken> asked;
    QList<std::shared_ptr<QPromise<void>>> answers;

    // The fetch captures this, so the struct has to stay where it is and outlive a store made from
    // it.
    DetailStore::Dependencies dependencies()
    {
        return {[this](GitHubAPI, QString, CancellationToken token) -> QCoro::Task<std::optional<ItemDetail>> {
                    asked.append(token);
                    // Shared between the list and the waiting coroutine, because a QPromise can't
                    // be copied and both sides need it.
                    auto answer = std::make_shared<QPromise<void>>();
                    answer->start();
                    answers.append(answer);
                    const QFuture<void> waiting = answer->future();
                    co_await async::settled(waiting);
                    // A cancelled fetch ends here, after its answer has come, and not at the
                    // moment of cancelling. The tests rely on this gap between letting a load go
                    // and its end.
                    token.throwIfCancelled();
                    ItemDetail detail;
                    detail.body = QStringLiteral("Fixes the retries");
                    co_return detail;
                },
                [](const QString &, const QByteArray &) {}};
    }
};

// Sets what a header needs and leaves the rest at its defaults: no author, no reviews. The number
// also makes the id, so 7 gives PR_7.
MetricPullRequest mergedPullRequest(int number)
{
    MetricPullRequest pr;
    pr.id = QStringLiteral("PR_%1").arg(number);
    pr.number = number;
    pr.title = QStringLiteral("Retry uploads");
    pr.repo = QStringLiteral("acme/api");
    return pr;
}

// A merged pull request's column, shown, over a store whose fetches wait to be answered.
struct HeldColumn
{
    // The store takes its dependencies from fetches, which is declared first and is therefore
    // ready at this point.
    HeldColumn(AuthStore &auth, int number)
        : pr(mergedPullRequest(number))
        , details(auth, fetches.dependencies())
    {
        reopen();
    }

    //! A new column in place of the one before, shown.
    void reopen()
    {
        // Closes the old column before the new one is built. Plain assignment would build the new
        // one first, and for a moment two columns would share the store.
        column.reset();
        column = std::make_unique<MetricPullRequestColumn>(pr, std::nullopt, details, avatars, nullptr);
        column->show();
    }

    HeldFetches fetches;
    // An alias for the list inside fetches, so it keeps up with later fetches.
    const QList<CancellationToken> &asked = fetches.asked;
    const MetricPullRequest pr;
    DetailStore details;
    AvatarCache avatars;
    // Declared last, so it is destroyed first, while the store, the avatars and the pull request
    // it was built from are still there.
    std::unique_ptr<MetricPullRequestColumn> column;
};

// A merged pull request's column asks for its description while it is on screen and lets the
// load go when it is hidden or closes: the late answer is not kept for a column that is gone, and
// a column opened afterwards loads afresh.
TEST_F(StatsPagesTest, AMergedPullRequestsColumnLoadsItsDetailWhileShownAndLetsTheLoadGoWhenClosed)
{
    HeldColumn held(m_auth, 7);
    const QList<CancellationToken> &asked = held.asked;
    DetailStore &details = held.details;
    const MetricPullRequest &pr = held.pr;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(held.column.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.size() == 1; }));
    // Runs the event loop a little longer, to give a second, unwanted load the chance to show up.
    QTest::qWait(50);
    EXPECT_EQ(asked.size(), 1) << "one load while it is on screen";
    EXPECT_FALSE(asked[0].isCancelled());

    held.column.reset();
    EXPECT_TRUE(asked[0].isCancelled()) << "the closed column's load is let go";
    // The fetch is still suspended although its token is cancelled. Answering it lets it run on to
    // the cancellation check and end.
    held.fetches.answers[0]->finish();
    // The loading state has to clear before the detail is checked; earlier, its absence would
    // prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !details.isLoading(pr.id); }));
    EXPECT_EQ(details.detail(pr.id), nullptr) << "the late answer for the closed column is not kept";

    // The id must be free again after the cancelled load, or this second column would wait for a
    // fetch that never starts.
    held.reopen();
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.size() == 2; }));
    held.fetches.answers[1]->finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return details.detail(pr.id) != nullptr; }));
    EXPECT_EQ(details.detail(pr.id)->body, QStringLiteral("Fixes the retries"));
    EXPECT_FALSE(asked[1].isCancelled());
}

// Hidden, the column lets its load go; shown again at once, while that load is still ending (the
// store takes no second load of the id meanwhile), it asks afresh once it has ended and shows the
// description. Hidden for good, it asks nothing more.
TEST_F(StatsPagesTest, AMergedPullRequestsColumnHiddenAndShownAgainQuicklyShowsItsDetail)
{
    // Number 8 gives the id PR_8. The store and the fetches are this test's own, so indexes into
    // asked start from 0.
    HeldColumn held(m_auth, 8);
    const QList<CancellationToken> &asked = held.asked;
    HeldFetches &fetches = held.fetches;
    DetailStore &details = held.details;
    const MetricPullRequest &pr = held.pr;
    MetricPullRequestColumn &column = *held.column;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&column));
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.size() == 1; }));

    column.hide();
    EXPECT_TRUE(asked[0].isCancelled()) << "hidden, the column lets its load go";
    // Shown with no event loop turn after hiding, so the cancelled load is certain to be still
    // waiting for its answer.
    column.show();
    QTest::qWait(50);
    EXPECT_EQ(asked.size(), 1) << "the store's load is still ending";
    // Ends the cancelled load. That end, and not the earlier show, is what brings the second
    // fetch.
    fetches.answers[0]->finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.size() == 2; })) << "it asks afresh once the first has ended";
    EXPECT_FALSE(asked[1].isCancelled());
    fetches.answers[1]->finish();
    auto *description = column.findChild<DescriptionSections *>();
    ASSERT_NE(description, nullptr);
    // Waits for the section to be loaded and not just for the store, since the column has to pass
    // the detail on to what the user sees.
    ASSERT_TRUE(QTest::qWaitFor([&] { return description->state() == DescriptionSections::State::Loaded; }));
    EXPECT_EQ(details.detail(pr.id)->body, QStringLiteral("Fixes the retries"));
    EXPECT_FALSE(column.isLoading());

    // Hidden while loading and left hidden: its load goes and nothing is asked again.
    details.removeAll();
    column.hide();
    column.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.size() == 3; }));
    column.hide();
    EXPECT_TRUE(asked[2].isCancelled());
    fetches.answers[2]->finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !column.isLoading(); }));
    // Leaves time for a retry. The end of a cancelled load starts a new one for a visible column,
    // and this one must not count as visible.
    QTest::qWait(50);
    EXPECT_EQ(asked.size(), 3);
    EXPECT_EQ(details.detail(pr.id), nullptr);
}

// A merged pull request's column heads itself as every item column does, with the "Merged" pill,
// and lists its author and its reviewers (once each, in the order of their first review) as
// people who open their own pages, then its size.
TEST_F(StatsPagesTest, AMergedPullRequestsColumnShowsItsHeaderPeopleAndSize)
{
    DetailStore details(m_auth);
    AvatarCache avatars;
    const QDateTime at = QDateTime(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc());
    // titles are the names of the fact rows in order, and reviewers the logins expected on the
    // buttons of the "Reviewed by" row.
    struct Case
    {
        const char *name;
        std::optional<Person> author;
        QList<MetricReview> reviews;
        QStringList titles;
        QStringList reviewers;
    };
    // ola reviews twice with kim between, so ola must appear once and first. Without an author the
    // whole "Author" row goes, while "Reviewed by" stays and says that there are none.
    const Case cases[] = {
        {"authored and reviewed", Person{u"ana"_qs, u"Ana Lima"_qs, std::nullopt},
         {{u"ola"_qs, u"COMMENTED"_qs, at}, {u"kim"_qs, u"APPROVED"_qs, at.addSecs(60)}, {u"ola"_qs, u"APPROVED"_qs, at.addSecs(120)}},
         {u"Author"_qs, u"Reviewed by"_qs, u"Size"_qs}, {u"ola"_qs, u"kim"_qs}},
        {"no author, no reviews", std::nullopt, {}, {u"Reviewed by"_qs, u"Size"_qs}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MetricPullRequest pr = mergedPullRequest(7);
        pr.author = c.author;
        pr.reviews = c.reviews;
        QStringList opened;
        // The callback stands where a person's page would be opened, so clicking the buttons shows
        // which login each one carries.
        MetricPullRequestColumn column(pr, std::nullopt, details, avatars, [&opened](const QString &login) { opened.append(login); });
        const ItemHeader *header = column.findChild<ItemHeader *>();
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->titleLabel()->text(), u"Retry uploads"_qs);
        EXPECT_EQ(header->referenceLabel()->text(), u"acme/api#7"_qs);
        ASSERT_NE(header->pill(), nullptr);
        EXPECT_EQ(header->pill()->text(), u"Merged"_qs);
        EXPECT_EQ(header->pill()->color(), theme::color(ThemeColor::Purple));

        ASSERT_NE(column.facts(), nullptr);
        EXPECT_EQ(column.facts()->titles(), c.titles);
        auto *reviewed = qobject_cast<PeopleGridRow *>(column.facts()->value(u"Reviewed by"_qs));
        ASSERT_NE(reviewed, nullptr);
        EXPECT_EQ(reviewed->buttons().size(), c.reviewers.size());
        // The label for "none" and the buttons exclude each other: it is there exactly when there
        // are no reviewers.
        EXPECT_EQ(reviewed->noneLabel() != nullptr, c.reviewers.isEmpty());
        for (QPushButton *button : reviewed->buttons())
            button->click();
        // Follows the order of the clicks: the reviewers first, then the author.
        QStringList expectedOpened = c.reviewers;
        if (c.author) {
            auto *author = qobject_cast<PeopleGridRow *>(column.facts()->value(u"Author"_qs));
            ASSERT_NE(author, nullptr);
            ASSERT_EQ(author->buttons().size(), 1);
            author->buttons().first()->click();
            expectedOpened.append(c.author->login);
        }
        EXPECT_EQ(opened, expectedOpened);
        QStringList size;
        for (const QLabel *label : column.facts()->value(u"Size"_qs)->findChildren<QLabel *>())
            size.append(label->text());
        // The pull request sets no counts of its own, and zeros are still written with their
        // signs.
        EXPECT_EQ(size, (QStringList{u"+0"_qs, u"-0"_qs}));
    }
}

// The stage timeline draws its dots and notices as symbols, its lengths in digits of one width,
// and each review request as the login in medium weight beside what became of it.
TEST(TimelineSectionTest, DotsNoticesLengthsAndRequestsAreDrawnInTheirOwnStyles)
{
    const QString mono = theme::monospacedFamily();
    // If the caption font were already the monospaced one, digits of one width would say nothing
    // about the lengths being given their own font.
    ASSERT_NE(theme::font(TextStyle::Caption).families().value(0), mono) << "the caption font would hide the difference";
    const QDateTime at = QDateTime(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc());
    MetricPullRequest reviewed = mergedPullRequest(7);
    // No first commit is set, so the opening serves for it: both events fall at this time, and
    // each still gets its dot.
    reviewed.createdAt = at;
    // A single approval is both the first review and the approval, which makes two dots out of one
    // review.
    reviewed.reviews = {{u"kim"_qs, u"APPROVED"_qs, at.addSecs(3600)}};
    // kim is answered after an hour; ola's request was withdrawn after 60 seconds and had no
    // review.
    reviewed.reviewRequests = {{u"kim"_qs, at, std::nullopt}, {u"ola"_qs, at, at.addSecs(60)}};
    reviewed.mergedAt = at.addSecs(7200);
    MetricPullRequest unreviewed = reviewed;
    unreviewed.reviews.clear();
    unreviewed.reviewRequests.clear();
    struct Case
    {
        const char *name;
        MetricPullRequest pr;
        std::optional<NameSet> exempt;
        int dots;
        QString symbol;
        ThemeColor symbolColor;
        QStringList logins;
        QStringList statuses;
    };
    // A reviewed pull request has 5 dots, an unreviewed one 3 and a notice. The notice is orange
    // where a review was expected and pale where the repository is in the exempt set. An empty
    // symbol means that no notice is expected, so the colour beside it goes unused.
    const Case cases[] = {
        {"reviewed and approved", reviewed, std::nullopt, 5, QString(), ThemeColor::TextTertiary, {u"kim"_qs, u"ola"_qs},
         {u"reviewed after "_qs + formatDuration(3600), u"request withdrawn"_qs}},
        {"no review", unreviewed, std::nullopt, 3, u"exclamationmark.circle"_qs, ThemeColor::Orange, {}, {}},
        {"no review where none is needed", unreviewed, NameSet{u"acme/api"_qs}, 3, u"minus.circle"_qs, ThemeColor::TextTertiary,
         {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TimelineSection timeline(c.pr, c.exempt);
        const QList<QWidget *> dots = timeline.findChildren<QWidget *>(u"eventDot"_qs);
        EXPECT_EQ(dots.size(), c.dots) << "first commit, opened, (first review, approved,) merged";
        for (const QWidget *dot : dots)
            EXPECT_EQ(dot->size(), QSize(6, 6));
        EXPECT_TRUE(timeline.findChildren<QLabel *>().size() > 0);
        for (const QLabel *label : timeline.findChildren<QLabel *>())
            EXPECT_FALSE(label->text() == u"\u25cf"_qs || label->text() == u"!"_qs || label->text() == u"\u2296"_qs)
                << "a character standing in for a symbol";
        const kit::SymbolView *notice = timeline.findChild<kit::SymbolView *>(u"noticeSymbol"_qs);
        // The notice must be there exactly when the case names a symbol; an assertion, because the
        // checks below read through the pointer.
        ASSERT_EQ(notice != nullptr, !c.symbol.isEmpty());
        if (notice) {
            EXPECT_EQ(notice->symbol(), c.symbol);
            EXPECT_EQ(notice->tint(), theme::color(c.symbolColor));
        }
        const QLabel *cycle = timeline.findChild<QLabel *>(u"cycleTime"_qs);
        ASSERT_NE(cycle, nullptr);
        EXPECT_TRUE(digitsOfOneWidth(cycle->font()));
        // Looked up by object name, then by the label inside, because the length is a part of the
        // row and not the named widget itself.
        const QList<QWidget *> stages = timeline.findChildren<QWidget *>(u"stageDuration"_qs);
        ASSERT_FALSE(stages.isEmpty()) << "the coding stage always has a length";
        for (const QWidget *stage : stages) {
            const QLabel *length = stage->findChild<QLabel *>();
            ASSERT_NE(length, nullptr);
            EXPECT_TRUE(digitsOfOneWidth(length->font())) << length->text().toStdString();
        }
        const QLabel *title = timeline.findChild<QLabel *>(u"reviewRequestsTitle"_qs);
        ASSERT_EQ(title != nullptr, !c.logins.isEmpty()) << "no requests, no title";
        if (title) {
            EXPECT_EQ(title->font().weight(), QFont::DemiBold);
        }
        // Both lists are gathered in the order of the widgets, so a login and its status stay at
        // the same index.
        QStringList logins;
        for (const QLabel *login : timeline.findChildren<QLabel *>(u"requestLogin"_qs)) {
            logins.append(login->text());
            EXPECT_EQ(login->font().weight(), QFont::Medium);
        }
        QStringList statuses;
        for (const QLabel *status : timeline.findChildren<QLabel *>(u"requestStatus"_qs))
            statuses.append(status->text());
        EXPECT_EQ(logins, c.logins);
        EXPECT_EQ(statuses, c.statuses);
    }
}

// Pull requests and snapshot issues offer "Hide" or "Unhide"; an investment drill's issues offer
// their category instead and never show the hidden mark, hidden or not.
TEST_F(StatsPagesTest, ADrillRowsMenuOffersHidingOnlyWhereItsItemCanBeHidden)
{
    using Leads = drills::Row::Leads;
    HiddenStore hidden(m_database);
    AvatarCache avatars;
    MetricColumn column(avatars, {});
    column.setHiddenStore(&hidden);
    // Adds two entries of its own, so the expected menus show where these land: ahead of hiding
    // and of the web link.
    column.setOpenElsewhere([](QMenu &menu, const DetailSelection &) {
        menu.addAction(QStringLiteral("Open in New Tab"));
        menu.addAction(QStringLiteral("Open in New Window"));
    });
    // The extension is asked about each row and adds something for issue references alone. This
    // entry takes the place that "Hide" has in the other rows.
    column.setMenuExtension([](QMenu &menu, const drills::Row &row) {
        if (row.leads == Leads::IssueReference)
            menu.addAction(QStringLiteral("Category"));
    });
    struct Case
    {
        Leads leads;
        QString target;
        bool hiddenBefore;
        QStringList menu;
        bool dimmed;
    };
    const QString tab = QStringLiteral("Open in New Tab");
    const QString window = QStringLiteral("Open in New Window");
    const QString web = QStringLiteral("Open on GitHub");
    // Each kind comes once shown and once hidden. The last case is the telling one: I_4 is in the
    // hidden store, yet its row is not marked and its menu doesn't offer "Unhide".
    const QList<Case> cases{
        {Leads::PullRequest, QStringLiteral("PR_1"), false, {tab, window, QStringLiteral("Hide"), web}, false},
        {Leads::PullRequest, QStringLiteral("PR_2"), true, {tab, window, QStringLiteral("Unhide"), web}, true},
        {Leads::Issue, QStringLiteral("I_1"), false, {tab, window, QStringLiteral("Hide"), web}, false},
        {Leads::Issue, QStringLiteral("I_2"), true, {tab, window, QStringLiteral("Unhide"), web}, true},
        {Leads::IssueReference, QStringLiteral("I_3"), false, {tab, window, QStringLiteral("Category"), web}, false},
        {Leads::IssueReference, QStringLiteral("I_4"), true, {tab, window, QStringLiteral("Category"), web}, false},
    };
    QList<drills::Row> rows;
    for (const Case &c : cases) {
        rows.append(drills::Row{c.leads, c.target, QStringLiteral("Title"), {}, std::nullopt,
                                QUrl(QStringLiteral("https://github.com/acme/api/issues/1"))});
        // toggle() turns the state round, so each target has to be a different id; a repeated one
        // would be shown again.
        if (c.hiddenBefore)
            hidden.toggle(c.target);
    }
    column.setContent(drills::Content{QStringLiteral("Drill"), std::nullopt, {drills::Section{QStringLiteral("Items"), rows}}});
    for (int i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        // Row 0 is the section's heading, so case i is at row i + 1.
        const std::unique_ptr<QMenu> menu = column.menuFor(i + 1);
        ASSERT_NE(menu, nullptr) << c.target.toStdString();
        QStringList texts;
        for (const QAction *action : menu->actions())
            texts.append(action->text());
        EXPECT_EQ(texts, c.menu) << c.target.toStdString();
        EXPECT_EQ(column.model().index(i + 1, 0).data(DrillRowsModel::HiddenRole).toBool(), c.dimmed) << c.target.toStdString();
    }
}

// Rows of open items (their pictures at the trailing edge) are as wide as the list, however wide it
// was when they were first measured: none runs past its edge, and the list never scrolls sideways.
TEST_F(StatsPagesTest, ADrillsItemRowsStayInsideTheListAsItNarrows)
{
    AvatarCache avatars;
    MetricColumn column(avatars, {});
    QList<drills::Row> rows;
    // Thirty rows are more than a list 400 high can show, so the vertical scroll bar takes its
    // share of the width, the tighter case.
    for (int i = 0; i < 30; ++i) {
        drills::Row row{drills::Row::Leads::PullRequest, QStringLiteral("PR_%1").arg(i), QStringLiteral("Refactor API tokens"), {}, {}, {}};
        ItemRowContent item;
        item.id = row.target;
        item.title = row.title;
        item.reference = QStringLiteral("web#%1").arg(i);
        // The item is what makes this a row of an open item; without it, the row would have just
        // its title.
        row.item = item;
        rows.append(row);
    }
    column.setContent(drills::Content{QStringLiteral("amara-t"), std::nullopt, {drills::Section{QStringLiteral("Waiting on them now"), rows}}});
    column.resize(900, 400);
    column.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&column));
    // Wide first, then narrower, with the same column throughout, so a row width kept from 900
    // would show up at 600 or 420.
    for (const int width : {900, 600, 420}) {
        column.resize(width, 400);
        QCoreApplication::processEvents();
        QListView *list = column.list();
        ASSERT_TRUE(list->verticalScrollBar()->isVisible()) << "more rows than fit";
        // A maximum of 0 means there is nothing to scroll to sideways.
        EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << width;
        const QRect last = list->visualRect(column.model().index(column.model().rowCount() - 1, 0));
        // QRect::right() is the last column inside, so a row filling a viewport 400 wide ends at
        // 399. The check below allows one column less.
        EXPECT_LE(last.right(), list->viewport()->width() - 1) << width;
        EXPECT_GE(last.right(), list->viewport()->width() - 2) << "as wide as the list at " << width;
    }
}

// A section's heading gives its title in the primary style and its count after it in the secondary.
TEST_F(StatsPagesTest, ADrillsSectionHeadingShowsItsCountInTheSecondaryStyle)
{
    AvatarCache avatars;
    MetricColumn column(avatars, {});
    onWhite(column);
    QList<drills::Row> rows;
    // Twelve rows make a count of two digits, wide enough to be sampled on its own.
    for (int n = 1; n <= 12; ++n)
        rows.append({drills::Row::Leads::PullRequest, QStringLiteral("PR_%1").arg(n), QStringLiteral("Change %1").arg(n),
                     {QStringLiteral("acme/infra#%1").arg(n)}, std::nullopt, {}});
    column.setContent(drills::Content{QStringLiteral("Merged"), std::nullopt,
                                      {drills::Section{QStringLiteral("Merged pull requests"), rows}}});
    const QModelIndex heading = column.model().index(0, 0);
    EXPECT_EQ(heading.data(DrillRowsModel::TitleRole).toString(), QStringLiteral("Merged pull requests"));
    // The count has a role of its own and is not part of the title, which lets the two be drawn in
    // different styles.
    EXPECT_EQ(heading.data(DrillRowsModel::CountRole).toLongLong(), 12);
    column.resize(500, 300);
    column.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&column));
    const QImage shot = column.list()->viewport()->grab().toImage();
    const QRect band = column.list()->visualRect(heading);
    // The last columns with ink are the count's; the first ones the title's.
    const QRect text = trailingText(shot, band);
    // A narrower result would mean that the gap before the count was wide enough to part it from
    // the title, and the title sample below would then miss the title.
    ASSERT_GT(text.width(), 120) << "the title and its count";
    // The last nine columns of the text, from right - 8 to right, which belong to the count.
    const QRect count(text.right() - 8, band.top(), 9, band.height());
    const int countInk = darkest(shot, count);
    const int titleInk = darkest(shot, QRect(text.left(), band.top(), 60, band.height()));
    // Darker means a lower level, so the title has to be more than 40 levels below the count.
    EXPECT_LT(titleInk, countInk - 40) << "title " << titleInk << ", count " << countInk;
}

// A merged pull request's row starts its text where its section's heading does, clear of the list's edge.
TEST_F(StatsPagesTest, ADrillsRowsStartWhereTheirHeadingStarts)
{
    AvatarCache avatars;
    MetricColumn column(avatars, {});
    onWhite(column);
    const drills::Row row{drills::Row::Leads::PullRequest, QStringLiteral("PR_1"), QStringLiteral("Simplify password reset"),
                          {QStringLiteral("acme/infra#193")}, std::nullopt, {}};
    column.setContent(drills::Content{QStringLiteral("Merged"), std::nullopt,
                                      {drills::Section{QStringLiteral("Merged pull requests"), {row}}}});
    column.resize(500, 300);
    column.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&column));
    const QImage shot = column.list()->viewport()->grab().toImage();
    // Gives the leftmost column of the band with ink in it, or -1 for a blank band. The two
    // assertions below turn that -1 into a clear failure instead of a false match.
    const auto firstInk = [&](const QRect &band) {
        for (int x = band.left(); x <= band.right(); ++x)
            if (darkest(shot, QRect(x, band.top(), 1, band.height())) < 200)
                return x;
        return -1;
    };
    const int heading = firstInk(column.list()->visualRect(column.model().index(0, 0)));
    const int title = firstInk(column.list()->visualRect(column.model().index(1, 0)));
    ASSERT_GE(heading, 0);
    ASSERT_GE(title, 0);
    EXPECT_GE(title, 6) << "clear of the list's edge";
    // Two columns of leeway, because letters begin at slightly different distances from where
    // their text starts.
    EXPECT_NEAR(title, heading, 2);
}
