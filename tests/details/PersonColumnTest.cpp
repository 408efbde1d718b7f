// The person column, offscreen: its header and number in flight, the sections the stored filters
// choose, the toggles writing the filters every person column shares, the part pickers, and the
// rows opening the next page.
#include "details/PersonColumn.h"

#include "FakeDetailFetch.h"
#include "SnapshotSamples.h"
#include "details/DetailStore.h"
#include "details/ItemRowList.h"
#include "github/AuthStore.h"
#include "platform/Preferences.h"
#include "support/QtPrinters.h"
#include "ui/AvatarCache.h"
#include "ui/Kit.h"
#include "ui/RowList.h"
#include "ui/SegmentedPicker.h"
#include "workload/Workload.h"
#include "support/DigitsOfOneWidth.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QPushButton>
#include <QWheelEvent>

namespace {

// Drives a real PersonColumn built from a sample snapshot, with clicks, wheel and key events, and
// reads the result back from its widgets. Each test runs in a fresh fixture with its own
// preferences folder, so a choice stored by one test can't reach the next. What the column would
// do outside itself, navigating or opening a URL, is recorded in two lists. Columns made in one
// test share one Preferences object, which is how a choice made in one shows up in another. Stored
// choices are set before the column is built, and layout checks come after pending events have
// run.
class PersonColumnTest : public testing::Test
{
protected:
    // Builds and shows a column for a login the workload knows. The callbacks capture the fixture,
    // so the column must not outlive it; the tests hold it in a local, which is gone before the
    // fixture's members are.
    std::unique_ptr<PersonColumn> column(const QString &login = QStringLiteral("ada"), const QString &org = QStringLiteral("acme"))
    {
        std::optional<PersonLoad> load = m_workload.personLoad(login);
        EXPECT_TRUE(load);
        // Clicks on rows and links end in these two callbacks, so a test reads the recorded lists
        // instead of leaving the column or starting a browser.
        ColumnEnvironment environment{m_store, m_avatars, [this](const DetailSelection &s) { m_navigated.append(s); },
                                      [this](const QUrl &url) { m_opened.append(url); }, org, &m_preferences};
        // Plain named widgets stand in for the dates and the time off. The name tells a test which
        // factory the column called.
        environment.personDates = [](const QString &, const Person &, QWidget *parent) {
            auto *dates = new QWidget(parent);
            dates->setObjectName(QStringLiteral("dates"));
            return dates;
        };
        environment.personTimeOff = [](const QString &, const Person &person, personwork::TimeOffPart part, QWidget *parent) {
            auto *timeOff = new QWidget(parent);
            // The name holds both the part and the login, such as "Calendar:ada", so finding it
            // proves that the right part was built for the right person.
            timeOff->setObjectName(personwork::timeOffPartText(part) + u':' + person.login);
            return timeOff;
        };
        auto view = std::make_unique<PersonColumn>(std::move(*load), m_workload, environment);
        view->resize(600, 900);
        // isVisible() is true only when the widget and its parents are shown, so the visibility
        // checks depend on this call.
        view->show();
        return view;
    }

    // Gives each section as "title=count" in display order, so one list comparison checks which
    // sections exist, their order and their counts. The count is the one the header shows, not the
    // number of rows in the list.
    static QStringList sectionTitles(const PersonColumn &view)
    {
        QStringList titles;
        for (ItemSection *section : view.sections())
            titles.append(section->header()->title() + u'=' + QString::number(section->header()->count()));
        return titles;
    }

    // Members are built in the order they are declared and destroyed in reverse. The snapshot has
    // to come before the workload, the folder before the preferences, the preferences before the
    // sign-in store, and that store and the fake fetch before the detail store.
    const OrgSnapshot m_snapshot = sampleSnapshot();
    const Workload m_workload{m_snapshot, std::nullopt, WorkloadOptions{}};
    QTemporaryDir m_folder;
    // Settings go to the temporary folder, so the tests neither read nor change the user's own,
    // and each test starts with nothing stored.
    Preferences m_preferences{QStringLiteral("orvik"), QStringLiteral("dovrin"), m_folder.path()};
    AuthStore m_auth { m_preferences };
    AvatarCache m_avatars;
    FakeDetailFetch m_github;
    // Fetching is replaced by the fake, while writing the cache stays the default.
    DetailStore m_store{m_auth, DetailStore::Dependencies{m_github.fetch(), DetailStore::defaultDependencies().writeCache}};
    QList<DetailSelection> m_navigated;
    QList<QUrl> m_opened;
};

TEST_F(PersonColumnTest, NeverChosenFiltersShowTheActiveWorkAndTheReviews)
{
    auto view = column();
    EXPECT_EQ(view->objectName(), QStringLiteral("detailPage"));
    EXPECT_EQ(view->property("selectionTitle").toString(), QStringLiteral("ada")) << "no name: the login";
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("ada"));
    // Active counts 4, three pull requests and one issue, but the issue is already covered by a
    // pull request that links it, so 3 are in flight.
    EXPECT_EQ(view->inFlightLabel()->text(), QStringLiteral("3")) << "three pull requests; their issue in progress is linked by them";
    // Active yields two sections and Waiting one. The review section stays even though its count
    // is 0.
    EXPECT_EQ(sectionTitles(*view), (QStringList{"Pull requests=3", "Issues in progress=1", "Review requests=0"}));
    EXPECT_TRUE(view->filterButton(PersonFilter::Active)->isChecked());
    EXPECT_TRUE(view->filterButton(PersonFilter::Waiting)->isChecked());
    EXPECT_FALSE(view->filterButton(PersonFilter::Merged)->isChecked());
    // Each toggle: its name, then its count in the secondary colour in digits of one width.
    const struct {
        PersonFilter filter;
        QString label;
        QString count;
    } toggles[] = {
        {PersonFilter::Active, QStringLiteral("Active"), QStringLiteral("4")},
        {PersonFilter::Waiting, QStringLiteral("Waiting on them"), QStringLiteral("0")},
    };
    for (const auto &toggle : toggles) {
        ASSERT_NE(view->filterLabel(toggle.filter), nullptr);
        ASSERT_NE(view->filterCount(toggle.filter), nullptr);
        EXPECT_EQ(view->filterLabel(toggle.filter)->text(), toggle.label);
        EXPECT_EQ(view->filterLabel(toggle.filter)->color(), ThemeColor::TextPrimary);
        EXPECT_EQ(view->filterCount(toggle.filter)->text(), toggle.count);
        EXPECT_EQ(view->filterCount(toggle.filter)->color(), ThemeColor::TextSecondary);
        EXPECT_TRUE(digitsOfOneWidth(view->filterCount(toggle.filter)->font()));
        EXPECT_EQ(view->filterLabel(toggle.filter)->parentWidget(), view->filterButton(toggle.filter));
        // A stock push button measures its own text and icon, not child labels laid over it, so
        // its size hint has to take both labels into account or they would be cut off.
        EXPECT_GE(view->filterButton(toggle.filter)->sizeHint().width(),
                  view->filterLabel(toggle.filter)->sizeHint().width() + view->filterCount(toggle.filter)->sizeHint().width())
            << "the toggle has room for both";
    }
    EXPECT_EQ(view->filterButton(PersonFilter::NotStarted)->toolTip(),
              QStringLiteral("Assigned issues nobody has opened a PR for"));
    // The hint exists only while no filter is on.
    EXPECT_EQ(view->hint(), nullptr);

    QTest::mouseClick(view->profileLink(), Qt::LeftButton);
    ASSERT_EQ(m_opened.size(), 1);
    EXPECT_TRUE(m_opened[0].toString().endsWith(QStringLiteral("/ada")));
}

// A column narrower than its four toggles slides them sideways under it, with no scroll bar,
// instead of squeezing them or growing wider; the number in flight keeps its digits of one width.
TEST_F(PersonColumnTest, ANarrowColumnSlidesItsTogglesSidewaysAtTheirFullSize)
{
    auto view = column();
    EXPECT_TRUE(digitsOfOneWidth(view->inFlightLabel()->font()));
    int needed = 0;
    for (PersonFilter filter : personwork::allFilters)
        needed += view->filterButton(filter)->sizeHint().width();
    // The column's minimum has to be smaller than the toggles' summed widths, or the resize below
    // would not push any toggle out of sight.
    const int narrow = view->minimumSizeHint().width();
    ASSERT_LT(narrow, needed) << "the toggles set no width for the column";
    view->resize(narrow, 600);
    // Layout follows the resize through posted events, so positions are read only after these have
    // run.
    QCoreApplication::processEvents();
    ASSERT_EQ(view->width(), narrow);
    for (PersonFilter filter : personwork::allFilters)
        EXPECT_EQ(view->filterButton(filter)->width(), view->filterButton(filter)->sizeHint().width())
            << personwork::label(filter).toStdString() << " keeps its size";
    EXPECT_TRUE(view->filterRow()->findChildren<QScrollBar *>().isEmpty()) << "no scroll bar shows";
    QWidget *row = view->filterRow();
    QPushButton *merged = view->filterButton(PersonFilter::Merged);
    // The right edge of the last toggle in the row's coordinates, worked out anew at each call
    // because sliding moves it. In a row 300 wide, a toggle 80 wide at x 320 gives 400, which is
    // past the edge.
    const auto mergedRight = [&] { return merged->mapTo(row, QPoint(merged->width(), 0)).x(); };
    EXPECT_GT(mergedRight(), row->width()) << "the last toggle lies past the edge";

    // A mouse wheel slides the strip until its last toggle is in sight, and no further.
    for (int i = 0; i < 20; ++i) {
        // The turn is purely vertical, one notch of 120 down with no pixel delta, yet it has to
        // move the strip sideways. Twenty notches are meant to be more than enough, so the checks
        // below also cover turning on at the end.
        QWheelEvent wheel(QPointF(5, 5), row->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(row, &wheel);
    }
    EXPECT_LE(mergedRight(), row->width());
    // Together with the check above, this holds the toggle's right edge within the last 16 pixels
    // of the row: short of the end fails one check, too far fails the other.
    EXPECT_GE(mergedRight(), row->width() - 16) << "slid to its end, not past it";
    QPushButton *active = view->filterButton(PersonFilter::Active);
    EXPECT_LT(active->mapTo(row, QPoint(0, 0)).x(), 0) << "the first toggle slid out at the left";

    // Wide again, the whole strip is in sight from its start.
    view->resize(900, 600);
    QCoreApplication::processEvents();
    EXPECT_GE(active->mapTo(row, QPoint(0, 0)).x(), 0);
}

TEST_F(PersonColumnTest, TogglesWriteTheSharedFiltersAndEveryColumnFollows)
{
    // The stored text holds an empty piece and an unknown name. Both are skipped when read, so
    // only Merged is on.
    m_preferences.setValue(personwork::filtersKey, QStringLiteral("Merged,,Someday"));
    auto ada = column();
    auto bo = column(QStringLiteral("bo"));
    EXPECT_EQ(sectionTitles(*ada), QStringList{"Merged in the last 14 days=1"});

    QTest::mouseClick(ada->filterButton(PersonFilter::Waiting), Qt::LeftButton);
    QTest::mouseClick(ada->filterButton(PersonFilter::Active), Qt::LeftButton);
    // Waiting was clicked before Active, yet the text has the filters in their fixed order. The
    // unknown name is gone, because the text is written from the filters that are on and not
    // edited in place.
    EXPECT_EQ(m_preferences.get<QString>(personwork::filtersKey), QStringLiteral("Active,Waiting on them,Merged"));
    // Three filters give four sections, since Active brings two. The column for bo was built
    // before the clicks and got none itself, so it must react to the change in the preferences.
    EXPECT_EQ(sectionTitles(*bo), (QStringList{"Pull requests=0", "Issues in progress=0", "Review requests=1",
                                               "Merged in the last 14 days=0"}))
        << "another person's column shows the same choice at once";
    EXPECT_TRUE(bo->filterButton(PersonFilter::Waiting)->isChecked());

    // Each click turns off a filter that is on, until none is left.
    for (PersonFilter filter : {PersonFilter::Active, PersonFilter::Waiting, PersonFilter::Merged})
        QTest::mouseClick(ada->filterButton(filter), Qt::LeftButton);
    // Turning everything off is stored as an empty text. That differs from never having chosen,
    // which would bring Active and Waiting back.
    EXPECT_EQ(m_preferences.get<QString>(personwork::filtersKey), QString());
    EXPECT_TRUE(ada->sections().isEmpty());
    ASSERT_NE(ada->hint(), nullptr);
    EXPECT_EQ(ada->hint()->text(), QStringLiteral("Pick a filter above to see their work."));
}

TEST_F(PersonColumnTest, HomeAndEndScrollItsWorkWhenTallerThanTheWindow)
{
    std::unique_ptr<PersonColumn> view = column();
    view->resize(600, 200);
    QCoreApplication::processEvents();
    auto *scroll = view->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    QScrollBar *bar = scroll->verticalScrollBar();
    // With a maximum of 0 the bar could not move, and the End and Home checks would pass without
    // any scrolling.
    ASSERT_GT(bar->maximum(), 0) << "the work is taller than its window";
    QTest::keyClick(scroll, Qt::Key_End);
    EXPECT_EQ(bar->value(), bar->maximum());
    QTest::keyClick(scroll, Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(PersonColumnTest, RowsOpenTheirPages)
{
    m_preferences.setValue(personwork::filtersKey, QStringLiteral("Active,Not started"));
    auto view = column(QStringLiteral("bo"));
    EXPECT_EQ(sectionTitles(*view), (QStringList{"Pull requests=0", "Issues in progress=0", "Assigned, not started=1"}));
    ItemSection *notStarted = view->sections().last();
    RowListView *list = notStarted->view();
    // Item views take mouse events on their viewport, and visualRect() is in viewport coordinates,
    // so the click goes there and not to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(notStarted->model()->index(0)).center());
    QCoreApplication::processEvents();
    // Comparing the whole list also fails if one click navigates twice.
    EXPECT_EQ(m_navigated, QList<DetailSelection>{IssueSelection{QStringLiteral("I_3")}});
}

TEST_F(PersonColumnTest, ThePartsAreChosenOnceForEveryPersonAndNeedAnOrganisation)
{
    auto view = column();
    ASSERT_NE(view->partRow(), nullptr);
    EXPECT_TRUE(view->partButton(personwork::Part::Work)->isChecked());
    // The time-off buttons exist while Work is chosen; they are only hidden.
    EXPECT_FALSE(view->timeOffButton(personwork::TimeOffPart::Calendar)->isVisible());

    QTest::mouseClick(view->partButton(personwork::Part::TimeOff), Qt::LeftButton);
    EXPECT_EQ(m_preferences.get<QString>(personwork::partKey), QStringLiteral("Time off"));
    EXPECT_FALSE(view->filterRow()->isVisible());
    EXPECT_TRUE(view->timeOffButton(personwork::TimeOffPart::Calendar)->isVisible());
    EXPECT_TRUE(view->timeOffButton(personwork::TimeOffPart::Calendar)->isChecked());
    EXPECT_TRUE(view->sections().isEmpty());
    EXPECT_EQ(view->titleLabel(), nullptr) << "the calendar has no header";
    EXPECT_NE(view->findChild<QWidget *>(QStringLiteral("Calendar:ada")), nullptr);

    QTest::mouseClick(view->timeOffButton(personwork::TimeOffPart::Report), Qt::LeftButton);
    EXPECT_EQ(view->titleLabel(), nullptr) << "the report has no header";
    EXPECT_NE(view->findChild<QWidget *>(QStringLiteral("Report:ada")), nullptr);

    QTest::mouseClick(view->timeOffButton(personwork::TimeOffPart::Details), Qt::LeftButton);
    EXPECT_EQ(m_preferences.get<QString>(personwork::timeOffPartKey), QStringLiteral("Details"));
    // Details is the one time-off view with a title. Its body comes from the dates factory, not
    // from the time-off factory used for Calendar and Report.
    ASSERT_NE(view->titleLabel(), nullptr) << "the details begin with the person's header";
    EXPECT_EQ(view->datesSections(), view->findChild<QWidget *>(QStringLiteral("dates")));

    // Two segmented pickers, their segments joined, named for assistive tools, 12 points apart.
    auto *parts = qobject_cast<SegmentedPicker *>(view->partButton(personwork::Part::Work)->parentWidget());
    auto *views = qobject_cast<SegmentedPicker *>(view->timeOffButton(personwork::TimeOffPart::Calendar)->parentWidget());
    ASSERT_NE(parts, nullptr);
    ASSERT_NE(views, nullptr);
    EXPECT_EQ(parts->accessibleName(), QStringLiteral("Part"));
    EXPECT_EQ(views->accessibleName(), QStringLiteral("Time off"));
    EXPECT_EQ(parts->labels(), (QStringList{QStringLiteral("Work"), QStringLiteral("Time off")}));
    EXPECT_EQ(views->labels(), (QStringList{QStringLiteral("Calendar"), QStringLiteral("Report"), QStringLiteral("Details")}));
    // QRect's right() is x + width - 1, so a joined neighbour starts at right() + 1: a segment at
    // x 0 and 40 wide has right() 39, and the next starts at 40.
    EXPECT_EQ(view->partButton(personwork::Part::TimeOff)->x(), view->partButton(personwork::Part::Work)->geometry().right() + 1)
        << "joined segments";
    // The 1 makes up for right() again: with the first picker ending at 99 and the second starting
    // at 112, the gap is 112 - 99 - 1 = 12.
    EXPECT_EQ(views->x() - parts->geometry().right() - 1, 12);

    // Outside an organisation's pages: no part row, the work and its filters.
    auto outside = column(QStringLiteral("ada"), QString());
    EXPECT_EQ(outside->partRow(), nullptr);
    EXPECT_TRUE(outside->filterRow()->isVisible());
    EXPECT_FALSE(outside->sections().isEmpty());
}

} // namespace
