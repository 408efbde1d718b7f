// Pages that follow the stores while another page is in front: each kind, made as the window makes
// it over the demo world, is shown, hidden, told of a change it follows, and shown again. While it
// is hidden it does not rebuild; shown again it rebuilds once, at once, and then shows what a page
// made after the change shows.
#include "SyncedApplication.h"
#include "support/QtPrinters.h"
#include "app/Application.h"
#include "app/AppContext.h"
#include "dates/PeopleDatesStore.h"
#include "foundation/Async.h"
#include "github/AuthStore.h"
#include "github/Viewer.h"
#include "issues/IssueStore.h"
#include "issues/IssueWorkflowSettings.h"
#include "metrics/Measurable.h"
#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "shell/Pages.h"
#include "shell/Registries.h"
#include "storage/SyncActivity.h"
#include "timeoff/TimeOffCalendarView.h"
#include "ui/ShownRebuild.h"
#include "workload/PeopleItems.h"
#include "workload/WorkloadFrame.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

const QString acme = QStringLiteral("acme");

//! What a page shows in words: its visible labels, buttons and fields, and the rows of its visible
//! lists (as far as the first few hundred), in no particular order.
QStringList shownTexts(const QWidget &page)
{
    QStringList texts;
    const auto rows = [&texts](const QAbstractItemModel &model, const QModelIndex &parent, const auto &self) -> void {
        const int count = std::min(model.rowCount(parent), 300);
        for (int row = 0; row < count; ++row) {
            for (int column = 0; column < model.columnCount(parent); ++column)
                texts.append(model.index(row, column, parent).data(Qt::DisplayRole).toString());
            self(model, model.index(row, 0, parent), self);
        }
    };
    for (const QWidget *widget : page.findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(&page))
            continue;
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            texts.append(label->text());
        else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            texts.append(button->text());
        else if (const auto *field = qobject_cast<const QLineEdit *>(widget))
            texts.append(field->text());
        else if (const auto *view = qobject_cast<const QAbstractItemView *>(widget); view && view->model())
            rows(*view->model(), view->rootIndex(), rows);
    }
    // The calendar paints its time off: its bars are what it shows of them.
    for (const CalendarCanvas *canvas : page.findChildren<CalendarCanvas *>())
        for (const auto &bar : canvas->bars())
            texts.append(bar.first.id());
    texts.removeAll(QString());
    texts.sort();
    return texts;
}

//! A page made and shown in a host of its own, as a window's page stack holds it.
struct HostedPage
{
    std::unique_ptr<QWidget> host;
    QWidget *page = nullptr;
};

struct Case
{
    friend void PrintTo(const Case &c, std::ostream *out) { *out << c.name; }

    const char *name;
    PageId page;
    //! The sidebar item the page is made for; none: the page itself.
    std::optional<SidebarItem> item;
    //! A change of a store the page follows that shows on it.
    std::function<void(AppContext &)> change;
};

//! Every repository the organisation's issues and pull requests name, left out of the numbers.
void leaveOutEveryRepository(AppContext &context)
{
    QSet<QString> repos;
    if (const IssueHistory *history = context.issues().history(acme))
        for (const IssueRecord &issue : history->issues)
            repos.insert(issue.repo);
    if (const OrgSnapshot *snapshot = context.orgs().snapshot(acme)) {
        for (const PullRequest &pull : snapshot->openPullRequests)
            repos.insert(pull.repo);
        for (const PullRequest &pull : snapshot->mergedPullRequests)
            repos.insert(pull.repo);
    }
    ASSERT_FALSE(repos.isEmpty()) << "the demo world has repositories";
    context.configs().update(acme, [&repos](OrgConfig &config) {
        for (const QString &repo : repos)
            config.excludedRepos.insert(repo);
    });
}

class HiddenPagesTest : public testing::TestWithParam<Case>
{
protected:
    void SetUp() override { startSynced(m_app, acme); }

    void TearDown() override { m_app.reset(); }

    HostedPage make(const Case &c)
    {
        HostedPage made;
        made.host = std::make_unique<QWidget>();
        made.host->resize(1280, 800);
        auto *column = new QVBoxLayout(made.host.get());
        column->setContentsMargins(0, 0, 0, 0);
        const TopLevelPage *page = m_app->context().shell().pages().find(c.page);
        EXPECT_NE(page, nullptr);
        if (!page)
            return made;
        PageEnvironment environment;
        environment.org = acme;
        environment.item = c.item.value_or(SidebarItem::forPage(c.page));
        made.page = page->make(environment, made.host.get());
        column->addWidget(made.page);
        made.host->show();
        return made;
    }

    //! Lets what the page started (syncs, workers) end: what it shows holds still for a while.
    QStringList settled(const QWidget &page)
    {
        QStringList last = shownTexts(page);
        int still = 0;
        for (int round = 0; round < 200 && still < 6; ++round) {
            QTest::qWait(50);
            const bool busy = m_app->context().activity().isSyncing(acme);
            QStringList now = shownTexts(page);
            still = now == last && !busy ? still + 1 : 0;
            last = std::move(now);
        }
        return last;
    }

    std::unique_ptr<Application> m_app;
};

TEST_P(HiddenPagesTest, AHiddenPageRebuildsOnlyWhenShownAndThenShowsTheChange)
{
    const Case c = GetParam();
    HostedPage shown = make(c);
    ASSERT_TRUE(shown.page);
    // The page's own, not that of a frame around it (which follows the workload alone).
    ShownRebuild *rebuild = nullptr;
    for (ShownRebuild *each : shown.page->findChildren<ShownRebuild *>())
        if (!qobject_cast<WorkloadFrame *>(each->parent())) {
            rebuild = each;
            break;
        }
    ASSERT_NE(rebuild, nullptr) << "the page follows its stores through a ShownRebuild";
    const QStringList before = settled(*shown.page);

    // Another page in front: the change only marks it stale.
    shown.page->hide();
    const int rebuilds = rebuild->rebuilds();
    c.change(m_app->context());
    QTest::qWait(200);
    EXPECT_EQ(rebuild->rebuilds(), rebuilds) << "a hidden page does not rebuild";
    EXPECT_TRUE(rebuild->isStale());

    // Shown again, it rebuilds in the show itself, before its first frame.
    shown.page->show();
    EXPECT_EQ(rebuild->rebuilds(), rebuilds + 1);
    EXPECT_FALSE(rebuild->isStale());

    // What it shows is what a page made now shows, and the change shows in it.
    HostedPage fresh = make(c);
    ASSERT_TRUE(fresh.page);
    const QStringList now = settled(*fresh.page);
    EXPECT_NE(now, before) << "the change shows on the page";
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownTexts(*shown.page) == shownTexts(*fresh.page); }, 10000))
        << "the page shown again shows the current data\nshown again:\n"
        << shownTexts(*shown.page).join(u'\n').toStdString() << "\nmade now:\n"
        << shownTexts(*fresh.page).join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Pages, HiddenPagesTest,
    testing::Values(
        Case{"Actions", PageId{QStringLiteral("Actions")}, std::nullopt, leaveOutEveryRepository},
        Case{"Recap", PageId{QStringLiteral("Recap")}, std::nullopt, leaveOutEveryRepository},
        Case{"Scorecard", PageId{QStringLiteral("Scorecard")}, std::nullopt,
             [](AppContext &context) {
                 // A weekly row of the user's own.
                 context.configs().updateSlice<ScorecardSettings>(acme, [](ScorecardSettings &settings) {
                     Measurable row;
                     row.id = QUuid::createUuid();
                     row.name = QStringLiteral("Customer calls");
                     row.target = 5;
                     QList<Measurable> rows = settings.scorecard.value_or(QList<Measurable>{});
                     rows.append(row);
                     settings.scorecard = rows;
                 });
             }},
        Case{"TimeOff", peopleitems::peoplePage, peopleitems::view(PeopleView::TimeOff),
             [](AppContext &context) {
                 const OrgSnapshot *snapshot = context.orgs().snapshot(acme);
                 ASSERT_TRUE(snapshot && !snapshot->members.isEmpty());
                 Absence absence;
                 absence.id = QUuid::createUuid();
                 const QDate today = QDate::currentDate();
                 absence.start = QDateTime(today, QTime(0, 0), QTimeZone::utc());
                 absence.end = absence.start;
                 for (const Person &member : snapshot->members)
                     context.peopleDates().saveAbsence(acme, member.login, absence);
             }},
        Case{"BoardHygiene", PageId{QStringLiteral("Board Hygiene")}, std::nullopt,
             [](AppContext &context) {
                 context.configs().updateSlice<IssueWorkflowSettings>(acme, [](IssueWorkflowSettings &settings) {
                     IssueWorkflow workflow = settings.issueWorkflow.value_or(IssueWorkflow{});
                     workflow.projectNumber = workflow.projectNumber.value_or(0) + 1;
                     settings.issueWorkflow = workflow;
                 });
             }},
        Case{"Epics", PageId{QStringLiteral("Epics")}, std::nullopt, leaveOutEveryRepository},
        Case{"IssueFlow", PageId{QStringLiteral("Issue flow")}, std::nullopt, leaveOutEveryRepository}),
    [](const testing::TestParamInfo<Case> &tested) { return std::string(tested.param.name); });

} // namespace
