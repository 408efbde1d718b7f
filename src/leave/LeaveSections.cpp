/*
 * Builds the controls that show and edit holiday allowances: a day-count field with half-day
 * steps, a notice about bank holidays that are missing, a section for the organisation's leave
 * policy and one for a single person's allowance. The sections keep no copy of the figures. An
 * edit goes straight to a store, and refresh() reads the stores again and fills the widgets when
 * they signal a change. For that to work, filling a widget must not count as an edit, so handlers
 * listen to signals that come from the user's own actions. Bank holidays arrive later than the
 * first figures, which are then worked out again.
 */
#include "leave/LeaveSections.h"

#include "dates/DatesLogging.h"
#include "dates/PeopleDatesStore.h"
#include "foundation/AsyncGuard.h"
#include "org/OrgConfigStore.h"
#include "platform/Theme.h"
#include "ui/Kit.h"
#include "ui/SettingsForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

namespace leaveviews {

// Zero left keeps the normal text colour; only an overdrawn figure such as -0.5 turns red. The
// label holds on to the colour, so call this again whenever the figure changes.
void colourLeft(QLabel *label, double left)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, theme::color(left < 0 ? ThemeColor::Red : ThemeColor::TextPrimary));
    label->setPalette(palette);
}

} // namespace leaveviews

// --- Day counts ----------------------------------------------------------------------------------

DayCountEditor::DayCountEditor(const QString &label, double minimum, double maximum, QWidget *parent)
    : QWidget(parent)
    , m_minimum(minimum)
    , m_maximum(maximum)
{
    // The minimum and maximum limit the two buttons and are not applied to typed text. Owners
    // learn of a new value through edited(), which is emitted both for a typed number and for a
    // step.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_field = new QLineEdit(this);
    m_field->setAccessibleName(label);
    m_field->setFixedWidth(56);
    m_field->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    row->addWidget(m_field);
    m_down = new QToolButton(this);
    m_down->setText(QStringLiteral("\u2212"));
    m_down->setAccessibleName(label + QStringLiteral(" down"));
    m_up = new QToolButton(this);
    m_up->setText(QStringLiteral("+"));
    m_up->setAccessibleName(label + QStringLiteral(" up"));
    row->addWidget(m_down);
    row->addWidget(m_up);
    // The stepper stays beside its field, and what follows the editor beside the stepper, however
    // wide the form makes the row.
    row->addStretch(1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_up, &QToolButton::clicked, this, [this] { stepBy(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { stepBy(-1); });
    // Fires on Return and when the field loses focus. The text is read with the user's locale, so
    // a decimal comma works where the locale uses one.
    connect(m_field, &QLineEdit::editingFinished, this, [this] {
        bool ok = false;
        const double typed = QLocale().toDouble(m_field->text().trimmed(), &ok);
        if (!ok) {
            // Text that is no number writes nothing; the field shows the value again.
            setValue(m_value);
            return;
        }
        // Leaving the field without changing the number must not write to the store.
        if (typed == m_value)
            return;
        // The buttons are not updated here; their enabled state follows at the next setValue() or
        // step.
        m_value = typed;
        Q_EMIT edited(typed);
    });
    setValue(0);
}

// Shows a value from outside without emitting edited(), so an owner's refresh cannot write back
// what it has just read.
void DayCountEditor::setValue(double days)
{
    m_value = days;
    // A refresh can arrive while the user is typing, so a focused field keeps its text unless it
    // is empty. The stored value and the buttons still move to the new number.
    if (!m_field->hasFocus() || m_field->text().isEmpty())
        m_field->setText(QLocale().toString(days, 'g', 10));
    m_up->setEnabled(days < m_maximum);
    m_down->setEnabled(days > m_minimum);
}

// Moves by half days from the current value without snapping to a half: 12.3 steps up to 12.8.
void DayCountEditor::stepBy(int steps)
{
    double next = m_value + 0.5 * steps;
    // The stepper stays inside its range; a typed value outside it only steps back towards it.
    if (steps > 0 && m_value >= m_maximum)
        return;
    if (steps < 0 && m_value <= m_minimum)
        return;
    // With a range of 0 to 100 and a typed 150, one step down gives 149.5, which is clamped to
    // 100, so a single press lands on the edge. The early returns above matter because without
    // them a step up from 150 would be clamped to 100 and lower the value.
    next = std::clamp(next, m_minimum, m_maximum);
    m_value = next;
    // Written directly instead of through setValue(): clicking a tool button does not take focus
    // from the field, and setValue() would leave the old text in a focused field.
    m_field->setText(QLocale().toString(next, 'g', 10));
    m_up->setEnabled(next < m_maximum);
    m_down->setEnabled(next > m_minimum);
    Q_EMIT edited(next);
}

// --- Missing bank holidays -----------------------------------------------------------------------

HolidayNotice::HolidayNotice(BankHolidayStore &holidays, QWidget *parent)
    : QWidget(parent)
    , m_holidays(holidays)
{
    // The notice starts hidden, as it has no regions until setNeeds() is called. After that it
    // follows the store's signals by itself.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_text = kit::label(QString(), TextStyle::Caption, ThemeColor::Orange, this)->wrapping();
    row->addWidget(m_text, 1);
    m_tryAgain = new QPushButton(QStringLiteral("Try Again"), this);
    row->addWidget(m_tryAgain);
    connect(m_tryAgain, &QPushButton::clicked, this, &HolidayNotice::load);
    connect(&m_holidays, &BankHolidayStore::holidaysChanged, this, &HolidayNotice::refresh);
    connect(&m_holidays, &BankHolidayStore::loadEnded, this, &HolidayNotice::refresh);
    refresh();
}

// Owners call this on each of their refreshes, so unchanged needs return early. Both ends of the
// year range are calendar years, not leave years.
void HolidayNotice::setNeeds(QList<BankHolidayRegion> regions, std::pair<int, int> years)
{
    if (regions == m_regions && years == m_years)
        return;
    m_regions = std::move(regions);
    m_years = years;
    refresh();
}

// Gives one part per region with missing years, such as "A for 2025, 2026; B for 2026", and an
// empty string when nothing is missing, which is what hides the notice.
QString HolidayNotice::message() const
{
    QStringList parts;
    for (const BankHolidayRegion &region : m_regions) {
        const QList<int> missing = m_holidays.missingYears(region, m_years.first, m_years.second);
        if (missing.isEmpty())
            continue;
        QStringList years;
        for (int year : missing)
            years.append(QString::number(year));
        parts.append(m_holidays.regionName(region) + QStringLiteral(" for ") + years.join(QStringLiteral(", ")));
    }
    if (parts.isEmpty())
        return {};
    return QStringLiteral("Bank holidays of ") + parts.join(QStringLiteral("; "))
        + QStringLiteral(" could not be loaded: these figures count them as working days.");
}

void HolidayNotice::refresh()
{
    const QString text = message();
    m_text->setText(text);
    setVisible(!text.isEmpty());
}

// Does not update the text itself: the outcome comes back through holidaysChanged or loadEnded,
// which both run refresh().
void HolidayNotice::load()
{
    if (m_regions.isEmpty())
        return;
    async::detach(m_holidays.ensureLoaded(m_regions, m_years.first, m_years.second), lcDates(),
                  QStringLiteral("loading bank holidays again for leave figures"));
}

// --- Leave policy --------------------------------------------------------------------------------

LeavePolicySection::LeavePolicySection(OrgConfigStore &configs, QString org, QWidget *parent)
    : QWidget(parent)
    , m_configs(configs)
    , m_org(std::move(org))
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    const settingsform::Section section = settingsform::section(QStringLiteral("Holiday allowance"), page);

    m_problem = kit::label(QString(), TextStyle::Caption, ThemeColor::Red, this)->wrapping();
    m_problem->setObjectName(QStringLiteral("leavePolicyProblem"));
    section.form->addRow(m_problem);

    m_month = new QComboBox;
    // Each item carries its month number, 1 to 12, as data. Handlers and refresh() use that number
    // rather than the item's index, which starts at 0.
    for (int month = 1; month <= 12; ++month)
        m_month->addItem(QLocale().standaloneMonthName(month, QLocale::LongFormat), month);
    section.form->addRow(QStringLiteral("Leave year starts"), m_month);
    // activated comes from the user's choice and not from setCurrentIndex(), so refresh() can set
    // the month without storing it again.
    connect(m_month, &QComboBox::activated, this, [this](int index) {
        const int month = m_month->itemData(index).toInt();
        leave::updatePolicy(m_configs, m_org, [month](LeaveRules &rules) { rules.yearStartMonth = month; });
    });

    auto *allowanceRow = new QWidget;
    auto *line = new QHBoxLayout(allowanceRow);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    m_allowance = new DayCountEditor(QStringLiteral("Allowance"), 0, 100, allowanceRow);
    line->addWidget(m_allowance);
    line->addWidget(kit::label(QStringLiteral("days a year"), TextStyle::Body, ThemeColor::TextSecondary, allowanceRow));
    line->addStretch();
    section.form->addRow(QStringLiteral("Allowance"), allowanceRow);
    connect(m_allowance, &DayCountEditor::edited, this, [this](double days) {
        // Stored as typed, whatever its sign or size: the 0 to 100 range bounds the stepper only.
        leave::updatePolicy(m_configs, m_org, [days](LeaveRules &rules) { rules.allowance = days; });
        refresh();
    });

    m_proRata = new QCheckBox(QStringLiteral("Pro-rate for part-time patterns"));
    section.form->addRow(m_proRata);
    // clicked, unlike toggled, is not emitted by setChecked(), so refresh() does not write the
    // policy.
    connect(m_proRata, &QCheckBox::clicked, this, [this](bool on) {
        leave::updatePolicy(m_configs, m_org, [on](LeaveRules &rules) { rules.proRataPartTime = on; });
    });

    m_thisYear = kit::label(QString());
    section.form->addRow(QStringLiteral("This leave year"), m_thisYear);

    settingsform::footer(
        QStringLiteral("In working days, with bank holidays on top. Each person's is pro-rated by the share of the "
                       "leave year between their start and end dates and, for their own pattern, by working days a "
                       "week, then rounded up to a half day. Anyone can have their own allowance and carried-over "
                       "days in their Time off."),
        page);

    // The month and pro-rata handlers do not refresh by themselves; the leave year's dates below
    // are updated through this signal.
    connect(&m_configs, &OrgConfigStore::configChanged, this, [this](const QString &changed) {
        if (changed == m_org)
            refresh();
    });
    refresh();
}

void LeavePolicySection::refresh()
{
    const std::optional<LeavePolicy> stored = m_configs.config(m_org).get<LeaveSettings>().leave;
    const LeaveRules rules = leave::effective(stored);
    std::optional<QString> problem = leave::policyProblem(stored);
    // An unreadable team file takes precedence over a problem with the stored values, because it
    // explains why defaults are shown.
    if (const std::optional<QString> unread = m_configs.teamFileProblem(m_org, leave::teamFile))
        problem = QStringLiteral("The team's leave policy (") + leave::teamFile + QStringLiteral(") could not be read: ")
            + *unread + QStringLiteral(". The defaults apply until it is set here.");
    m_problem->setText(problem.value_or(QString()));
    m_problem->setVisible(problem.has_value());
    {
        const QSignalBlocker blocker(m_month);
        // A start month outside 1 to 12 is not found, which gives index -1 and leaves the box
        // without a selection.
        m_month->setCurrentIndex(m_month->findData(rules.yearStartMonth));
    }
    m_allowance->setValue(rules.allowance);
    m_proRata->setChecked(rules.proRataPartTime);
    m_thisYear->setText(LeaveYear::containing(QDateTime::currentDateTimeUtc(), rules.yearStartMonth, m_zone)
                            .rangeText(m_zone));
}

// --- A person's allowance ------------------------------------------------------------------------

PersonAllowanceSection::PersonAllowanceSection(PeopleDatesStore &store, OrgConfigStore &configs,
                                               BankHolidayStore &holidays, QString org, Person person, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_configs(configs)
    , m_holidays(holidays)
    , m_org(std::move(org))
    , m_person(std::move(person))
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    const settingsform::Section section = settingsform::section(QStringLiteral("Holiday allowance"), page);

    m_allowanceLabel = kit::label(QString());
    m_allowance = kit::label(QString());
    m_allowance->setFont(theme::font(TextStyle::Monospaced));
    section.form->addRow(m_allowanceLabel, m_allowance);
    m_used = kit::label(QString());
    m_used->setFont(theme::font(TextStyle::Monospaced));
    section.form->addRow(QStringLiteral("Used"), m_used);

    m_own = new QCheckBox(QStringLiteral("Own allowance"));
    section.form->addRow(m_own);
    // Ticking starts the person off with the organisation's current allowance, so their figure
    // does not jump to 0; unticking passes no value, which is different from an own allowance of
    // 0.
    connect(m_own, &QCheckBox::clicked, this, [this](bool on) {
        m_store.setOwnAllowance(m_org, m_person.login,
                                on ? std::optional(leave::effective(m_configs, m_org).allowance) : std::nullopt);
    });

    m_days = new DayCountEditor(QStringLiteral("Days a year"), 0, 100);
    section.form->addRow(QStringLiteral("Days a year"), m_days);
    connect(m_days, &DayCountEditor::edited, this,
            [this](double days) { m_store.setAllowance(m_org, m_person.login, days); });

    m_carryLabel = kit::label(QString());
    // The range goes below zero so that days taken in advance can be stepped in as a negative
    // carry-over.
    m_carry = new DayCountEditor(QStringLiteral("Carried over"), -50, 50);
    section.form->addRow(m_carryLabel, m_carry);
    connect(m_carry, &DayCountEditor::edited, this, [this](double days) {
        // The key is worked out at the moment of the edit, so the days go to the leave year
        // current then, even if the page was opened before the year turned or the start month
        // changed.
        const QString key = year().carryOverKey(m_zone);
        m_store.update(m_org, m_person.login, [&](PersonDates &dates) { leave::setCarryOver(dates, key, days); });
    });

    m_notice = new HolidayNotice(m_holidays);
    section.form->addRow(m_notice);
    m_footer = settingsform::footer(QString(), page);

    connect(&m_store, &PeopleDatesStore::datesChanged, this, &PersonAllowanceSection::refresh);
    connect(&m_holidays, &BankHolidayStore::holidaysChanged, this, &PersonAllowanceSection::refresh);
    connect(&m_configs, &OrgConfigStore::configChanged, this, [this](const QString &changed) {
        if (changed == m_org)
            refresh();
    });
    refresh();
}

// The refresh() in the constructor runs before the section is visible and so loads nothing; this
// is where the first load starts.
void PersonAllowanceSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    loadHolidays();
}

void PersonAllowanceSection::loadHolidays()
{
    // Off screen nothing needs them: a cleared cache is not fetched again behind the user's back.
    if (!isVisible())
        return;
    const std::optional<BankHolidayRegion> region
        = leave::personRegion(m_store.personDates(m_org, m_person.login), leave::storedOrgWeek(m_configs, m_org));
    if (!region)
        return;
    const std::pair<int, int> years = year().calendarYears(m_zone);
    // A year that is loading or has failed counts as dealt with. refresh() calls this method and
    // is itself run by holidaysChanged, so asking again for a failed year would repeat the request
    // on each refresh. A retry is left to the notice's button.
    bool loaded = true;
    // A leave year that starts in April 2025 touches 2025 and 2026, so both are checked. If either
    // is still to be asked for, the request names the whole range.
    for (int y = years.first; y <= years.second; ++y)
        loaded = loaded
            && (m_holidays.holidays().contains(BankHolidayStore::key(region->country, y))
                || m_holidays.isLoading(BankHolidayStore::key(region->country, y))
                || m_holidays.hasFailed(BankHolidayStore::key(region->country, y)));
    if (!loaded)
        async::detach(m_holidays.ensureLoaded({*region}, years.first, years.second), lcDates(),
                      QStringLiteral("loading a person's bank holidays for their allowance"));
}

// Worked out afresh on each call from the current time and the organisation's start month, so a
// page left open moves to the new leave year at its next refresh.
LeaveYear PersonAllowanceSection::year() const
{
    return LeaveYear::containing(QDateTime::currentDateTimeUtc(), leave::effective(m_configs, m_org).yearStartMonth,
                                 m_zone);
}

// The stored week is passed on as an optional to the calendar, while the calculation itself needs
// a week and gets the default one when none is stored.
LeaveSummary PersonAllowanceSection::summary() const
{
    const LeaveRules rules = leave::effective(m_configs, m_org);
    const std::optional<WorkWeek> stored = leave::storedOrgWeek(m_configs, m_org);
    const PersonDates dates = m_store.personDates(m_org, m_person.login);
    const LeaveYear shown = year();
    return leave::compute(dates, rules.proRataPartTime, stored.value_or(WorkWeek::defaultWeek()),
                          leave::workingCalendar(m_holidays, dates, stored, shown, m_zone), shown,
                          QDateTime::currentDateTimeUtc(), rules.allowance, m_zone);
}

void PersonAllowanceSection::refresh()
{
    const PersonDates dates = m_store.personDates(m_org, m_person.login);
    const LeaveYear shown = year();
    const QString label = shown.label(m_zone);
    // The figures need the person's bank holidays: asked for here too, so they do not depend on
    // which page ran first.
    const std::optional<BankHolidayRegion> region
        = leave::personRegion(dates, leave::storedOrgWeek(m_configs, m_org));
    const std::pair<int, int> years = shown.calendarYears(m_zone);
    // Without a region the list is empty, which hides the notice.
    m_notice->setNeeds(region ? QList<BankHolidayRegion>{*region} : QList<BankHolidayRegion>{}, years);
    loadHolidays();

    // Uses the bank holidays at hand now, without waiting for the load requested above. When more
    // arrive, holidaysChanged runs this method again.
    const LeaveSummary s = summary();
    m_allowanceLabel->setText(QStringLiteral("Allowance ") + label);
    m_allowance->setText(leave::formatLeaveDays(s.allowance) + QStringLiteral(" days"));
    m_allowance->setToolTip(leave::explanation(s));
    m_used->setText(leave::usedText(s));
    leaveviews::colourLeft(m_used, s.left());
    m_own->setChecked(dates.allowance.has_value());
    // The 0 is only a filler for a row that is hidden while the person has no own allowance.
    m_days->setValue(dates.allowance.value_or(0));
    m_days->setVisible(dates.allowance.has_value());
    // Hiding the editor alone would leave its "Days a year" label standing, so the form hides the
    // whole row.
    if (auto *form = qobject_cast<QFormLayout *>(m_days->parentWidget()->layout()))
        form->setRowVisible(m_days, dates.allowance.has_value());
    m_carryLabel->setText(QStringLiteral("Carried over into ") + label);
    m_carry->setValue(leave::carryOver(dates, shown.carryOverKey(m_zone)));
    m_footer->setText((dates.allowance ? QStringLiteral("Their own full-year allowance, pro-rated for their start and "
                                                        "end dates only. ")
                                       : QStringLiteral("The org's allowance, pro-rated for their start and end dates "
                                                        "and working pattern. "))
                      + leave::explanation(s) + u'.');
}
