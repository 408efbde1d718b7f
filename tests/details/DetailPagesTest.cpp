// The page stack's pages of the snapshot's items: people, issues, pull requests and repositories open
// their columns, what the snapshot does not hold says so, and without the item stores a page says
// it cannot be shown.
#include "platform/Preferences.h"
#include "app/DetailPages.h"

#include "FakeDetailFetch.h"
#include "SnapshotSamples.h"
#include "details/DetailColumns.h"
#include "details/PersonColumn.h"
#include "details/SnapshotItems.h"
#include "github/AuthStore.h"
#include "support/QtPrinters.h"
#include "ui/AvatarCache.h"
#include "details/PersonViews.h"
#include "dates/BankHolidays.h"
#include "dates/DatesViews.h"
#include "dates/PeopleDatesStore.h"
#include "dates/PersonDatesSheet.h"
#include "details/PersonWork.h"
#include "org/OrgConfigSlices.h"
#include "org/OrgConfigStore.h"
#include "storage/UserDatabase.h"

#include <QCoreApplication>
#include <QLabel>
#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <QWidget>

namespace {

class DetailPagesTest : public testing::Test
{
protected:
    detailpages::Context context(bool withStores = true)
    {
        return detailpages::Context{QStringLiteral("acme"), &m_snapshot,
                                    [this](const DetailSelection &s) { m_navigated.append(s); },
                                    withStores ? &m_store : nullptr, withStores ? &m_avatars : nullptr,
                                    withStores ? &m_preferences : nullptr};
    }

    const OrgSnapshot m_snapshot = sampleSnapshot();
    Preferences m_preferences;
    AuthStore m_auth { m_preferences };
    AvatarCache m_avatars;
    FakeDetailFetch m_github;
    DetailStore m_store{m_auth, DetailStore::Dependencies{m_github.fetch(), DetailStore::defaultDependencies().writeCache}};
    QList<DetailSelection> m_navigated;
    QWidget m_parent;
};

TEST_F(DetailPagesTest, ItemsOfTheSnapshotOpenTheirColumns)
{
    QWidget *issue = detailpages::make(IssueSelection{QStringLiteral("I_1")}, context(), &m_parent);
    EXPECT_NE(qobject_cast<IssueColumn *>(issue), nullptr);
    EXPECT_EQ(issue->objectName(), QStringLiteral("detailPage"));
    QWidget *pull = detailpages::make(PullRequestSelection{QStringLiteral("PR_M")}, context(), &m_parent);
    EXPECT_NE(qobject_cast<PullRequestColumn *>(pull), nullptr) << "merged pull requests too";
    QWidget *repository = detailpages::make(RepositorySelection{QStringLiteral("acme/web")}, context(), &m_parent);
    EXPECT_NE(qobject_cast<RepositoryColumn *>(repository), nullptr);
    EXPECT_EQ(repository->property("selectionTitle").toString(), QStringLiteral("web"));
    QWidget *person = detailpages::make(PersonSelection{QStringLiteral("bo")}, context(), &m_parent);
    EXPECT_NE(qobject_cast<PersonColumn *>(person), nullptr);
    EXPECT_EQ(person->objectName(), QStringLiteral("detailPage"));

    // Choosing a row opens the next page through the page's own action.
    auto *column = qobject_cast<IssueColumn *>(issue);
    column->linkedPullRequests()->activate(column->linkedPullRequests()->model()->index(2));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_navigated, QList<DetailSelection>{PullRequestSelection{QStringLiteral("PR_2")}});
}

// A person's and a repository's pages come from the workload: the snapshot's index of every item
// by id, which an issue's or a pull request's page looks its item up in, is not made for them (on
// a large organisation it took most of the turn that opens the page).
TEST_F(DetailPagesTest, PeopleAndRepositoriesOpenWithoutIndexingTheSnapshot)
{
    const struct
    {
        const char *what;
        DetailSelection selection;
        qint64 indexes;
    } cases[] = {
        {"a person", PersonSelection{QStringLiteral("bo")}, 0},
        {"a repository", RepositorySelection{QStringLiteral("acme/web")}, 0},
        {"an issue", IssueSelection{QStringLiteral("I_1")}, 1},
        {"a pull request", PullRequestSelection{QStringLiteral("PR_M")}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 before = SnapshotItems::made();
        const std::unique_ptr<QWidget> page(detailpages::make(c.selection, context(), &m_parent));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->objectName(), QStringLiteral("detailPage")) << "the item's own column";
        EXPECT_EQ(SnapshotItems::made() - before, c.indexes);
    }
}

TEST_F(DetailPagesTest, WhatTheSnapshotDoesNotHoldOrCannotBeDrawnSaysSo)
{
    for (const DetailSelection &selection : {DetailSelection{IssueSelection{QStringLiteral("I_missing")}},
                                             DetailSelection{PullRequestSelection{QStringLiteral("PR_X")}},
                                             DetailSelection{RepositorySelection{QStringLiteral("acme/none")}},
                                             DetailSelection{PersonSelection{QStringLiteral("stranger")}}}) {
        QWidget *page = detailpages::make(selection, context(), &m_parent);
        EXPECT_EQ(page->objectName(), QStringLiteral("placeholder"));
        EXPECT_EQ(page->property("selectionTitle").toString(), detailpages::notFoundTitle);
    }
    QWidget *page = detailpages::make(IssueSelection{QStringLiteral("I_1")}, context(false), &m_parent);
    EXPECT_EQ(page->objectName(), QStringLiteral("placeholder"));
    EXPECT_EQ(page->property("selectionTitle").toString(), detailpages::unavailableTitle);
}

// The time-off part's calendar and leave report come from the leave features, one per part, built
// for the column's organisation and person.
TEST_F(DetailPagesTest, APersonsTimeOffPartShowsTheirCalendarOrReport)
{
    PersonViews views;
    QStringList made;
    views.makeTimeOff = [&made](const QString &org, const Person &person, personwork::TimeOffPart part,
                                QWidget *parent) -> QWidget * {
        const QString what = personwork::timeOffPartText(part) + u' ' + org + u' ' + person.login;
        made.append(what);
        auto *label = new QLabel(what, parent);
        label->setObjectName(QStringLiteral("timeOffPart"));
        return label;
    };
    detailpages::Context withViews = context();
    withViews.personViews = &views;
    m_preferences.setValue(personwork::partKey, personwork::partText(personwork::Part::TimeOff));
    for (const personwork::TimeOffPart part : {personwork::TimeOffPart::Calendar, personwork::TimeOffPart::Report}) {
        m_preferences.setValue(personwork::timeOffPartKey, personwork::timeOffPartText(part));
        std::unique_ptr<QWidget> page(detailpages::make(PersonSelection{QStringLiteral("bo")}, withViews, &m_parent));
        ASSERT_NE(page, nullptr);
        const auto *shown = page->findChild<QLabel *>(QStringLiteral("timeOffPart"));
        ASSERT_NE(shown, nullptr) << personwork::timeOffPartText(part).toStdString();
        EXPECT_EQ(shown->text(), personwork::timeOffPartText(part) + QStringLiteral(" acme bo"));
    }
    EXPECT_EQ(made.size(), 2);
}

// A lead sets a person's start date and adds their leave from the person's own page: the time-off
// details hold the person's dates sections, and right-clicking who they are offers "Dates and Time
// Off", which opens the person's dates sheet.
TEST_F(DetailPagesTest, APersonsPageHoldsTheirDatesAndOffersTheDatesSheet)
{
    // Nothing may leave this computer: a holiday fetch would go to a closed loopback port.
    m_preferences.setValue(bankholidays::serviceUrlSetting, QStringLiteral("http://127.0.0.1:9/"));
    UserDatabase database{m_preferences};
    OrgConfigStore configs{database, m_preferences};
    configs.addSlices(orgsettings::registerSlices);
    PeopleDatesStore peopleDates{database};
    BankHolidayStore holidays{m_preferences};
    const DatesEnvironment dates{peopleDates, configs, holidays, &m_avatars, &m_preferences};
    const PersonViews views{datesviews::personSections(dates), datesviews::personMenuItems(dates), {}};
    detailpages::Context withDates = context();
    withDates.personViews = &views;
    m_preferences.setValue(personwork::partKey, personwork::partText(personwork::Part::TimeOff));
    m_preferences.setValue(personwork::timeOffPartKey, personwork::timeOffPartText(personwork::TimeOffPart::Details));

    auto *person = qobject_cast<PersonColumn *>(detailpages::make(PersonSelection{QStringLiteral("bo")}, withDates, &m_parent));
    ASSERT_NE(person, nullptr);
    m_parent.resize(700, 900);
    m_parent.show();
    auto *sections = qobject_cast<PersonDatesSections *>(person->datesSections());
    ASSERT_NE(sections, nullptr) << "the details hold the person's dates";
    EXPECT_TRUE(sections->isVisible());
    EXPECT_FALSE(sections->startSwitch()->isChecked());
    QTest::mouseClick(sections->startSwitch(), Qt::LeftButton);
    EXPECT_TRUE(peopleDates.personDates(QStringLiteral("acme"), QStringLiteral("bo")).startDate.has_value())
        << "turning Start date on stores today";
    QTest::mouseClick(sections->addButton(Absence::Kind::Holiday), Qt::LeftButton);
    EXPECT_NE(sections->draftSheet(), nullptr) << "Add Holiday opens the absence sheet";
    if (sections->draftSheet())
        sections->draftSheet()->close();

    const std::unique_ptr<QMenu> menu = person->personMenu();
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (const QAction *action : menu->actions())
        items.append(action->text());
    EXPECT_EQ(items, QStringList{QStringLiteral("Dates and Time Off")});
    menu->actions().first()->trigger();
    const QList<PersonDatesSheet *> sheets = person->findChildren<PersonDatesSheet *>();
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_TRUE(sheets.first()->sections()->startSwitch()->isChecked()) << "the sheet shows what the page stored";
    sheets.first()->close();

    // The work part: no dates; a page without the dates feature offers no menu.
    m_preferences.setValue(personwork::partKey, personwork::partText(personwork::Part::Work));
    EXPECT_EQ(person->datesSections(), nullptr);
    auto *plain = qobject_cast<PersonColumn *>(detailpages::make(PersonSelection{QStringLiteral("bo")}, context(), &m_parent));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->personMenu(), nullptr);
}

} // namespace
