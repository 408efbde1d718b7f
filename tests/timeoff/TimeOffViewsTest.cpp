// The leave and time-off views offscreen, driven as a user would: the leave policy section writes
// its rules (an allowance as typed), a person's allowance section, the leave table and its
// year stepper, a person's leave page removing time off at once, the "Time off" page's tab
// preference, and the calendar where a click and a Shift-click pick a run that is then added,
// and a bar's menu approves or removes time off.
#include "dates/AbsenceSheet.h"
#include "dates/BankHolidays.h"
#include "dates/DayOffColors.h"
#include "dates/PeopleDatesStore.h"
#include "foundation/Dates.h"
#include "leave/LeavePages.h"
#include "leave/LeaveSections.h"
#include "fieldviews/FieldView.h"
#include "metrics/RecapCadence.h"
#include "org/OrgConfigStore.h"
#include "platform/Preferences.h"
#include "stats/StatsTable.h"
#include "storage/UserDatabase.h"
#include "support/FeatureSlices.h"
#include "support/QtPrinters.h"
#include "support/StubServer.h"
#include "timeoff/TimeOffCalendarView.h"
#include "timeoff/TimeOffPage.h"
#include "timeoff/TimeOffFeature.h"
#include "dates/PersonDatesSheet.h"
#include "details/PersonViews.h"
#include "org/OrgSettingsSections.h"
#include "shell/Registries.h"
#include "shell/Shell.h"
#include "workload/PeopleItems.h"

#include "ui/AvatarCache.h"
#include "ui/ClampedText.h"
#include "ui/Kit.h"
#include "platform/Theme.h"
#include "ui/PinnedHeader.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QStyleHints>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>
#include <QScrollArea>
#include <QDialog>
#include <QTest>
#include <QToolButton>

namespace {

const QString acme = QStringLiteral("acme");
const Person ann{QStringLiteral("ann"), QStringLiteral("Ann"), std::nullopt};
const Person bob{QStringLiteral("bob"), QStringLiteral("Bob"), std::nullopt};

class TimeOffViewsTest : public testing::Test
{
protected:
    //! The year's first Monday, for a week of holiday that is over once that week is.
    QDate firstMonday() const
    {
        QDate d(today().year(), 1, 1);
        while (d.dayOfWeek() != 1)
            d = d.addDays(1);
        return d;
    }
    void SetUp() override
    {
        // Nothing may leave this computer: a fetch would go to a closed loopback port.
        m_preferences.setValue(bankholidays::serviceUrlSetting, QStringLiteral("http://127.0.0.1:9/"));
        m_configs.addSlices(registerFeatureSlices);
    }

    QDateTime day(QDate d) const { return dates::startOfDay(d, m_zone); }
    //! Shows `view` on `scale` at `size`; whether its window came up.
    static bool shownAt(TimeOffCalendarView &view, CalendarScale scale, QSize size)
    {
        view.setScale(scale);
        view.resize(size);
        view.show();
        return QTest::qWaitForWindowExposed(&view);
    }
    QDate today() const { return dates::localDate(QDateTime::currentDateTimeUtc(), m_zone); }
    Absence absence(QDate first, QDate last, Absence::Kind kind = Absence::Kind::Holiday) const
    {
        Absence a;
        a.id = QUuid::createUuid();
        a.kind = kind;
        a.start = day(first);
        a.end = day(last);
        return a;
    }
    LeaveEnvironment leaveEnvironment()
    {
        LeaveEnvironment environment{m_store, m_configs, m_holidays};
        environment.showDates = [this](const QString &, const Person &person, QWidget *) { m_shownDates = person.login; };
        return environment;
    }
    CalendarEnvironment calendarEnvironment()
    {
        CalendarEnvironment environment{m_store, m_configs, m_holidays, m_preferences};
        environment.showDates = [this](const QString &, const Person &person, QWidget *) { m_shownDates = person.login; };
        environment.openAbsence = [this](const QString &org, const Absence &a, const Person &person,
                                         const QList<Person> &choosable, QWidget *parent) -> QWidget * {
            m_choosable = choosable;
            return new AbsenceSheet(m_store, m_configs, m_holidays, org, a, person, choosable, parent);
        };
        return environment;
    }
    //! A click as the user makes it; the single click lands once the double-click interval is over,
    //! however late the event loop gets to it.
    static void click(CalendarCanvas *canvas, const QRectF &rect, Qt::KeyboardModifiers modifiers = {})
    {
        ASSERT_FALSE(rect.isEmpty());
        QTest::mouseClick(canvas, Qt::LeftButton, modifiers, rect.center().toPoint());
        ASSERT_TRUE(canvas->hasPendingClick());
        ASSERT_TRUE(QTest::qWaitFor([canvas] { return !canvas->hasPendingClick(); }));
    }

    const QTimeZone m_zone = QTimeZone::systemTimeZone();
    Preferences m_preferences;
    UserDatabase m_database{m_preferences};
    PeopleDatesStore m_store{m_database};
    OrgConfigStore m_configs{m_database, m_preferences};
    BankHolidayStore m_holidays{m_preferences};
    QString m_shownDates;
    QList<Person> m_choosable;
};

TEST_F(TimeOffViewsTest, LeavePolicySectionWritesItsRulesAndStoresNoDefaults)
{
    LeavePolicySection section(m_configs, acme);
    EXPECT_EQ(section.monthChoice()->currentData().toInt(), 1);
    EXPECT_EQ(section.allowanceEditor()->value(), 25);
    EXPECT_TRUE(section.proRataBox()->isChecked());
    const int year = today().year();
    EXPECT_EQ(section.thisYear()->text(), QStringLiteral("1 Jan %1 - 31 Dec %1").arg(year));

    section.monthChoice()->setCurrentIndex(3);
    Q_EMIT section.monthChoice()->activated(3);
    const std::optional<LeavePolicy> april = m_configs.config(acme).get<LeaveSettings>().leave;
    ASSERT_TRUE(april);
    EXPECT_EQ(leave::effective(april), (LeaveRules{4, 25, true}));
    EXPECT_TRUE(section.thisYear()->text().startsWith(QStringLiteral("1 Apr ")));
    Q_EMIT section.monthChoice()->activated(0);
    EXPECT_FALSE(m_configs.config(acme).get<LeaveSettings>().leave) << "back to the defaults stores nothing";

    // Typed values are stored as typed, above the stepper's range or below it.
    section.allowanceEditor()->field()->setText(QStringLiteral("120"));
    Q_EMIT section.allowanceEditor()->field()->editingFinished();
    EXPECT_EQ(leave::effective(m_configs, acme).allowance, 120);
    section.allowanceEditor()->upButton()->click();
    EXPECT_EQ(leave::effective(m_configs, acme).allowance, 120) << "the stepper does not go above 100";
    section.allowanceEditor()->field()->setText(QStringLiteral("-3"));
    Q_EMIT section.allowanceEditor()->field()->editingFinished();
    EXPECT_EQ(leave::effective(m_configs, acme).allowance, -3) << "no range limit on the field";
    EXPECT_EQ(section.allowanceEditor()->value(), -3);
    section.allowanceEditor()->downButton()->click();
    EXPECT_EQ(leave::effective(m_configs, acme).allowance, -3) << "the stepper does not go below 0";
    section.allowanceEditor()->field()->setText(QStringLiteral("-2.75"));
    Q_EMIT section.allowanceEditor()->field()->editingFinished();
    EXPECT_EQ(leave::effective(m_configs, acme).allowance, -2.75) << "with its full precision";

    section.proRataBox()->click();
    EXPECT_FALSE(leave::effective(m_configs, acme).proRataPartTime);
}

// "days a year" reads right after the stepper, not at the far side of a wide form.
TEST_F(TimeOffViewsTest, LeavePolicySectionKeepsTheUnitBesideTheAllowance)
{
    LeavePolicySection section(m_configs, acme);
    section.resize(900, 400);
    section.show();
    QLabel *unit = nullptr;
    for (QLabel *label : section.findChildren<QLabel *>())
        if (label->text() == QStringLiteral("days a year"))
            unit = label;
    ASSERT_NE(unit, nullptr);
    QToolButton *up = section.allowanceEditor()->upButton();
    const int stepperEnd = up->mapTo(&section, QPoint(up->width(), 0)).x();
    const int unitStart = unit->mapTo(&section, QPoint(0, 0)).x();
    EXPECT_GE(unitStart, stepperEnd);
    EXPECT_LE(unitStart - stepperEnd, 12) << "6 points apart, with the layouts' own margins at most";
}

TEST_F(TimeOffViewsTest, LeavePolicySectionSaysWhenTheTeamsFileCannotBeUsed)
{
    m_configs.updateSlice<LeaveSettings>(acme, [](LeaveSettings &s) { s.leave = LeavePolicy{4, 20, std::nullopt, {}}; });
    LeavePolicySection section(m_configs, acme);
    EXPECT_FALSE(section.problem()->isHidden());
    EXPECT_TRUE(section.problem()->text().contains(QStringLiteral("\"proRataPartTime\""))) << section.problem()->text().toStdString();
    EXPECT_EQ(section.monthChoice()->currentData().toInt(), 1) << "the defaults apply meanwhile";
}

//! Team data whose leave file did not read.
class UnreadableLeaveFile final : public OrgTeamOverlay
{
public:
    bool hasTeamData(const QString &) const override { return true; }
    quint64 revision(const QString &) const override { return 1; }
    OrgConfig apply(const QString &, const OrgConfig &base) const override { return base; }
    void stageChanges(const QString &, const OrgConfig &, const OrgConfig &) override {}
    std::optional<QString> unreadableFile(const QString &, const QString &path) const override
    {
        if (path == QStringLiteral(".dovrin/leave.json"))
            return QStringLiteral("expected a number at \"allowance\"");
        return std::nullopt;
    }
};

TEST_F(TimeOffViewsTest, LeavePolicySectionSaysWhenTheTeamsFileDoesNotRead)
{
    UnreadableLeaveFile team;
    m_configs.setTeam(&team);
    LeavePolicySection section(m_configs, acme);
    EXPECT_FALSE(section.problem()->isHidden());
    EXPECT_EQ(section.problem()->text(),
              QStringLiteral("The team's leave policy (.dovrin/leave.json) could not be read: expected a number at "
                             "\"allowance\". The defaults apply until it is set here."));
    m_configs.setTeam(nullptr);
}

TEST_F(TimeOffViewsTest, FiguresWithoutTheirBankHolidaysSaySoWithTryAgain)
{
    // The holidays service is a closed port here: every load fails.
    m_store.setHolidayRegion(acme, ann.login, BankHolidayRegion{QStringLiteral("GB"), QStringLiteral("GB-ENG")});
    PersonAllowanceSection section(m_store, m_configs, m_holidays, acme, ann);
    section.show();
    const QString year = QString::number(today().year());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !section.holidayNotice()->isHidden(); }, 10000)) << "!section.holidayNotice()->isHidden()";
    EXPECT_EQ(section.holidayNotice()->message(),
              QStringLiteral("Bank holidays of England for ") + year
                  + QStringLiteral(" could not be loaded: these figures count them as working days."));
    // Try Again asks for them again (and fails again here).
    section.holidayNotice()->tryAgainButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_holidays.isLoading(QStringLiteral("GB ") + year); }, 10000)) << "!m_holidays.isLoading(QStringLiteral('GB ') + year)";
    EXPECT_FALSE(section.holidayNotice()->isHidden());
}

// The allowance asks for the person's bank holidays only while it is on screen: off screen, a
// change of the holidays (their cache cleared) fetches nothing until it is shown again.
TEST_F(TimeOffViewsTest, AnAllowanceOffScreenFetchesNoBankHolidays)
{
    m_store.setHolidayRegion(acme, ann.login, BankHolidayRegion{QStringLiteral("GB"), QStringLiteral("GB-ENG")});
    const QString key = BankHolidayStore::key(QStringLiteral("GB"), today().year());
    const auto asked = [this, &key] { return m_holidays.isLoading(key) || m_holidays.hasFailed(key); };
    PersonAllowanceSection section(m_store, m_configs, m_holidays, acme, ann);
    QCoreApplication::processEvents();
    EXPECT_FALSE(asked()) << "made, not shown";
    m_holidays.clearCache();
    QCoreApplication::processEvents();
    EXPECT_FALSE(asked()) << "a cleared cache is not fetched again for a section off screen";
    section.show();
    EXPECT_TRUE(asked()) << "shown, it needs them";
}

TEST_F(TimeOffViewsTest, PersonAllowanceSectionEditsOwnAllowanceAndCarryOver)
{
    PersonAllowanceSection section(m_store, m_configs, m_holidays, acme, ann);
    const QString year = QString::number(today().year());
    EXPECT_EQ(section.allowanceLabel()->text(), QStringLiteral("Allowance ") + year);
    EXPECT_EQ(section.allowanceValue()->text(), QStringLiteral("25 days"));
    EXPECT_TRUE(section.daysAYear()->isHidden());
    EXPECT_TRUE(section.footer()->text().startsWith(QStringLiteral("The org's allowance")));

    section.ownAllowance()->click();
    EXPECT_EQ(m_store.personDates(acme, ann.login).allowance, 25.0);
    EXPECT_FALSE(section.daysAYear()->isHidden());
    section.daysAYear()->field()->setText(QStringLiteral("30"));
    Q_EMIT section.daysAYear()->field()->editingFinished();
    EXPECT_EQ(m_store.personDates(acme, ann.login).allowance, 30.0);
    section.ownAllowance()->click();
    EXPECT_FALSE(m_store.personDates(acme, ann.login).allowance);
    section.ownAllowance()->click();
    EXPECT_EQ(m_store.personDates(acme, ann.login).allowance, 25.0) << "the policy's allowance again, not 30";
    section.daysAYear()->field()->setText(QStringLiteral("-3"));
    Q_EMIT section.daysAYear()->field()->editingFinished();
    EXPECT_EQ(m_store.personDates(acme, ann.login).allowance, 0.0);

    section.carryOver()->upButton()->click();
    section.carryOver()->upButton()->click();
    EXPECT_EQ(m_store.personDates(acme, ann.login).carryOver, (QMap<QString, double>{{year, 1.0}}));
    EXPECT_EQ(section.allowanceValue()->text(), QStringLiteral("1 days"));
    section.carryOver()->field()->setText(QStringLiteral("0"));
    Q_EMIT section.carryOver()->field()->editingFinished();
    EXPECT_FALSE(m_store.personDates(acme, ann.login).carryOver) << "the last key gone, no empty map";
}

TEST_F(TimeOffViewsTest, TheLeaveTableShownComesToRest)
{
    LeaveReportView view(leaveEnvironment(), acme, {ann, bob});
    view.resize(1000, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto *bars = view.findChild<QWidget *>(QStringLiteral("allowanceBars"));
    ASSERT_TRUE(bars);
    struct Paints : QObject
    {
        int count = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            count += event->type() == QEvent::Paint;
            return false;
        }
    } paints;
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    bars->installEventFilter(&paints);
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    EXPECT_EQ(paints.count, 0) << "nothing changed: nothing painted again";
    // A scroll of the table still draws the bars where the rows went.
    view.table()->verticalScrollBar()->setValue(view.table()->verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_EQ(bars->geometry(), view.table()->viewport()->rect());
}

TEST_F(TimeOffViewsTest, LeaveReportListsTheYearsPeopleAndSteps)
{
    Person cy{QStringLiteral("cy"), QStringLiteral("Cy"), std::nullopt};
    m_store.update(acme, cy.login, [&](PersonDates &d) { d.startDate = day(QDate(today().year() + 1, 1, 1)); });
    if (today() <= firstMonday().addDays(4))
        GTEST_SKIP() << "the year's first whole week is not over yet";
    m_store.saveAbsence(acme, ann.login, absence(firstMonday(), firstMonday().addDays(4)));
    LeaveReportView view(leaveEnvironment(), acme, {bob, cy, ann});
    view.resize(900, 600);
    view.show();
    ASSERT_EQ(view.rows().size(), 2) << "Cy starts after this leave year";
    EXPECT_EQ(view.rows()[0].person.login, "ann");
    EXPECT_EQ(view.tile("People")->value()->text(), "2");
    EXPECT_EQ(view.tile("Taken")->value()->text(), "5");
    EXPECT_EQ(view.tile("Left")->value()->text(), "45");
    EXPECT_FALSE(view.stepper()->thisYear()->isEnabled());
    view.stepper()->later()->click();
    EXPECT_TRUE(view.stepper()->thisYear()->isEnabled());
    EXPECT_EQ(view.rows().size(), 3) << "Cy is in next year";
    EXPECT_TRUE(view.yearTitle()->text().startsWith(QString::number(today().year() + 1)));
    view.stepper()->thisYear()->click();
    EXPECT_EQ(view.rows().size(), 2);

    // Ann's bar of days left: the first fifth is taken, in the holiday colour; the rest is track.
    const QRectF bar = view.barRect(0);
    ASSERT_FALSE(bar.isEmpty());
    const QImage shot = view.table()->viewport()->grab().toImage();
    const QColor taken = shot.pixelColor(QPoint(int(bar.left() + bar.width() * 0.1), int(bar.center().y())));
    const QColor rest = shot.pixelColor(QPoint(int(bar.left() + bar.width() * 0.6), int(bar.center().y())));
    EXPECT_EQ(taken, dayOffColor(TimelineMark::Tint::Holiday));
    EXPECT_NE(rest, taken);

    // The first click on "Left" puts the most days left first.
    StatsTable *table = view.table();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->headingRect("remaining").center());
    EXPECT_EQ(table->displayedIDs(), (QList<QString>{"bob", "ann"}));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->rowRect(1).center());
    EXPECT_EQ(m_shownDates, "ann");
}

// The Allowance tab reads the leave rules and the working week of the settings, nothing else: a
// change of another feature's settings passes it by, one of its own shows at once; hidden, it
// waits to be shown.
TEST_F(TimeOffViewsTest, TheAllowanceTabRebuildsOnlyForTheSettingsItReads)
{
    LeaveReportView view(leaveEnvironment(), acme, {bob, ann});
    view.resize(900, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QString before = view.tile("Allowance")->value()->text();
    const int start = view.rebuilds();

    m_configs.updateSlice<RecapSettings>(acme, [](RecapSettings &s) { s.recap = RecapCadence{7, RecapCadence::defaultAnchor()}; });
    m_configs.updateSlice<FieldViewSettings>(acme, [](FieldViewSettings &s) {
        FieldView layout;
        layout.id = QUuid::createUuid();
        layout.name = QStringLiteral("Triage");
        s.saveFieldView(layout);
    });
    QCoreApplication::processEvents();
    EXPECT_EQ(view.rebuilds(), start) << "other features' settings";

    leave::updatePolicy(m_configs, acme, [](LeaveRules &rules) { rules.allowance = 30; });
    EXPECT_EQ(view.rebuilds(), start + 1);
    EXPECT_NE(view.tile("Allowance")->value()->text(), before);
    EXPECT_EQ(view.tile("Allowance")->value()->text(), "60") << "two people at 30 days";
    m_configs.updateSlice<WorkWeekSettings>(acme, [](WorkWeekSettings &s) {
        WorkWeek week;
        week.holidays = BankHolidayRegion{QStringLiteral("GB"), QStringLiteral("GB-SCT")};
        s.workWeek = week;
    });
    EXPECT_EQ(view.rebuilds(), start + 2);

    // Hidden: noted, and worked out when shown again.
    view.hide();
    leave::updatePolicy(m_configs, acme, [](LeaveRules &rules) { rules.allowance = 20; });
    QCoreApplication::processEvents();
    EXPECT_EQ(view.rebuilds(), start + 2);
    EXPECT_EQ(view.tile("Allowance")->value()->text(), "60");
    view.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.rebuilds() == start + 3; }));
    EXPECT_EQ(view.tile("Allowance")->value()->text(), "40");
}

// Removing is at once and for good: the page offers nothing to take it back.
TEST_F(TimeOffViewsTest, PersonLeavePageRemovesTimeOffAtOnceWithoutUndo)
{
    const int year = today().year();
    if (today() <= firstMonday().addDays(1))
        GTEST_SKIP() << "the year's first Monday and Tuesday are not over yet";
    const Absence first = absence(firstMonday(), firstMonday().addDays(1));
    const Absence sick = absence(QDate(year, 3, 2), QDate(year, 3, 2), Absence::Kind::Sick);
    m_store.saveAbsence(acme, ann.login, first);
    m_store.saveAbsence(acme, ann.login, sick);
    PersonLeaveReport page(leaveEnvironment(), acme, ann);
    EXPECT_EQ(page.yearLabel()->text(), QString::number(year));
    EXPECT_EQ(page.tile("Taken")->value()->text(), "2");
    EXPECT_EQ(page.tile("Sick spell")->caption()->text(), "Sick spell");
    EXPECT_EQ(page.absenceRows().size(), 2);
    EXPECT_EQ(page.chart()->months().size(), 12);
    EXPECT_EQ(page.history()->rowCount(), 5);

    page.removeAbsence(first);
    EXPECT_EQ(m_store.personDates(acme, ann.login).absences, QList<Absence>{sick});
    EXPECT_EQ(page.absenceRows().size(), 1);
    for (const QAbstractButton *button : page.findChildren<QAbstractButton *>())
        EXPECT_NE(button->text(), QStringLiteral("Undo")) << "no undo";
    for (const QLabel *label : page.findChildren<QLabel *>())
        EXPECT_FALSE(label->text().startsWith(QStringLiteral("Removed"))) << label->text().toStdString();
    page.stepper()->earlier()->click();
    EXPECT_EQ(page.listHeading()->text(), QStringLiteral("Time off in ") + QString::number(year - 1));
    ASSERT_EQ(page.absenceRows().size(), 1);
    EXPECT_EQ(qobject_cast<QLabel *>(page.absenceRows()[0])->text(), "None recorded.");
}

// The history's columns keep to their figures, 24 points apart, rather than spreading over a
// wide page.
TEST_F(TimeOffViewsTest, PersonLeaveHistoryKeepsItsColumnsTogether)
{
    PersonLeaveReport page(leaveEnvironment(), acme, ann);
    page.resize(1400, 900);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QGridLayout *history = page.history();
    ASSERT_GE(history->columnCount(), 6);
    int widest = 0;
    for (int r = 0; r < history->rowCount(); ++r)
        if (QLayoutItem *item = history->itemAtPosition(r, 0))
            widest = std::max(widest, item->sizeHint().width());
    EXPECT_EQ(history->cellRect(0, 1).left() - history->cellRect(0, 0).left(), widest + 24);
    EXPECT_LT(history->cellRect(0, 5).right(), 700);
}

// A long note keeps to its row's one line, cut at its end, and does not widen the page; the
// history's figures are in the text font (digits of one width), not in the code font.
TEST_F(TimeOffViewsTest, PersonLeaveNoteStaysOnOneLineAndHistoryUsesTheTextFont)
{
    const int year = today().year();
    Absence trip = absence(QDate(year, 1, 1), QDate(year, 1, 1));
    trip.note = QString(u"A very long note about the trip "_qs).repeated(20).trimmed();
    m_store.saveAbsence(acme, ann.login, trip);
    PersonLeaveReport page(leaveEnvironment(), acme, ann);
    page.resize(900, 900);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    ASSERT_EQ(page.absenceRows().size(), 1);
    auto *note = page.absenceRows()[0]->findChild<ClampedText *>(u"absenceNote"_qs);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->fullText(), trip.note);
    EXPECT_TRUE(note->isCut()) << "too long for the row";
    EXPECT_EQ(note->height(), note->heightForWidth(note->width()));
    EXPECT_LT(note->height(), 2 * note->fontMetrics().lineSpacing()) << "one line";
    EXPECT_LE(page.absenceRows()[0]->geometry().right(), page.width()) << "the row keeps to the page";
    EXPECT_LE(page.minimumSizeHint().width(), 900);

    QGridLayout *history = page.history();
    auto *yearCell = qobject_cast<QLabel *>(history->itemAtPosition(1, 0)->widget());
    ASSERT_NE(yearCell, nullptr);
    EXPECT_EQ(yearCell->font().families(), kit::withMonospacedDigits(theme::font(TextStyle::Body)).families());
    EXPECT_EQ(yearCell->font().pointSizeF(), theme::font(TextStyle::Body).pointSizeF());
}

// The page stands in the person's scrolling column; its year and stepper stay at the top as the
// figures and lists scroll under them, and come back to their place at the top.
TEST_F(TimeOffViewsTest, PersonLeaveHeaderStaysAtTheTopOfTheScrollingColumn)
{
    QScrollArea area;
    area.setWidgetResizable(true);
    auto *column = new QWidget;
    auto *stack = new QVBoxLayout(column);
    auto *page = new PersonLeaveReport(leaveEnvironment(), acme, ann, column);
    stack->addWidget(page);
    area.setWidget(column);
    area.resize(900, 300);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    QScrollBar *bar = area.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 200) << "the page is taller than the area";
    QWidget *header = page->header();
    ASSERT_TRUE(qobject_cast<PinnedHeader *>(header));
    ASSERT_TRUE(page->yearLabel()->isVisibleTo(header));
    const auto topInView = [&] { return header->mapTo(area.viewport(), QPoint(0, 0)).y(); };
    const int rest = topInView();

    for (const int scrolled : {150, bar->maximum()}) {
        bar->setValue(scrolled);
        QCoreApplication::processEvents();
        EXPECT_EQ(topInView(), 0) << "scrolled by " << scrolled;
        EXPECT_TRUE(header->isVisible());
    }
    bar->setValue(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(topInView(), rest);
    EXPECT_TRUE(page->isAncestorOf(header)) << "back in its place";
}

TEST_F(TimeOffViewsTest, TheTabPreferenceChoosesTheView)
{
    const auto contentOf = [this] {
        TimeOffPage page(calendarEnvironment(), leaveEnvironment(), acme, {ann, bob});
        return QString::fromLatin1(page.content()->metaObject()->className());
    };
    EXPECT_EQ(contentOf(), "TimeOffCalendarView") << "nothing stored";
    m_preferences.setValue(TimeOffPage::tabKey, QStringLiteral("Allowance"));
    EXPECT_EQ(contentOf(), "LeaveReportView");
    m_preferences.setValue(TimeOffPage::tabKey, QStringLiteral("allowance"));
    EXPECT_EQ(contentOf(), "TimeOffCalendarView") << "a text naming no tab";

    TimeOffPage page(calendarEnvironment(), leaveEnvironment(), acme, {ann, bob});
    // New people in view (a new snapshot) keep the period the user moved to.
    auto *calendar = qobject_cast<TimeOffCalendarView *>(page.content());
    ASSERT_TRUE(calendar);
    calendar->laterButton()->click();
    const QDateTime anchor = calendar->anchor();
    const Person cy{QStringLiteral("cy"), QStringLiteral("Cy"), std::nullopt};
    page.setPeople({cy, ann, bob});
    EXPECT_EQ(calendar->people(), (QList<Person>{ann, bob, cy}));
    EXPECT_EQ(calendar->anchor(), anchor);
    EXPECT_EQ(calendar->personPicker()->count(), 5) << "Everyone, the divider and three people";
    page.tabButton(TimeOffPage::Tab::Allowance)->click();
    EXPECT_EQ(m_preferences.get<QString>(TimeOffPage::tabKey), "Allowance");
    EXPECT_TRUE(qobject_cast<LeaveReportView *>(page.content()));
}

TEST_F(TimeOffViewsTest, EachTabsTitleAndControlsStandInThePagesToolbarAboveWhatScrolls)
{
    TimeOffPage page(calendarEnvironment(), leaveEnvironment(), acme, {ann, bob});
    page.resize(1200, 500);
    static_cast<QWidget &>(page).show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const auto inToolbar = [&page](const QWidget *widget) { return widget && page.toolbar()->isAncestorOf(widget); };
    const auto scrolls = [](const QWidget *widget) {
        for (const QWidget *w = widget; w; w = w->parentWidget())
            if (qobject_cast<const QAbstractScrollArea *>(w))
                return true;
        return false;
    };
    struct Case
    {
        TimeOffPage::Tab tab;
        std::function<std::pair<QLabel *, QWidget *>(QWidget *)> items;
    };
    const QList<Case> cases{
        {TimeOffPage::Tab::Calendar,
         [](QWidget *content) -> std::pair<QLabel *, QWidget *> {
             auto *calendar = qobject_cast<TimeOffCalendarView *>(content);
             return {calendar ? calendar->rangeTitle() : nullptr, calendar ? calendar->controls() : nullptr};
         }},
        {TimeOffPage::Tab::Allowance,
         [](QWidget *content) -> std::pair<QLabel *, QWidget *> {
             auto *report = qobject_cast<LeaveReportView *>(content);
             return {report ? report->yearTitle() : nullptr, report ? report->stepper() : nullptr};
         }},
        {TimeOffPage::Tab::Calendar, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(TimeOffPage::tabName(c.tab).toStdString());
        page.tabButton(c.tab)->click();
        QApplication::processEvents();
        const auto [title, controls] = c.items ? c.items(page.content()) : cases[0].items(page.content());
        ASSERT_TRUE(title && controls);
        EXPECT_TRUE(inToolbar(title));
        EXPECT_TRUE(inToolbar(controls));
        EXPECT_TRUE(title->isVisible());
        EXPECT_TRUE(controls->isVisible());
        EXPECT_FALSE(scrolls(page.toolbar())) << "the toolbar does not scroll with the tab";
        EXPECT_LT(page.toolbar()->geometry().bottom(), page.content()->geometry().top());
        EXPECT_FALSE(title->text().isEmpty());
        // The leaving tab's items went with it: the toolbar holds one title and one group of controls.
        QApplication::processEvents();
        EXPECT_EQ(page.toolbar()->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    }
    // The calendar's controls still work from the toolbar.
    auto *calendar = qobject_cast<TimeOffCalendarView *>(page.content());
    ASSERT_TRUE(calendar);
    const QString before = calendar->rangeTitle()->text();
    calendar->laterButton()->click();
    EXPECT_NE(calendar->rangeTitle()->text(), before);
}

TEST_F(TimeOffViewsTest, TheAddButtonShowsItsWholeTitleInTheToolbarOfASmallWindow)
{
    // The page's width in a 1280 and a 1600 point window beside the sidebar, on each scale a day
    // is picked on.
    struct Case
    {
        int width;
        CalendarScale scale;
    };
    for (const Case c : {Case{1024, CalendarScale::Month}, Case{1024, CalendarScale::Week}, Case{1344, CalendarScale::Month},
                         Case{1344, CalendarScale::Week}}) {
        SCOPED_TRACE(testing::Message() << c.width << " " << teamcalendar::scaleName(c.scale).toStdString());
        TimeOffPage page(calendarEnvironment(), leaveEnvironment(), acme, {ann, bob});
        page.resize(c.width, 700);
        static_cast<QWidget &>(page).show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        auto *calendar = qobject_cast<TimeOffCalendarView *>(page.content());
        ASSERT_TRUE(calendar);
        calendar->setScale(c.scale);
        calendar->pickDay(day(dates::localDate(calendar->frame().range.first, m_zone).addDays(2)), std::nullopt, false);
        // The new title's room is found in one turn and the toolbar laid out for it in the next.
        QApplication::processEvents();
        QApplication::processEvents();

        QPushButton *add = calendar->addButton();
        ASSERT_TRUE(add->text().startsWith(QStringLiteral("Add Time Off on "))) << qPrintable(add->text());
        EXPECT_GE(add->width(), add->sizeHint().width()) << "the title is cut";
        // Every control stands inside the toolbar, the bank holidays at least as their flag.
        const QRect controls(calendar->controls()->mapTo(page.toolbar(), QPoint()), calendar->controls()->size());
        EXPECT_TRUE(page.toolbar()->rect().contains(controls));
        EXPECT_GE(calendar->holidaysButton()->width(), calendar->holidaysButton()->minimumSizeHint().width());
        // Short of room the title is cut, not dropped, and shows whole on hover.
        const QString shown = calendar->holidaysTitleShown();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Bank"))) << qPrintable(shown);
        // The hover says what the button is for, under the whole title while it is cut, whichever
        // of the resize and the help came last.
        const QString help = calendar->holidaysButton()->isEnabled()
            ? QStringLiteral("Which regions' bank holidays to show")
            : QStringLiteral("Set a bank holiday region in Settings > Working week");
        if (shown != QStringLiteral("Bank Holidays")) {
            EXPECT_TRUE(shown.endsWith(u'…')) << qPrintable(shown);
            EXPECT_EQ(calendar->holidaysButton()->toolTip(), QStringLiteral("Bank Holidays\n") + help);
        } else {
            EXPECT_EQ(calendar->holidaysButton()->toolTip(), help);
        }
        if (c.width > 1280) {
            EXPECT_GE(calendar->holidaysButton()->width(), calendar->holidaysButton()->sizeHint().width())
                << "with room, the bank holidays keep their text";
        }
        EXPECT_GE(calendar->laterButton()->width(), calendar->laterButton()->sizeHint().width());
    }
}

TEST_F(TimeOffViewsTest, BackOnTheCalendarTabTheSameCalendarStartsAfresh)
{
    m_preferences.setValue(TimeOffPage::tabKey, QStringLiteral("Calendar"));
    m_store.update(acme, ann.login, [&](PersonDates &dates) { dates.absences = {absence(today(), today())}; });
    TimeOffPage page(calendarEnvironment(), leaveEnvironment(), acme, {ann, bob});
    page.resize(1200, 700);
    static_cast<QWidget &>(page).show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const QPointer<TimeOffCalendarView> calendar = qobject_cast<TimeOffCalendarView *>(page.content());
    ASSERT_TRUE(calendar);
    const QPointer<CalendarCanvas> canvas = calendar->canvas();
    const QDateTime start = calendar->anchor();
    const QString title = calendar->rangeTitle()->text();
    // What the user did on it: another period, one person, a day picked.
    calendar->laterButton()->click();
    calendar->setFocusedPerson(ann.login);
    calendar->pickDay(calendar->anchor(), std::nullopt, false);
    ASSERT_NE(calendar->rangeTitle()->text(), title);

    page.tabButton(TimeOffPage::Tab::Allowance)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(qobject_cast<LeaveReportView *>(page.content()));
    // Someone's time off changes while the allowance tab is in front.
    m_store.update(acme, bob.login, [&](PersonDates &dates) { dates.absences = {absence(today(), today())}; });
    page.tabButton(TimeOffPage::Tab::Calendar)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();

    ASSERT_TRUE(calendar) << "the calendar is kept, not made again";
    EXPECT_EQ(page.content(), calendar.data());
    EXPECT_EQ(calendar->canvas(), canvas.data());
    EXPECT_TRUE(calendar->isVisible());
    EXPECT_EQ(calendar->anchor(), start) << "today's period, as a new calendar";
    EXPECT_EQ(calendar->rangeTitle()->text(), title);
    EXPECT_FALSE(calendar->focus().has_value());
    EXPECT_EQ(calendar->personPicker()->currentIndex(), 0) << "Everyone";
    EXPECT_TRUE(calendar->pick() == DayPick{});
    QStringList logins;
    for (const auto &[span, rect] : calendar->canvas()->bars())
        logins.append(span.person.login);
    logins.sort();
    EXPECT_EQ(logins, (QStringList{ann.login, bob.login})) << "the change made while hidden shows";
    EXPECT_EQ(page.toolbar()->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

TEST_F(TimeOffViewsTest, TheCalendarPaintsWhatIsUnchangedFromWhatItKeptAndWhatChangedAfresh)
{
    m_store.update(acme, ann.login, [&](PersonDates &dates) { dates.absences = {absence(today(), today())}; });
    const auto made = [this](TimeOffCalendarView &view) {
        view.resize(1000, 700);
        view.show();
        return QTest::qWaitForWindowExposed(&view);
    };
    TimeOffCalendarView view(calendarEnvironment(), acme, {ann, bob});
    ASSERT_TRUE(made(view));
    CalendarCanvas *canvas = view.canvas();
    const QImage first = canvas->grab().toImage();
    const int drawn = canvas->tilesDrawn();
    ASSERT_GT(drawn, 0);
    EXPECT_EQ(canvas->grab().toImage(), first);
    EXPECT_EQ(canvas->tilesDrawn(), drawn) << "nothing changed: nothing drawn again";

    const QRectF day = canvas->dayRect(view.anchor());
    ASSERT_FALSE(day.isEmpty());
    view.pickDay(view.anchor(), std::nullopt, false);
    const QImage picked = canvas->grab().toImage();
    EXPECT_GT(canvas->tilesDrawn(), drawn);
    EXPECT_NE(picked, first) << "the pick shows";
    m_store.update(acme, bob.login, [&](PersonDates &dates) { dates.absences = {absence(today(), today())}; });
    const QImage more = canvas->grab().toImage();
    EXPECT_NE(more, picked) << "a new bar shows";

    // What it shows is what a calendar made now shows.
    TimeOffCalendarView other(calendarEnvironment(), acme, {ann, bob});
    other.pickDay(view.anchor(), std::nullopt, false);
    ASSERT_TRUE(made(other));
    EXPECT_EQ(other.canvas()->grab().toImage(), more);
}

// On the week scale a person's days off are shaded faintly: the quaternary colour at a third of
// its own opacity, close to the working days' background, not a dark grey.
TEST_F(TimeOffViewsTest, TheWeekShadesDaysOffFaintly)
{
    TimeOffCalendarView view(calendarEnvironment(), acme, {bob});
    ASSERT_TRUE(shownAt(view, CalendarScale::Week, QSize(1000, 500)));
    CalendarCanvas *canvas = view.canvas();
    std::optional<QRectF> saturday, wednesday;
    for (int offset = -6; offset <= 6; ++offset) {
        const QDateTime day = view.anchor().addDays(offset);
        const QRectF rect = canvas->dayRect(day, bob.login);
        if (rect.isEmpty())
            continue;
        if (day.date().dayOfWeek() == Qt::Saturday)
            saturday = rect;
        else if (day.date().dayOfWeek() == Qt::Wednesday)
            wednesday = rect;
    }
    ASSERT_TRUE(saturday && wednesday);
    const QImage shot = canvas->grab().toImage();
    // A corner of each cell, clear of marks and bars.
    const QColor off = shot.pixelColor((saturday->topLeft() + QPointF(4, 4)).toPoint());
    const QColor working = shot.pixelColor((wednesday->topLeft() + QPointF(4, 4)).toPoint());
    EXPECT_LT(off.lightness(), working.lightness()) << "a day off is shaded";
    EXPECT_LT(working.lightness() - off.lightness(), 25) << "faintly";
}

// The month's weeks stand in one outline with rounded corners: the grid's corner is left clear,
// while its edge is stroked.
TEST_F(TimeOffViewsTest, TheMonthsGridIsOutlinedWithRoundedCorners)
{
    TimeOffCalendarView view(calendarEnvironment(), acme, {ann});
    ASSERT_TRUE(shownAt(view, CalendarScale::Month, QSize(1000, 700)));
    CalendarCanvas *canvas = view.canvas();
    QRectF grid;
    for (int offset = -45; offset <= 45; ++offset)
        grid = grid.united(canvas->dayRect(view.anchor().addDays(offset)));
    ASSERT_FALSE(grid.isEmpty());
    const QImage shot = canvas->grab().toImage();
    const QColor corner = shot.pixelColor(grid.topLeft().toPoint());
    const QColor edge = shot.pixelColor(QPointF(grid.left(), grid.center().y()).toPoint());
    const QColor inside = shot.pixelColor((grid.center() + QPointF(0, 7)).toPoint());
    const QColor outside = shot.pixelColor(QPointF(grid.left() + 2, 2).toPoint());
    EXPECT_EQ(corner, outside) << "the corner is rounded off";
    EXPECT_NE(edge, corner) << "the edge is stroked";
    EXPECT_LT(edge.lightness(), inside.lightness());
}

// Today's ring on the year scale runs inside the cell's edge: the gap beside the cell stays as
// clear as beside any other day.
TEST_F(TimeOffViewsTest, TodaysRingStaysInsideItsDay)
{
    // A day of its own, not the clock's: the cells beside today and beside the day it is compared
    // with must look alike (both ordinary weekdays in the same column, no weekend or bank holiday).
    const QDate now(2026, 6, 17);
    const QDate other = now.addDays(-7);
    CalendarEnvironment environment = calendarEnvironment();
    environment.now = [this, now] { return day(now).addSecs(12 * 3600); };
    TimeOffCalendarView view(environment, acme, {ann});
    ASSERT_TRUE(shownAt(view, CalendarScale::Year, QSize(1000, 700)));
    CalendarCanvas *canvas = view.canvas();
    const QRectF mine = canvas->dayRect(day(now));
    const QRectF theirs = canvas->dayRect(day(other));
    ASSERT_FALSE(mine.isEmpty());
    ASSERT_FALSE(theirs.isEmpty());
    const QImage shot = canvas->grab().toImage();
    const auto besideLeft = [&shot](const QRectF &cell) {
        return shot.pixelColor(int(std::floor(cell.left() - 0.5)), int(cell.center().y()));
    };
    EXPECT_NE(shot.pixelColor(int(mine.left() + 0.5), int(mine.center().y())),
              shot.pixelColor(int(theirs.left() + 0.5), int(theirs.center().y())))
        << "the ring shows inside the edge";
    EXPECT_EQ(besideLeft(mine), besideLeft(theirs));
}

// On the year scale a picked day is ringed on its own month's card only, not where the next
// month's card shows it faintly to fill its first week.
TEST_F(TimeOffViewsTest, TheYearRingsAPickOnlyOnItsOwnMonth)
{
    TimeOffCalendarView view(calendarEnvironment(), acme, {ann});
    ASSERT_TRUE(shownAt(view, CalendarScale::Year, QSize(1000, 700)));
    CalendarCanvas *canvas = view.canvas();
    // A month whose 1st falls mid-week, so the day before it is drawn faintly beside it.
    const int year = view.anchor().date().year();
    QDate first(year, 2, 1);
    while (first.dayOfWeek() == Qt::Monday || first.dayOfWeek() == Qt::Sunday)
        first = first.addMonths(1);
    const QDate picked = first.addDays(-1);
    const QRectF firstRect = canvas->dayRect(day(first));
    const QRectF second = canvas->dayRect(day(first.addDays(1)));
    const QRectF own = canvas->dayRect(day(picked));
    ASSERT_FALSE(firstRect.isEmpty());
    ASSERT_FALSE(own.isEmpty());
    ASSERT_EQ(second.top(), firstRect.top());
    const QRectF faint = firstRect.translated(firstRect.left() - second.left(), 0);
    ASSERT_FALSE(faint.intersects(own)) << "the faint copy is on the next month's card";

    const auto ringAt = [](const QImage &shot, const QRectF &cell) {
        return shot.pixelColor(int(cell.left() + 1.5), int(cell.center().y()));
    };
    const QImage before = canvas->grab().toImage();
    view.pickDay(day(picked), std::nullopt, false);
    ASSERT_TRUE(view.pick().range());
    const QImage after = canvas->grab().toImage();
    EXPECT_NE(ringAt(after, own), ringAt(before, own)) << "the month's own day is ringed";
    EXPECT_EQ(ringAt(after, faint), ringAt(before, faint)) << "its faint copy is not";
}

// Today's faint copy on the next month's card is no more ringed than a picked day's is.
TEST_F(TimeOffViewsTest, TheYearRingsTodayOnlyOnItsOwnMonth)
{
    // 31 July 2025 is a Thursday: August's card draws it faintly before its Friday the 1st.
    const QDate lastOfJuly(2025, 7, 31);
    const QDate first = lastOfJuly.addDays(1);
    const auto shot = [&](QDate today, QRectF *own, QRectF *faint) {
        CalendarEnvironment environment = calendarEnvironment();
        environment.now = [this, today] { return day(today).addSecs(12 * 3600); };
        TimeOffCalendarView view(environment, acme, {ann});
        EXPECT_TRUE(shownAt(view, CalendarScale::Year, QSize(1000, 700)));
        EXPECT_EQ(view.anchor(), day(today));
        CalendarCanvas *canvas = view.canvas();
        const QRectF firstRect = canvas->dayRect(day(first));
        const QRectF second = canvas->dayRect(day(first.addDays(1)));
        *own = canvas->dayRect(day(lastOfJuly));
        EXPECT_EQ(second.top(), firstRect.top());
        *faint = firstRect.translated(firstRect.left() - second.left(), 0);
        return canvas->grab().toImage();
    };
    QRectF own, faint;
    const QImage ringed = shot(lastOfJuly, &own, &faint);
    QRectF ownBefore, faintBefore;
    const QImage plain = shot(lastOfJuly.addDays(-10), &ownBefore, &faintBefore);
    ASSERT_FALSE(own.isEmpty());
    ASSERT_EQ(own, ownBefore);
    ASSERT_EQ(faint, faintBefore);
    ASSERT_FALSE(faint.intersects(own)) << "the faint copy is on the next month's card";

    // A one-point ring inside the edge: the cell's first three pixel columns at mid-height.
    const auto ringAt = [](const QImage &image, const QRectF &cell) {
        QList<QRgb> strip;
        for (int x = int(cell.left()); x < int(cell.left()) + 3; ++x)
            strip.append(image.pixel(x, int(cell.center().y())));
        return strip;
    };
    EXPECT_NE(ringAt(ringed, own), ringAt(plain, own)) << "the month's own day is ringed";
    EXPECT_EQ(ringAt(ringed, faint), ringAt(plain, faint)) << "its faint copy is not";
}

// The person picker of a large organisation drops down a list that scrolls, not a popup as tall
// as the screen.
TEST_F(TimeOffViewsTest, ThePersonPickerOfManyPeopleOpensAShortList)
{
    QList<Person> people;
    for (int i = 0; i < 60; ++i)
        people.append(Person{QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')),
                             QStringLiteral("Someone with a rather long name %1").arg(i), std::nullopt});
    TimeOffCalendarView view(calendarEnvironment(), acme, people);
    view.resize(1200, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QComboBox *picker = view.personPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_GT(picker->count(), 60);
    picker->showPopup();
    QWidget *list = picker->view()->window();
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }));
    EXPECT_LE(list->height(), 16 * picker->view()->sizeHintForRow(2) + 12) << "fifteen rows, then it scrolls";
    EXPECT_GE(list->width(), picker->view()->sizeHintForColumn(0)) << "as wide as the longest name, beyond the box";
    picker->hidePopup();
}

// A week of many people is far taller than the window: what a turn of the wheel or End brings into
// sight was drawn ahead while the window was idle, and a paint of the window after a scroll draws
// again nothing it drew before.
TEST_F(TimeOffViewsTest, AScrollFindsItsTilesDrawnAheadAndDrawsNoneAgain)
{
    QList<Person> people;
    for (int i = 0; i < 60; ++i)
        people.append(Person{QStringLiteral("p%1").arg(i, 2, 10, QChar(u'0')), QStringLiteral("Person %1").arg(i), std::nullopt});
    TimeOffCalendarView view(calendarEnvironment(), acme, people);
    ASSERT_TRUE(shownAt(view, CalendarScale::Week, QSize(1000, 500)));
    CalendarCanvas *canvas = view.canvas();
    auto *area = view.findChild<QScrollArea *>();
    ASSERT_NE(area, nullptr);
    QScrollBar *bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 4 * area->viewport()->height()) << "many screens of people";
    // The window paints what a turn left to draw, as the platform asks it to.
    const auto painted = [&view] {
        QCoreApplication::sendPostedEvents();
        QEvent paint(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(view.windowHandle(), &paint);
    };
    const auto wheel = [area] {
        const QPointF at(area->viewport()->width() / 2.0, area->viewport()->height() / 2.0);
        QWheelEvent step(at, area->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(area->viewport(), &step);
    };
    struct Case
    {
        const char *what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"a turn of the wheel", wheel},
        {"another", wheel},
        {"End", [area] { QTest::keyClick(area->viewport(), Qt::Key_End); }},
        {"a turn of the wheel up at the end", [area] {
             const QPointF at(area->viewport()->width() / 2.0, area->viewport()->height() / 2.0);
             QWheelEvent step(at, area->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
             QCoreApplication::sendEvent(area->viewport(), &step);
         }},
        {"Home", [area] { QTest::keyClick(area->viewport(), Qt::Key_Home); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QTest::qWaitFor([canvas] { return canvas->isDrawnAhead(); })) << "the window idle: drawn ahead";
        const int before = bar->value();
        const int drawn = canvas->tilesDrawn();
        c.act();
        painted();
        ASSERT_NE(bar->value(), before) << "it scrolled";
        EXPECT_EQ(canvas->tilesDrawn(), drawn) << "what came into sight was drawn ahead";
        view.repaint();
        EXPECT_EQ(canvas->tilesDrawn(), drawn) << "the window painted again: nothing in sight drawn again";
    }
}

TEST_F(TimeOffViewsTest, APersonsCalendarHasItsTitleAndControlsInAPinnedHeader)
{
    TimeOffCalendarView view(calendarEnvironment(), acme, {}, ann);
    view.resize(1000, 500);
    view.show();
    auto *header = qobject_cast<PinnedHeader *>(view.header());
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(header->isAncestorOf(view.rangeTitle()));
    EXPECT_TRUE(header->isAncestorOf(view.controls()));
    EXPECT_EQ(view.personPicker(), nullptr) << "one person: no one to pick";
    QStringList texts;
    for (const QLabel *label : header->findChildren<QLabel *>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains(QStringLiteral("Time off")));
}

TEST_F(TimeOffViewsTest, APickedRunIsAddedForThePersonChosen)
{
    TimeOffCalendarView view(calendarEnvironment(), acme, {bob, ann});
    view.resize(1000, 800);
    view.show();
    ASSERT_EQ(view.scale(), CalendarScale::Month);
    // The second week's Friday to the Monday after, both in this month's grid.
    const QDate gridStart = dates::localDate(view.frame().range.first, m_zone);
    const QDate friday = gridStart.addDays(11);
    const QDate monday = gridStart.addDays(14);
    click(view.canvas(), view.canvas()->dayRect(day(friday)));
    EXPECT_EQ(view.pick().range(), std::pair(day(friday), day(friday)));
    click(view.canvas(), view.canvas()->dayRect(day(monday)), Qt::ShiftModifier);
    EXPECT_EQ(view.addButton()->text(), QStringLiteral("Add Time Off (4 days)"));
    EXPECT_FALSE(view.addButton()->icon().isNull()) << "the plus symbol beside the title";

    view.addButton()->click();
    auto *sheet = qobject_cast<AbsenceSheet *>(view.openSheet());
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(view.adding());
    EXPECT_EQ(view.adding()->person.login, "ann") << "the first by name";
    EXPECT_EQ(m_choosable, (QList<Person>{ann, bob}));
    sheet->save();
    EXPECT_FALSE(view.adding()) << "saving closes the sheet, and its record with it";
    const QList<Absence> saved = m_store.personDates(acme, ann.login).absences;
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(dates::localDate(saved[0].start, m_zone), friday);
    EXPECT_EQ(dates::localDate(saved[0].end, m_zone), monday);
    EXPECT_TRUE(view.pick().range()) << "adding leaves the pick";

    // The new time off is drawn as bars: one in each week it touches.
    const QList<std::pair<TimeOffSpan, QRectF>> bars = view.canvas()->bars();
    ASSERT_EQ(bars.size(), 2);
    EXPECT_TRUE(bars[0].first.continuesAfter);
    EXPECT_TRUE(bars[1].first.continuesBefore);
    // The day number's corner tells who is off; the bar over the day tells its absence.
    const QRectF mondayCell = view.canvas()->dayRect(day(monday));
    EXPECT_TRUE(view.canvas()->helpAt(mondayCell.topLeft() + QPointF(4, 4)).endsWith(QStringLiteral("\nAnn: holiday")))
        << view.canvas()->helpAt(mondayCell.topLeft() + QPointF(4, 4)).toStdString();
    EXPECT_TRUE(view.canvas()->helpAt(bars[1].second.center()).startsWith(QStringLiteral("Ann: Holiday\n")));

    // Escape where the days were clicked clears the pick; so does a change of scale.
    QTest::keyClick(view.canvas(), Qt::Key_Escape);
    EXPECT_FALSE(view.pick().range());
}

TEST_F(TimeOffViewsTest, APickedFridayAndSaturdayBookNoDayAfterThem)
{
    // The pick holds one working day for a Monday-to-Friday week and none for a Monday-to-Wednesday
    // one: either way nothing past the Saturday is booked.
    struct Case
    {
        const char *name;
        QList<int> days;
        bool warns;
    };
    for (const Case &c : {Case{"Monday to Friday", {2, 3, 4, 5, 6}, false}, Case{"Monday to Wednesday", {2, 3, 4}, true}}) {
        SCOPED_TRACE(c.name);
        m_store.update(acme, ann.login, [&c](PersonDates &dates) {
            dates.absences.clear();
            WorkWeek week;
            week.days = QSet<int>(c.days.cbegin(), c.days.cend());
            peopledates::setWorkWeek(dates, week);
        });
        TimeOffCalendarView view(calendarEnvironment(), acme, {bob, ann});
        view.resize(1000, 800);
        view.show();
        ASSERT_EQ(view.scale(), CalendarScale::Month);
        const QDate gridStart = dates::localDate(view.frame().range.first, m_zone);
        const QDate friday = gridStart.addDays(11);
        ASSERT_EQ(friday.dayOfWeek(), 5);
        click(view.canvas(), view.canvas()->dayRect(day(friday)));
        click(view.canvas(), view.canvas()->dayRect(day(friday.addDays(1))), Qt::ShiftModifier);
        EXPECT_EQ(view.addButton()->text(), QStringLiteral("Add Time Off (2 days)"));

        view.addButton()->click();
        auto *sheet = qobject_cast<AbsenceSheet *>(view.openSheet());
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->lengthChoice()->currentText(), u"Full day");
        EXPECT_EQ(sheet->firstDay()->date(), friday);
        EXPECT_EQ(sheet->warning()->isHidden(), !c.warns);
        sheet->save();
        const QList<Absence> saved = m_store.personDates(acme, ann.login).absences;
        ASSERT_EQ(saved.size(), 1);
        EXPECT_EQ(dates::localDate(saved[0].start, m_zone), friday);
        EXPECT_EQ(dates::localDate(saved[0].end, m_zone), friday);
    }
}

TEST_F(TimeOffViewsTest, EscapeClearsThePickedDaysBeforeTheWindowsEscapeShortcut)
{
    // Inside a main window, whose page stack closes a drawer or goes back on Escape.
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *view = new TimeOffCalendarView(calendarEnvironment(), acme, {bob, ann}, std::nullopt, &window);
    column->addWidget(view);
    int windowEscapes = 0;
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, &window, [&] { ++windowEscapes; });
    window.resize(1000, 800);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const QDate gridStart = dates::localDate(view->frame().range.first, m_zone);
    click(view->canvas(), view->canvas()->dayRect(day(gridStart.addDays(11))));
    ASSERT_TRUE(view->pick().range());
    view->canvas()->setFocus();

    QTest::keyClick(view->canvas(), Qt::Key_Escape);
    EXPECT_FALSE(view->pick().range()) << "the picked days are cleared";
    EXPECT_EQ(windowEscapes, 0);
    // With nothing picked, Escape is the window's again.
    QTest::keyClick(view->canvas(), Qt::Key_Escape);
    EXPECT_EQ(windowEscapes, 1);
}

TEST_F(TimeOffViewsTest, ABarsMenuApprovesAndRemovesAtOnceWithoutUndo)
{
    const QDate anchor = today();
    Absence requested = absence(anchor, anchor);
    requested.approval = Absence::Approval::Requested;
    m_store.saveAbsence(acme, bob.login, requested);
    TimeOffCalendarView view(calendarEnvironment(), acme, {bob, ann});
    view.resize(1000, 800);
    view.show();
    const QString id = bob.login + u' ' + requested.id.toString(QUuid::WithoutBraces).toUpper();
    const QRectF bar = view.canvas()->barRect(id);
    ASSERT_FALSE(bar.isEmpty());
    {
        std::unique_ptr<QMenu> menu = view.canvas()->menuAt(bar.center());
        ASSERT_TRUE(menu);
        QStringList titles;
        for (QAction *action : menu->actions())
            if (!action->isSeparator())
                titles.append(action->text());
        EXPECT_EQ(titles, (QStringList{"Edit", "Approve", "Remove", "Dates and Time Off"}));
        menu->actions()[1]->trigger();
    }
    EXPECT_FALSE(m_store.personDates(acme, bob.login).absences[0].approval);
    {
        std::unique_ptr<QMenu> menu = view.canvas()->menuAt(bar.center());
        ASSERT_EQ(menu->actions()[1]->text(), "Remove");
        menu->actions()[1]->trigger();
    }
    EXPECT_TRUE(m_store.personDates(acme, bob.login).absences.isEmpty());
    EXPECT_TRUE(view.canvas()->bars().isEmpty());
    for (const QAbstractButton *button : view.findChildren<QAbstractButton *>())
        EXPECT_NE(button->text(), QStringLiteral("Undo")) << "no undo";
    for (const QLabel *label : view.findChildren<QLabel *>())
        EXPECT_FALSE(label->text().startsWith(QStringLiteral("Removed"))) << label->text().toStdString();

    // Put it back through the store to go on with a bar to click.
    m_store.saveAbsence(acme, bob.login, requested);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.canvas()->barRect(id).isEmpty(); }));

    // A click on the bar opens it for editing, with nobody else to choose.
    click(view.canvas(), view.canvas()->barRect(id));
    ASSERT_TRUE(view.adding());
    EXPECT_FALSE(view.adding()->choosable);
    EXPECT_TRUE(m_choosable.isEmpty());
    EXPECT_EQ(view.adding()->absence.id, requested.id);
    auto *editing = qobject_cast<QDialog *>(view.openSheet());
    ASSERT_TRUE(editing);
    editing->reject();
    EXPECT_FALSE(view.adding()) << "cancelling ends the record too";
}

TEST_F(TimeOffViewsTest, TheBankHolidaysMenuHidesRegions)
{
    m_configs.updateSlice<WorkWeekSettings>(acme, [](WorkWeekSettings &s) {
        WorkWeek week;
        week.holidays = BankHolidayRegion{QStringLiteral("GB"), QStringLiteral("GB-SCT")};
        s.workWeek = week;
    });
    m_store.setHolidayRegion(acme, bob.login, BankHolidayRegion{QStringLiteral("GB"), QStringLiteral("GB-ENG")});
    TimeOffCalendarView view(calendarEnvironment(), acme, {bob, ann});
    EXPECT_TRUE(view.holidaysButton()->isEnabled());
    Q_EMIT view.holidaysMenu()->aboutToShow();
    QStringList titles;
    for (QAction *action : view.holidaysMenu()->actions())
        if (!action->isSeparator())
            titles.append(action->text());
    EXPECT_EQ(titles, (QStringList{"England", "Scotland", "Show All", "Show None"}));
    view.holidaysMenu()->actions()[1]->toggle();
    EXPECT_EQ(m_preferences.get<QString>(teamcalendar::hiddenRegionsKey), "GB-SCT");
    view.holidaysMenu()->actions()[4]->trigger(); // Show None
    EXPECT_EQ(m_preferences.get<QString>(teamcalendar::hiddenRegionsKey), "GB-ENG,GB-SCT");
    EXPECT_FALSE(view.isRegionShown(BankHolidayRegion{QStringLiteral("GB"), QStringLiteral("GB-ENG")}));
    view.holidaysMenu()->actions()[3]->trigger(); // Show All
    EXPECT_TRUE(m_preferences.get<QString>(teamcalendar::hiddenRegionsKey).isEmpty());
}

TEST_F(TimeOffViewsTest, ScalesNavigationAndWeekRows)
{
    m_preferences.setValue(teamcalendar::scaleKey, QStringLiteral("Year"));
    TimeOffCalendarView view(calendarEnvironment(), acme, {bob, ann});
    view.resize(1000, 800);
    view.show();
    EXPECT_EQ(view.scale(), CalendarScale::Year);
    EXPECT_EQ(view.rangeTitle()->text(), QString::number(today().year()));
    view.laterButton()->click();
    EXPECT_EQ(view.rangeTitle()->text(), QString::number(today().year() + 1));
    view.todayButton()->click();
    // A double click on a day opens its week, and the scale is remembered.
    const QRectF cell = view.canvas()->dayRect(day(today()));
    ASSERT_FALSE(cell.isEmpty());
    QTest::mouseDClick(view.canvas(), Qt::LeftButton, {}, cell.center().toPoint());
    EXPECT_EQ(view.scale(), CalendarScale::Week);
    EXPECT_EQ(m_preferences.get<QString>(teamcalendar::scaleKey), "Week");
    ASSERT_EQ(view.frame().rows.size(), 2);
    EXPECT_EQ(view.frame().rows[0].first.login, "ann");
    // On a person's row, a pick belongs to that row.
    const QRectF annDay = view.canvas()->dayRect(day(today()), ann.login);
    click(view.canvas(), annDay);
    EXPECT_EQ(view.pick().person, ann.login);
    const QString on = QLocale().toString(today(), QStringLiteral("d MMM"));
    {
        std::unique_ptr<QMenu> menu = view.canvas()->menuAt(view.canvas()->dayRect(day(today()), ann.login).center());
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Add Time Off for Ann on ") + on);
        std::unique_ptr<QMenu> other = view.canvas()->menuAt(view.canvas()->dayRect(day(today()), bob.login).center());
        ASSERT_TRUE(other);
        EXPECT_EQ(other->actions()[0]->text(), QStringLiteral("Add Time Off for Bob")) << "another row's pick is not Bob's";
        EXPECT_EQ(other->actions()[1]->text(), QStringLiteral("Dates and Time Off"));
    }
    // A double click on a person's day adds time off for that day and person.
    QTest::mouseDClick(view.canvas(), Qt::LeftButton, {}, view.canvas()->dayRect(day(today()), bob.login).center().toPoint());
    ASSERT_TRUE(view.adding());
    EXPECT_EQ(view.adding()->person.login, bob.login);
    EXPECT_EQ(view.adding()->absence.start, day(today()));
    // A double click inside the row's picked run adds the whole run: the first click of it waits
    // out the double-click interval and never lands.
    const QDate monday = dates::localDate(view.frame().range.first, m_zone);
    click(view.canvas(), view.canvas()->dayRect(day(monday), bob.login));
    click(view.canvas(), view.canvas()->dayRect(day(monday.addDays(2)), bob.login), Qt::ShiftModifier);
    const QPoint inside = view.canvas()->dayRect(day(monday.addDays(1)), bob.login).center().toPoint();
    QTest::mouseClick(view.canvas(), Qt::LeftButton, {}, inside);
    QTest::mouseDClick(view.canvas(), Qt::LeftButton, {}, inside);
    EXPECT_FALSE(view.canvas()->hasPendingClick()) << "the double click took the single one back";
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    EXPECT_EQ(view.pick().range(), std::pair(day(monday), day(monday.addDays(2)))) << "the run is kept";
    EXPECT_EQ(view.adding()->absence.start, day(monday));
    EXPECT_EQ(view.adding()->absence.end, day(monday.addDays(2)));

    view.scaleButton(CalendarScale::Week)->click();
    EXPECT_TRUE(view.pick().range()) << "pressing the scale shown changes nothing";
    view.scaleButton(CalendarScale::Month)->click();
    EXPECT_FALSE(view.pick().range()) << "a change of scale clears the pick";

    // The person picker shows one person.
    view.personPicker()->setCurrentIndex(view.personPicker()->findData(bob.login));
    Q_EMIT view.personPicker()->activated(view.personPicker()->currentIndex());
    EXPECT_EQ(view.shownPeople(), QList<Person>{bob});
    EXPECT_FALSE(view.holidaysButton()->isEnabled()) << "no region anywhere";

    // Bob leaves: the focus stays on him, so no one shows and the picker names no one (not
    // "Everyone") until "Everyone" is chosen; adding still works from the people there are.
    view.setPeople({ann});
    EXPECT_TRUE(view.shownPeople().isEmpty());
    EXPECT_EQ(view.personPicker()->currentIndex(), -1);
    EXPECT_TRUE(view.addButton()->isEnabled());
    view.personPicker()->setCurrentIndex(0);
    Q_EMIT view.personPicker()->activated(0);
    EXPECT_EQ(view.shownPeople(), QList<Person>{ann});
    EXPECT_EQ(view.personPicker()->currentText(), QStringLiteral("Everyone"));
}


// A week of many people is far taller than the window: a paint of what is in sight draws only
// those rows, and asks for none of the other people's pictures.
// The pictures of many people arrive one by one as the calendar is first shown: each arrival
// draws again only the tiles that showed its person's placeholder, a turn later, and keeps the rest.
TEST_F(TimeOffViewsTest, APictureArrivingDrawsAgainOnlyTheTilesThatWaitedForIt)
{
    QImage red(40, 40, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(red.save(&buffer, "PNG"));
    StubServer server;
    ASSERT_TRUE(server.isListening());
    // The first person's picture comes; the others' fail, which draws nothing again.
    server.setResponder([png](const StubServer::Request &request) {
        if (request.target.endsWith("/p00"))
            return StubServer::Reply{200, {{"Content-Type", "image/png"}}, png};
        return StubServer::Reply{404, {}, {}};
    });
    server.hold();
    QList<Person> people;
    for (int i = 0; i < 60; ++i) {
        const QString login = QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0'));
        people.append(Person{login, login, LazyUrl(server.url(QStringLiteral("/avatars/") + login))});
    }
    AvatarCache avatars;
    CalendarEnvironment environment = calendarEnvironment();
    environment.avatars = &avatars;
    TimeOffCalendarView view(environment, acme, people);
    ASSERT_TRUE(shownAt(view, CalendarScale::Week, QSize(1000, 500)));
    CalendarCanvas *canvas = view.canvas();
    ASSERT_TRUE(QTest::qWaitFor([canvas] { return canvas->isDrawnAhead(); }));
    const QUrl first = people.first().avatarUrl->toUrl();
    ASSERT_TRUE(avatars.isLoading(first));
    const QRect firstRow = canvas->dayRect(day(today()), people.first().login).toAlignedRect();
    const QRect nameCell(0, firstRow.top(), firstRow.left(), firstRow.height());
    const QImage placeholder = canvas->grab(nameCell).toImage();
    const int drawn = canvas->tilesDrawn();

    server.release();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return avatars.cached(first) && !avatars.isLoading(people.at(1).avatarUrl->toUrl()) && canvas->isDrawnAhead();
    }));
    EXPECT_EQ(canvas->staleTiles(), 0);
    const int again = canvas->tilesDrawn() - drawn;
    EXPECT_GE(again, 1) << "the tile of the first row shows the picture";
    EXPECT_LE(again, 1 + firstRow.height() / 256) << "only the tiles of the first row are drawn again";
    EXPECT_NE(canvas->grab(nameCell).toImage(), placeholder) << "the picture shows";
    view.repaint();
    EXPECT_EQ(canvas->tilesDrawn() - drawn, again) << "the window painted again: nothing drawn again";
}

TEST_F(TimeOffViewsTest, AWeekPaintsOnlyTheRowsInSight)
{
    m_preferences.setValue(teamcalendar::scaleKey, QStringLiteral("Week"));
    QList<Person> people;
    for (int i = 0; i < 60; ++i) {
        const QString login = QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0'));
        people.append(Person{login, login, LazyUrl(QUrl(QStringLiteral("http://127.0.0.1:9/avatars/") + login))});
    }
    AvatarCache avatars;
    CalendarEnvironment environment = calendarEnvironment();
    environment.avatars = &avatars;
    TimeOffCalendarView view(environment, acme, people);
    view.resize(1000, 800);
    view.show();
    ASSERT_EQ(view.frame().rows.size(), 60);
    CalendarCanvas *canvas = view.canvas();
    const QRectF firstRow = canvas->dayRect(day(today()), people.first().login);
    const QRectF lastRow = canvas->dayRect(day(today()), people.last().login);
    ASSERT_FALSE(firstRow.isEmpty());
    ASSERT_GT(lastRow.top(), 1000) << "the rows run far below a window's height";

    avatars.clear();
    QPixmap picture(canvas->size());
    const QRect inSight(0, 0, canvas->width(), int(firstRow.bottom()) + 40);
    canvas->render(&picture, inSight.topLeft(), QRegion(inSight));
    EXPECT_TRUE(avatars.isLoading(people.first().avatarUrl->toUrl())) << "a row in sight shows its picture";
    EXPECT_FALSE(avatars.isLoading(people.last().avatarUrl->toUrl())) << "a row out of sight is not painted";

    canvas->render(&picture, QPoint(), QRegion(lastRow.toAlignedRect().adjusted(0, -2, 0, 2)));
    EXPECT_TRUE(avatars.isLoading(people.last().avatarUrl->toUrl())) << "painted once it is in sight";
}
} // namespace

namespace {

//! The feature's registration, as the application makes it: the leave policy takes the stand-in's
//! place in the Working Time pane, a person's dates form gets the allowance section, a person's page
//! its calendar and leave report, and the people page the "Time off" view.
TEST_F(TimeOffViewsTest, RegisteringFillsWhatWasLeftWaiting)
{
    Shell shell;
    OrgSettingsSectionRegistry sections;
    sections.add({QStringLiteral("workWeek"), OrgSettingsPane::WorkingTime, [](const QString &) { return nullptr; }});
    sections.add({QStringLiteral("leave"), OrgSettingsPane::WorkingTime,
                  [](const QString &) { return new QLabel(QStringLiteral("Leave settings are not available yet.")); }});
    sections.add({QStringLiteral("peopleDates"), OrgSettingsPane::WorkingTime, [](const QString &) { return nullptr; }});
    shell.provide(sections);
    shell.provide(m_preferences);
    shell.provide(m_store);
    shell.provide(m_configs);
    shell.provide(m_holidays);
    PersonDatesExtras &extras = shell.adopt(std::make_unique<PersonDatesExtras>());
    PersonViews &views = shell.adopt(std::make_unique<PersonViews>());
    timeoffviews::registerFeature(shell);

    QStringList ids;
    for (const OrgSettingsSection &section : sections.entries())
        ids.append(section.id);
    EXPECT_EQ(ids, (QStringList{"workWeek", "leave", "peopleDates"})) << "in the stand-in's place";
    std::unique_ptr<QWidget> policy(sections.find(QStringLiteral("leave"))->make(acme));
    EXPECT_TRUE(qobject_cast<LeavePolicySection *>(policy.get()));

    ASSERT_TRUE(extras.allowanceSection);
    std::unique_ptr<QWidget> allowance(extras.allowanceSection(acme, ann, nullptr));
    EXPECT_TRUE(qobject_cast<PersonAllowanceSection *>(allowance.get()));

    ASSERT_TRUE(views.makeTimeOff);
    std::unique_ptr<QWidget> report(views.makeTimeOff(acme, ann, personwork::TimeOffPart::Report, nullptr));
    EXPECT_TRUE(qobject_cast<PersonLeaveReport *>(report.get()));
    std::unique_ptr<QWidget> calendar(views.makeTimeOff(acme, ann, personwork::TimeOffPart::Calendar, nullptr));
    auto *own = qobject_cast<TimeOffCalendarView *>(calendar.get());
    ASSERT_TRUE(own);
    EXPECT_EQ(own->people(), QList<Person>{ann});
    EXPECT_FALSE(own->personPicker()) << "one person's calendar has no person picker";
    EXPECT_FALSE(views.makeTimeOff(acme, ann, personwork::TimeOffPart::Details, nullptr));

    const TopLevelPage *people = shell.pages().find(peopleitems::peoplePage);
    ASSERT_TRUE(people);
    EXPECT_TRUE(people->shows(peopleitems::view(PeopleView::TimeOff)));
}

} // namespace

TEST_F(TimeOffViewsTest, ThePageAsksNoMoreWidthThanA1280WindowLeavesBesideTheSidebar)
{
    // A 1280-point main window keeps a little over a thousand beside its sidebar; the page,
    // toolbar and all, asked 1062 and widened the window when it opened.
    constexpr int room = 1000;
    const Person longName{QStringLiteral("alexandra"), QStringLiteral("Alexandra Konstantinopoulou-Fitzgerald"), std::nullopt};
    int shortNames = 0;
    for (const QList<Person> &people : {QList<Person>{ann, bob}, QList<Person>{ann, bob, longName}}) {
        m_preferences.setValue(TimeOffPage::tabKey, QStringLiteral("Calendar"));
        TimeOffPage page(calendarEnvironment(), leaveEnvironment(), acme, people);
        page.resize(1000, 700);
        static_cast<QWidget &>(page).show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        const int least = page.minimumSizeHint().width();
        EXPECT_LE(least, room) << people.size() << " people";
        if (shortNames == 0)
            shortNames = least;
        else
            EXPECT_EQ(least, shortNames) << "a long name does not widen the page";
        page.tabButton(TimeOffPage::Tab::Allowance)->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_LE(page.minimumSizeHint().width(), room) << "the allowance tab fits too";
    }
}
