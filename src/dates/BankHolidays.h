#pragma once

#include "foundation/Async.h"
#include "foundation/Json.h"
#include "dates/WorkWeek.h"
#include "storage/CacheWriteQueue.h"

#include <QCoro/QCoroTask>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class Preferences;
class StorageHooks;

//! One public holiday as the public-holidays service gives it.
struct BankHoliday
{
    //! "yyyy-MM-dd", as the service wrote it.
    QString date;
    QString name;
    //! The subdivisions ("GB-SCT") that keep it; absent when the service names none.
    std::optional<QStringList> counties;
    //! Kept in the whole country.
    bool global = false;

    friend bool operator==(const BankHoliday &, const BankHoliday &) = default;

    static constexpr auto fields = std::tuple{json::field("date", &BankHoliday::date),
                                              json::field("name", &BankHoliday::name),
                                              json::optional("counties", &BankHoliday::counties),
                                              json::field("global", &BankHoliday::global)};
};

//! One country the service covers.
struct HolidayCountry
{
    QString countryCode;
    QString name;

    friend bool operator==(const HolidayCountry &, const HolidayCountry &) = default;

    static constexpr auto fields = std::tuple{json::field("countryCode", &HolidayCountry::countryCode),
                                              json::field("name", &HolidayCountry::name)};
};

//! A working week with the bank holidays of one region over some years: what tells working days
//! from days off.
struct WorkingCalendar
{
    WorkWeek week;
    //! Day key ("yyyy-MM-dd") to the holiday's name.
    QMap<QString, QString> holidays;
    //! The person's own zone, when the page that built the calendar has one.
    std::optional<QTimeZone> timeZone;

    //! `day`'s weekday is worked and it is no bank holiday, both in `zone`.
    bool isWorkingDay(const QDateTime &day, const QTimeZone &zone) const;
    //! The holiday's name when `day` (in `zone`) is a bank holiday.
    std::optional<QString> holidayOn(const QDateTime &day, const QTimeZone &zone) const;
};

namespace bankholidays {

//! The weekday number of a day: 1 Sunday, 2 Monday, … 7 Saturday.
int weekdayNumber(QDate day);
//! "yyyy-MM-dd" of `instant`'s day in `zone`.
QString dayKey(const QDateTime &instant, const QTimeZone &zone);
//! The start of the day a key names in `zone`: the three numbers among the pieces between "-"
//! (pieces that are not numbers are skipped); none unless there are exactly three and they make a
//! date.
std::optional<QDateTime> dateForDayKey(const QString &key, const QTimeZone &zone);
//! "England" for "GB-ENG" and the other nations of the United Kingdom; any other code as it is.
QString subdivisionName(const QString &code);

//! Where the service is: the environment's DOVRIN_HOLIDAYS_URL (tests, the demo), else the setting
//! "holidaysURL", else the public service. An address that is not absolute http(s) with a host is
//! skipped. Always ends with a slash.
QUrl serviceUrl(const Preferences &preferences);
inline const QString serviceUrlSetting = QStringLiteral("holidaysURL");

//! Whether `code` may name a country in a request and a cache file: two capital letters, and one
//! of `known` once the country list has loaded. A region's code comes from team data anyone can
//! commit, so nothing else reaches a path or an address.
bool isAcceptableCountry(const QString &code, const QList<HolidayCountry> &known);

} // namespace bankholidays

//! The one source of public holidays: the countries the service covers and each country-year's
//! holidays, fetched at most once for the life of the cache ("BankHolidays" in the data folder).
//! It shows no failure: what does not load stays unloaded and is asked for again later, and
//! meanwhile its holidays count as working days. Its destruction ends the loads under way, each
//! with CancelledError, before it returns. Main thread only.
class BankHolidayStore final : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    //! Reads the cached country list; year lists are read when first asked for.
    explicit BankHolidayStore(Preferences &preferences, QObject *parent = nullptr);
    ~BankHolidayStore() override;

    //! Sorted by name; empty until loaded.
    const QList<HolidayCountry> &countries() const { return m_countries; }
    //! Per "GB 2025": the year's list in the service's order; an absent key is not loaded.
    const QHash<QString, QList<BankHoliday>> &holidays() const { return m_holidays; }
    bool isLoading(const QString &key) const { return m_loading.contains(key); }
    //! Whether the last load of a country-year ("GB 2025") failed; cleared when one succeeds.
    bool hasFailed(const QString &key) const { return m_failed.contains(key); }
    //! The years of the range whose holidays of the region's country failed to load.
    QList<int> missingYears(const BankHolidayRegion &region, int firstYear, int lastYear) const;

    //! Fills the country list unless it is filled. A failed or empty answer is not asked for again
    //! for a while (countriesRetryDelay); a call meanwhile returns at once.
    QCoro::Task<> loadCountries();
    //! Loads every year from `firstYear` to `lastYear` of each region's country, one after another.
    //! A country-year another call is loading is awaited, so the caller sees it on return.
    QCoro::Task<> ensureLoaded(QList<BankHolidayRegion> regions, int firstYear, int lastYear);
    //! Loads one country-year: from the cache file, else from the service. Awaits a load of the
    //! same key already under way. A country code that isAcceptableCountry refuses is not loaded.
    QCoro::Task<> loadHolidays(QString country, int year);

    //! `week` with the holidays `region` keeps in those years, from what is loaded now.
    WorkingCalendar workingCalendar(const WorkWeek &week, const std::optional<BankHolidayRegion> &region,
                                    int firstYear, int lastYear) const;
    //! The subdivision codes the loaded years of `country` name, each once, in ascending order.
    QStringList subdivisions(const QString &country) const;
    //! A subdivision's name, else the country's name from the list, else the code.
    QString regionName(const BankHolidayRegion &region) const;
    //! The host the service is asked on, for the settings' footer.
    QString serviceHost() const;

    //! Empties memory and removes the cache folder; a load under way still finishes and stores.
    void clearCache();
    void registerStorageHooks(StorageHooks &hooks);

    //! "GB 2025".
    static QString key(const QString &country, int year);
    //! The cache folder, "BankHolidays" in the data folder.
    static QString cacheFolder();
    //! Ends once every write of the cache file of `name` ("Countries", or a year's key such as
    //! "GB 2025") asked for so far has ended.
    QCoro::Task<> cacheWritten(QString name) { return m_cacheWrites.written(std::move(name)); }

    //! How long a failed or empty country list waits before it is asked for again.
    static constexpr std::chrono::minutes countriesRetryDelay{5};
    //! For tests: where "now" comes from for that wait.
    void setClock(Clock clock) { m_clock = std::move(clock); }

Q_SIGNALS:
    void countriesChanged();
    void holidaysChanged();
    //! A load of `key` (or "countries") ended, however it ended.
    void loadEnded(const QString &key);

private:
    //! Waits while `key` is being loaded elsewhere; true when it waited.
    QCoro::Task<bool> awaitLoad(QString key);
    QCoro::Task<> fetchHolidays(QString country, int year, QString key);
    //! Has the cache file of `name` ("Countries", or a year's key) written on a worker.
    void save(const QString &name);
    std::optional<CacheWriteQueue::Job> cacheJob(const QString &name) const;
    void endLoad(const QString &key);

    Preferences &m_preferences;
    QList<HolidayCountry> m_countries;
    QHash<QString, QList<BankHoliday>> m_holidays;
    QSet<QString> m_loading;
    QSet<QString> m_failed;
    std::optional<std::chrono::steady_clock::time_point> m_countriesRetryAt;
    Clock m_clock;
    //! Cancelled by the destructor: the fetches and the waits for another caller's load end then.
    CancellationToken m_lifetime;
    // Last, so that it goes first and writes what waits while the lists are still here.
    CacheWriteQueue m_cacheWrites;
};
