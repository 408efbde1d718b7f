#pragma once

#include "dates/AbsenceSheet.h"
#include "dates/PeopleDates.h"
#include "ui/RowList.h"
#include "org/OrgRecords.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>

class AvatarCache;
class BankHolidayRegionPicker;
class BankHolidayStore;
class OrgConfigStore;
class OrgStore;
class PeopleDatesStore;
class Preferences;
class QCheckBox;
class QDateEdit;
class QFormLayout;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class TimeOffModel;
namespace kit {
class SymbolView;
}

//! A row of time off: its colour as a pill before its dates, its days and note beneath, and
//! "Approve" (while only requested), "Edit" and "Remove".
class TimeOffDelegate final : public RowDelegate
{
    Q_OBJECT
public:
    using RowDelegate::RowDelegate;
    RowContent content(const QModelIndex &index) const override;
};


//! Sections other features add to a person's dates form: the holiday allowance, between
//! "Employment" and the working pattern. Unset: the form has none.
struct PersonDatesExtras
{
    std::function<QWidget *(const QString &org, const Person &person, QWidget *parent)> allowanceSection;
};

//! The stores the people-dates views read and write.
struct DatesEnvironment
{
    PeopleDatesStore &store;
    OrgConfigStore &configs;
    BankHolidayStore &holidays;
    AvatarCache *avatars = nullptr;
    //! Where "Open Profile" leaves the person page on their time-off calendar; none: untouched.
    Preferences *preferences = nullptr;
    //! What other features add to the form; null: nothing.
    const PersonDatesExtras *extras = nullptr;
};

//! Everything recorded about one person's dates in one organisation, as form sections: a summary of
//! today, employment dates and region, their working pattern, and their time off. Every edit goes
//! to the store at once; the sections follow it.
class PersonDatesSections final : public QWidget
{
    Q_OBJECT

public:
    PersonDatesSections(DatesEnvironment environment, QString org, Person person, QWidget *parent = nullptr);

    //! The person's working calendar over this year and the next.
    WorkingCalendar personCalendar() const;
    std::optional<BankHolidayRegion> effectiveRegion() const;

    QLabel *status() const { return m_status; }
    //! The filled circle before the status, in the status's colour.
    kit::SymbolView *statusSymbol() const { return m_statusSymbol; }
    QLabel *sickThisYear() const { return m_sick; }
    QLabel *nextTimeOff() const { return m_nextTimeOff; }
    QLabel *nextBankHoliday() const { return m_nextBankHoliday; }
    QCheckBox *startSwitch() const { return m_startOn; }
    QCheckBox *endSwitch() const { return m_endOn; }
    BankHolidayRegionPicker *regionPicker() const { return m_region; }
    QLabel *timeOffFooter() const { return m_footer; }
    //! The time off, latest first, painted over its model.
    TimeOffModel *timeOffModel() const { return m_timeOffModel; }
    RowListView *timeOffList() const { return m_timeOffList; }
    TimeOffDelegate *timeOffDelegate() const { return m_timeOffDelegate; }
    QPushButton *addButton(Absence::Kind kind) const;
    //! The absence sheet open for a draft, if any.
    AbsenceSheet *draftSheet() const { return m_draft; }
    //! Opens the absence sheet for `absence` (new or existing).
    void openDraft(const Absence &absence);

private:
    std::optional<WorkWeek> orgWeek() const;
    void refresh();
    void refreshTimeOff(const PersonDates &dates, const WorkingCalendar &calendar);
    void startHolidayLoad();

    DatesEnvironment m_env;
    QString m_org;
    Person m_person;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    QFormLayout *m_summary = nullptr;
    QWidget *m_statusRow = nullptr;
    kit::SymbolView *m_statusSymbol = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_sick = nullptr;
    QLabel *m_nextTimeOff = nullptr;
    QLabel *m_nextBankHoliday = nullptr;
    QCheckBox *m_startOn = nullptr;
    QDateEdit *m_start = nullptr;
    QCheckBox *m_endOn = nullptr;
    QDateEdit *m_end = nullptr;
    BankHolidayRegionPicker *m_region = nullptr;
    TimeOffModel *m_timeOffModel = nullptr;
    RowListView *m_timeOffList = nullptr;
    TimeOffDelegate *m_timeOffDelegate = nullptr;
    QLabel *m_none = nullptr;
    QPushButton *m_addHoliday = nullptr;
    QPushButton *m_addSick = nullptr;
    QLabel *m_footer = nullptr;
    QPointer<AbsenceSheet> m_draft;
    std::optional<BankHolidayRegion> m_loadedRegion;
    bool m_loadStarted = false;
};

//! The sheet that frames a person's dates sections: their picture and name, "Open Profile" where
//! the window can show the person, and "Done".
class PersonDatesSheet final : public QDialog
{
    Q_OBJECT

public:
    //! `showPerson`: shows a person's page by login; unset where the window has none.
    PersonDatesSheet(DatesEnvironment environment, QString org, Person person,
                     std::function<void(const QString &)> showPerson = {}, QWidget *parent = nullptr);

    PersonDatesSections *sections() const { return m_sections; }
    //! "Open Profile", present only where the window can show a person.
    QPushButton *openProfile() const { return m_profile; }
    QLabel *nameLabel() const { return m_name; }

protected:
    //! 560 points wide, and as tall as the sections need (560 at least) within the window it
    //! stands over, less a margin; without one, 560.
    void showEvent(QShowEvent *event) override;

private:
    PersonDatesSections *m_sections = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPushButton *m_profile = nullptr;
    QLabel *m_name = nullptr;
};

//! The organisation settings' list of people with something recorded, each opening their dates
//! sheet, and "Add Someone" for the others.
class PeopleDatesSection final : public QWidget
{
    Q_OBJECT

public:
    PeopleDatesSection(DatesEnvironment environment, OrgStore &orgs, QString org, QWidget *parent = nullptr);

    //! Logins of the recorded people's rows, in the order of the organisation's people.
    QStringList recordedLogins() const;
    QLabel *emptyText() const { return m_empty; }
    QMenu *addMenu() const { return m_menu; }
    QToolButton *addButton() const { return m_add; }
    QLabel *footer() const { return m_footer; }
    PersonDatesSheet *openSheet() const { return m_sheet; }
    //! Opens the sheet of a person, as "Edit" and the menu do.
    void edit(const Person &person);

private:
    QList<Person> people() const;
    void refresh();

    DatesEnvironment m_env;
    OrgStore &m_orgs;
    QString m_org;
    QVBoxLayout *m_list = nullptr;
    QLabel *m_empty = nullptr;
    QList<QWidget *> m_rows;
    QStringList m_recorded;
    QToolButton *m_add = nullptr;
    QMenu *m_menu = nullptr;
    QLabel *m_footer = nullptr;
    QPointer<PersonDatesSheet> m_sheet;
};
