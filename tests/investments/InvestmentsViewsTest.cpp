// The overview's Investments card as read from the balance, the page's choices of period and sync
// window, and the page offscreen: its loading line, summary, share rows, chart and issue list.
#include "investments/views/InvestmentsCard.h"
#include "investments/views/InvestmentsPage.h"
#include "investments/views/InvestmentIssueList.h"

#include "investments/InvestmentSettings.h"
#include "issues/IssueListFixture.h"
#include "issues/ItemSelections.h"
#include "platform/WindowState.h"
#include "stats/MetricDrill.h"
#include "ui/ChartView.h"

#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSemaphore>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QThreadPool>

#include <atomic>

#include "ui/ChartScale.h"

#include <gtest/gtest.h>

using investmentspage::ShareSegment;

namespace {

QDateTime at(int month, int day, int hour = 9)
{
    return QDateTime(QDate(2025, month, day), QTime(hour, 0), QTimeZone::utc());
}

IssueRecord issueOf(const char *id, QStringList labels, std::optional<QDateTime> closed = std::nullopt)
{
    IssueRecord record;
    record.id = QString::fromLatin1(id);
    record.number = record.id.mid(1).toInt();
    record.title = QStringLiteral("Issue ") + record.id;
    record.repo = QStringLiteral("acme/api");
    record.labels = std::move(labels);
    record.createdAt = at(1, 2);
    record.closedAt = closed;
    if (closed)
        record.stateReason = QStringLiteral("COMPLETED");
    return record;
}

TEST(InvestmentsCardTest, WhatTheCardShowsForEachStateOfTheHistory)
{
    IssueHistory history;
    history.coveredFrom = at(1, 1);
    for (const IssueRecord &record :
         {issueOf("I1", {"bug"}, at(3, 20)), issueOf("I2", {"bug"}, at(3, 21)), issueOf("I3", {}, at(3, 22)),
          issueOf("I4", {"feature"}, at(1, 5))})
        history.issues.insert(record.id, record);
    IssueHistory shortHistory = history;
    shortHistory.coveredFrom = at(3, 30);
    const QDateTime now = at(3, 31, 12).addSecs(42);
    const MetricsWindow window{30};
    const OrgConfig settings;
    const IsoCalendar calendar{QTimeZone::utc()};

    struct Case
    {
        const char *name;
        const IssueHistory *history;
        bool syncing;
        std::optional<QString> error;
        bool hasHistory;
    };
    const Case cases[] = {
        {"no history", nullptr, false, std::nullopt, false},
        {"no history, failed", nullptr, false, QStringLiteral("offline"), false},
        {"short while syncing", &shortHistory, true, std::nullopt, false},
        {"short without a sync", &shortHistory, false, std::nullopt, true},
        {"history and an error", &history, false, QStringLiteral("offline"), true},
    };
    for (const Case &c : cases) {
        const InvestmentsCardContent content = investmentscard::content(c.history, c.syncing, c.error, settings, window, now, calendar);
        EXPECT_EQ(content.hasHistory, c.hasHistory) << c.name;
        EXPECT_EQ(content.error, c.error) << c.name;
        if (!c.hasHistory) {
            EXPECT_TRUE(content.rows.isEmpty()) << c.name;
        }
    }

    const InvestmentsCardContent content = investmentscard::content(&history, false, std::nullopt, settings, window, now, calendar);
    EXPECT_EQ(content.completed, 3);
    EXPECT_EQ(content.uncategorised, 1);
    ASSERT_EQ(content.rows.size(), 2);
    EXPECT_EQ(content.rows[0].name, QStringLiteral("Keeping the lights on"));
    EXPECT_EQ(content.rows[0].count, 2);
    EXPECT_EQ(content.rows[1].name, QStringLiteral("Uncategorised"));
    EXPECT_EQ(content.rows[1].slot, std::nullopt);
    const std::optional<InvestmentBalance::Drill> drill = content.rows[0].drill.investmentDrill();
    ASSERT_TRUE(drill);
    EXPECT_EQ(drill->title, QStringLiteral("Keeping the lights on \u00b7 completed"));
    EXPECT_EQ(drill->scope, InvestmentBalance::Scope::Completed);
    EXPECT_EQ(drill->range.end, at(3, 31, 12));
    // The same minute gives the same drill.
    EXPECT_EQ(investmentscard::content(&history, false, std::nullopt, settings, window, now.addSecs(10), calendar).rows,
              content.rows);
}

TEST(InvestmentsCardTest, TheCacheWorksOutEachCardOncePerChangeOnAWorker)
{
    IssueHistory history;
    history.coveredFrom = at(1, 1);
    history.issues.insert(QStringLiteral("I1"), issueOf("I1", {"bug"}, at(3, 20)));
    const QDateTime now = at(3, 31, 12);
    const OrgConfig settings;
    const QString org = QStringLiteral("acme");
    auto calls = std::make_shared<std::atomic<int>>(0);
    InvestmentsCardCache cache([calls](const IssueHistory *shown, bool syncing, const std::optional<QString> &error,
                                       const OrgConfig &config, const MetricsWindow &window, const QDateTime &at) {
        ++*calls;
        return investmentscard::content(shown, syncing, error, config, window, at);
    });
    int ready = 0;
    QObject::connect(&cache, &InvestmentsCardCache::ready, [&ready] { ++ready; });
    const auto ask = [&](quint64 revision, const QDateTime &at, const MetricsWindow &window = MetricsWindow{30}) {
        return cache.content(org, revision, &history, false, std::nullopt, settings, window, at);
    };

    const InvestmentsCardContent loading = ask(1, now);
    EXPECT_FALSE(loading.hasHistory) << "the loading state until the first card arrives";
    EXPECT_TRUE(loading.syncing);
    ASSERT_TRUE(QTest::qWaitFor([&ready] { return ready == 1; }, 5000));
    EXPECT_EQ(ask(1, now).completed, 1);
    EXPECT_EQ(ask(1, now.addSecs(40)).completed, 1) << "the same minute";
    EXPECT_EQ(calls->load(), 1);

    // A new revision: the last card meanwhile, then the new one.
    history.issues.insert(QStringLiteral("I2"), issueOf("I2", {"bug"}, at(3, 21)));
    EXPECT_EQ(ask(2, now).completed, 1);
    ASSERT_TRUE(QTest::qWaitFor([&ready] { return ready == 2; }, 5000));
    EXPECT_EQ(ask(2, now).completed, 2);
    EXPECT_EQ(calls->load(), 2);

    // Another window is a card of its own; the first one is still kept.
    EXPECT_FALSE(ask(2, now, MetricsWindow{7}).hasHistory);
    ASSERT_TRUE(QTest::qWaitFor([&ready] { return ready == 3; }, 5000));
    EXPECT_EQ(ask(2, now).completed, 2);
    EXPECT_EQ(calls->load(), 3);
}

TEST(InvestmentsPageTest, EachScopeHasItsPhraseInTheListHeader)
{
    using Scope = InvestmentBalance::Scope;
    const std::pair<Scope, const char *> cases[] = {
        {Scope::Completed, "completed"}, {Scope::InProgress, "in progress"}, {Scope::Backlog, "in the backlog"}, {Scope::All, "everything"}};
    for (const auto &[scope, phrase] : cases)
        EXPECT_EQ(investmentspage::scopePhrase(scope), QString::fromLatin1(phrase));
}

TEST(InvestmentsPageTest, AYearOfWeeksHasAboutEightAxisLabels)
{
    IssueHistory history;
    const IssueRecord record = issueOf("I1", {"bug"}, at(3, 4));
    history.issues.insert(record.id, record);
    const IsoCalendar calendar{QTimeZone::utc()};
    const InvestmentBalance balance = InvestmentBalance::compute(history, OrgConfig{}, nullptr,
                                                                 {at(3, 3, 0), at(3, 3, 0).addDays(7 * 53)}, Granularity::Week,
                                                                 at(3, 3, 0).addDays(7 * 53));
    ASSERT_GE(balance.buckets.size(), 53);
    const chart::Chart weeks = investmentspage::completedChart(balance, Granularity::Week, false, std::nullopt, QLocale::c(), calendar);
    EXPECT_LE(weeks.timeLabels.size(), 8);
    EXPECT_GE(weeks.timeLabels.size(), 6);
    EXPECT_EQ(chart::labelStride(53, 8), 7);
    EXPECT_EQ(chart::labelStride(2, 8), 1);
    EXPECT_EQ(chart::labelStride(0, 8), 1);
}

TEST(InvestmentsPageTest, PeriodsOfferedAndKeptAcrossPresets)
{
    using investmentspage::allowedPeriods;
    using investmentspage::fitPeriod;
    EXPECT_EQ(allowedPeriods(InvestmentRange::AllTime),
              (QList<Granularity>{Granularity::Week, Granularity::Month, Granularity::Quarter, Granularity::Year}));
    EXPECT_EQ(allowedPeriods(InvestmentRange::Last30), (QList<Granularity>{Granularity::Week, Granularity::Month, Granularity::Quarter}));
    EXPECT_EQ(fitPeriod(InvestmentRange::Last30, Granularity::Year), Granularity::Week);
    EXPECT_EQ(fitPeriod(InvestmentRange::AllTime, Granularity::Month), Granularity::Month);
    EXPECT_EQ(fitPeriod(InvestmentRange::AllTime, Granularity::Day), Granularity::Quarter);
    EXPECT_EQ(fitPeriod(InvestmentRange::AllTime, Granularity::Quarter), Granularity::Quarter);
    const QDateTime now = at(5, 1);
    EXPECT_EQ(investmentspage::syncDays({now.addSecs(-(30 * 86400 + 5 * 3600)), now}, now), 31);
    EXPECT_EQ(investmentspage::syncDays({now.addSecs(-3600), now}, now), 1);
    EXPECT_EQ(investmentspage::syncDays({now.addSecs(3600), now}, now), 1);
    // "Last 30 days" moves with the clock: a minute later it is the same sync, a day later another.
    const auto last30 = [](const QDateTime &when) { return InvestmentBalance::Range{when.addDays(-30), when}; };
    EXPECT_EQ(investmentspage::syncKey(QStringLiteral("acme"), last30(now), now),
              investmentspage::syncKey(QStringLiteral("acme"), last30(now.addSecs(60)), now.addSecs(60)));
    EXPECT_EQ(investmentspage::syncKey(QStringLiteral("acme"), {now.addDays(-30), now}, now.addDays(1)),
              QStringLiteral("acme 32"));
}

TEST(InvestmentsPageTest, TheChartStacksEachPeriodsCategoriesAsCountsOrShares)
{
    IssueHistory history;
    for (const IssueRecord &record : {issueOf("I1", {"bug"}, at(3, 4)), issueOf("I2", {"feature"}, at(3, 5)),
                                      issueOf("I3", {"feature"}, at(3, 6)), issueOf("I4", {}, at(3, 12))})
        history.issues.insert(record.id, record);
    const InvestmentBalance balance = InvestmentBalance::compute(history, OrgConfig{}, nullptr, {at(3, 3, 0), at(3, 17, 0)},
                                                                 Granularity::Week, at(4, 1));
    const IsoCalendar calendar{QTimeZone::utc()};
    const chart::Chart counts = investmentspage::completedChart(balance, Granularity::Week, false, std::nullopt, QLocale::c(), calendar);
    ASSERT_EQ(counts.bars.size(), 3);
    EXPECT_EQ(counts.bars[0].value, 2); // New things, two that week
    EXPECT_EQ(counts.bars[1].base, 2);
    EXPECT_EQ(counts.bars[1].value, 3); // Keeping the lights on on top
    EXPECT_EQ(counts.bars[2].value, 1); // the next week: uncategorised
    EXPECT_EQ(counts.timeLabels.size(), 2);
    const chart::Chart shares = investmentspage::completedChart(balance, Granularity::Week, true, at(3, 10, 0), QLocale::c(), calendar);
    EXPECT_NEAR(shares.bars[1].value, 1.0, 1e-9);
    EXPECT_NEAR(shares.bars[0].value, 2.0 / 3.0, 1e-9);
    EXPECT_LT(shares.bars[0].opacity, 1.0);
    EXPECT_EQ(shares.bars[2].opacity, 1.0);
    EXPECT_EQ(shares.y.upper, 1.0);
}

TEST(InvestmentsPageTest, TheLineUnderTheChartDescribesTheActivePeriod)
{
    IssueHistory history;
    for (const IssueRecord &record : {issueOf("I1", {"bug"}, at(3, 4)), issueOf("I2", {"feature"}, at(3, 5)),
                                      issueOf("I3", {"feature"}, at(3, 6)), issueOf("I4", {}, at(3, 12))})
        history.issues.insert(record.id, record);
    const InvestmentBalance balance = InvestmentBalance::compute(history, OrgConfig{}, nullptr, {at(3, 3, 0), at(3, 24, 0)},
                                                                 Granularity::Week, at(4, 1));
    ASSERT_EQ(balance.buckets.size(), 3);
    const QLocale c = QLocale::c();
    const QTimeZone utc = QTimeZone::utc();
    const QString hint = QStringLiteral("Hover a period for values, click it to see its breakdown above.");
    struct Case
    {
        const char *name;
        std::optional<QDateTime> active;
        bool asShare;
        const char *text; // empty: the hint
    };
    const Case cases[] = {
        {"nothing active", std::nullopt, false, ""},
        {"not a bucket start", at(3, 5, 0), false, ""},
        {"counts", at(3, 3, 0), false, ": New things 2, Keeping the lights on 1"},
        {"shares", at(3, 3, 0), true, ": New things 67%, Keeping the lights on 33%"},
        {"nothing completed", at(3, 17, 0), false, ": nothing completed"},
    };
    for (const Case &k : cases) {
        const QString caption = investmentspage::chartCaption(balance, Granularity::Week, k.asShare, k.active, at(4, 1), c, utc);
        if (!*k.text) {
            EXPECT_EQ(caption, hint) << k.name;
            continue;
        }
        EXPECT_TRUE(caption.startsWith(QStringLiteral("The week of "))) << k.name << caption.toStdString();
        EXPECT_TRUE(caption.endsWith(QString::fromUtf8(k.text))) << k.name << caption.toStdString();
    }

    // The period under the pointer, and what a click leaves selected.
    const auto secs = [](const QDateTime &when) { return std::optional<double>(double(when.toSecsSinceEpoch())); };
    EXPECT_EQ(investmentspage::periodAt(balance.buckets, std::nullopt), std::nullopt);
    EXPECT_EQ(investmentspage::periodAt(balance.buckets, secs(at(3, 1))), std::nullopt);
    EXPECT_EQ(investmentspage::periodAt(balance.buckets, secs(at(3, 12))), at(3, 10, 0));
    EXPECT_EQ(investmentspage::periodAt(balance.buckets, secs(at(5, 1))), at(3, 17, 0));
    EXPECT_EQ(investmentspage::afterClick(std::nullopt, at(3, 10, 0)), at(3, 10, 0));
    EXPECT_EQ(investmentspage::afterClick(at(3, 10, 0), at(3, 10, 0)), std::nullopt);
    EXPECT_EQ(investmentspage::afterClick(at(3, 10, 0), std::nullopt), std::nullopt);
    EXPECT_EQ(investmentspage::afterClick(at(3, 10, 0), at(3, 3, 0)), at(3, 3, 0));
}

TEST(InvestmentsPageTest, ShareBarSegmentsAndWhatHoveringOneSays)
{
    const auto share = [](const char *name, qsizetype count, std::optional<int> slot) {
        InvestmentBalance::Share s;
        s.name = QString::fromLatin1(name);
        s.slot = slot;
        for (qsizetype i = 0; i < count; ++i)
            s.issues.append(issueOf("I1", {}));
        return s;
    };
    const QList<ShareSegment> wide
        = investmentspage::shareSegments({share("Few", 1, 0), share("Empty", 0, 1), share("Many", 1000, 2)}, 600, 16);
    ASSERT_EQ(wide.size(), 2);
    EXPECT_EQ(wide[0].rect.width(), 2.0);
    EXPECT_NEAR(wide[1].rect.left(), 4.0, 1e-9);
    EXPECT_NEAR(wide[1].rect.width(), 1000.0 * 598 / 1001, 1e-9);
    EXPECT_EQ(wide[1].rect.height(), 16.0);
    EXPECT_TRUE(investmentspage::shareSegments({share("Empty", 0, 1)}, 600, 16).isEmpty());
    EXPECT_EQ(investmentspage::segmentHelp(investmentspage::shareSegments({share("Keeping the lights on", 3, 2)}, 100, 16).first()),
              QStringLiteral("Keeping the lights on: 3"));
}

TEST(InvestmentsPageTest, TheTargetAndHowFarTheShareIsFromIt)
{
    EXPECT_EQ(investmentspage::targetLabel(0.3, QLocale::c()), QStringLiteral("target 30%"));
    struct Case
    {
        double diff;
        const char *help;
    };
    for (const Case &c : {Case{0.15, "+15 points from its target"}, Case{-0.125, "-13 points from its target"},
                          Case{0.1, "Within 10 points of its target"}, Case{0.4 - 0.3, "Within 10 points of its target"}, Case{0, "Within 10 points of its target"},
                          Case{-0.05, "Within 10 points of its target"}})
        EXPECT_EQ(investmentspage::targetHelp(c.diff), QString::fromLatin1(c.help)) << c.diff;
}

class InvestmentsPageViewTest : public IssueListFixture
{
protected:
    std::unique_ptr<InvestmentsPage> makePage(const QString &range = QStringLiteral("Custom"))
    {
        const QString window = QStringLiteral("w1");
        m_preferences.setValue(WindowState::storedKey(window, QStringLiteral("investmentRange")), range);
        m_preferences.setValue(WindowState::storedKey(window, QStringLiteral("investmentFrom")), double(at(3, 1).toSecsSinceEpoch()));
        m_preferences.setValue(WindowState::storedKey(window, QStringLiteral("investmentTo")), double(at(3, 31).toSecsSinceEpoch()));
        PageEnvironment environment;
        environment.org = acme;
        environment.windowId = window;
        environment.navigate = [this](const DetailSelection &selection) { m_navigated.append(selection); };
        auto page = std::make_unique<InvestmentsPage>(m_issues, m_configs, m_preferences, environment,
                                                      [] { return std::optional<Team>(); });
        page->resize(900, 1400);
        return page;
    }

    //! Lets the balance's worker finish and its result arrive.
    static bool settled(InvestmentsPage &page)
    {
        const bool done = QTest::qWaitFor([&page] { return !page.computing(); }, 5000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return done;
    }

    static QStringList texts(QWidget *page, const QString &name)
    {
        QStringList out;
        for (auto *button : page->findChildren<QPushButton *>(name))
            out.append(button->text());
        return out;
    }

    //! Clicks the share row of that name, opening its issue list; false without one.
    static bool openShare(InvestmentsPage &page, const QString &name)
    {
        for (auto *row : page.findChildren<QPushButton *>(QStringLiteral("investmentShareRow")))
            if (row->text().startsWith(name)) {
                row->click();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return true;
            }
        return false;
    }

    QList<DetailSelection> m_navigated;
};

TEST_F(InvestmentsPageViewTest, WaitsForTheHistoryThenShowsTheBalanceOfTheRange)
{
    auto page = makePage();
    QLabel *loading = nullptr;
    for (auto *label : page->findChildren<QLabel *>())
        if (label->isVisibleTo(page.get()) && label->text().startsWith(QStringLiteral("Fetching issues back to ")))
            loading = label;
    ASSERT_NE(loading, nullptr);

    setIssues({issueOf("I1", {"bug"}, at(3, 4)), issueOf("I2", {"feature"}, at(3, 5)), issueOf("I3", {}, at(3, 12)),
               issueOf("I4", {"bug"}, at(2, 1))});
    ASSERT_TRUE(settled(*page));
    auto *summary = page->findChild<QLabel *>(QStringLiteral("investmentSummary"));
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->text(), QStringLiteral("3 issues \u00b7 67% categorised"));
    const QStringList rows = texts(page.get(), QStringLiteral("investmentShareRow"));
    ASSERT_EQ(rows.size(), 5);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("New things  1  33%"))) << rows[0].toStdString();
    EXPECT_TRUE(rows[4].startsWith(QStringLiteral("Uncategorised  1"))) << rows[4].toStdString();
    EXPECT_NE(page->findChild<ChartView *>(QStringLiteral("investmentChart")), nullptr);
    // The uncategorised issue, where it comes from, and its list on demand.
    auto *byRepository = page->findChild<QLabel *>(QStringLiteral("investmentByRepository"));
    ASSERT_NE(byRepository, nullptr);
    EXPECT_EQ(byRepository->text(), QStringLiteral("By repository\napi  1"));
    page->findChild<QPushButton *>(QStringLiteral("investmentShowUncategorised"))->click();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *shownList = page->findChild<InvestmentIssueList *>(QStringLiteral("investmentIssueList"));
    ASSERT_NE(shownList, nullptr);
    EXPECT_EQ(shownList->model()->rowCount(), 1);
    EXPECT_EQ(page->findChild<QPushButton *>(QStringLiteral("investmentShowUncategorised"))->text(), QStringLiteral("Hide Issues"));

    // A scope without completed work has no chart.
    page->findChild<QComboBox *>(QStringLiteral("investmentScope"))->setCurrentIndex(2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(page->scope(), InvestmentBalance::Scope::Backlog);
    EXPECT_EQ(page->findChild<ChartView *>(QStringLiteral("investmentChart")), nullptr);
    EXPECT_EQ(m_preferences.value(WindowState::storedKey(QStringLiteral("w1"), QStringLiteral("investmentScope"))).toString(),
              QStringLiteral("Backlog"));
}

TEST_F(InvestmentsPageViewTest, AShareRowOpensItsIssuesWhichOpenThemselves)
{
    setIssues({issueOf("I1", {"bug"}, at(3, 4)), issueOf("I2", {"bug"}, at(3, 5))});
    auto page = makePage();
    ASSERT_TRUE(settled(*page));
    ASSERT_TRUE(openShare(*page, QStringLiteral("Keeping the lights on")));
    auto *issues = page->findChild<InvestmentIssueList *>(QStringLiteral("investmentIssueList"));
    ASSERT_NE(issues, nullptr);
    ASSERT_EQ(issues->model()->rowCount(), 2);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    const QRect first = issues->visualRect(issues->model()->index(0, 0));
    ASSERT_TRUE(issues->viewport()->rect().contains(first.center()));
    QTest::mouseClick(issues->viewport(), Qt::LeftButton, {}, first.center());
    ASSERT_EQ(m_navigated.size(), 1);
    const auto *opened = m_navigated.first().as<IssueReferenceSelection>();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->reference.org, acme);
}

TEST_F(InvestmentsPageViewTest, ASectionsHeaderStaysAtTheTopWhileItsSectionScrolls)
{
    QList<IssueRecord> records;
    for (int day = 2; day <= 28; ++day)
        records.append(issueOf(qPrintable(QStringLiteral("I%1").arg(day)), {"bug"}, at(3, day)));
    setIssues(records);
    auto page = makePage();
    // Shorter than the list's section (its view shows 15 rows and scrolls beyond), so that scrolled
    // to the end the section's header must hold the top edge.
    page->resize(900, 300);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    ASSERT_TRUE(settled(*page));
    ASSERT_TRUE(openShare(*page, QStringLiteral("Keeping the lights on")));
    QApplication::processEvents();
    EXPECT_EQ(page->pinnedHeader(), nullptr) << "at the top every header stands in its place";

    auto *scroll = page->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    QScrollBar *bar = scroll->verticalScrollBar();
    auto *list = page->findChild<InvestmentIssueList *>(QStringLiteral("investmentIssueList"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->model()->rowCount(), 27);
    ASSERT_TRUE(QTest::qWaitFor([bar] { return bar->maximum() > 0; }, 2000)) << "the list runs past the page";
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    QWidget *pinned = page->pinnedHeader();
    ASSERT_NE(pinned, nullptr) << "scrolled into the issue list, its header holds the top edge";
    EXPECT_EQ(pinned->parentWidget(), scroll->viewport());
    EXPECT_LE(pinned->geometry().top(), 0);
    EXPECT_GT(pinned->geometry().bottom(), 0);
    QStringList shown;
    for (const QLabel *label : pinned->findChildren<QLabel *>())
        shown.append(label->text());
    EXPECT_TRUE(shown.contains(QStringLiteral("Keeping the lights on \u00b7 completed 27"))) << shown.join(u'|').toStdString();

    // Building the column again (closing the list) leaves no header behind over the viewport.
    page->showShare(std::nullopt);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    for (QWidget *child : scroll->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        EXPECT_EQ(child, scroll->widget()) << "only the column stands in the viewport";
}

TEST_F(InvestmentsPageViewTest, ChangingThePresetFitsThePeriod)
{
    setIssues({});
    auto page = makePage(QStringLiteral("All time"));
    auto *period = page->findChild<QComboBox *>(QStringLiteral("investmentPeriod"));
    ASSERT_EQ(period->count(), 4);
    period->setCurrentIndex(3);
    EXPECT_EQ(page->period(), Granularity::Year);
    page->findChild<QComboBox *>(QStringLiteral("investmentRange"))->setCurrentIndex(0);
    EXPECT_EQ(page->rangePreset(), InvestmentRange::Last30);
    EXPECT_EQ(page->period(), Granularity::Week);
    EXPECT_EQ(period->count(), 3);
}

TEST_F(InvestmentsPageViewTest, AssignToCategoriesHandsTheShareToTheTriageOpenIssuesFirst)
{
    setIssues({issueOf("I1", {}, at(3, 4)), issueOf("I2", {}, at(3, 9)), issueOf("I3", {})});
    auto page = makePage();
    ASSERT_TRUE(settled(*page));
    // Everything, so that the open issue is in the uncategorised share beside the closed ones.
    page->findChild<QComboBox *>(QStringLiteral("investmentScope"))->setCurrentIndex(3);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<QList<IssueRecord>> opened;
    page->setTriageOpener([&opened](const QList<IssueRecord> &queue) { opened.append(queue); });
    auto *assign = page->findChild<QPushButton *>(QStringLiteral("investmentAssignUncategorised"));
    ASSERT_NE(assign, nullptr);
    EXPECT_EQ(assign->toolTip(), QStringLiteral("Go through them one at a time and choose each one's category"));
    assign->click();
    ASSERT_EQ(opened.size(), 1);
    QStringList ids;
    for (const IssueRecord &issue : opened.first())
        ids.append(issue.id);
    EXPECT_EQ(ids, (QStringList{QStringLiteral("I3"), QStringLiteral("I2"), QStringLiteral("I1")}));

    // The same from the list's own header.
    page->findChild<QPushButton *>(QStringLiteral("investmentShowUncategorised"))->click();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *fromList = page->findChild<QPushButton *>(QStringLiteral("investmentAssignShown"));
    ASSERT_NE(fromList, nullptr);
    fromList->click();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.at(1).size(), 3);
}

TEST_F(InvestmentsPageViewTest, HoveringThePlotDescribesAPeriodAndLeavingReturnsToTheSelection)
{
    setIssues({issueOf("I1", {"bug"}, at(3, 4)), issueOf("I2", {"feature"}, at(3, 20))});
    auto page = makePage();
    page->show();
    ASSERT_TRUE(settled(*page));
    auto *view = page->findChild<ChartView *>(QStringLiteral("investmentChart"));
    ASSERT_NE(view, nullptr);
    auto *caption = page->findChild<QLabel *>(QStringLiteral("investmentChartCaption"));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QStringLiteral("Hover a period for values, click it to see its breakdown above."));
    const chart::ChartLayout layout = view->chartLayout();
    ASSERT_FALSE(layout.plot().isEmpty());
    const auto moveTo = [view](const QPointF &where) {
        QMouseEvent move(QEvent::MouseMove, where, view->mapToGlobal(where), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &move);
    };
    moveTo(QPointF(layout.plot().right() - 1, layout.plot().center().y()));
    EXPECT_TRUE(caption->text().startsWith(QStringLiteral("The week of "))) << caption->text().toStdString();
    EXPECT_TRUE(caption->text().contains(QStringLiteral(": "))) << caption->text().toStdString();
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(view, &leave);
    EXPECT_EQ(caption->text(), QStringLiteral("Hover a period for values, click it to see its breakdown above."));
}

TEST_F(InvestmentsPageViewTest, WorksOutTheBalanceOncePerChangeAndKeepsItForTheRedrawsBetween)
{
    setIssues({issueOf("I1", {"bug"}, at(3, 4)), issueOf("I2", {"feature"}, at(3, 20)), issueOf("I3", {})});
    auto page = makePage();
    page->show();
    auto calls = std::make_shared<std::atomic<int>>(0);
    page->setBalanceFunction([calls](const IssueHistory &history, const OrgConfig &settings, const Team *team,
                                     const InvestmentBalance::Range &range, Granularity period, const QDateTime &now) {
        ++*calls;
        return InvestmentBalance::compute(history, settings, team, range, period, now);
    });
    EXPECT_TRUE(page->computing());
    ASSERT_TRUE(settled(*page));
    EXPECT_EQ(calls->load(), 1);
    auto *summary = page->findChild<QLabel *>(QStringLiteral("investmentSummary"));
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->text(), QStringLiteral("2 issues \u00b7 100% categorised"));

    // Redraws that change neither the history, the settings nor the range and period: another scope,
    // a share's list, a period picked on the chart, a hover and a resize.
    page->findChild<QComboBox *>(QStringLiteral("investmentScope"))->setCurrentIndex(3);
    page->showShare(InvestmentBalance::Key::uncategorised());
    page->findChild<QComboBox *>(QStringLiteral("investmentScope"))->setCurrentIndex(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *view = page->findChild<ChartView *>(QStringLiteral("investmentChart"));
    ASSERT_NE(view, nullptr);
    const QPointF inside(view->chartLayout().plot().right() - 1, view->chartLayout().plot().center().y());
    QMouseEvent move(QEvent::MouseMove, inside, view->mapToGlobal(inside), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
    QTest::mouseClick(view, Qt::LeftButton, {}, inside.toPoint());
    page->resize(800, 1200);
    ASSERT_TRUE(settled(*page));
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->selectedBucket().has_value()) << "the click picked a period";
    EXPECT_EQ(calls->load(), 1);
    EXPECT_FALSE(page->computing());

    // Another period, new settings and a new history are each worked out again.
    auto *period = page->findChild<QComboBox *>(QStringLiteral("investmentPeriod"));
    period->setCurrentIndex(period->findData(int(Granularity::Month)));
    ASSERT_TRUE(settled(*page));
    EXPECT_EQ(calls->load(), 2);
    m_configs.updateSlice<InvestmentSettings>(acme, [](InvestmentSettings &settings) {
        settings.investments = investments::effectiveConfig(settings.investments);
        settings.investments->categories.removeLast();
    });
    ASSERT_TRUE(settled(*page));
    EXPECT_EQ(calls->load(), 3);
    setIssues({issueOf("I1", {"bug"}, at(3, 4))});
    ASSERT_TRUE(settled(*page));
    EXPECT_EQ(calls->load(), 4);
    summary = page->findChild<QLabel *>(QStringLiteral("investmentSummary"));
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->text(), QStringLiteral("1 issue \u00b7 100% categorised"));
}

TEST_F(InvestmentsPageViewTest, APageClosedWhileItsBalanceIsWorkedOutIsLeftAlone)
{
    setIssues({issueOf("I1", {"bug"}, at(3, 4))});
    auto page = makePage();
    ASSERT_TRUE(settled(*page));
    auto release = std::make_shared<QSemaphore>();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    page->setBalanceFunction([release, finished](const IssueHistory &history, const OrgConfig &settings, const Team *team,
                                                 const InvestmentBalance::Range &range, Granularity period, const QDateTime &now) {
        release->acquire();
        InvestmentBalance balance = InvestmentBalance::compute(history, settings, team, range, period, now);
        *finished = true;
        return balance;
    });
    EXPECT_TRUE(page->computing());
    page.reset();
    release->release();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(finished->load()) << "the worker ran to its end after the page had gone, and its result was dropped";
}

} // namespace
