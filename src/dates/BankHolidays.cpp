#include "dates/BankHolidays.h"

#include "dates/DatesLogging.h"
#include "foundation/AsyncGuard.h"
#include "foundation/AsyncSignals.h"
#include "foundation/Dates.h"
#include "foundation/Files.h"
#include "github/GitHubHosts.h"
#include "platform/Network.h"
#include "platform/Preferences.h"
#include "storage/StorageSettings.h"

#include <QCollator>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>

#include <QCoro/QCoroNetworkReply>

#include <algorithm>
#include <memory>

namespace {

const QString countriesKey = QStringLiteral("countries");
const QString defaultServiceUrl = QStringLiteral("https://date.nager.at/");

// A configured address as a base: an absolute web address, ending with a slash.
std::optional<QUrl> baseAddress(const QString &text)
{
    std::optional<QUrl> url = github::webAddress(text);
    if (url && !url->path().endsWith(u'/'))
        url->setPath(url->path() + u'/');
    return url;
}

struct ReplyDeleter
{
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

// The body of a 200 answer to a GET of `url`, or nothing for a transport failure or another status.
// Cancelling `token` aborts the transfer at once, inside cancel(), and the fetch ends with
// CancelledError: the store's lifetime ends it as the store goes, when no later turn of the event
// loop may come to end it.
QCoro::Task<std::optional<QByteArray>> fetch(QUrl url, CancellationToken token)
{
    token.throwIfCancelled();
    QNetworkRequest request(url);
    network::setTransferTimeout(request);
    const std::unique_ptr<QNetworkReply, ReplyDeleter> reply(network::shared().get(request));
    const CancellationRegistration abortOnCancel = token.onCancel([transfer = QPointer<QNetworkReply>(reply.get())] {
        if (transfer)
            transfer->abort();
    });
    co_await reply.get();
    token.throwIfCancelled();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        qCInfo(lcDates) << "the public-holidays service answered" << url.path() << "with status" << status
                        << reply->errorString();
        co_return std::nullopt;
    }
    co_return reply->readAll();
}

} // namespace

// --- Working calendar ----------------------------------------------------------------------------

bool WorkingCalendar::isWorkingDay(const QDateTime &day, const QTimeZone &zone) const
{
    const QDate date = dates::localDate(day, zone);
    return week.days.contains(bankholidays::weekdayNumber(date)) && !holidays.contains(dates::dayKey(date));
}

std::optional<QString> WorkingCalendar::holidayOn(const QDateTime &day, const QTimeZone &zone) const
{
    const auto found = holidays.constFind(bankholidays::dayKey(day, zone));
    if (found == holidays.constEnd())
        return std::nullopt;
    return *found;
}

// --- Free functions ------------------------------------------------------------------------------

namespace bankholidays {

int weekdayNumber(QDate day)
{
    // Qt counts Monday 1 … Sunday 7.
    return day.dayOfWeek() % 7 + 1;
}

QString dayKey(const QDateTime &instant, const QTimeZone &zone)
{
    return dates::dayKey(instant, zone);
}

std::optional<QDateTime> dateForDayKey(const QString &key, const QTimeZone &zone)
{
    QList<int> numbers;
    for (const QString &piece : key.split(u'-', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int number = piece.toInt(&ok);
        if (ok)
            numbers.append(number);
    }
    if (numbers.size() != 3)
        return std::nullopt;
    const QDate day(numbers[0], numbers[1], numbers[2]);
    if (!day.isValid())
        return std::nullopt;
    return dates::startOfDay(day, zone);
}

QString subdivisionName(const QString &code)
{
    // The holiday service names no subdivisions, only their codes; Alderney keeps days of its own
    // (Liberation Day, 16 May), so the United Kingdom's lists carry it beside the four nations.
    static const QHash<QString, QString> names{{QStringLiteral("GB-ENG"), QStringLiteral("England")},
                                               {QStringLiteral("GB-WLS"), QStringLiteral("Wales")},
                                               {QStringLiteral("GB-SCT"), QStringLiteral("Scotland")},
                                               {QStringLiteral("GB-NIR"), QStringLiteral("Northern Ireland")},
                                               {QStringLiteral("GB-ALD"), QStringLiteral("Alderney")}};
    return names.value(code, code);
}

QUrl serviceUrl(const Preferences &preferences)
{
    if (auto url = baseAddress(qEnvironmentVariable("DOVRIN_HOLIDAYS_URL")))
        return *url;
    if (auto url = baseAddress(preferences.stringValue(serviceUrlSetting)))
        return *url;
    return QUrl(defaultServiceUrl);
}

bool isAcceptableCountry(const QString &code, const QList<HolidayCountry> &known)
{
    static const QRegularExpression twoCapitals(QStringLiteral("^[A-Z]{2}$"));
    if (!twoCapitals.match(code).hasMatch())
        return false;
    return known.isEmpty()
        || std::any_of(known.begin(), known.end(), [&code](const HolidayCountry &c) { return c.countryCode == code; });
}

} // namespace bankholidays

// --- Store ---------------------------------------------------------------------------------------

BankHolidayStore::BankHolidayStore(Preferences &preferences, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_clock([] { return std::chrono::steady_clock::now(); })
    , m_cacheWrites(files::writeAtomically, [this](const QString &name) { return cacheJob(name); }, lcDates)
{
    // The fetches and waits under way end as the store goes, while their coroutines can still
    // run: a store goes at the end of the program too, after which nothing would end them.
    async::endWithOwner(this, m_lifetime);
    const auto bytes = files::readIfPresent(QDir(cacheFolder()).filePath(QStringLiteral("Countries.json")),
                                            json::roomForParse);
    if (!bytes)
        return;
    try {
        m_countries = json::decode<QList<HolidayCountry>>(*bytes);
    } catch (const json::DecodeError &error) {
        qCInfo(lcDates) << "the cached country list is unreadable:" << error.message();
    }
}

BankHolidayStore::~BankHolidayStore() = default;

QString BankHolidayStore::key(const QString &country, int year)
{
    return country + u' ' + QString::number(year);
}

QString BankHolidayStore::cacheFolder()
{
    return QDir(files::bundleFolder()).filePath(QStringLiteral("BankHolidays"));
}

QString BankHolidayStore::serviceHost() const
{
    return bankholidays::serviceUrl(m_preferences).host();
}

void BankHolidayStore::endLoad(const QString &key)
{
    m_loading.remove(key);
    Q_EMIT loadEnded(key);
}

QCoro::Task<bool> BankHolidayStore::awaitLoad(QString key)
{
    const async::Guard alive(this);
    const CancellationToken lifetime = m_lifetime;
    bool waited = false;
    while (alive && m_loading.contains(key)) {
        waited = true;
        async::Emission ended(this, &BankHolidayStore::loadEnded, lifetime);
        co_await ended;
        // Ended with the store: nothing of it is left to read.
        lifetime.throwIfCancelled();
    }
    co_return waited;
}

QCoro::Task<> BankHolidayStore::loadCountries()
{
    const async::Guard alive(this);
    auto waiting = awaitLoad(countriesKey);
    const bool waited = co_await std::move(waiting);
    if (!alive || waited || !m_countries.isEmpty())
        co_return;
    if (m_countriesRetryAt && m_clock() < *m_countriesRetryAt)
        co_return;
    m_loading.insert(countriesKey);
    auto fetching = fetch(bankholidays::serviceUrl(m_preferences).resolved(QUrl(QStringLiteral("api/v3/AvailableCountries"))),
                          m_lifetime);
    const std::optional<QByteArray> body = co_await std::move(fetching);
    if (!alive)
        co_return;
    QList<HolidayCountry> countries;
    if (body) {
        try {
            countries = json::decode<QList<HolidayCountry>>(*body);
        } catch (const json::DecodeError &error) {
            qCInfo(lcDates) << "the country list does not decode:" << error.message();
        }
    }
    if (countries.isEmpty()) {
        // Nothing to show: wait a little before asking again, rather than at every call.
        m_countriesRetryAt = m_clock() + countriesRetryDelay;
        endLoad(countriesKey);
        co_return;
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(countries.begin(), countries.end(),
                     [&collator](const HolidayCountry &a, const HolidayCountry &b) { return collator.compare(a.name, b.name) < 0; });
    m_countriesRetryAt.reset();
    m_countries = std::move(countries);
    save(QStringLiteral("Countries"));
    endLoad(countriesKey);
    Q_EMIT countriesChanged();
}

QCoro::Task<> BankHolidayStore::ensureLoaded(QList<BankHolidayRegion> regions, int firstYear, int lastYear)
{
    const async::Guard alive(this);
    QStringList countries;
    for (const BankHolidayRegion &region : regions)
        if (!countries.contains(region.country))
            countries.append(region.country);
    for (const QString &country : countries) {
        for (int year = firstYear; year <= lastYear; ++year) {
            auto loading = loadHolidays(country, year);
            co_await std::move(loading);
            if (!alive)
                co_return;
        }
    }
}

QCoro::Task<> BankHolidayStore::loadHolidays(QString country, int year)
{
    if (!bankholidays::isAcceptableCountry(country, m_countries)) {
        qCInfo(lcDates) << "not a country the public-holidays service covers; no holidays for it";
        co_return;
    }
    const QString yearKey = key(country, year);
    const async::Guard alive(this);
    // Another caller is fetching it: wait for that, so that counts made on return include it.
    auto waiting = awaitLoad(yearKey);
    const bool waited = co_await std::move(waiting);
    // A load that failed meanwhile is not repeated at once: the next call asks again.
    if (!alive || waited || m_holidays.contains(yearKey))
        co_return;

    // The code passed the check above, so the file name is two capitals, a space and digits.
    const auto bytes = files::readIfPresent(QDir(cacheFolder()).filePath(yearKey + QStringLiteral(".json")), json::roomForParse);
    if (bytes) {
        try {
            m_holidays.insert(yearKey, json::decode<QList<BankHoliday>>(*bytes));
            Q_EMIT holidaysChanged();
            co_return;
        } catch (const json::DecodeError &error) {
            qCInfo(lcDates) << "a cached holiday year is unreadable:" << yearKey << error.message();
        }
    }
    auto fetching = fetchHolidays(country, year, yearKey);
    co_await std::move(fetching);
}

QCoro::Task<> BankHolidayStore::fetchHolidays(QString country, int year, QString yearKey)
{
    const async::Guard alive(this);
    m_loading.insert(yearKey);
    const QString path = QStringLiteral("api/v3/PublicHolidays/%1/%2").arg(year).arg(country);
    auto fetching = fetch(bankholidays::serviceUrl(m_preferences).resolved(QUrl(path)), m_lifetime);
    const std::optional<QByteArray> body = co_await std::move(fetching);
    if (!alive)
        co_return;
    if (body) {
        try {
            m_holidays.insert(yearKey, json::decode<QList<BankHoliday>>(*body));
            save(yearKey);
            m_failed.remove(yearKey);
            endLoad(yearKey);
            Q_EMIT holidaysChanged();
            co_return;
        } catch (const json::DecodeError &error) {
            qCInfo(lcDates) << "a holiday year does not decode:" << yearKey << error.message();
        }
    }
    // Kept until a later load succeeds, so figures counted without these days can say so.
    m_failed.insert(yearKey);
    endLoad(yearKey);
    Q_EMIT holidaysChanged();
}

QList<int> BankHolidayStore::missingYears(const BankHolidayRegion &region, int firstYear, int lastYear) const
{
    QList<int> missing;
    for (int year = firstYear; year <= lastYear; ++year)
        if (m_failed.contains(key(region.country, year)))
            missing.append(year);
    return missing;
}

void BankHolidayStore::save(const QString &name)
{
    // Off this thread: the file's sync can wait on the disk for as long as a frame or many. A
    // write that fails is logged; the lists stay in memory for this run and a later run fetches
    // them again.
    m_cacheWrites.markChanged(name);
}

std::optional<CacheWriteQueue::Job> BankHolidayStore::cacheJob(const QString &name) const
{
    // The write makes the folder, private as every folder of Dovrin's.
    const QString path = QDir(cacheFolder()).filePath(name + QStringLiteral(".json"));
    if (name == u"Countries") {
        if (m_countries.isEmpty())
            return std::nullopt;
        return CacheWriteQueue::Job{path, [countries = m_countries] { return json::encode(countries); }};
    }
    const auto found = m_holidays.constFind(name);
    if (found == m_holidays.cend())
        return std::nullopt;
    return CacheWriteQueue::Job{path, [list = *found] { return json::encode(list); }};
}

WorkingCalendar BankHolidayStore::workingCalendar(const WorkWeek &week, const std::optional<BankHolidayRegion> &region,
                                                  int firstYear, int lastYear) const
{
    WorkingCalendar calendar{week, {}, std::nullopt};
    if (!region)
        return calendar;
    for (int year = firstYear; year <= lastYear; ++year) {
        const auto found = m_holidays.constFind(key(region->country, year));
        if (found == m_holidays.constEnd())
            continue;
        for (const BankHoliday &holiday : *found) {
            const bool taken = holiday.global
                || (region->subdivision && holiday.counties && holiday.counties->contains(*region->subdivision));
            if (taken)
                calendar.holidays.insert(holiday.date, holiday.name);
        }
    }
    return calendar;
}

QStringList BankHolidayStore::subdivisions(const QString &country) const
{
    const QString prefix = country + u' ';
    QSet<QString> codes;
    for (auto it = m_holidays.constBegin(); it != m_holidays.constEnd(); ++it) {
        if (!it.key().startsWith(prefix))
            continue;
        for (const BankHoliday &holiday : it.value())
            if (holiday.counties)
                for (const QString &code : *holiday.counties)
                    codes.insert(code);
    }
    QStringList sorted(codes.begin(), codes.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

QString BankHolidayStore::regionName(const BankHolidayRegion &region) const
{
    if (region.subdivision)
        return bankholidays::subdivisionName(*region.subdivision);
    for (const HolidayCountry &country : m_countries)
        if (country.countryCode == region.country)
            return country.name;
    return region.country;
}

void BankHolidayStore::clearCache()
{
    m_holidays.clear();
    Q_EMIT holidaysChanged();
    m_countries.clear();
    m_countriesRetryAt.reset();
    Q_EMIT countriesChanged();
    // The writes still waiting go, and the one under way ends first, so no file comes back.
    m_cacheWrites.dropAll();
    QDir(cacheFolder()).removeRecursively();
}

void BankHolidayStore::registerStorageHooks(StorageHooks &hooks)
{
    hooks.registerCache(this, CacheEntry{
                                  .id = QStringLiteral("BankHolidays"),
                                  .title = QStringLiteral("Bank holidays"),
                                  .detail = QStringLiteral("Public holidays by country and year, from ")
                                            + bankholidays::serviceUrl(m_preferences).host(),
                                  .location = QStringLiteral("BankHolidays"),
                                  .clear = [this] { clearCache(); },
                              });
}
