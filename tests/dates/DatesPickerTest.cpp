// The region picker against the simulated public-holidays service, and a person's working pattern:
// a stored region shows before the country list arrives, the United Kingdom offers its nations once
// a year is loaded, a change of country clears the subdivision; an own pattern copies the
// organisation's week, keeps its hours through edits and reads its share of the week.
#include "dates/PeopleDatesStore.h"
#include "support/FeatureSlices.h"
#include "dates/RegionPicker.h"
#include "dates/WorkPatternSection.h"

#include "GitHubSim.h"
#include "foundation/Async.h"
#include "org/OrgConfigStore.h"
#include "platform/Preferences.h"
#include "storage/UserDatabase.h"
#include "support/QtPrinters.h"

#include "ui/Kit.h"
#include "support/DigitsOfOneWidth.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QTest>

namespace {

// Drives the region picker and the working-pattern section as a user would, by emitting the combo
// boxes' activated signal or clicking, then checks what the widgets show and what was reported or
// stored. The picker tests call simulatorUsed() first, or make the same two calls themselves,
// because the store they build next loads its countries and years from that service. A choice
// travels from combo box to picker to onChange, where PickerOverSim records it. The pattern test
// needs no service: its edits go into PeopleDatesStore and are read back from there after each
// step.
const QString acme = QStringLiteral("acme");

//! A picker over the simulated service's holidays, with the choices it reports.
struct PickerOverSim
{
    // The callback captures this, so the object has to stay where it was built; the tests keep it
    // as a local and take references to its members. It is set in the constructor body, once the
    // members have their starting values.
    PickerOverSim()
    {
        picker.onChange = [this](const std::optional<BankHolidayRegion> &region) {
            chosen = region;
            ++changes;
        };
    }

    // Declaration order matters here: the store is built from the preferences and the picker from
    // the store, so each must come after what it uses.
    Preferences preferences;
    BankHolidayStore store{preferences};
    BankHolidayRegionPicker picker{store, QStringLiteral("Bank holidays"), QStringLiteral("None")};
    std::optional<BankHolidayRegion> chosen;
    // Counts the reports, so a test can tell a value that was merely shown (0) from one that was
    // chosen.
    int changes = 0;
};

// Returns false instead of asserting, because a gtest ASSERT in a helper would leave only the
// helper. The caller wraps it in ASSERT_TRUE, which ends the test before anything is loaded.
bool simulatorUsed()
{
    GitHubSim &sim = GitHubSim::shared();
    if (!sim.isRunning())
        return false;
    sim.useForApplication();
    return true;
}

TEST(BankHolidayRegionPicker, ShowsAStoredRegionThenTheCountryAndItsNations)
{
    ASSERT_TRUE(simulatorUsed());
    PickerOverSim over;
    BankHolidayStore &store = over.store;
    BankHolidayRegionPicker &picker = over.picker;
    const std::optional<BankHolidayRegion> &chosen = over.chosen;
    const int &changes = over.changes;
    // Set before any country is loaded, so the picker knows only the code. It adds a temporary
    // entry named GB after the "None" entry, which makes the count 2.
    picker.setSelection(BankHolidayRegion{QStringLiteral("GB"), QStringLiteral("GB-SCT")});
    ASSERT_EQ(picker.countryChoice()->count(), 2);
    EXPECT_EQ(picker.countryChoice()->itemText(1), u"GB");
    EXPECT_EQ(picker.countryChoice()->currentText(), u"GB");
    EXPECT_FALSE(picker.showsRegionChoice()) << "no year of GB is loaded yet";

    // Both loads block until done. The selection isn't set again afterwards, so the new texts
    // prove that the picker follows the store and keeps the GB-SCT it was given earlier.
    async::runToCompletion(store.loadCountries());
    async::runToCompletion(store.ensureLoaded({BankHolidayRegion{QStringLiteral("GB"), std::nullopt}}, 2025, 2025));
    EXPECT_EQ(picker.countryChoice()->currentText(), u"United Kingdom");
    EXPECT_EQ(picker.countryChoice()->findText(QStringLiteral("GB")), -1) << "the stand-in entry goes";
    ASSERT_TRUE(picker.showsRegionChoice());
    EXPECT_EQ(picker.regionChoice()->itemText(0), u"National holidays only");
    EXPECT_NE(picker.regionChoice()->findText(QStringLiteral("England")), -1);
    EXPECT_EQ(picker.regionChoice()->currentText(), u"Scotland");
    // Every region the year's days name shows by its name, Alderney's among them, none as a code.
    QStringList regions;
    // Starts at 1 because entry 0 is "National holidays only", which stands for no subdivision.
    // The item's data holds the code and its text the name, so equal values mean that no name was
    // found.
    for (int i = 1; i < picker.regionChoice()->count(); ++i) {
        const QString shown = picker.regionChoice()->itemText(i);
        EXPECT_NE(shown, picker.regionChoice()->itemData(i).toString()) << "shown as its code: " << shown.toStdString();
        regions.append(shown);
    }
    EXPECT_TRUE(regions.contains(QStringLiteral("Alderney"))) << regions.join(u", ").toStdString();
    EXPECT_EQ(changes, 0) << "showing a value is no choice";

    // findData gives -1 for an unknown code, and entry 0 is "None", so only an index above 0 is a
    // real country.
    const int germany = picker.countryChoice()->findData(QStringLiteral("DE"));
    ASSERT_GT(germany, 0);
    // Qt emits activated for a user's choice and not for setCurrentIndex, so the test emits it
    // itself to stand for a pick from the list.
    picker.countryChoice()->activated(germany);
    EXPECT_EQ(chosen, (BankHolidayRegion{QStringLiteral("DE"), std::nullopt})) << "a new country clears the subdivision";
    picker.countryChoice()->activated(0);
    EXPECT_FALSE(chosen);
    EXPECT_FALSE(picker.showsRegionChoice());
    // One report for Germany and one for "None"; a second report for either pick would show here.
    EXPECT_EQ(changes, 2);
}

// Shown, the picker fetches the countries; a country chosen fetches its current year, and its
// regions are offered once that year is in.
TEST(BankHolidayRegionPicker, AChosenCountrysCurrentYearIsLoadedAndItsRegionsOffered)
{
    ASSERT_TRUE(simulatorUsed());
    PickerOverSim over;
    const BankHolidayStore &store = over.store;
    BankHolidayRegionPicker &picker = over.picker;
    const std::optional<BankHolidayRegion> &chosen = over.chosen;
    picker.show();
    // Waits by running the event loop for up to 20 seconds. The "None" entry and a single
    // temporary one can't pass 30, so a higher count means that the list itself has arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker.countryChoice()->count() > 30; }, 20000)) << "the countries come when shown";
    EXPECT_EQ(picker.countryChoice()->itemText(0), u"None");
    EXPECT_EQ(picker.countryChoice()->currentIndex(), 0);
    EXPECT_FALSE(picker.showsRegionChoice());

    // Taken from the clock because the picker loads the current year; a fixed year would stop
    // matching the key waited for below.
    const int year = QDate::currentDate().year();
    const int britain = picker.countryChoice()->findData(QStringLiteral("GB"));
    ASSERT_GT(britain, 0);
    picker.countryChoice()->activated(britain);
    EXPECT_EQ(chosen, (BankHolidayRegion{QStringLiteral("GB"), std::nullopt}));
    // The wait ends as soon as the store holds the year, and the region choice is checked straight
    // after it. The picker therefore has to react to the store's change itself, with no later turn
    // of the event loop to rely on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.holidays().contains(BankHolidayStore::key(QStringLiteral("GB"), year)); }, 20000))
        << "the chosen country's current year";
    ASSERT_TRUE(picker.showsRegionChoice());
    EXPECT_TRUE(picker.regionChoice()->isVisibleTo(&picker));
    EXPECT_EQ(picker.regionChoice()->currentText(), u"National holidays only");
    const int england = picker.regionChoice()->findData(QStringLiteral("GB-ENG"));
    // Entry 0 is the choice without a subdivision, so England has to come after it.
    ASSERT_GT(england, 0);
    EXPECT_EQ(picker.regionChoice()->itemText(england), u"England");
    picker.regionChoice()->activated(england);
    // Choosing a subdivision keeps the country and replaces only the empty second part of the
    // region.
    EXPECT_EQ(chosen, (BankHolidayRegion{QStringLiteral("GB"), QStringLiteral("GB-ENG")}));
    EXPECT_EQ(picker.countryChoice()->currentText(), u"United Kingdom");
}

// The world's countries drop down in a list of fifteen rows that scrolls, under a box as wide as
// the longest name, not as wide as the form.
TEST(BankHolidayRegionPicker, TheCountriesOpenAShortListUnderANarrowBox)
{
    ASSERT_TRUE(GitHubSim::shared().isRunning());
    GitHubSim::shared().useForApplication();
    Preferences preferences;
    BankHolidayStore store(preferences);
    // Loaded before the picker exists, so here the picker fills its list from what the store
    // already holds.
    async::runToCompletion(store.loadCountries());
    BankHolidayRegionPicker picker(store, QStringLiteral("Bank holidays"), QStringLiteral("None"));
    QComboBox *countries = picker.countryChoice();
    ASSERT_GT(countries->count(), 30);
    // Far wider than a country name needs: a box that stretched with the form would come out well
    // over the 600 pixels allowed below.
    picker.resize(1200, 120);
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    EXPECT_LT(countries->width(), 600) << "no wider than its longest name";
    countries->showPopup();
    // The view sits inside a popup container of its own; window() gives that container, whose
    // height and position are what the user sees.
    QWidget *list = countries->view()->window();
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }));
    const int row = countries->view()->sizeHintForRow(0);
    // Allows one row and 12 pixels beyond the fifteen rows for the popup's frame: with rows of 20
    // pixels the limit is 332.
    EXPECT_LE(list->height(), 16 * row + 12) << "fifteen rows, then it scrolls";
    // Both values are in screen coordinates: a top-level widget's geometry already is, and the
    // box's origin is mapped there.
    EXPECT_GE(list->geometry().top(), countries->mapToGlobal(QPoint(0, 0)).y()) << "it drops down under the box";
    countries->hidePopup();
}

TEST(WorkPatternSection, AnOwnPatternCopiesTheOrganisationsWeekAndReadsItsShare)
{
    Preferences preferences;
    UserDatabase database(preferences);
    OrgConfigStore configs(database, preferences);
    configs.addSlices(registerFeatureSlices);
    PeopleDatesStore store(database);
    const Person kai{QStringLiteral("kai"), std::nullopt, std::nullopt};
    WorkPatternSection section(store, configs, acme, kai);
    section.show();
    EXPECT_FALSE(section.orgWeek()->isHidden());
    EXPECT_EQ(section.orgWeek()->text(), workweek::summary(WorkWeek::defaultWeek()));

    section.ownPattern()->click();
    const std::optional<WorkWeek> own = peopledates::workWeek(store.personDates(acme, kai.login));
    ASSERT_TRUE(own);
    // Hours are copied for the days off too, which is why Saturday has a start to show once it is
    // ticked.
    EXPECT_EQ(own->dayHours->size(), 7);
    // Weekdays count from Sunday as 1, so 7 is Saturday and the default week is 2 to 6. Qt's own
    // dayOfWeek() numbers them differently.
    EXPECT_FALSE(section.dayBox(7)->isChecked());
    EXPECT_EQ(section.hoursAWeek()->text(), u"40 of 40 (1 FTE)");
    EXPECT_TRUE(digitsOfOneWidth(section.hoursAWeek()->font()))
        << "the hours in digits of one width";
    EXPECT_EQ(section.startChoice(2)->accessibleName(), u"Starts");
    EXPECT_EQ(section.endChoice(2)->accessibleName(), u"Ends");

    section.dayBox(7)->click();
    EXPECT_EQ(section.startChoice(7)->currentText(), u"09:00");
    // Saturday adds its copied eight hours, 09:00 to 17:00: 40 + 8 = 48, and 48 / 40 = 1.2.
    EXPECT_EQ(section.hoursAWeek()->text(), u"48 of 40 (1.2 FTE)");

    section.startChoice(3)->activated(section.startChoice(3)->findData(17));
    // A start at or after the end pushes the end to one hour later: 17 meets the old end of 17, so
    // the end becomes 18. The next step does the same from 23, which gives 24, the last hour there
    // is.
    EXPECT_EQ(workweek::hoursOf(*peopledates::workWeek(store.personDates(acme, kai.login)), 3), (WorkWeek::Hours{17, 18}));
    section.startChoice(3)->activated(section.startChoice(3)->findData(23));
    EXPECT_EQ(workweek::hoursOf(*peopledates::workWeek(store.personDates(acme, kai.login)), 3), (WorkWeek::Hours{23, 24}));
    section.startChoice(4)->activated(section.startChoice(4)->findData(10));
    // The ends on offer begin one hour after the start, so an empty or reversed day can't be
    // picked.
    EXPECT_EQ(section.endChoice(4)->itemText(0), u"11:00");

    WorkWeek threeDays;
    threeDays.days = {2, 3, 4};
    // Three days of eight hours are 24, and 24 / 40 = 0.6.
    EXPECT_EQ(WorkPatternSection::hoursText(threeDays, WorkWeek::defaultWeek(), QLocale(QLocale::English)), u"24 of 40 (0.6 FTE)");
    WorkWeek none;
    none.days.clear();
    EXPECT_EQ(WorkPatternSection::hoursText(none, WorkWeek::defaultWeek(), QLocale(QLocale::English)), u"0 of 40 (0 FTE)");
    // An organisation without working days gives a share of 0 rather than a division by zero.
    EXPECT_EQ(WorkPatternSection::hoursText(threeDays, none, QLocale(QLocale::English)), u"24 of 0 (0 FTE)");

    const int newYork = section.timeZoneChoice()->findData(QStringLiteral("America/New_York"));
    ASSERT_GT(newYork, 0);
    // The data keeps the zone's identifier with its underscore; only the text shown replaces it
    // with a space.
    EXPECT_EQ(section.timeZoneChoice()->itemText(newYork), u"America/New York");
    section.timeZoneChoice()->activated(newYork);
    EXPECT_EQ(store.personDates(acme, kai.login).timeZone, QStringLiteral("America/New_York"));
    section.timeZoneChoice()->activated(0);
    EXPECT_FALSE(store.personDates(acme, kai.login).timeZone) << "\"From their commits\" clears it";

    section.ownPattern()->click();
    EXPECT_FALSE(peopledates::workWeek(store.personDates(acme, kai.login)));
    // Nothing at all is left for the person: the pattern went with this click and the time zone
    // with the step before.
    EXPECT_TRUE(store.personDates(acme, kai.login).isEmpty());
}

} // namespace
