// The issue window and its timeline section, offscreen: the header's state and facts, the board
// moves and linked pull requests, the timeline's days and rows, a record that arrives after the
// window opened, and the description's states through the detail store.
#include "issues/IssueTimelineSection.h"
#include "support/FeatureSlices.h"
#include "issues/IssueWindow.h"

#include "IssueSamples.h"
#include "../details/FakeDetailFetch.h"

#include "details/DetailStore.h"
#include "details/DetailViews.h"
#include "github/AuthStore.h"
#include "github/PersonalAccounts.h"
#include "issues/IssueStore.h"
#include "issues/StandupTimelineList.h"
#include "ui/RowList.h"
#include "org/OrgConfigSlices.h"
#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "platform/Preferences.h"
#include "storage/SyncActivity.h"
#include "storage/UserDatabase.h"
#include "support/ScopedEnvironment.h"
#include "ui/AvatarCache.h"
#include "ui/Kit.h"
#include "platform/Theme.h"
#include "ui/Pill.h"

#include "support/DigitsOfOneWidth.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QDesktopServices>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

const QString acme = QStringLiteral("acme");

IssueReference referenceTo(const IssueRecord &record, const QString &title = QString())
{
    // An empty title means the record's own. Passing another one lets a test tell the reference's
    // title from the record's.
    return IssueReference{acme, record.id, record.number, title.isEmpty() ? record.title : title, record.repo,
                          record.url.toUrl()};
}

// The grid does not exist until the window has a record, so an empty list can mean no grid as well
// as no facts.
QStringList factLabels(const IssueWindow &window)
{
    QStringList out;
    if (window.factsGrid())
        for (const issuewindow::Fact &fact : window.factsGrid()->facts())
            out.append(fact.label);
    return out;
}

// Labels come first and buttons after them, whatever their place on the row. Tests should look for
// a text in the list rather than at a position.
QStringList texts(const QWidget *row)
{
    QStringList out;
    for (const QLabel *label : row->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            out.append(label->text());
    for (const QPushButton *button : row->findChildren<QPushButton *>())
        out.append(button->text());
    return out;
}

// Holds the stores a window works with, real ones except for the detail fetch, which is answered
// by a fake. The stores refer to one another, so they are made in SetUp() in the order of their
// needs: the database first, then the settings, organizations, issues and details.
class IssueWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_auth.setToken(QStringLiteral("test-token"));
        m_database = std::make_unique<UserDatabase>(m_preferences);
        m_configs = std::make_unique<OrgConfigStore>(*m_database, m_preferences);
        // The features' settings are registered before a window or updateSlice() uses the store.
        m_configs->addSlices(registerFeatureSlices);
        m_orgs = std::make_unique<OrgStore>(m_auth, m_activity, *m_database, m_preferences, m_accounts);
        m_issues = std::make_unique<IssueStore>(m_auth, m_activity, m_preferences, m_accounts);
        // Details are fetched from the fake, so a test decides what comes back and when. The cache
        // writer is the store's default one.
        m_details = std::make_unique<DetailStore>(
            m_auth, DetailStore::Dependencies{m_github.fetch(), DetailStore::defaultDependencies().writeCache});
    }

    void TearDown() override
    {
        // Let cache writes end before the stores go.
        async::runToCompletion(m_issues->cacheWritten(acme));
    }

    // Hands the store one whole history, so a test with several records passes them in one call.
    // It takes the list by value because the records are moved out of it.
    void put(QList<IssueRecord> records)
    {
        IssueHistory history;
        history.orgLogin = acme;
        for (IssueRecord &record : records)
            history.issues.insert(record.id, std::move(record));
        m_issues->setHistory(std::move(history));
    }

    // Without a timing source the facts show no timing lines. The window comes back already shown,
    // which means its detail load has started: anything the fake should answer has to be set
    // before this call.
    std::unique_ptr<IssueWindow> window(const IssueReference &reference, bool embedded = false,
                                        IssueTimingSource timing = {},
                                        std::function<QString(double)> formatDuration = {})
    {
        auto view = std::make_unique<IssueWindow>(
            IssueWindow::Stores{*m_issues, *m_configs, *m_details, *m_orgs, m_avatars, std::move(timing),
                                std::move(formatDuration)},
            reference, embedded);
        // Pinned so that days and dates do not follow the machine's zone.
        view->setTimeZone(QTimeZone::utc());
        // Clicked addresses land in m_opened instead of leaving for the system. The callback holds
        // the fixture, so the window must go before the fixture does, which a local variable in
        // the test body ensures.
        view->setUrlOpener([this](const QUrl &url) { m_opened.append(url); });
        view->resize(1080, 960);
        view->show();
        return view;
    }

    // Members are destroyed in reverse order, so each store goes before the ones it was built
    // from. Keep a new member below everything it refers to.
    Preferences m_preferences;
    AuthStore m_auth { m_preferences };
    SyncActivity m_activity;
    PersonalAccounts m_accounts{m_preferences};
    std::unique_ptr<UserDatabase> m_database;
    std::unique_ptr<OrgConfigStore> m_configs;
    std::unique_ptr<OrgStore> m_orgs;
    std::unique_ptr<IssueStore> m_issues;
    // Declared above the detail store, which fetches through it, so that the fake is still there
    // when the store is destroyed.
    FakeDetailFetch m_github;
    std::unique_ptr<DetailStore> m_details;
    AvatarCache m_avatars;
    QList<QUrl> m_opened;
};

} // namespace

TEST_F(IssueWindowTest, AnOpenIssueShowsItsPillFactsAndLabels)
{
    IssueRecord record = bareIssue(QStringLiteral("I_1"), 4);
    record.author = QStringLiteral("mara");
    record.labels = {QStringLiteral("bug"), QStringLiteral("p1")};
    put({record});
    // The reference carries a title the record does not have, which shows that the header and
    // subtitle keep the reference's title even when a record is found.
    auto view = window(referenceTo(record, QStringLiteral("Old title")));

    EXPECT_EQ(view->windowTitle(), QStringLiteral("acme/api#4"));
    EXPECT_EQ(view->subtitle(), QStringLiteral("Old title"));
    EXPECT_GE(view->minimumWidth(), 860);
    EXPECT_GE(view->minimumHeight(), 480);
    EXPECT_EQ(view->header()->titleLabel()->text(), QStringLiteral("Old title")) << "the title the reference was made with";
    EXPECT_EQ(view->header()->pill()->text(), QStringLiteral("Open"));
    EXPECT_EQ(factLabels(*view), (QStringList{"Created", "Opened by"}));
    ASSERT_EQ(view->labelChips().size(), 2);
    EXPECT_EQ(view->labelChips()[1]->text(), QStringLiteral("p1"));
    // A chip is its name in the caption font on the quaternary fill, padded 7 by 2 points.
    const IssueLabelChip *chip = view->labelChips()[0];
    EXPECT_TRUE(chip->font() == theme::font(TextStyle::Caption)) << chip->font().toString().toStdString();
    EXPECT_EQ(IssueLabelChip::fillColor(), theme::color(ThemeColor::TextQuaternary));
    // The width is the text's advance rounded up plus 7 on each side, 14 in all, and the height is
    // the line height rounded up plus 2 on each side, 4 in all.
    const QFontMetricsF metrics(chip->font());
    EXPECT_EQ(chip->sizeHint().width(), int(std::ceil(metrics.horizontalAdvance(QStringLiteral("bug")))) + 14);
    EXPECT_EQ(chip->sizeHint().height(), int(std::ceil(metrics.height())) + 4);
    // Sections with nothing to list are not made at all, so callers have to expect null here.
    EXPECT_EQ(view->boardStatusHeader(), nullptr);
    EXPECT_EQ(view->linkedPullRequestsHeader(), nullptr);
}

// The first issue was completed. The second closed as a duplicate, which reads "Not planned" in
// the pill and "Closed, not planned" in the facts. Its single reopening is written as "Once".
TEST_F(IssueWindowTest, ClosedAndNotPlannedIssuesSayHowTheyClosed)
{
    IssueRecord done = bareIssue(QStringLiteral("I_1"), 1);
    done.closedAt = utc(2025, 3, 9);
    done.stateReason = QStringLiteral("COMPLETED");
    IssueRecord duplicate = bareIssue(QStringLiteral("I_2"), 2);
    duplicate.closedAt = utc(2025, 3, 10);
    duplicate.stateReason = QStringLiteral("DUPLICATE");
    duplicate.reopenedAt = {utc(2025, 3, 5)};
    put({done, duplicate});

    auto first = window(referenceTo(done));
    EXPECT_EQ(first->header()->pill()->text(), QStringLiteral("Completed"));
    EXPECT_EQ(first->header()->pill()->color(), theme::color(ThemeColor::Purple));
    EXPECT_EQ(factLabels(*first), (QStringList{"Created", "Closed"}));
    EXPECT_TRUE(first->labelChips().isEmpty());

    auto second = window(referenceTo(duplicate));
    EXPECT_EQ(second->header()->pill()->text(), QStringLiteral("Not planned"));
    EXPECT_EQ(factLabels(*second), (QStringList{"Created", "Closed, not planned", "Reopened"}));
    EXPECT_EQ(second->factsGrid()->facts().last().value, QStringLiteral("Once"));
}

// The store is never given this record. Pill and reference fall back to what the reference says,
// the facts and board moves do not exist, and the timeline exists but is hidden. The description
// still starts loading, as it needs the issue's id and not the record.
TEST_F(IssueWindowTest, WithoutARecordOnlyTheReferenceAndTheDescriptionShow)
{
    const IssueRecord record = bareIssue(QStringLiteral("I_missing"), 9);
    auto view = window(referenceTo(record));
    EXPECT_EQ(view->header()->pill()->text(), QStringLiteral("Issue"));
    EXPECT_EQ(view->header()->referenceLabel()->text(), QStringLiteral("acme/api#9"));
    EXPECT_EQ(view->factsGrid(), nullptr);
    EXPECT_FALSE(view->timeline()->hasRecord());
    EXPECT_TRUE(view->timeline()->isHidden());
    EXPECT_EQ(view->boardStatusHeader(), nullptr);
    ASSERT_NE(view->description(), nullptr);
    EXPECT_EQ(view->description()->state(), DescriptionSections::State::Loading);
}

TEST_F(IssueWindowTest, ARecordASyncBringsLaterIsShownWithoutAnyAction)
{
    IssueRecord record = bareIssue(QStringLiteral("I_1"), 4);
    auto view = window(referenceTo(record));
    ASSERT_EQ(view->factsGrid(), nullptr);
    record.closedAt = utc(2025, 3, 2);
    record.assignees = {QStringLiteral("ola")};
    // The window is already open, and the checks follow with no wait, so the store's change has to
    // reach the window within this call.
    put({record});
    EXPECT_EQ(view->header()->pill()->text(), QStringLiteral("Completed"));
    EXPECT_EQ(factLabels(*view), (QStringList{"Created", "Closed", "Assignees"}));
    ASSERT_TRUE(view->timeline()->hasRecord());
    EXPECT_FALSE(view->timeline()->isHidden());
    // The two entries are the opening and the closing. An assignee without an assignment date
    // changes the facts but adds nothing to the timeline.
    EXPECT_EQ(view->timeline()->header()->count(), 2);
}

TEST_F(IssueWindowTest, BoardMovesOfTheWorkflowsBoardAndLinkedPullRequestsAreListed)
{
    IssueRecord record = bareIssue(QStringLiteral("I_1"), 4);
    record.statusChanges = {
        IssueStatusChange{utc(2025, 3, 2), QStringLiteral("Todo"), 3, QStringLiteral("Roadmap")},
        IssueStatusChange{utc(2025, 3, 3), QStringLiteral("In progress"), 3, QStringLiteral("Roadmap")},
        IssueStatusChange{utc(2025, 3, 4), QStringLiteral("Elsewhere"), 5, std::nullopt},
        IssueStatusChange{utc(2025, 3, 5), QStringLiteral("Loose"), std::nullopt, std::nullopt},
    };
    record.linkedPullRequests = {IssueLinkedPullRequest{7, QUrl(QStringLiteral("https://github.com/acme/api/pull/7")),
                                                        utc(2025, 3, 6), std::nullopt, QStringLiteral("OPEN"), {}}};
    put({record});
    auto view = window(referenceTo(record));
    ASSERT_NE(view->boardStatusHeader(), nullptr);
    EXPECT_EQ(view->boardStatusHeader()->count(), 4) << "without a workflow board every move is listed";

    // Changing the settings must refresh the open window. Choosing board 3 drops the move on board
    // 5 and the one without a board, leaving two of four.
    m_configs->updateSlice<IssueWorkflowSettings>(acme, [](IssueWorkflowSettings &settings) {
        IssueWorkflow workflow;
        workflow.projectNumber = 3;
        settings.issueWorkflow = workflow;
    });
    // Header and rows are asked for again after the change instead of keeping the earlier
    // pointers, because a refresh may build new widgets.
    ASSERT_NE(view->boardStatusHeader(), nullptr);
    EXPECT_EQ(view->boardStatusHeader()->count(), 2);
    ASSERT_EQ(view->boardStatusRows().size(), 2);
    EXPECT_TRUE(texts(view->boardStatusRows()[0]).contains(QStringLiteral("Roadmap")));
    EXPECT_TRUE(texts(view->boardStatusRows()[1]).contains(QStringLiteral("In progress")));
    // The last label in each row is its time. Digits of one width keep the times lined up from row
    // to row.
    for (const QWidget *row : view->boardStatusRows()) {
        const QList<QLabel *> labels = row->findChildren<QLabel *>();
        ASSERT_FALSE(labels.isEmpty());
        EXPECT_TRUE(digitsOfOneWidth(labels.last()->font())) << "the time at the row's end";
    }

    ASSERT_NE(view->linkedPullRequestsHeader(), nullptr);
    EXPECT_EQ(view->linkedPullRequestsHeader()->count(), 1);
    ASSERT_EQ(view->linkedPullRequestRows().size(), 1);
    // The row writes the state in lower case: the record says OPEN and the row says "open".
    const QStringList pull = texts(view->linkedPullRequestRows()[0]);
    EXPECT_TRUE(pull.contains(QStringLiteral("#7")));
    EXPECT_TRUE(pull.contains(QStringLiteral("open")));
    EXPECT_TRUE(pull.contains(QStringLiteral("opened Mar 6, 2025")));
    // The row's link goes through the opener given to the window, so the click can be read back
    // from m_opened.
    auto *link = view->linkedPullRequestRows()[0]->findChild<QPushButton *>();
    ASSERT_NE(link, nullptr);
    link->click();
    EXPECT_EQ(m_opened, (QList<QUrl>{QUrl(QStringLiteral("https://github.com/acme/api/pull/7"))}));
}

TEST_F(IssueWindowTest, TheTimelineShowsTheRecordsEventsByDayWithTheirPeople)
{
    IssueRecord record = bareIssue(QStringLiteral("I_1"), 4);
    record.author = QStringLiteral("mara");
    record.assignees = {QStringLiteral("ola")};
    record.assignedAt = {utc(2025, 3, 1, 10)};
    record.statusChanges = {IssueStatusChange{utc(2025, 3, 3, 9), QStringLiteral("Done"), 1, std::nullopt}};
    record.closedAt = utc(2025, 3, 3, 9);
    record.linkedPullRequests = {IssueLinkedPullRequest{7, QUrl(QStringLiteral("https://github.com/acme/api/pull/7")),
                                                        utc(2025, 3, 2, 8), utc(2025, 3, 3, 8), QStringLiteral("MERGED"), {}}};
    put({record});
    auto view = window(referenceTo(record));
    IssueTimelineSection *timeline = view->timeline();
    ASSERT_TRUE(timeline->hasRecord());
    EXPECT_EQ(timeline->header()->title(), QStringLiteral("Timeline"));
    // Six entries: the issue opened, assigned, moved and closed, and the pull request opened and
    // merged. They fall on three days, two on the 1st, one on the 2nd and three on the 3rd.
    EXPECT_EQ(timeline->header()->count(), 6);
    ASSERT_EQ(timeline->dayLabels().size(), 3);
    EXPECT_EQ(timeline->dayLabels()[0]->text(), IssueTimelineSection::dayText(QDate(2025, 3, 1), QLocale()));
    ASSERT_EQ(timeline->lists().size(), 3);
    const StandupTimelineList *lastDay = timeline->lists()[2];
    const TimelineListModel *rows = lastDay->model();
    ASSERT_EQ(rows->rowCount(), 3);
    const auto item = [rows](int row) { return rows->rowAt(rows->index(row))->item; };
    // The placeholder of a pull request the work log does not hold, then the issue's own events.
    EXPECT_EQ(lastDay->delegate()->content(rows->index(0)).title, QStringLiteral("Pull request #7"));
    EXPECT_EQ(item(0).kind, StandupItem::Kind::Merged);
    EXPECT_EQ(item(1).kind, StandupItem::Kind::Moved);
    EXPECT_EQ(item(1).person.login, QStringLiteral("ola"));
    EXPECT_EQ(item(2).kind, StandupItem::Kind::IssueClosed);
    const RowContent closed = lastDay->delegate()->content(rows->index(2));
    ASSERT_TRUE(closed.avatar.has_value());
    // The delegate paints its rows, so there is no child widget to look for. A non-empty rectangle
    // shows that the person can be pointed at in this row.
    EXPECT_FALSE(lastDay->delegate()
                     ->controlRect(lastDay->list()->visualRect(rows->index(2)), rows->index(2), timelineroles::Person)
                     .isEmpty());
}

TEST_F(IssueWindowTest, TheDetailLoadsWhenShownAndItsCommentsJoinTheTimeline)
{
    IssueRecord record = bareIssue(QStringLiteral("I_1"), 4);
    put({record});
    ItemDetail detail;
    detail.body = QStringLiteral("The **login** times out.");
    detail.commentCount = 1;
    detail.recentComments = {Comment{QUrl(QStringLiteral("https://github.com/acme/api/issues/4#c1")),
                                     Person{QStringLiteral("kim"), std::nullopt, std::nullopt},
                                     QStringLiteral("\nSeen it too\nmore"), utc(2025, 3, 2)}};
    m_github.answer = detail;
    // The fake holds its answer back until the gate opens, which makes the loading state something
    // a test can look at. It is set before the window is made because showing the window asks at
    // once.
    m_github.gated = true;
    auto view = window(referenceTo(record));
    ASSERT_EQ(m_github.asked, QStringList{"I_1"}) << "showing the window loads its detail";
    EXPECT_EQ(view->description()->state(), DescriptionSections::State::Loading);
    // Only the opening is there while the detail is on its way. The comment makes it two.
    EXPECT_EQ(view->timeline()->header()->count(), 1);

    m_github.gate.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->description()->state() == DescriptionSections::State::Loaded; }));
    EXPECT_EQ(view->timeline()->header()->count(), 2);
    const StandupTimelineList *lastDay = view->timeline()->lists().last();
    // The comment of 2 March is the latest entry, so it is the last row of the last day. Its title
    // skips the empty first line and stops before the next break.
    const QModelIndex said = lastDay->model()->index(lastDay->model()->rowCount() - 1);
    EXPECT_EQ(lastDay->model()->rowAt(said)->item.kind, StandupItem::Kind::Comment);
    EXPECT_EQ(lastDay->delegate()->content(said).title, QStringLiteral("Seen it too"));
    EXPECT_EQ(m_github.asked.size(), 1) << "the detail is not asked for again";
}

TEST_F(IssueWindowTest, AFailedLoadShowsItsSentenceAndTryAgainForcesAnother)
{
    const IssueRecord record = bareIssue(QStringLiteral("I_1"), 4);
    put({record});
    // Set before the window is made, so that the first load is the one that fails.
    m_github.failure = std::make_exception_ptr(AppError(QStringLiteral("GitHub timed out. Try again in a moment.")));
    auto view = window(referenceTo(record));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->description()->state() == DescriptionSections::State::Failed; }));
    EXPECT_EQ(view->description()->message()->text(), QStringLiteral("GitHub timed out. Try again in a moment."));
    // Cleared before the click, or the second load would fail as well. Two requests in total show
    // that the button asks again despite the stored failure.
    m_github.failure = nullptr;
    ItemDetail detail;
    detail.body = QStringLiteral("Now it works");
    m_github.answer = detail;
    view->description()->tryAgainButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->description()->state() == DescriptionSections::State::Loaded; }));
    EXPECT_EQ(m_github.asked.size(), 2);
}

TEST_F(IssueWindowTest, AnotherIssueStartsANewLoadAndEmbeddedSetsNoTitleOrMinimum)
{
    const IssueRecord first = bareIssue(QStringLiteral("I_1"), 1);
    const IssueRecord second = bareIssue(QStringLiteral("I_2"), 2);
    put({first, second});
    // Embedded: the window sets no title and none of the 860 by 480 minimum size that it has when
    // it stands alone. The text that would be its title is kept in the "selectionTitle" property
    // instead.
    auto view = window(referenceTo(first), true);
    EXPECT_TRUE(view->windowTitle().isEmpty());
    // Only the list's own width is asked for, not the window's minimum.
    EXPECT_LT(view->minimumWidth(), 860);
    EXPECT_LT(view->minimumHeight(), 480);
    EXPECT_EQ(view->property("selectionTitle").toString(), QStringLiteral("acme/api#1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_github.asked.size() == 1; }));
    // The same window is given another issue. The header, description and timeline must all
    // follow, and the detail of the new issue is asked for once, after the first.
    view->setReference(referenceTo(second));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_github.asked.size() == 2; }));
    EXPECT_EQ(m_github.asked, (QStringList{"I_1", "I_2"}));
    EXPECT_EQ(view->header()->referenceLabel()->text(), QStringLiteral("acme/api#2"));
    EXPECT_EQ(view->description()->id(), QStringLiteral("I_2"));
    EXPECT_EQ(view->timeline()->reference().id, QStringLiteral("I_2"));
}

TEST_F(IssueWindowTest, TimingFactsShowOnlyWhereATimingIsGiven)
{
    IssueRecord record = bareIssue(QStringLiteral("I_1"), 1);
    record.closedAt = utc(2025, 3, 3);
    put({record});
    // This window has no timing source and lives only to the end of the statement, so it takes no
    // part in the checks below.
    EXPECT_EQ(factLabels(*window(referenceTo(record))), (QStringList{"Created", "Closed"}));

    // Declared before the window whose callback writes to it, so it is still there when the window
    // is destroyed.
    QList<QString> asked;
    const auto timing = [&asked](const IssueRecord &r, const IssueWorkflow &w, const QDateTime &) {
        asked.append(r.id);
        // No workflow is saved for the organization, so the source is handed the default one and
        // not an empty one.
        EXPECT_EQ(w.inProgressStatuses, (QSet<QString>{"In Progress"}));
        return IssueTimingFacts{false, 3600, 172800, std::nullopt, std::nullopt};
    };
    auto view = window(referenceTo(record), false, timing, [](double seconds) { return QString::number(seconds) + u'!'; });
    ASSERT_FALSE(asked.isEmpty());
    // The source may be asked more than once as the window refreshes. What counts is that each
    // question was about this issue.
    EXPECT_EQ(asked.count(QStringLiteral("I_1")), asked.size());
    // The formatter's mark shows that both durations went through it: 3600 becomes "3600!". The
    // two unset shares add no lines.
    EXPECT_EQ(view->factsGrid()->facts(), (QList<issuewindow::Fact>{{"Created", "Mar 1, 2025"},
                                                                   {"Closed", "Mar 3, 2025"},
                                                                   {"In progress", "3600!"},
                                                                   {"Lead time", "172800!"}}));
}

TEST(IssueFactsGrid, TakesAsManyColumnsOfAtLeast140PointsAsItsWidthHolds)
{
    QWidget window;
    // The parent deletes the grid, so the plain reference needs no clean-up of its own.
    auto &grid = *new IssueFactsGrid(&window);
    window.resize(1200, 400);
    window.show();
    grid.setFacts({{"Created", "Mar 1, 2025"}, {"Opened by", "mara"}, {"Closed", "Mar 9, 2025"},
                   {"Assignees", "ola"}, {"Type", "Bug"}});
    const struct
    {
        int width;
        int columns;
    } cases[] = {{100, 1}, {140, 1}, {296, 2}, {600, 3}, {1000, 6}};
    for (const auto &c : cases) {
        grid.resize(c.width, 200);
        // Delivers the pending layout events now, so that the count read next belongs to the new
        // width.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(grid.columnCount(), c.columns) << c.width;
    }
}

TEST_F(IssueWindowTest, TheBoardFieldsStayThroughSyncsAndFollowTheIssue)
{
    IssueRecord record = bareIssue(QStringLiteral("I_1"), 4);
    QStringList made;
    // Built by hand because window() passes no maker for the board fields. The line edit stands in
    // for them: it can hold typed text, which shows whether the widget was kept or made again.
    auto view = std::make_unique<IssueWindow>(
        IssueWindow::Stores{*m_issues, *m_configs, *m_details, *m_orgs, m_avatars, {}, {}, {},
                            [&made](const QString &org, const QString &issueId, QWidget *parent) -> QWidget * {
                                made.append(org + u'/' + issueId);
                                return new QLineEdit(parent);
                            }},
        referenceTo(record), false);
    view->resize(1080, 960);
    view->show();
    EXPECT_EQ(made, QStringList{QStringLiteral("acme/I_1")});
    auto *fields = qobject_cast<QLineEdit *>(view->boardFields());
    ASSERT_NE(fields, nullptr);
    EXPECT_TRUE(fields->isVisible());
    // A refresh that rebuilt the fields would throw this text away. The new record arriving below
    // must leave the same widget in place.
    fields->setText(QStringLiteral("an edit not saved yet"));
    record.assignees = {QStringLiteral("ola")};
    put({record});
    EXPECT_EQ(view->boardFields(), fields);
    EXPECT_EQ(fields->text(), QStringLiteral("an edit not saved yet"));

    // Another issue needs fields of its own, so the maker is called a second time with the new id.
    // The store knows no record for it, which shows that the fields depend on the reference alone.
    view->setReference(referenceTo(bareIssue(QStringLiteral("I_2"), 5)));
    EXPECT_EQ(made, (QStringList{QStringLiteral("acme/I_1"), QStringLiteral("acme/I_2")}));
    ASSERT_NE(view->boardFields(), nullptr);

    // Without the boards feature there is nothing in their place.
    EXPECT_EQ(window(referenceTo(record))->boardFields(), nullptr);
}

namespace {

//! Stands in for the system's opener: every address handed to it, by scheme.
class OpenedAddresses final : public QObject
{
    Q_OBJECT
public:
    OpenedAddresses()
    {
        // The handler is found by the slot's name at run time, so "open" has to match the slot
        // below and the class has to be processed by moc. Addresses of other schemes are not
        // caught.
        for (const char *scheme : {"file", "http", "https", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // Handlers are registered for the whole process. Left in place, they would point at an object
    // that is gone.
    ~OpenedAddresses() override
    {
        for (const char *scheme : {"file", "http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    Q_DISABLE_COPY_MOVE(OpenedAddresses)

    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

} // namespace

// "Open on GitHub" hands the system only addresses on the configured web host: an issue whose
// address GitHub gave as a file (or another host) opens nothing.
TEST_F(IssueWindowTest, OpenOnGitHubOpensOnlyAddressesOnTheWebHost)
{
    // Comes first so that the web host is in force while the windows are made, and it lasts to the
    // end of the test.
    const ScopedEnvironment webHost("DOVRIN_GITHUB_WEB_URL", QByteArrayLiteral("https://github.example.test"));
    const IssueRecord record = bareIssue(QStringLiteral("I_1"), 4);
    // The host alone is not enough: the same host is turned down over http and with a user name in
    // the address. Only the last address matches in scheme, host and user part, so it is the one
    // that opens.
    const QList<std::pair<QUrl, bool>> cases = {
        {QUrl(QStringLiteral("file:///etc/passwd")), false},
        {QUrl(QStringLiteral("https://elsewhere.test/acme/api/issues/4")), false},
        {QUrl(QStringLiteral("http://github.example.test/acme/api/issues/4")), false},
        {QUrl(QStringLiteral("https://someone@github.example.test/acme/api/issues/4")), false},
        {QUrl(QStringLiteral("https://github.example.test/acme/api/issues/4")), true},
    };
    for (const auto &[url, opens] : cases) {
        // Made anew for each address, so the list starts empty, and before the window, so the
        // handlers outlast it.
        OpenedAddresses system;
        IssueReference reference = referenceTo(record);
        reference.url = url;
        // The window's own opener, as the application makes it.
        IssueWindow view(IssueWindow::Stores{*m_issues, *m_configs, *m_details, *m_orgs, m_avatars}, reference, false);
        view.show();
        auto *header = view.findChild<ItemHeader *>();
        ASSERT_NE(header, nullptr);
        // Clicked in each case, so where nothing is expected the button must quietly do nothing.
        header->openButton()->click();
        EXPECT_EQ(system.opened, opens ? QList<QUrl>{url} : QList<QUrl>{}) << url.toString().toStdString();
    }
}

#include "IssueWindowTest.moc"
