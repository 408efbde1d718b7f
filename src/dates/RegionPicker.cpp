/*
 * Draws a country box and a region box from one selection and the holiday store. A pick runs
 * through choose() to setSelection(), which redraws both boxes with rebuild(), and then reaches
 * the caller through onChange. Rows carry codes as item data, so reading a pick does not depend on
 * the label shown. Fetching waits for the first showing, and the store's change signals call
 * rebuild() again so that new data appears without another pick.
 */
#include "dates/RegionPicker.h"

#include "dates/DatesLogging.h"
#include "foundation/Async.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Dates.h"
#include "ui/Interaction.h"

#include <QComboBox>
#include <QFormLayout>
#include <QSignalBlocker>

BankHolidayRegionPicker::BankHolidayRegionPicker(BankHolidayStore &store, QString title, QString noneLabel,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_noneLabel(std::move(noneLabel))
    , m_form(new QFormLayout(this))
    , m_countries(new QComboBox(this))
    , m_regions(new QComboBox(this))
{
    m_form->setContentsMargins(0, 0, 0, 0);
    // Some two hundred countries: a list that scrolls under the box, the box no wider than a name.
    kit::longListChoice(m_countries);
    kit::longListChoice(m_regions);
    m_form->addRow(title, m_countries);
    m_form->addRow(QStringLiteral("Region"), m_regions);
    // activated fires for the user's picks only, so the index that rebuild() sets does not come
    // back here as a choice. A picked country starts without a subdivision, since the previous
    // code may belong to another country.
    connect(m_countries, &QComboBox::activated, this, [this](int index) {
        const QString code = m_countries->itemData(index).toString();
        choose(code.isEmpty() ? std::nullopt : std::optional(BankHolidayRegion{code, std::nullopt}));
    });
    connect(m_regions, &QComboBox::activated, this, [this](int index) {
        if (!m_selection)
            return;
        const QString code = m_regions->itemData(index).toString();
        choose(BankHolidayRegion{m_selection->country, code.isEmpty() ? std::nullopt : std::optional(code)});
    });
    // Subdivisions are read from the store too, so a change of its holidays can make the region
    // row appear.
    connect(&m_store, &BankHolidayStore::countriesChanged, this, &BankHolidayRegionPicker::rebuild);
    connect(&m_store, &BankHolidayStore::holidaysChanged, this, &BankHolidayRegionPicker::rebuild);
    rebuild();
}

bool BankHolidayRegionPicker::showsRegionChoice() const
{
    return m_selection && !m_store.subdivisions(m_selection->country).isEmpty();
}

void BankHolidayRegionPicker::setSelection(const std::optional<BankHolidayRegion> &region)
{
    // Compared before m_selection is overwritten. Moving between two subdivisions of one country
    // leaves this false and loads nothing; going from none to a country makes it true.
    const bool countryChanged = (region ? std::optional(region->country) : std::nullopt)
        != (m_selection ? std::optional(m_selection->country) : std::nullopt);
    m_selection = region;
    rebuild();
    if (countryChanged && m_everLoaded)
        load();
}

void BankHolidayRegionPicker::setNoneLabel(const QString &label)
{
    if (label == m_noneLabel)
        return;
    m_noneLabel = label;
    // Row 0 is the none choice because rebuild() adds it first. Changing just its text keeps the
    // current choice.
    m_countries->setItemText(0, label);
}

void BankHolidayRegionPicker::choose(const std::optional<BankHolidayRegion> &region)
{
    // The selection is stored before onChange runs, so a callback that reads selection() gets the
    // new value.
    setSelection(region);
    if (onChange)
        onChange(region);
}

void BankHolidayRegionPicker::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_everLoaded = true;
    load();
}

void BankHolidayRegionPicker::load()
{
    const std::optional<QString> country = m_selection ? std::optional(m_selection->country) : std::nullopt;
    // The lambda captures nothing: arguments are moved or copied into the coroutine, while
    // captures would be gone with the temporary lambda once it suspends. The store is passed by
    // reference and must outlive the task.
    auto task = [](QPointer<BankHolidayRegionPicker> self, BankHolidayStore &store,
                   std::optional<QString> chosen) -> QCoro::Task<> {
        auto countries = store.loadCountries();
        co_await std::move(countries);
        // The picker may have been destroyed during the wait. Without it, or without a country,
        // the year is not loaded.
        if (!self || !chosen)
            co_return;
        const int year = QDate::currentDate().year();
        auto years = store.ensureLoaded({BankHolidayRegion{*chosen, std::nullopt}}, year, year);
        co_await std::move(years);
    }(QPointer(this), m_store, country);
    async::detach(std::move(task), lcDates(), QStringLiteral("loading bank holiday regions"));
}

void BankHolidayRegionPicker::rebuild()
{
    const QSignalBlocker blockCountries(m_countries);
    const QSignalBlocker blockRegions(m_regions);
    m_countries->clear();
    m_countries->addItem(m_noneLabel, QString());
    const QList<HolidayCountry> &countries = m_store.countries();
    const bool listed = m_selection
        && std::any_of(countries.begin(), countries.end(),
                       [this](const HolidayCountry &c) { return c.countryCode == m_selection->country; });
    // A stored region stays visible before the list arrives, or when the list lacks it.
    if (m_selection && !listed)
        m_countries->addItem(m_selection->country, m_selection->country);
    for (const HolidayCountry &country : countries)
        m_countries->addItem(country.name, country.countryCode);
    m_countries->setCurrentIndex(m_selection ? std::max(0, m_countries->findData(m_selection->country)) : 0);

    m_regions->clear();
    const bool regional = showsRegionChoice();
    m_form->setRowVisible(m_regions, regional);
    if (!regional)
        return;
    m_regions->addItem(QStringLiteral("National holidays only"), QString());
    for (const QString &code : m_store.subdivisions(m_selection->country))
        m_regions->addItem(bankholidays::subdivisionName(code), code);
    // A selected code that the store does not list gets its own row; otherwise findData() below
    // would return -1 and leave the box blank.
    if (m_selection->subdivision && m_regions->findData(*m_selection->subdivision) < 0)
        m_regions->addItem(*m_selection->subdivision, *m_selection->subdivision);
    m_regions->setCurrentIndex(m_selection->subdivision ? m_regions->findData(*m_selection->subdivision) : 0);
}
