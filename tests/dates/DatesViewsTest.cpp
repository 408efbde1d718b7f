// The people-dates views offscreen: the absence sheet counts working days around a bank holiday of
// the organisation's region and saves what the user entered; the organisation's working week
// section writes its hour rule and resets; a person's dates sections list time off and remove it,
// and say where the dates are kept.
#include "dates/AbsenceSheet.h"
#include "ui/SegmentedPicker.h"
#include "support/FeatureSlices.h"
#include "dates/DatesSettings.h"
#include "dates/DatesViews.h"
#include "dates/DayOffColors.h"
#include "dates/BankHolidays.h"
#include "dates/PeopleDatesStore.h"
#include "dates/PersonDatesSheet.h"
#include "dates/RegionPicker.h"
#include "dates/TimeOffModel.h"
#include "dates/TimelineMarkView.h"
#include "dates/WorkWeekSection.h"

#include "details/PersonWork.h"
#include "foundation/Dates.h"
#include "foundation/Files.h"
#include "org/OrgConfigStore.h"
#include "platform/Preferences.h"
#include "platform/Theme.h"
#include "storage/UserDatabase.h"
#include "support/QtPrinters.h"
#include "ui/Kit.h"

#include "support/DigitsOfOneWidth.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QUuid>

namespace {

// Runs the absence sheet, the working-week section, a person's dates sections and sheet, and the
// timeline mark against real stores on a local cache of bank holidays. The fixture's SetUp writes
// that cache and the organisation's region before the holiday store is made, so the views find
// their holidays without a service. Tests act on a widget and then read PeopleDatesStore or
// OrgConfigStore back, or change a store and check that an open view follows. Tests of size and
// scrolling let posted events run before they measure, since Qt lays widgets out through events.
// The June 2025 dates rest on the cached Wednesday the 4th, a holiday for the whole country, and
// Tuesday the 3rd, one for Scotland only.
const QString acme = QStringLiteral("acme");
// Has a display name as well as a login: titles show the name, while the stores are asked by
// login.
const Person mara{QStringLiteral("mara"), QStringLiteral("Mara Lind"), std::nullopt};

// gtest builds a new fixture for each test, so the stores below are made afresh and SetUp runs
// again before the test body.
class DatesViewsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Nothing may leave this computer: a fetch would go to a closed loopback port.
        m_preferences.setValue(bankholidays::serviceUrlSetting, QStringLiteral("http://127.0.0.1:9/"));
        // The region's years, as an earlier run left them in the cache: a Wednesday bank holiday.
        const QDir folder(BankHolidayStore::cacheFolder());
        // mkpath with "." creates the cache folder itself along with any parents that don't exist
        // yet.
        ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
        // The second entry is not global and names GB-SCT only. The organisation's region has no
        // subdivision, so that Tuesday has to stay a working day in the tests below.
        files::writeAtomically(folder.filePath(QStringLiteral("GB 2025.json")),
                               R"([{"date":"2025-06-04","name":"Midsummer Wednesday","global":true},)"
                               R"({"date":"2025-06-03","name":"Scottish Tuesday","global":false,"counties":["GB-SCT"]}])");
        // An empty list says that 2026 is known and has no holidays, which differs from a year
        // that isn't cached. The longest absence tested runs into that year.
        files::writeAtomically(folder.filePath(QStringLiteral("GB 2026.json")), "[]");
        // Made here and not beside its field, because the service setting and the cached years
        // have to be in place first.
        m_holidays = std::make_unique<BankHolidayStore>(m_preferences);
        // Registered before the next line changes the working week, which is one of the config's
        // slices.
        m_configs->addSlices(registerFeatureSlices);
        datessettings::updateWorkWeek(*m_configs, acme, [](WorkWeek &w) { w.holidays = BankHolidayRegion{QStringLiteral("GB"), std::nullopt}; });
    }

    // Absences hold points in time, so dates are turned into the start of the day in one zone.
    // Using the same zone for input and expectation keeps the comparisons exact.
    QDateTime day(int y, int m, int d) const { return dates::startOfDay(QDate(y, m, d), m_zone); }
    // Start and end are both the start of a day and the end day is included, so equal values mean
    // one day off. The new id is what a later save is matched by.
    Absence newAbsence(QDateTime start) const
    {
        Absence a;
        a.id = QUuid::createUuid();
        a.start = start;
        a.end = start;
        return a;
    }
    // Refers to the fixture's stores, so a view's edits can be read back through them. The last
    // field stays null; a test that needs preferences sets them on its own copy.
    DatesEnvironment environment() { return {*m_store, *m_configs, *m_holidays, nullptr}; }

    const QTimeZone m_zone = QTimeZone::systemTimeZone();
    // The stores below are built from this and the database, so both are declared first and, as
    // members are destroyed in reverse order, outlive them.
    Preferences m_preferences;
    UserDatabase m_database{m_preferences};
    std::unique_ptr<OrgConfigStore> m_configs = std::make_unique<OrgConfigStore>(m_database, m_preferences);
    std::unique_ptr<PeopleDatesStore> m_store = std::make_unique<PeopleDatesStore>(m_database);
    // Empty until SetUp fills it; the other stores are made by their initialisers.
    std::unique_ptr<BankHolidayStore> m_holidays;
};

TEST_F(DatesViewsTest, TheAbsenceSheetSavesWorkingDaysAroundABankHoliday)
{
    // 2 June 2025 is a Monday, so the cached holiday falls in the middle of the first week.
    const Absence fresh = newAbsence(day(2025, 6, 2));
    {
        // The block destroys this sheet before the absence is read back, so what is checked next
        // comes from the store alone.
        AbsenceSheet sheet(*m_store, *m_configs, *m_holidays, acme, fresh, mara);
        sheet.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(sheet.title()->text(), u"Add time off for Mara Lind");
        EXPECT_EQ(sheet.windowTitle(), sheet.title()->text()) << "a window manager's title bar names the sheet";
        EXPECT_GE(sheet.title()->font().weight(), QFont::DemiBold) << "the title is semibold";
        auto *kinds = sheet.findChild<SegmentedPicker *>();
        ASSERT_NE(kinds, nullptr) << "the kind is a segmented choice";
        EXPECT_EQ(kinds->labels(), (QStringList{"Holiday", "Sick"}));
        EXPECT_EQ(kinds->currentIndex(), 0);
        EXPECT_EQ(sheet.confirmButton()->text(), u"Add");
        EXPECT_EQ(sheet.lengthChoice()->currentText(), u"Full day");
        EXPECT_TRUE(m_holidays->holidays().contains(QStringLiteral("GB 2025"))) << "the sheet loaded the org's region";

        // The list's entries stand in the order of the AbsenceLength values, so a value doubles as
        // an index.
        sheet.lengthChoice()->setCurrentIndex(int(AbsenceLength::Longer));
        EXPECT_EQ(sheet.workingDays()->value(), 5);
        // The last day is worked out from the number of working days: 2, 3, 5 and 6 June make
        // four, with the 4th skipped.
        sheet.workingDays()->setValue(4);
        EXPECT_EQ(sheet.lastDay(), day(2025, 6, 6)) << "Monday, Tuesday, Thursday, Friday: the Wednesday is a bank holiday";
        EXPECT_EQ(sheet.lastDayText()->text(), QLocale().toString(QDate(2025, 6, 6), QLocale::LongFormat));
        // Back on the next working day, not the next calendar day: after Friday the 6th that is
        // Monday the 9th.
        EXPECT_EQ(sheet.backOn(), day(2025, 6, 9));
        // The spaces in front and the tab behind must not reach the store, which is checked below.
        QTest::keyClicks(sheet.note(), QStringLiteral("  Lisbon\t"));
        sheet.requested()->setChecked(true);
        QTest::mouseClick(sheet.confirmButton(), Qt::LeftButton);
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
    }
    const QList<Absence> saved = m_store->personDates(acme, mara.login).absences;
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].id, fresh.id);
    EXPECT_EQ(saved[0].start, day(2025, 6, 2));
    // The end is the start of the last day off, not the midnight after it.
    EXPECT_EQ(saved[0].end, day(2025, 6, 6));
    EXPECT_EQ(saved[0].note, u"Lisbon");
    EXPECT_EQ(saved[0].approval, Absence::Approval::Requested);
    EXPECT_FALSE(saved[0].half);

    // Editing it again counts its working days and saves the same days; as sick, never requested.
    AbsenceSheet again(*m_store, *m_configs, *m_holidays, acme, saved[0], mara);
    // This sheet gets the stored absence, id included. That makes it an edit, with a different
    // title and button.
    again.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(again.title()->text(), u"Edit time off for Mara Lind");
    EXPECT_EQ(again.confirmButton()->text(), u"Save");
    EXPECT_EQ(again.lengthChoice()->currentText(), u"Longer");
    // The reverse of the first calculation: from 2 to 6 June there are five weekdays, less the
    // bank holiday.
    EXPECT_EQ(again.workingDays()->value(), 4);
    QTest::mouseClick(again.kindButton(Absence::Kind::Sick), Qt::LeftButton);
    // isHidden() reads the widget's own flag, so it answers for this control whatever the state of
    // its parents.
    EXPECT_TRUE(again.requested()->isHidden());
    QTest::mouseClick(again.confirmButton(), Qt::LeftButton);
    const Absence edited = m_store->personDates(acme, mara.login).absences.value(0);
    EXPECT_EQ(edited.kind, Absence::Kind::Sick);
    EXPECT_EQ(edited.end, day(2025, 6, 6));
    // The absence was stored as requested; saving it as sick has to drop that mark, not just hide
    // its box.
    EXPECT_FALSE(edited.approval);
    EXPECT_EQ(m_store->personDates(acme, mara.login).absences.size(), 1) << "replaced, not added";
}

TEST_F(DatesViewsTest, TheAbsenceSheetWarnsOfDaysThatDoNotCountAndCancelWritesNothing)
{
    // 7 June 2025 is a Saturday. The sheet is never shown in this test, which works because
    // isHidden() doesn't depend on the window being open.
    AbsenceSheet saturday(*m_store, *m_configs, *m_holidays, acme, newAbsence(day(2025, 6, 7)), mara);
    EXPECT_FALSE(saturday.warning()->isHidden());
    EXPECT_EQ(saturday.warning()->text(), u"That isn't one of their working days, so it won't count.");
    // Setting the date emits the same change signal as an edit by hand, so the warning is worked
    // out again at once.
    saturday.firstDay()->setDate(QDate(2025, 6, 4));
    EXPECT_EQ(saturday.warning()->text(), u"That's a bank holiday (Midsummer Wednesday), so it won't count.");
    saturday.firstDay()->setDate(QDate(2025, 6, 3));
    EXPECT_TRUE(saturday.warning()->isHidden()) << "the Scottish day is not the org's: national holidays only";
    // A longer absence has at least two working days, as one day is what "Full day" is for; the
    // box raises 0 to 2.
    saturday.workingDays()->setValue(0);
    EXPECT_EQ(saturday.workingDays()->value(), 2);
    saturday.reject();
    EXPECT_TRUE(m_store->personDates(acme, mara.login).isEmpty());
}

TEST_F(DatesViewsTest, TypedWorkingDaysBecomeTheNearestBound)
{
    // What is typed into the box and the number of days it has to become. The bounds are 2 and
    // 260.
    struct Case
    {
        const char *typed;
        int days;
    };
    // The last case doesn't fit in an int, so it checks that the text is brought to the upper
    // bound rather than refused or wrapped round.
    for (const Case &c : {Case{"999", 260}, Case{"0", 2}, Case{"12", 12}, Case{"99999999999", 260}}) {
        SCOPED_TRACE(c.typed);
        // A new id each time round, so no case edits the absence of the one before.
        Absence fresh = newAbsence(day(2025, 6, 2));
        AbsenceSheet sheet(*m_store, *m_configs, *m_holidays, acme, fresh, mara);
        sheet.lengthChoice()->setCurrentIndex(int(AbsenceLength::Longer));
        sheet.show();
        sheet.activateWindow();
        // Keyboard focus needs an active window; without this wait setFocus() might not take
        // effect before the keys are sent.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
        sheet.workingDays()->setFocus();
        // Selects the number already there, so the typed digits replace it instead of being added
        // to it.
        sheet.workingDays()->selectAll();
        QTest::keyClicks(sheet.workingDays(), QString::fromLatin1(c.typed));
        // Return ends the typing and, as the default key, adds.
        QTest::keyClick(sheet.workingDays(), Qt::Key_Return);
        // The sheet has been accepted by now but still exists as a local, so its box can be read.
        EXPECT_EQ(sheet.workingDays()->value(), c.days);
        EXPECT_EQ(sheet.workingDays()->text(), QLocale().toString(c.days));
        const QList<Absence> saved = m_store->personDates(acme, mara.login).absences;
        ASSERT_EQ(saved.size(), 1);
        // Twelve days end on 18 June 2025. The 260 are 52 weeks of five days, and the skipped
        // Wednesday moves their end from Friday 29 May to Monday 1 June 2026.
        EXPECT_EQ(saved[0].end, peopledates::lastDayAfter(day(2025, 6, 2), c.days, sheet.calendar(), m_zone));
        // The cases share one store, so the absence is taken out again; otherwise the next case
        // would find two.
        m_store->update(acme, mara.login, [](PersonDates &dates) { dates.absences.clear(); });
    }
}

TEST_F(DatesViewsTest, TheSheetKeepsToTheHeightOfTheRowsItShows)
{
    AbsenceSheet sheet(*m_store, *m_configs, *m_holidays, acme, newAbsence(day(2025, 6, 2)), mara);
    sheet.show();
    QCoreApplication::processEvents();
    // Measured after the first layout, as the height that the sheet has to return to once the
    // extra rows are gone.
    const int fullDay = sheet.height();
    const int titleHeight = sheet.title()->height();
    sheet.lengthChoice()->setCurrentIndex(int(AbsenceLength::Longer));
    QCoreApplication::processEvents();
    EXPECT_GT(sheet.height(), fullDay) << "three more rows";
    sheet.lengthChoice()->setCurrentIndex(int(AbsenceLength::FullDay));
    // Hiding rows changes the height only when the layout runs again, so the events are processed
    // before measuring.
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet.height(), fullDay);
    EXPECT_EQ(sheet.title()->height(), titleHeight) << "the title keeps its own height";
    EXPECT_EQ(sheet.width(), 480);
}

TEST_F(DatesViewsTest, NewDaysWithFewerThanTwoWorkingDaysAreNotStretchedPastTheirLastDay)
{
    // Monday to Friday; 2025-06-06 is a Friday.
    struct Case
    {
        const char *name;
        QDate first;
        QDate last;
        // False means the absence is put in the store first, which is how the sheet comes to treat
        // it as an edit.
        bool isNew;
        AbsenceLength length;
        QDate savedFirst;
        QDate savedLast;
    };
    // For new days the count of working days decides: one gives a full day on that day, none a
    // full day on the first day, two or more a longer absence. The edited case keeps its Saturday
    // start and needs two working days, Monday the 9th and Tuesday the 10th, so it ends later than
    // it did.
    const QList<Case> cases{
        {"Friday and Saturday: the Friday", QDate(2025, 6, 6), QDate(2025, 6, 7), true, AbsenceLength::FullDay,
         QDate(2025, 6, 6), QDate(2025, 6, 6)},
        {"Saturday to Monday: the Monday", QDate(2025, 6, 7), QDate(2025, 6, 9), true, AbsenceLength::FullDay,
         QDate(2025, 6, 9), QDate(2025, 6, 9)},
        {"a weekend: its first day, which won't count", QDate(2025, 6, 7), QDate(2025, 6, 8), true,
         AbsenceLength::FullDay, QDate(2025, 6, 7), QDate(2025, 6, 7)},
        {"two working days stay a longer absence", QDate(2025, 6, 6), QDate(2025, 6, 9), true, AbsenceLength::Longer,
         QDate(2025, 6, 6), QDate(2025, 6, 9)},
        {"an edited one takes at least two working days", QDate(2025, 6, 7), QDate(2025, 6, 9), false,
         AbsenceLength::Longer, QDate(2025, 6, 7), QDate(2025, 6, 10)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the store before each case, so that one saved absence is the expected result
        // every time.
        m_store->update(acme, mara.login, [](PersonDates &dates) { dates.absences.clear(); });
        Absence picked = newAbsence(day(c.first.year(), c.first.month(), c.first.day()));
        picked.end = day(c.last.year(), c.last.month(), c.last.day());
        if (!c.isNew)
            m_store->saveAbsence(acme, mara.login, picked);
        AbsenceSheet sheet(*m_store, *m_configs, *m_holidays, acme, picked, mara);
        sheet.show();
        QCoreApplication::processEvents();
        // The index is read back as a length, which relies on the list keeping the order of the
        // enum.
        EXPECT_EQ(AbsenceLength(sheet.lengthChoice()->currentIndex()), c.length);
        EXPECT_EQ(sheet.firstDay()->date(), c.savedFirst);
        if (c.length == AbsenceLength::FullDay) {
            // Here the days have Qt's numbers, Monday 1 to Sunday 7, so up to 5 is a weekday. Of
            // the full-day cases only the plain weekend should warn.
            EXPECT_EQ(sheet.warning()->isHidden(), c.savedFirst.dayOfWeek() <= 5);
        }
        // Saves directly instead of through the button, as the days stored are the point here and
        // the button is covered above.
        sheet.save();
        const QList<Absence> saved = m_store->personDates(acme, mara.login).absences;
        ASSERT_EQ(saved.size(), 1);
        EXPECT_EQ(saved[0].id, picked.id);
        EXPECT_EQ(dates::localDate(saved[0].start, m_zone), c.savedFirst);
        EXPECT_EQ(dates::localDate(saved[0].end, m_zone), c.savedLast);
    }
}

TEST_F(DatesViewsTest, TheWorkWeekSectionWritesTheHourRuleAndResets)
{
    WorkWeekSection section(*m_configs, *m_holidays, acme);
    section.show();
    // Weekdays count from Sunday as 1: 6 is Friday and 7 is Saturday.
    EXPECT_TRUE(section.dayBox(6)->isChecked());
    EXPECT_FALSE(section.dayBox(7)->isChecked());
    EXPECT_EQ(section.startChoice()->currentText(), u"09:00");
    EXPECT_TRUE(section.resetButton()->isHidden()) << "a region alone does not differ from the default";

    // The item's data is the hour. A start of 18 is past the default end of 17, so the end moves
    // to 19, and the ends on offer then run from 19:00 to 24:00.
    section.startChoice()->activated(section.startChoice()->findData(18));
    // The setting is optional but can be dereferenced here, since SetUp has already stored a week
    // with the region.
    WorkWeek stored = *m_configs->config(acme).get<WorkWeekSettings>().workWeek;
    EXPECT_EQ(stored.startHour, 18);
    EXPECT_EQ(stored.endHour, 19);
    EXPECT_EQ(section.endChoice()->itemText(0), u"19:00");
    EXPECT_EQ(section.endChoice()->itemText(section.endChoice()->count() - 1), u"24:00");

    QTest::mouseClick(section.dayBox(6), Qt::LeftButton);
    EXPECT_FALSE(m_configs->config(acme).get<WorkWeekSettings>().workWeek->days.contains(6));
    EXPECT_FALSE(section.resetButton()->isHidden());
    QTest::mouseClick(section.resetButton(), Qt::LeftButton);
    stored = *m_configs->config(acme).get<WorkWeekSettings>().workWeek;
    // A default week with only the region added. Comparing whole weeks also catches a field that
    // the reset leaves behind.
    WorkWeek expected;
    expected.holidays = BankHolidayRegion{QStringLiteral("GB"), std::nullopt};
    EXPECT_EQ(stored, expected) << "the default week, keeping the region";
    EXPECT_TRUE(section.dayBox(6)->isChecked());
}

TEST_F(DatesViewsTest, TheWorkWeekSectionKeepsOwnDayHoursThroughEditsAndAllowsNoWorkingDays)
{
    // Friday alone has hours of its own, 09:00 to 13:00; the section under test edits the shared
    // hours only.
    const QMap<int, WorkWeek::Hours> fridayShort{{6, WorkWeek::Hours{9, 13}}};
    datessettings::updateWorkWeek(*m_configs, acme, [&](WorkWeek &w) { w.dayHours = fridayShort; });
    WorkWeekSection section(*m_configs, *m_holidays, acme);
    section.show();
    // Reads the config anew on each call, so every check sees what the latest click wrote.
    const auto stored = [&] { return *m_configs->config(acme).get<WorkWeekSettings>().workWeek; };
    EXPECT_FALSE(section.resetButton()->isHidden()) << "own day hours differ from the default";

    // The latest start leaves one end: midnight.
    section.startChoice()->activated(section.startChoice()->findData(23));
    EXPECT_EQ(stored().startHour, 23);
    EXPECT_EQ(stored().endHour, 24);
    // Ends begin one hour after the start and stop at 24, so a start of 23 leaves a single choice.
    ASSERT_EQ(section.endChoice()->count(), 1);
    EXPECT_EQ(section.endChoice()->currentText(), u"24:00");

    // Nothing keeps a weekday ticked.
    for (const int weekday : {2, 3, 4, 5, 6})
        QTest::mouseClick(section.dayBox(weekday), Qt::LeftButton);
    // An empty set of days is a valid stored value and isn't replaced by the default week.
    EXPECT_TRUE(stored().days.isEmpty());
    for (const int weekday : {1, 2, 3, 4, 5, 6, 7})
        EXPECT_FALSE(section.dayBox(weekday)->isChecked()) << weekday;
    // The edits above wrote the week several times; each write has to carry along the hours that
    // this section doesn't show.
    EXPECT_EQ(stored().dayHours, fridayShort) << "own day hours are not edited here";

    QTest::mouseClick(section.resetButton(), Qt::LeftButton);
    EXPECT_FALSE(stored().dayHours) << "a reset drops them";
    EXPECT_EQ(stored().holidays, (BankHolidayRegion{QStringLiteral("GB"), std::nullopt}));
    EXPECT_TRUE(section.resetButton()->isHidden());
}

TEST_F(DatesViewsTest, APersonsSectionsListTimeOffRemoveItAndSayWhereItIsKept)
{
    PersonDatesSections sections(environment(), acme, mara);
    sections.resize(700, 900);
    sections.show();
    // Without time off the list is hidden altogether, instead of standing there as an empty box.
    EXPECT_EQ(sections.timeOffModel()->rowCount(), 0);
    EXPECT_TRUE(sections.timeOffList()->isHidden());
    EXPECT_EQ(sections.sickThisYear()->text(), u"0 days");
    EXPECT_TRUE(digitsOfOneWidth(sections.sickThisYear()->font()));
    EXPECT_TRUE(sections.timeOffFooter()->text().startsWith(u"Kept only in Dovrin on this computer"));
    EXPECT_FALSE(sections.timeOffFooter()->text().contains(u"Mac"));
    // It names the pages that show the days off.
    EXPECT_TRUE(sections.timeOffFooter()->text().endsWith(
        u" Days count only their working days, so weekends, days outside their pattern and bank holidays are skipped."
        u" Days off show on the work log and threads, and are counted on the punchcards."));
    EXPECT_EQ(sections.regionPicker()->countryChoice()->itemText(0), u"The org's (GB)")
        << "no own region: the organisation's applies, named by its code before the country list loads";

    // Today in the fixture's zone, so the absence covers the moment of the test and the status has
    // to mention it.
    const QDateTime today = dates::startOfDay(QDateTime::currentDateTimeUtc(), m_zone);
    Absence off = newAbsence(today);
    // The end day counts, so this covers three calendar days.
    off.end = today.addDays(2);
    m_store->saveAbsence(acme, mara.login, off);
    // Saved through the store and not through the view: the model picks up the change at once,
    // before any event is processed.
    ASSERT_EQ(sections.timeOffModel()->rowCount(), 1);
    EXPECT_FALSE(sections.timeOffList()->isHidden());
    // The cached years hold no bank holiday today, so the absence gives the status.
    EXPECT_EQ(sections.status()->text(), u"Off today (holiday)");
    // The dot is the circle symbol in the label's colour, not a character of the text.
    ASSERT_NE(sections.statusSymbol(), nullptr);
    EXPECT_TRUE(sections.statusSymbol()->isVisibleTo(&sections));
    EXPECT_EQ(sections.statusSymbol()->symbol(), u"circle.fill");
    EXPECT_EQ(sections.statusSymbol()->tint(), dayOffColor(TimelineMark::Tint::Holiday));
    EXPECT_EQ(sections.status()->palette().color(QPalette::WindowText), dayOffColor(TimelineMark::Tint::Holiday));

    RowListView *list = sections.timeOffList();
    const QModelIndex row = sections.timeOffModel()->index(0);
    // The delegate gives the row's content as data, so texts, symbols and colours can be checked
    // without reading pixels.
    const RowContent shown = sections.timeOffDelegate()->content(row);
    EXPECT_TRUE(shown.title.startsWith(u"Holiday, ")) << shown.title.toStdString();
    EXPECT_TRUE(shown.pill.isEmpty()) << "the kind is said once, in the title";
    EXPECT_EQ(shown.symbol, u"circle.fill") << "a booked absence is a filled dot";
    EXPECT_EQ(shown.symbolSize, 8);
    EXPECT_EQ(shown.symbolColor, dayOffColor(TimelineMark::Tint::Holiday));
    ASSERT_EQ(shown.trailing.size(), 2) << "a booked absence has no Approve";
    EXPECT_EQ(shown.trailing[0].text, u"Edit");
    EXPECT_EQ(shown.trailing[1].symbol, u"minus.circle");
    EXPECT_EQ(shown.trailing[1].toolTip, u"Remove");

    // The list is laid out on the next turn of the event loop, as a user would see it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->viewport()->rect().contains(list->visualRect(row).center()); }, 5000));
    // Taken only after the wait, because the row's rectangle isn't settled until the list has been
    // laid out.
    const QPoint middle = list->visualRect(row).center();
    // A double-click as the window system delivers it: a click, then the double-click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, middle);
    EXPECT_EQ(sections.draftSheet(), nullptr) << "one click opens nothing";
    // A double-click in the middle of the row, clear of the controls at its end, which have
    // actions of their own.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, middle);
    ASSERT_NE(sections.draftSheet(), nullptr) << "double-clicking a row edits it";
    EXPECT_EQ(sections.draftSheet()->title()->text(), u"Edit time off for Mara Lind");
    sections.draftSheet()->reject();

    // The controls are drawn by the delegate and aren't widgets, so there is no button to find.
    // The role names the control whose rectangle is wanted.
    const QRect remove = sections.timeOffDelegate()->controlRect(list->visualRect(row), row, TimeOffModel::RemoveRole);
    ASSERT_FALSE(remove.isEmpty());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, remove.center());
    // With the only absence gone the person's record is empty again, not a record with an empty
    // list.
    EXPECT_TRUE(m_store->personDates(acme, mara.login).isEmpty()) << "removed at once, without asking";
    EXPECT_EQ(sections.timeOffModel()->rowCount(), 0);
    EXPECT_TRUE(list->isHidden());

    QTest::mouseClick(sections.addButton(Absence::Kind::Sick), Qt::LeftButton);
    ASSERT_NE(sections.draftSheet(), nullptr);
    // The button that opened the sheet decides the kind it starts with.
    EXPECT_TRUE(sections.draftSheet()->kindButton(Absence::Kind::Sick)->isChecked());
    sections.draftSheet()->reject();
    EXPECT_TRUE(m_store->personDates(acme, mara.login).isEmpty()) << "closing the sheet stores nothing";
}

TEST_F(DatesViewsTest, RequestedTimeOffIsApprovedFromItsRowInPlace)
{
    PersonDatesSections sections(environment(), acme, mara);
    sections.resize(700, 900);
    sections.show();
    // Forty days ahead, so neither absence touches today.
    const QDateTime later = dates::startOfDay(QDateTime::currentDateTimeUtc(), m_zone).addDays(40);
    Absence asked = newAbsence(later);
    asked.approval = Absence::Approval::Requested;
    asked.note = QStringLiteral("Wedding");
    // Twenty days before the other one, which is still twenty days ahead of today.
    Absence earlier = newAbsence(later.addDays(-20));
    earlier.kind = Absence::Kind::Sick;
    // Saved first although it has to be listed second, so the order checked below comes from
    // sorting by date and not from the order of saving.
    m_store->saveAbsence(acme, mara.login, earlier);
    m_store->saveAbsence(acme, mara.login, asked);

    TimeOffModel *model = sections.timeOffModel();
    // Qt's tester watches the model from here on and checks that its signals and indexes agree. In
    // this mode it logs a breach as a warning.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Warning);
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->rows().at(0).absence.id, asked.id) << "latest first";
    EXPECT_EQ(model->rows().at(1).absence.id, earlier.id);
    const QModelIndex row = model->index(0);
    const RowContent shown = sections.timeOffDelegate()->content(row);
    EXPECT_EQ(shown.symbol, u"circle") << "a requested absence is a ring";
    EXPECT_EQ(shown.symbolColor, dayOffColor(TimelineMark::Tint::Holiday));
    EXPECT_TRUE(shown.detail.endsWith(u" · Requested · Wedding")) << shown.detail.toStdString();
    // Approve comes in front of the two controls of a booked row, so a requested row has three.
    ASSERT_EQ(shown.trailing.size(), 3);
    EXPECT_EQ(shown.trailing[0].text, u"Approve");

    // The spies start after both saves, so they record just what the approval causes.
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    RowListView *list = sections.timeOffList();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->viewport()->rect().contains(list->visualRect(row).center()); }, 5000));
    // The Approve control goes by RequestedRole, as the Remove control goes by RemoveRole.
    const QRect approve = sections.timeOffDelegate()->controlRect(list->visualRect(row), row, TimeOffModel::RequestedRole);
    ASSERT_FALSE(approve.isEmpty());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, approve.center());
    const QList<Absence> stored = m_store->personDates(acme, mara.login).absences;
    ASSERT_EQ(stored.size(), 2);
    for (const Absence &absence : stored)
        EXPECT_FALSE(absence.approval.has_value()) << "booked";
    // A reset would make the view drop its selection and current row; a dataChanged for one row
    // leaves them alone.
    EXPECT_TRUE(reset.isEmpty());
    EXPECT_EQ(changed.size(), 1) << "the one row changes in place";
    EXPECT_EQ(sections.timeOffDelegate()->content(model->index(0)).trailing.size(), 2) << "no Approve once booked";
}

TEST_F(DatesViewsTest, APersonRowsMenuOpensTheirDatesSheet)
{
    // Passed as the parent of the sheet, which is how the test finds it again among the widget's
    // children.
    QWidget row;
    QMenu menu;
    QAction *item = datesviews::addDatesMenuItem(menu, environment(), acme, mara, &row);
    EXPECT_EQ(item->text(), u"Dates and Time Off");
    item->trigger();
    const auto sheets = row.findChildren<PersonDatesSheet *>();
    ASSERT_EQ(sheets.size(), 1);
    // Changed while the sheet is open: its calendar has to take the new zone without being opened
    // again.
    m_store->setTimeZone(acme, mara.login, QStringLiteral("Europe/Oslo"));
    EXPECT_EQ(sheets[0]->sections()->personCalendar().timeZone, QTimeZone("Europe/Oslo"))
        << "the sheet follows the store";
    EXPECT_EQ(sheets[0]->openProfile(), nullptr) << "a row that can show no person's page";

    // Where the window can show a person, the sheet the menu opens offers it.
    QWidget page;
    QMenu pageMenu;
    QString shown;
    // The optional last argument receives a login. Giving one is what makes the sheet offer its
    // profile button.
    datesviews::addDatesMenuItem(pageMenu, environment(), acme, mara, &page, [&shown](const QString &login) { shown = login; })
        ->trigger();
    const auto onPage = page.findChildren<PersonDatesSheet *>();
    ASSERT_EQ(onPage.size(), 1);
    ASSERT_NE(onPage[0]->openProfile(), nullptr);
    QTest::mouseClick(onPage[0]->openProfile(), Qt::LeftButton);
    EXPECT_EQ(shown, mara.login);
}

TEST_F(DatesViewsTest, TheSheetShowsItsFooterWholeAtItsDefaultSize)
{
    // Enough time off that the sections scroll; the footer note is the last thing in them.
    for (int week = 1; week <= 4; ++week) {
        // The days are 2, 4, 6 and 8 March 2026.
        Absence off = newAbsence(day(2026, 3, 2 * week));
        off.note = QStringLiteral("Away");
        // Appended straight to the stored dates; the test needs rows in the list, not the sheet's
        // way of saving.
        m_store->update(acme, mara.login, [&off](PersonDates &dates) { dates.absences.append(off); });
    }
    DatesEnvironment env = environment();
    env.preferences = &m_preferences;
    PersonDatesSheet sheet(env, acme, mara, [](const QString &) {});
    sheet.show();
    // One layout pass can post the next: a new width changes the wrapping, which changes a height.
    // Several rounds let this settle before anything is measured.
    for (int round = 0; round < 12; ++round)
        QCoreApplication::sendPostedEvents();
    EXPECT_EQ(sheet.size(), QSize(560, 560));

    // Moves the widget's rectangle into the other's coordinates and asks whether it lies wholly
    // within. mapTo() needs the second widget to be a parent, at some level, of the first.
    const auto inside = [](const QWidget *widget, const QWidget *within) {
        return within->rect().contains(QRect(widget->mapTo(within, QPoint(0, 0)), widget->size()));
    };
    QPushButton *done = nullptr;
    // The sheet has no accessor for this button, so it is found by its text.
    for (QPushButton *button : sheet.findChildren<QPushButton *>())
        if (button->text() == u"Done")
            done = button;
    ASSERT_NE(done, nullptr);
    EXPECT_TRUE(inside(done, &sheet)) << "Done is on the sheet";

    auto *scroll = sheet.findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << "the sections fit the sheet's width";
    QLabel *footer = sheet.sections()->timeOffFooter();
    // A wrapped label needs the height that belongs to its actual width; anything less cuts off
    // its last line.
    EXPECT_GE(footer->height(), footer->heightForWidth(footer->width())) << "every line of the footer has room";
    // The maximum is the scrolled-to-end position, where the last widget has to be in full view.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    EXPECT_TRUE(inside(footer, scroll->viewport())) << "scrolled to the end, the footer shows whole";
    EXPECT_TRUE(inside(sheet.sections()->addButton(Absence::Kind::Sick), scroll->viewport()));
}

TEST_F(DatesViewsTest, InADefaultSizedWindowTheSheetShowsItsFooterWhole)
{
    // As a lead opens it over a main window of the default size, for someone with a little time
    // off: at a fixed 560 points the sections ran past the sheet and its footer was cut off.
    for (int week = 1; week <= 2; ++week) {
        Absence off = newAbsence(day(2026, 3, 2 * week));
        off.note = QStringLiteral("Away");
        m_store->update(acme, mara.login, [&off](PersonDates &dates) { dates.absences.append(off); });
    }
    QWidget window;
    window.resize(1280, 800);
    window.show();
    DatesEnvironment env = environment();
    env.preferences = &m_preferences;
    // Made with new because it deletes itself on closing; the window is its parent as well, and
    // the sheet's size is limited by it.
    auto *sheet = new PersonDatesSheet(env, acme, mara, [](const QString &) {}, &window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    for (int round = 0; round < 12; ++round)
        QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    const auto inside = [](const QWidget *widget, const QWidget *within) {
        return within->rect().contains(QRect(widget->mapTo(within, QPoint(0, 0)), widget->size()));
    };
    // The width stays at 560 while the height may grow to fit the sections, up to what the window
    // allows.
    EXPECT_EQ(sheet->width(), 560);
    EXPECT_GE(sheet->height(), 560);
    EXPECT_LE(sheet->height(), window.height()) << "the sheet stays within its window";
    auto *scroll = sheet->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    // A maximum of 0 means the scroll bar has nowhere to go, so the whole content fits.
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "everything shows without scrolling";
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
    QLabel *footer = sheet->sections()->timeOffFooter();
    EXPECT_GE(footer->height(), footer->heightForWidth(footer->width())) << "every line of the footer has room";
    EXPECT_TRUE(inside(footer, scroll->viewport())) << "the footer shows whole";
    for (const Absence::Kind kind : {Absence::Kind::Holiday, Absence::Kind::Sick})
        EXPECT_TRUE(inside(sheet->sections()->addButton(kind), scroll->viewport()));
    QPushButton *done = nullptr;
    for (QPushButton *button : sheet->findChildren<QPushButton *>())
        if (button->text() == u"Done")
            done = button;
    ASSERT_NE(done, nullptr);
    EXPECT_TRUE(inside(done, sheet)) << "Done is on the sheet";

    // Someone with much recorded: the sheet grows to the window's height less a margin, and scrolls.
    sheet->close();
    // Adds 3 to 16 April, fourteen more absences to the two in March, too many for the window's
    // height.
    for (int week = 3; week <= 16; ++week) {
        Absence off = newAbsence(day(2026, 4, week));
        m_store->update(acme, mara.login, [&off](PersonDates &dates) { dates.absences.append(off); });
    }
    PersonDatesSheet busy(env, acme, mara, {}, &window);
    busy.show();
    QCoreApplication::processEvents();
    // The window is 800 high and 40 are kept free above and below, which leaves 720.
    EXPECT_EQ(busy.height(), 800 - 2 * 40);
    EXPECT_GT(busy.findChild<QScrollArea *>()->verticalScrollBar()->maximum(), 0);
    // Grown after it was placed, it stands centred on its window with the margin above its title,
    // not from the window's top edge.
    const QRect over = window.geometry();
    const QRect placed = busy.geometry();
    EXPECT_EQ(placed.top() - over.top(), 40);
    EXPECT_EQ(over.bottom() - placed.bottom(), 40);
    // The free space is the same on both sides, with one pixel allowed for an odd remainder: 1280
    // - 560 = 720, so 360 each.
    EXPECT_LE(std::abs((placed.left() - over.left()) - (over.right() - placed.right())), 1);
    QLabel *title = nullptr;
    for (QLabel *label : busy.findChildren<QLabel *>())
        if (label->text() == u"Mara Lind")
            title = label;
    ASSERT_NE(title, nullptr);
    // Measured in the sheet's own coordinates, so this concerns the space above the title inside
    // the sheet, not its place on the window.
    EXPECT_GE(title->mapTo(&busy, QPoint(0, 0)).y(), 20) << "the title keeps the sheet's margin";
    // The sections keep the sheet's side margins, as its title and Done do.
    EXPECT_EQ(busy.sections()->mapTo(&busy, QPoint(0, 0)).x() + busy.sections()->contentsMargins().left(), 20);
}

TEST_F(DatesViewsTest, AtEveryWidthTheSheetsFooterScrollsIntoViewWhole)
{
    // The scroll area worked the sections' height out for the width before its scroll bar showed;
    // at widths where the narrower sections wrap the footer onto one more line, that line was cut
    // off and could not be scrolled to.
    for (int week = 1; week <= 6; ++week) {
        Absence off = newAbsence(day(2026, 3, 2 * week));
        off.note = QStringLiteral("Away");
        m_store->update(acme, mara.login, [&off](PersonDates &dates) { dates.absences.append(off); });
    }
    DatesEnvironment env = environment();
    PersonDatesSheet sheet(env, acme, mara);
    sheet.show();
    auto *scroll = sheet.findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    const auto inside = [](const QWidget *widget, const QWidget *within) {
        return within->rect().contains(QRect(widget->mapTo(within, QPoint(0, 0)), widget->size()));
    };
    // Tries 57 widths, 5 pixels apart, because the wrapping turns at particular widths and a
    // single size could miss them. The height of 520 stays fixed, so the sections have to scroll.
    for (int width = 480; width <= 760; width += 5) {
        sheet.resize(width, 520);
        for (int round = 0; round < 6; ++round)
            QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // Asserts instead of expecting, so the test stops at the first width where the conditions
        // for the checks below don't hold.
        ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the sections scroll at " << width;
        ASSERT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << "the sections fit the width at " << width;
        // Set again for each width, since the maximum changes with the wrapping.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        for (QLabel *label : sheet.sections()->findChildren<QLabel *>()) {
            // Labels on one line have no height that depends on their width, and hidden ones
            // aren't laid out, so both are passed over.
            if (label->isVisible() && label->wordWrap()) {
                EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                    << "every line of \"" << label->text().left(30).toStdString() << "\" has room at " << width;
            }
        }
        EXPECT_TRUE(inside(sheet.sections()->timeOffFooter(), scroll->viewport())) << "the footer at " << width;
    }
}

TEST_F(DatesViewsTest, OpenProfileShowsThePersonOnTheirTimeOffCalendar)
{
    DatesEnvironment env = environment();
    // Opening the profile records which part of the person's page to show, and these preferences
    // are where it is looked up below.
    env.preferences = &m_preferences;
    PersonDatesSheet without(env, acme, mara);
    // Preferences alone don't bring the button; it takes the callback given to the second sheet.
    EXPECT_EQ(without.openProfile(), nullptr) << "no page stack, no button";

    QString shown;
    PersonDatesSheet sheet(env, acme, mara, [&shown](const QString &login) { shown = login; });
    sheet.show();
    ASSERT_NE(sheet.openProfile(), nullptr);
    EXPECT_EQ(sheet.openProfile()->toolTip(), u"Show Mara Lind's time off calendar and report");
    ASSERT_NE(sheet.nameLabel(), nullptr);
    EXPECT_EQ(sheet.nameLabel()->text(), u"Mara Lind");
    EXPECT_EQ(sheet.nameLabel()->font().weight(), QFont::DemiBold) << "the name in title-3 semibold";
    EXPECT_EQ(sheet.nameLabel()->font().pointSizeF(), theme::font(TextStyle::Title3).pointSizeF());
    QTest::mouseClick(sheet.openProfile(), Qt::LeftButton);
    EXPECT_EQ(shown, mara.login);
    // Two settings lead to the calendar: the first picks the time-off part of the page, the second
    // the calendar within that part.
    EXPECT_EQ(m_preferences.stringValue(QStringLiteral("personPart")), personwork::partText(personwork::Part::TimeOff));
    EXPECT_EQ(m_preferences.stringValue(QStringLiteral("personTimeOffPart")),
              personwork::timeOffPartText(personwork::TimeOffPart::Calendar));
    // The click also closes the sheet, as accepted, so it doesn't stay in front of the page it
    // opened.
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

TEST(TimelineMarkView, AHalfDayFillsItsHalfAndClicksPassThrough)
{
    // A mark has a text, an optional tint and an optional half of the day; the size of 80 by 30
    // set below makes each half 40 wide.
    TimelineMarkView view(TimelineMark{QStringLiteral("Sick AM"), TimelineMark::Tint::Sick, Absence::HalfDay::Morning});
    view.resize(80, 30);
    EXPECT_TRUE(view.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(TimelineMarkView::fillRect(view.mark(), view.size()), QRect(0, 0, 40, 30));
    // grab() renders the widget into an image without showing it on a screen.
    const QImage morning = view.grab().toImage();
    // The points lie in the middle of each half: 20 in the columns 0 to 39, 60 in the columns 40
    // to 79.
    EXPECT_NE(morning.pixelColor(20, 28), morning.pixelColor(60, 28)) << "only the left half is tinted";

    // The same view is given a new mark, so the next image also proves that nothing of the old
    // fill remains.
    view.setMark(TimelineMark{QStringLiteral("Holiday PM"), TimelineMark::Tint::Holiday, Absence::HalfDay::Afternoon});
    EXPECT_EQ(TimelineMarkView::fillRect(view.mark(), view.size()), QRect(40, 0, 40, 30));
    const QImage afternoon = view.grab().toImage();
    EXPECT_NE(afternoon.pixelColor(20, 28), afternoon.pixelColor(60, 28));
    EXPECT_EQ(afternoon.pixelColor(20, 28), morning.pixelColor(60, 28)) << "the untinted half is the same background";
    // Without a half day the fill covers the full width, even for a mark that has no tint.
    EXPECT_EQ(TimelineMarkView::fillRect(TimelineMark{QStringLiteral("Left"), std::nullopt, std::nullopt}, view.size()),
              QRect(0, 0, 80, 30));
}

} // namespace
