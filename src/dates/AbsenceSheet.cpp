/*
 * Shows a form for one absence and writes the result to the dates store when confirmed. The
 * widgets hold the state being edited: refresh() derives the title, the visible rows, the last day
 * and the warning from them, and save() reads the same widgets, so what is shown is what gets
 * stored. A change of person or start date goes through startLoad(), which refreshes at once and
 * starts load() when the year or the person differs from the last load. The first load to complete
 * also turns a longer absence's dates into a number of working days.
 */
#include "dates/AbsenceSheet.h"

#include "dates/BankHolidays.h"
#include "dates/DatesLogging.h"
#include "dates/PeopleDatesStore.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Dates.h"
#include "foundation/TrimBlanks.h"
#include "org/OrgConfigStore.h"
#include "org/SettingsPaneRows.h"
#include "platform/Theme.h"
#include "ui/Kit.h"
#include "ui/SegmentedPicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QString longDate(const QDateTime &day, const QTimeZone &zone)
{
    return QLocale().toString(dates::localDate(day, zone), QLocale::LongFormat);
}

//! The working-days field: any whole number may be typed, and once typed it becomes the nearest
//! of the field's bounds, rather than keys being refused past the maximum and a number below the
//! minimum falling back to what was there before.
class WorkingDaysBox final : public QSpinBox
{
public:
    using QSpinBox::QSpinBox;

protected:
    // The base class calls a number past the maximum Invalid, which would refuse the key.
    // Intermediate lets the text stand, so with a range of 2 to 260 "300" can be typed and is
    // corrected by fixup() when editing ends.
    QValidator::State validate(QString &input, int &pos) const override
    {
        const QValidator::State state = QSpinBox::validate(input, pos);
        if (state == QValidator::Invalid && wholeNumber(input))
            return QValidator::Intermediate;
        return state;
    }

    // Qt calls this for text that is still Intermediate when the value is taken. With a range of 2
    // to 260, "300" becomes 260 and "1" becomes 2; text that is not a whole number is left to the
    // base class.
    void fixup(QString &input) const override
    {
        if (!wholeNumber(input))
            return QSpinBox::fixup(input);
        bool fits = false;
        const qlonglong typed = locale().toLongLong(typedDigits(input), &fits);
        // Too many digits for a number at all is still past the maximum.
        const qlonglong nearest = fits ? std::clamp<qlonglong>(typed, minimum(), maximum()) : maximum();
        // The cast loses nothing, as the number already lies between the field's int bounds.
        input = textFromValue(int(nearest));
    }

private:
    QString typedDigits(const QString &input) const
    {
        QString text = input.trimmed();
        // Group separators may be typed too: where the locale groups with a comma, "1,000" is read
        // as 1000.
        text.remove(locale().groupSeparator());
        return text;
    }
    bool wholeNumber(const QString &input) const
    {
        const QString text = typedDigits(input);
        // The empty check is needed because all_of is true for an empty text. A sign or a decimal
        // point is no digit, so "-5" keeps the base class's treatment.
        return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); });
    }
};

} // namespace

// Initial values are set before the signals are connected, so no handler runs while widgets it
// reads are still missing. The stores are used for as long as the sheet lives and must outlive it.
AbsenceSheet::AbsenceSheet(PeopleDatesStore &store, OrgConfigStore &configs, BankHolidayStore &holidays, QString org,
                           Absence absence, Person person, QList<Person> choosable, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_configs(configs)
    , m_holidays(holidays)
    , m_org(std::move(org))
    , m_absence(std::move(absence))
    , m_person(std::move(person))
    , m_choosable(std::move(choosable))
{
    setFixedWidth(480);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    m_title = kit::label(QString(), TextStyle::Title3);
    m_title->setFont(theme::font(TextStyle::Title3, QFont::DemiBold));
    column->addWidget(m_title);

    m_form = new QFormLayout;
    column->addLayout(m_form);
    // Without people to choose from there is no picker, and person() falls back to the person
    // passed in.
    if (!m_choosable.isEmpty()) {
        m_people = new QComboBox;
        for (const Person &p : std::as_const(m_choosable))
            m_people->addItem(settingsrows::displayName(p), p.login);
        // findData gives -1 for a login that is not in the list; the first person is selected
        // then.
        m_people->setCurrentIndex(std::max(0, m_people->findData(m_person.login)));
        m_form->addRow(QStringLiteral("Person"), m_people);
        connect(m_people, &QComboBox::currentIndexChanged, this, [this] { startLoad(); });
    }

    // Segments in the order of the kinds: holiday, then sick.
    m_kinds = new SegmentedPicker(QStringLiteral("Kind"));
    m_kinds->setLabels({peopledates::kindLabel(Absence::Kind::Holiday), peopledates::kindLabel(Absence::Kind::Sick)});
    // Index 1 means sick and 0 holiday here, in kind() and in kindButton(); the three must change
    // together.
    m_kinds->setCurrentIndex(m_absence.kind == Absence::Kind::Sick ? 1 : 0);
    auto *kinds = new QWidget;
    auto *kindRow = new QHBoxLayout(kinds);
    kindRow->setContentsMargins(0, 0, 0, 0);
    kindRow->addWidget(m_kinds);
    kindRow->addStretch();
    m_form->addRow(QStringLiteral("Kind"), kinds);

    m_start = new QDateEdit(dates::localDate(m_absence.start, m_zone));
    m_start->setCalendarPopup(true);
    m_form->addRow(QStringLiteral("First day"), m_start);

    m_length = new QComboBox;
    // The index is cast to and from AbsenceLength, so these items must stay in the order of its
    // values.
    for (const char *text : {"Full day", "Morning", "Afternoon", "Longer"})
        m_length->addItem(QString::fromLatin1(text));
    // The half only matters for an absence of one day; one that spans several days starts as
    // Longer whatever its half says.
    AbsenceLength initial = AbsenceLength::Longer;
    if (peopledates::isOneDay(m_absence, m_zone))
        initial = !m_absence.half ? AbsenceLength::FullDay
            : *m_absence.half == Absence::HalfDay::Morning ? AbsenceLength::Morning
                                                           : AbsenceLength::Afternoon;
    m_length->setCurrentIndex(int(initial));
    m_form->addRow(QStringLiteral("Length"), m_length);

    m_days = new WorkingDaysBox;
    // The field keeps to 2…260: a number typed outside becomes the nearest bound.
    m_days->setRange(2, 260);
    // Stands until load() has counted the working days of a longer absence. For an absence of one
    // day it stays as the suggestion when the user switches to Longer.
    m_days->setValue(5);
    m_days->setAlignment(Qt::AlignRight);
    m_form->addRow(QStringLiteral("Working days"), m_days);
    m_lastDay = kit::label(QString());
    m_form->addRow(QStringLiteral("Last day"), m_lastDay);
    m_backOn = kit::label(QString());
    m_form->addRow(QStringLiteral("Back on"), m_backOn);
    m_warning = kit::label(QString(), TextStyle::Body, ThemeColor::Orange)->wrapping();
    m_form->addRow(m_warning);

    m_note = new QLineEdit(m_absence.note);
    m_note->setPlaceholderText(QStringLiteral("Optional"));
    m_form->addRow(QStringLiteral("Note"), m_note);
    m_requested = new QCheckBox(QStringLiteral("Requested, not yet approved"));
    m_requested->setChecked(m_absence.approval.has_value());
    m_form->addRow(m_requested);

    auto *footer = new QHBoxLayout;
    footer->addWidget(kit::label(QStringLiteral("Weekends, days outside their pattern and bank holidays are skipped."),
                                 TextStyle::Caption, ThemeColor::TextSecondary)->wrapping(), 1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    m_confirm = new QPushButton;
    m_confirm->setDefault(true);
    footer->addWidget(cancel);
    footer->addWidget(m_confirm);
    column->addLayout(footer);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &AbsenceSheet::save);

    connect(m_kinds, &SegmentedPicker::chosen, this, &AbsenceSheet::refresh);
    connect(m_length, &QComboBox::currentIndexChanged, this, &AbsenceSheet::refresh);
    connect(m_days, &QSpinBox::valueChanged, this, &AbsenceSheet::refresh);
    // The date goes through startLoad() rather than straight to refresh(), since it may move to a
    // year whose bank holidays have not been asked for.
    connect(m_start, &QDateEdit::dateChanged, this, [this] { startLoad(); });
    connect(&m_holidays, &BankHolidayStore::holidaysChanged, this, &AbsenceSheet::refresh);
    connect(&m_store, &PeopleDatesStore::datesChanged, this, &AbsenceSheet::refresh);
    refresh();
    startLoad();
}

AbsenceSheet::~AbsenceSheet() = default;

// The picker is filled from m_choosable in order, so its row is also the index into that list.
const Person &AbsenceSheet::person() const
{
    if (m_people && m_people->currentIndex() >= 0)
        return m_choosable[m_people->currentIndex()];
    return m_person;
}

AbsenceLength AbsenceSheet::length() const
{
    return AbsenceLength(m_length->currentIndex());
}

Absence::Kind AbsenceSheet::kind() const
{
    return m_kinds->currentIndex() == 1 ? Absence::Kind::Sick : Absence::Kind::Holiday;
}

QDateTime AbsenceSheet::startDay() const
{
    return dates::startOfDay(m_start->date(), m_zone);
}

QAbstractButton *AbsenceSheet::kindButton(Absence::Kind which) const
{
    return m_kinds->segment(which == Absence::Kind::Sick ? 1 : 0);
}

// Looks among the absences of the person now selected, so the answer can change with the picker,
// and the title and button text with it.
bool AbsenceSheet::isNew() const
{
    const QList<Absence> absences = m_store.personDates(m_org, person().login).absences;
    return std::none_of(absences.begin(), absences.end(), [this](const Absence &a) { return a.id == m_absence.id; });
}

// Takes in the year after the start as well, because an absence can cross the year's end: ten
// working days from 28 December finish in January at the earliest.
WorkingCalendar AbsenceSheet::calendar() const
{
    const int year = m_start->date().year();
    const std::optional<WorkWeek> orgWeek = m_configs.config(m_org).get<WorkWeekSettings>().workWeek;
    return peopledates::personCalendar(m_holidays, m_store.personDates(m_org, person().login), orgWeek, year, year + 1);
}

QDateTime AbsenceSheet::lastDay() const
{
    return peopledates::lastDayAfter(startDay(), m_days->value(), calendar(), m_zone);
}

QDateTime AbsenceSheet::backOn() const
{
    return peopledates::backOn(lastDay(), calendar(), m_zone);
}

// Safe to call at any time after construction, as it recomputes everything from the widgets and
// stores. The scope guard comes first so that the early returns below resize the sheet too.
void AbsenceSheet::refresh()
{
    // Rows come and go with the length: the sheet keeps to their height instead of spreading the
    // space they leave over the rest.
    const auto fit = qScopeGuard([this] { adjustSize(); });
    const QString name = settingsrows::displayName(person());
    m_title->setText((isNew() ? QStringLiteral("Add time off for ") : QStringLiteral("Edit time off for ")) + name);
    setWindowTitle(m_title->text());
    m_confirm->setText(isNew() ? QStringLiteral("Add") : QStringLiteral("Save"));
    const bool longer = length() == AbsenceLength::Longer;
    m_form->setRowVisible(m_days, longer);
    m_form->setRowVisible(m_lastDay, longer);
    m_form->setRowVisible(m_backOn, longer);
    m_requested->setVisible(kind() == Absence::Kind::Holiday);
    const WorkingCalendar working = calendar();
    // A longer absence shows its computed dates instead of a warning about its first day.
    if (longer) {
        m_lastDay->setText(longDate(lastDay(), m_zone));
        m_backOn->setText(longDate(backOn(), m_zone));
        m_warning->setVisible(false);
        return;
    }
    const QDateTime first = startDay();
    if (working.isWorkingDay(first, m_zone)) {
        m_warning->setVisible(false);
        return;
    }
    // A bank holiday is named; any other day off is put down to the person's working pattern. The
    // warning does not stop the absence from being saved.
    const std::optional<QString> holiday = working.holidayOn(first, m_zone);
    m_warning->setText(holiday ? QStringLiteral("That's a bank holiday (%1), so it won't count.").arg(*holiday)
                               : QStringLiteral("That isn't one of their working days, so it won't count."));
    m_warning->setVisible(true);
}

void AbsenceSheet::startLoad()
{
    refresh();
    // The key is the year and the login, so moving the start from March to April of one year
    // refreshes the sheet without loading again.
    const QString key = QString::number(m_start->date().year()) + u' ' + person().login;
    if (key == m_loadKey)
        return;
    // Set before load() starts, because load() copies it to recognise later whether it is still
    // the current run.
    m_loadKey = key;
    async::detach(load(), lcDates(), QStringLiteral("loading the bank holidays of an absence"));
}

QCoro::Task<> AbsenceSheet::load()
{
    // The sheet may be destroyed while the load is awaited. After the wait this guard has to be
    // tested before any member is read, which is why it stands first in the condition.
    const async::Guard alive(this);
    const QString key = m_loadKey;
    const int year = m_start->date().year();
    const std::optional<WorkWeek> orgWeek = m_configs.config(m_org).get<WorkWeekSettings>().workWeek;
    // Without a region there are no bank holidays to wait for, and the days are counted straight
    // away.
    if (const auto region = peopledates::effectiveRegion(m_store.personDates(m_org, person().login), orgWeek)) {
        auto loading = m_holidays.ensureLoaded({*region}, year, year + 1);
        co_await std::move(loading);
        // Gone, or the person or year changed meanwhile: that run counts for itself.
        if (!alive || key != m_loadKey)
            co_return;
    }
    if (!m_countedDays && !peopledates::isOneDay(m_absence, m_zone)) {
        // Set before the widgets change: setDate() below can reach startLoad() and begin another
        // load, which must not count again. Later loads also leave a number the user has typed
        // alone.
        m_countedDays = true;
        const WorkingCalendar working = calendar();
        if (isNew() && peopledates::countedWorkingDays(m_absence, working, m_zone) < 2) {
            // New days picked with fewer than two working days among them: the shortest longer
            // absence would run past the last day picked and book days that were not. It is the
            // one day that counts, or, when none does, the first (which the sheet warns of).
            QDate first = dates::localDate(m_absence.start, m_zone);
            const QDate last = dates::localDate(m_absence.end, m_zone);
            // On a Monday to Friday pattern without holidays, Saturday to Monday moves the start
            // to Monday, while Saturday to Sunday finds nothing and keeps Saturday.
            for (QDate d = first; d <= last; d = d.addDays(1)) {
                if (working.isWorkingDay(dates::startOfDay(d, m_zone), m_zone)) {
                    first = d;
                    break;
                }
            }
            m_length->setCurrentIndex(int(AbsenceLength::FullDay));
            m_start->setDate(first);
        } else {
            m_days->setValue(peopledates::workingDaysOf(m_absence, working, m_zone));
        }
    }
    m_countedDays = true;
    // Needed even when no widget changed, since setting a value a widget already has emits no
    // signal and the loaded holidays may move the dates shown.
    refresh();
}

void AbsenceSheet::save()
{
    // Starting from a copy keeps the id and whatever else the form does not edit, so saving an
    // existing absence keeps its identity.
    Absence saved = m_absence;
    saved.kind = kind();
    saved.start = startDay();
    saved.note = trimSpacesAndTabs(m_note->text());
    // The box is only hidden for sick leave and may still be ticked, so the kind is checked here
    // as well.
    saved.approval = saved.kind == Absence::Kind::Holiday && m_requested->isChecked()
        ? std::optional(Absence::Approval::Requested)
        : std::nullopt;
    switch (length()) {
    case AbsenceLength::Longer:
        saved.end = lastDay();
        // The copied absence may still carry a half day from before, which must not survive a
        // change to a longer or full-day length.
        saved.half.reset();
        break;
    case AbsenceLength::FullDay:
        saved.end = saved.start;
        saved.half.reset();
        break;
    case AbsenceLength::Morning:
        saved.end = saved.start;
        saved.half = Absence::HalfDay::Morning;
        break;
    case AbsenceLength::Afternoon:
        saved.end = saved.start;
        saved.half = Absence::HalfDay::Afternoon;
        break;
    }
    m_store.saveAbsence(m_org, person().login, saved);
    accept();
}
