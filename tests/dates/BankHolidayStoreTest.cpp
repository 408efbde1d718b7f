// The bank holidays against the simulated public-holidays service: real days of a country-year
// with and without a subdivision, one request per country-year even when asked twice at once (and
// the second caller waits for the first), cache files read back instead of asked for, failures
// that store nothing, a country list that is not asked for again at every call after a failure,
// country codes that could lead out of the cache folder or the service's address, and a store
// destroyed with loads under way ending them (and their waiters) before it is gone.
#include "dates/BankHolidays.h"

#include "GitHubSim.h"
#include "SimTest.h"
#include "foundation/Async.h"
#include "platform/Preferences.h"
#include "support/QtPrinters.h"
#include "support/ScopedEnvironment.h"
#include "support/StubServer.h"
#include "support/TaskOutcome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTest>

#include <memory>

#include <sys/stat.h>

namespace {

// Gives each test the simulator and settings of its own, and counts requests by marking the log:
// logSize() is taken before a step and holidayRequests() given that mark after it.
class BankHolidayStoreTest : public SimTest
{
protected:
    // This replaces the base set-up, so it has to call it: the inherited m_sim is used by all the
    // helpers below.
    void SetUp() override
    {
        SimTest::SetUp();
        if (HasFatalFailure())
            return;
    }

    //! Requests to the holidays service from `from` on.
    QList<QJsonObject> holidayRequests(qsizetype from) const
    {
        // The log holds the requests for every simulated service, so the path picks out those for
        // holidays.
        QList<QJsonObject> found;
        const QList<QJsonObject> log = m_sim.requestLog();
        for (qsizetype i = from; i < log.size(); ++i)
            if (log[i].value(QStringLiteral("path")).toString().startsWith(u"/holidays/"))
                found.append(log[i]);
        return found;
    }
    qsizetype logSize() const { return m_sim.requestLog().size(); }

    // Runs a task to its end before the next line, so a test reads as a plain sequence of steps.
    static void run(QCoro::Task<> task) { async::runToCompletion(std::move(task)); }

    // A member of the fixture, so it outlives the stores that the test bodies build on it.
    Preferences m_preferences;
};

// Without a subdivision the region stands for the whole country.
BankHolidayRegion region(const char *country, std::optional<QString> subdivision = std::nullopt)
{
    return BankHolidayRegion{QString::fromLatin1(country), std::move(subdivision)};
}

TEST_F(BankHolidayStoreTest, GreatBritainAndGermanyIn2025GiveTheirRealDays)
{
    BankHolidayStore store(m_preferences);
    // One entry is kept for a country and year, under a key such as "GB 2025". Subdivisions are
    // sorted out later, when a calendar is made from it.
    run(store.ensureLoaded({region("GB"), region("DE")}, 2025, 2025));
    ASSERT_TRUE(store.holidays().contains(QStringLiteral("GB 2025")));
    ASSERT_TRUE(store.holidays().contains(QStringLiteral("DE 2025")));

    // Without a subdivision only the days kept in the whole country count.
    const WorkingCalendar national = store.workingCalendar(WorkWeek{}, region("GB"), 2025, 2025);
    EXPECT_EQ(national.holidays.value(QStringLiteral("2025-12-25")), u"Christmas Day");
    EXPECT_EQ(national.holidays.value(QStringLiteral("2025-05-05")), u"Early May bank holiday");
    EXPECT_FALSE(national.holidays.contains(QStringLiteral("2025-08-25"))) << "not kept in Scotland";

    // A subdivision adds its own days to the national ones: England has 25 August, Scotland 4
    // August, under the same name.
    const WorkingCalendar england = store.workingCalendar(WorkWeek{}, region("GB", QStringLiteral("GB-ENG")), 2025, 2025);
    EXPECT_EQ(england.holidays.value(QStringLiteral("2025-04-21")), u"Easter Monday");
    EXPECT_EQ(england.holidays.value(QStringLiteral("2025-08-25")), u"Summer bank holiday");
    EXPECT_FALSE(england.holidays.contains(QStringLiteral("2025-08-04")));

    const WorkingCalendar scotland = store.workingCalendar(WorkWeek{}, region("GB", QStringLiteral("GB-SCT")), 2025, 2025);
    EXPECT_TRUE(scotland.holidays.contains(QStringLiteral("2025-01-02")));
    EXPECT_EQ(scotland.holidays.value(QStringLiteral("2025-08-04")), u"Summer bank holiday");
    EXPECT_FALSE(scotland.holidays.contains(QStringLiteral("2025-04-21")));
    // The total also catches days that do not belong here, which checks for single dates would
    // miss.
    EXPECT_EQ(scotland.holidays.size(), 10);

    const WorkingCalendar bavaria = store.workingCalendar(WorkWeek{}, region("DE", QStringLiteral("DE-BY")), 2025, 2025);
    EXPECT_EQ(bavaria.holidays.value(QStringLiteral("2025-06-19")), u"Corpus Christi");
    EXPECT_TRUE(bavaria.holidays.contains(QStringLiteral("2025-01-06")));
    EXPECT_TRUE(bavaria.holidays.contains(QStringLiteral("2025-10-03")));
    const WorkingCalendar berlin = store.workingCalendar(WorkWeek{}, region("DE", QStringLiteral("DE-BE")), 2025, 2025);
    EXPECT_FALSE(berlin.holidays.contains(QStringLiteral("2025-06-19")));
    EXPECT_TRUE(berlin.holidays.contains(QStringLiteral("2025-03-08"))) << "International Women's Day in Berlin";

    // The subdivisions are gathered from the loaded holidays, so a country without a loaded year
    // has none.
    const QStringList nations = store.subdivisions(QStringLiteral("GB"));
    EXPECT_TRUE(nations.contains(QStringLiteral("GB-SCT")));
    EXPECT_TRUE(std::is_sorted(nations.begin(), nations.end()));
    EXPECT_TRUE(store.subdivisions(QStringLiteral("FR")).isEmpty()) << "no year of it is loaded";
    EXPECT_FALSE(store.workingCalendar(WorkWeek{}, region("GB"), 2026, 2026).holidays.size())
        << "a year not loaded gives no holidays";
}

TEST_F(BankHolidayStoreTest, OneRequestPerYearTheSecondCallerWaitsAndTheFileIsReadBack)
{
    const qsizetype before = logSize();
    {
        BankHolidayStore store(m_preferences);
        // A QCoro task starts when it is called and not when it is awaited, so this load is
        // already under way when the second caller comes.
        auto first = store.ensureLoaded({region("GB")}, 2024, 2025);
        bool secondSawIt = false;
        // The lambda captures nothing and takes what it needs as parameters. It is a temporary,
        // gone after this statement, and captures would go with it while the coroutine still
        // waits.
        auto second = [](BankHolidayStore &s, bool &saw) -> QCoro::Task<> {
            // Another region but the same country and year, so it shares the entry "GB 2024" that
            // the first caller is loading.
            auto loading = s.ensureLoaded({region("GB", QStringLiteral("GB-SCT"))}, 2024, 2024);
            co_await std::move(loading);
            // Looked up right after the wait, so it shows what the second caller finds at that
            // moment and not what is there by the end of the test.
            saw = s.holidays().contains(QStringLiteral("GB 2024"));
        }(store, secondSawIt);
        run(std::move(first));
        run(std::move(second));
        EXPECT_TRUE(secondSawIt) << "the second caller returned only once the year was there";
        EXPECT_EQ(holidayRequests(before).size(), 2) << "2024 and 2025, each once";
        // The load is done before its file need be, so the write is waited for before the file is
        // looked for.
        run(store.cacheWritten(QStringLiteral("GB 2025")));
        EXPECT_TRUE(QFile::exists(QDir(BankHolidayStore::cacheFolder()).filePath(QStringLiteral("GB 2025.json"))));
    }
    const qsizetype again = logSize();
    // The first store ended with its block, so whatever this one knows without a request comes
    // from the file.
    BankHolidayStore fresh(m_preferences);
    run(fresh.ensureLoaded({region("GB")}, 2025, 2025));
    EXPECT_TRUE(holidayRequests(again).isEmpty()) << "read from the cache file";
    EXPECT_EQ(fresh.workingCalendar(WorkWeek{}, region("GB"), 2025, 2025).holidays.value(QStringLiteral("2025-12-26")),
              u"Boxing Day");

    // Clears the memory and the disk alike, the folder included.
    fresh.clearCache();
    EXPECT_TRUE(fresh.holidays().isEmpty());
    EXPECT_FALSE(QDir(BankHolidayStore::cacheFolder()).exists());
}

// The cache's folder is private from its first write, not only after the next start's repair.
TEST_F(BankHolidayStoreTest, TheCacheFolderIsMadePrivate)
{
    BankHolidayStore store(m_preferences);
    run(store.ensureLoaded({region("GB")}, 2025, 2025));
    run(store.cacheWritten(QStringLiteral("GB 2025")));
    // The word struct is needed, as the function stat hides the type of the same name.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(BankHolidayStore::cacheFolder()).constData(), &info), 0);
    // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky,
    // so 0700 means the owner alone and no special bit.
    EXPECT_EQ(info.st_mode & 07777, mode_t(0700));
}

TEST_F(BankHolidayStoreTest, AFailedYearStoresNothingAndIsAskedForAgain)
{
    BankHolidayStore store(m_preferences);
    // With a count of 1 only the first request for holidays fails; the later ones get the
    // simulator's normal answer.
    ASSERT_TRUE(m_sim.addFault(QJsonObject{{"status", 503}, {"path", "/holidays/api/v3/PublicHolidays"}, {"count", 1}}));
    const qsizetype before = logSize();
    run(store.loadHolidays(QStringLiteral("GB"), 2025));
    EXPECT_FALSE(store.holidays().contains(QStringLiteral("GB 2025")));
    // The key must be released after a failure too, or the year would count as loading and later
    // callers would wait for it.
    EXPECT_FALSE(store.isLoading(QStringLiteral("GB 2025")));
    // The failure is kept, so figures counted without those days can say so.
    EXPECT_TRUE(store.hasFailed(QStringLiteral("GB 2025")));
    // Only the failed year is listed: 2024 and 2026 were not asked for, which is no failure. The
    // failure belongs to the country, so Scotland is told of it as well.
    EXPECT_EQ(store.missingYears(region("GB", QStringLiteral("GB-SCT")), 2024, 2026), QList<int>{2025});
    // Nothing was stored, and the wait still returns.
    run(store.cacheWritten(QStringLiteral("GB 2025")));
    EXPECT_FALSE(QFile::exists(QDir(BankHolidayStore::cacheFolder()).filePath(QStringLiteral("GB 2025.json"))));

    // No country list is loaded yet, so two capitals are enough for the request to go out, and the
    // service itself refuses it.
    run(store.loadHolidays(QStringLiteral("XX"), 2025));
    EXPECT_FALSE(store.holidays().contains(QStringLiteral("XX 2025"))) << "404 for a country the service lacks";

    // A failed year is asked for again at the next call, without the delay that the country list
    // has.
    run(store.loadHolidays(QStringLiteral("GB"), 2025));
    EXPECT_TRUE(store.holidays().contains(QStringLiteral("GB 2025")));
    EXPECT_FALSE(store.hasFailed(QStringLiteral("GB 2025"))) << "a load that succeeds clears it";
    // The failed GB, the XX and the GB that succeeded.
    EXPECT_EQ(holidayRequests(before).size(), 3);
}

TEST_F(BankHolidayStoreTest, AFailedCountryListWaitsBeforeItIsAskedForAgain)
{
    BankHolidayStore store(m_preferences);
    auto now = std::chrono::steady_clock::time_point{};
    // The store reads the time from this variable, so the test moves past the delay without
    // waiting for it.
    store.setClock([&now] { return now; });
    ASSERT_TRUE(m_sim.addFault(QJsonObject{{"status", 500}, {"path", "/holidays/api/v3/AvailableCountries"}, {"count", 1}}));
    const qsizetype before = logSize();
    run(store.loadCountries());
    EXPECT_TRUE(store.countries().isEmpty()) << "an error page is no country list";
    // No time has passed on the store's clock, so this call returns without a request.
    run(store.loadCountries());
    EXPECT_EQ(holidayRequests(before).size(), 1) << "the failure is remembered for a while";

    // Exactly the delay is enough: the list may be asked for again at that moment, not only after
    // it.
    now += BankHolidayStore::countriesRetryDelay;
    run(store.loadCountries());
    EXPECT_EQ(holidayRequests(before).size(), 2);
    ASSERT_FALSE(store.countries().isEmpty());
    const QList<HolidayCountry> &countries = store.countries();
    // The names are compared without regard to case, so a plain comparison of the strings could
    // find the order wrong.
    EXPECT_TRUE(std::is_sorted(countries.begin(), countries.end(), [](const HolidayCountry &a, const HolidayCountry &b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    }));
    EXPECT_EQ(store.regionName(region("GB")), u"United Kingdom");
    EXPECT_EQ(store.regionName(region("GB", QStringLiteral("GB-WLS"))), u"Wales");
    // A code that is not in the list is shown as it is.
    EXPECT_EQ(store.regionName(region("ZZ")), u"ZZ");

    run(store.loadCountries());
    EXPECT_EQ(holidayRequests(before).size(), 2) << "a filled list is not asked for again";
    // The file must be complete before the next store looks for it.
    run(store.cacheWritten(QStringLiteral("Countries")));
    BankHolidayStore reread(m_preferences);
    // The list is there as soon as the store is built, with no load called.
    EXPECT_EQ(reread.countries(), countries) << "the list is read back from its file in its order";
}

TEST_F(BankHolidayStoreTest, HostileCountryCodesReachNeitherAFileNorTheService)
{
    BankHolidayStore store(m_preferences);
    // A file outside the cache folder that an unchecked code would read.
    QDir(BankHolidayStore::cacheFolder()).mkpath(QStringLiteral("."));
    // This is the path that the code "../../x" gives when it is put into a name like "GB
    // 2025.json": two folders above the cache. The cache folder is made first, as the steps
    // upwards need it to exist.
    const QString outside = QDir(BankHolidayStore::cacheFolder()).filePath(QStringLiteral("../../x 2025.json"));
    QFile file(outside);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A well-formed holiday, so that reading the file would show up in holidays() and not pass as
    // a parse failure.
    file.write(R"([{"date":"2025-01-01","name":"Planted","global":true}])");
    file.close();

    const qsizetype before = logSize();
    // Each code breaks the rule of two capital letters in its own way: steps out of the folder,
    // lower case, a digit, a third letter, nothing at all, a slash, and a whole key with its year.
    for (const char *code : {"../../x", "gb", "G1", "GBR", "", "G/", "GB 2025"})
        run(store.loadHolidays(QString::fromLatin1(code), 2025));
    // The same code through the other way in, which takes regions and not plain codes.
    run(store.ensureLoaded({region("../../x")}, 2025, 2025));
    EXPECT_TRUE(store.holidays().isEmpty());
    EXPECT_TRUE(holidayRequests(before).isEmpty());

    // Once the list is loaded, only its codes pass.
    run(store.loadCountries());
    // An empty list would let any two capitals pass, as the last check of this test shows, so the
    // steps below need a filled one.
    ASSERT_FALSE(store.countries().isEmpty());
    const qsizetype listed = logSize();
    run(store.loadHolidays(QStringLiteral("QQ"), 2025));
    EXPECT_TRUE(holidayRequests(listed).isEmpty()) << "two capitals, but no country of the list";
    EXPECT_TRUE(bankholidays::isAcceptableCountry(QStringLiteral("DE"), store.countries()));
    EXPECT_FALSE(bankholidays::isAcceptableCountry(QStringLiteral("QQ"), store.countries()));
    // With no list to compare with, only the form of the code is checked.
    EXPECT_TRUE(bankholidays::isAcceptableCountry(QStringLiteral("QQ"), {}));
}

TEST_F(BankHolidayStoreTest, DestroyingTheStoreEndsItsLoadsAndTheirWaitersAtOnce)
{
    StubServer service;
    // The service takes requests but holds back its answers, so the loads are still open when the
    // store goes.
    service.hold();
    // Set before the store and its loads, so that their requests go to the stub and not to the
    // simulator.
    const ScopedEnvironment address("DOVRIN_HOLIDAYS_URL", service.url().toString().toUtf8());
    // Held by pointer, so that the test can destroy it while the tasks, which are locals of the
    // test, live on.
    auto store = std::make_unique<BankHolidayStore>(m_preferences);
    auto countries = store->loadCountries();
    auto fetching = store->loadHolidays(QStringLiteral("GB"), 2025);
    auto waiting = store->ensureLoaded({region("GB")}, 2025, 2025);
    // Two requests from three tasks: the country list and GB 2025. ensureLoaded sends none of its
    // own, as that year is already being fetched.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.requests().size() == 2; }, 5000));
    ASSERT_FALSE(waiting.isReady()) << "the second caller waits for the first one's fetch";

    // Nothing turns the event loop from here on, as at the end of the program: what is to end must
    // end inside the destructor, or its coroutines stay suspended for ever.
    store.reset();
    ASSERT_TRUE(countries.isReady());
    ASSERT_TRUE(fetching.isReady());
    ASSERT_TRUE(waiting.isReady());
    // Being ready is not enough: each task must end as cancelled, so that its caller does not take
    // the end for a finished load.
    EXPECT_TRUE(endsCancelled(std::move(countries)));
    EXPECT_TRUE(endsCancelled(std::move(fetching)));
    EXPECT_TRUE(endsCancelled(std::move(waiting)));
}

TEST_F(BankHolidayStoreTest, TheServiceAddressComesFromTheEnvironmentThenTheSetting)
{
    // The environment comes first; the fixture has already pointed it at the simulator.
    EXPECT_EQ(bankholidays::serviceUrl(m_preferences), m_sim.holidaysUrl());
    qunsetenv("DOVRIN_HOLIDAYS_URL");
    // With neither the variable nor the setting there, the public service is the default.
    EXPECT_EQ(bankholidays::serviceUrl(m_preferences), QUrl(QStringLiteral("https://date.nager.at/")));
    m_preferences.setValue(bankholidays::serviceUrlSetting, QStringLiteral("http://127.0.0.1:9/holidays"));
    // The setting is given without a final slash and comes back with one.
    EXPECT_EQ(bankholidays::serviceUrl(m_preferences), QUrl(QStringLiteral("http://127.0.0.1:9/holidays/")));
    m_preferences.setValue(bankholidays::serviceUrlSetting, QStringLiteral("ftp://example.org/"));
    // An unusable setting falls through to the default and does not leave the address empty.
    EXPECT_EQ(bankholidays::serviceUrl(m_preferences).host(), u"date.nager.at") << "not a web address: skipped";
    // The variable was removed for the whole process, so the simulator is put back in use before
    // the test ends.
    m_sim.useForApplication();
}

} // namespace
