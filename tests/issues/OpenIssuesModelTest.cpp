/*
 * Drives an OpenIssuesModel against the fixture's in-memory issue, settings, hidden-item, sign-in
 * and preference stores, and checks the rows and texts it shows. Tests usually fill the stores
 * first, build the model, then change a store, the filters or the team and read the model again,
 * so they cover both the first build and the live updates. Small histories are ready as soon as
 * the model is built, so those tests read at once. Histories above OpenIssuesModel::indexInline
 * are indexed on the global thread pool, so those tests have to run the event loop before any rows
 * appear.
 */
#include "IssueListFixture.h"
#include "foundation/Dates.h"
#include "issues/OpenIssuesModel.h"
#include "storage/SyncStatus.h"

#include <QAbstractItemModelTester>
#include <QLocale>
#include <QSignalSpy>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

namespace {

using State = IssueFilters::State;

// Keeps what the tests share beyond the fixture's stores: building a model, reading its rows and
// switching its state. The model works on the same stores the tests hold, which is why changing
// m_issues or m_preferences after makeModel reaches it.
class OpenIssuesModelTest : public IssueListFixture
{
protected:
    // The caller owns the model, while the tester watching it stays in m_tester. A second call
    // replaces that tester, so just the latest model is watched. Without a window argument the
    // model gets no window state to take filters from.
    std::unique_ptr<OpenIssuesModel> makeModel(std::optional<WindowState> window = std::nullopt)
    {
        auto model = std::make_unique<OpenIssuesModel>(m_issues, m_configs, m_hidden, m_orgs, m_auth,
                                                       m_preferences, acme, std::move(window));
        // The tester checks the model's structure now and again on its change signals. In Warning
        // mode a broken rule is logged instead of aborting the run, as Fatal would.
        m_tester = std::make_unique<QAbstractItemModelTester>(model.get(),
                                                              QAbstractItemModelTester::FailureReportingMode::Warning);
        return model;
    }

    // Reads the ids through the model's own data() in row order, so comparing the list checks the
    // sorting as well as which issues are shown.
    static QStringList shownIds(const OpenIssuesModel &model)
    {
        QStringList ids;
        for (int row = 0; row < model.rowCount(); ++row)
            ids.append(model.data(model.index(row), OpenIssuesModel::IdRole).toString());
        return ids;
    }

    // setFilters takes a whole set of filters, so this starts from a copy of the current ones; a
    // fresh IssueFilters would drop an active search or assignee choice.
    void setState(OpenIssuesModel &model, State state)
    {
        IssueFilters filters = model.filters();
        filters.state = state;
        model.setFilters(filters);
    }

    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

TEST_F(OpenIssuesModelTest, WithoutAHistoryItSaysLoadingAndHasNoFooter)
{
    auto model = makeModel();
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(model->headerText(), u"0 open issues"_qs);
    EXPECT_EQ(model->emptyText(), u"Loading issues."_qs);
    EXPECT_EQ(model->footerText(), QString());
    setState(*model, State::Closed);
    EXPECT_EQ(model->emptyText(), u"Loading issues."_qs);
    EXPECT_EQ(model->footerText(), QString());
}

// Without a history, the line says what keeps it: a sync that stopped or failed, a spent rate
// budget (with the time it comes back), or else that it is loading; it follows each as it changes.
TEST_F(OpenIssuesModelTest, WithoutAHistoryItSaysWhatKeepsIt)
{
    m_auth.setToken(u"token"_qs);
    auto model = makeModel();
    QSignalSpy results(model.get(), &OpenIssuesModel::resultChanged);
    EXPECT_EQ(model->emptyText(), u"Loading issues."_qs);

    // Half an hour ahead, so the reset is still to come while the test runs. The model shows it in
    // local time, hence the conversion in the expected text.
    const QDateTime reset = QDateTime::currentDateTimeUtc().addSecs(1800);
    // With 10 of 5000 the budget already counts as spent, before it reaches zero; the 4000
    // reported further down lifts that again.
    m_auth.api()->onRateLimit(RateLimit{1, 10, 5000, reset});
    EXPECT_EQ(model->emptyText(), QStringLiteral("GitHub's rate limit is spent until %1: the issues load after that.")
                                      .arg(dates::shortTime(reset.toLocalTime().time())));
    EXPECT_GE(results.count(), 1);

    // The rate budget is still spent here, so this checks precedence: the sync's error replaces
    // the rate limit text instead of joining it.
    m_issues.setError(acme, IssueStore::unfinishedSentence);
    EXPECT_EQ(model->emptyText(), IssueStore::unfinishedSentence) << "the sync's own word comes first";
    m_issues.setError(acme, std::nullopt);
    m_auth.api()->onRateLimit(RateLimit{1, 4000, 5000, reset});
    EXPECT_EQ(model->emptyText(), u"Loading issues."_qs);
    // A lower bound, because the model may signal more than once for a change; what matters is
    // that views are told to read the text again.
    EXPECT_GE(results.count(), 3);
}

TEST_F(OpenIssuesModelTest, StatesPickThePoolLatestFirst)
{
    // I_done was opened a day before I_dup but closed four days after it, so the closed list comes
    // out as I_done, I_dup only if it sorts by closing date and not by opening date.
    setIssues({record(u"I_old"_qs, 1, 1), record(u"I_new"_qs, 2, 20), closed(record(u"I_done"_qs, 3, 2), 5),
               closed(record(u"I_dup"_qs, 4, 3), 1, u"DUPLICATE"_qs)});
    auto model = makeModel();
    EXPECT_EQ(shownIds(*model), (QStringList{u"I_new"_qs, u"I_old"_qs}));
    EXPECT_EQ(model->headerText(), u"2 open issues"_qs);
    EXPECT_EQ(model->footerText(), QString()) << "the open state has no footer";
    EXPECT_EQ(model->data(model->index(0), OpenIssuesModel::StateRole).toString(), QString());
    EXPECT_EQ(model->data(model->index(0), OpenIssuesModel::DetailPrefixRole).toString(), u"api#2 · opened"_qs);

    setState(*model, State::Closed);
    EXPECT_EQ(shownIds(*model), (QStringList{u"I_done"_qs, u"I_dup"_qs}));
    EXPECT_EQ(model->data(model->index(0), OpenIssuesModel::StateRole).toString(), u"Closed"_qs);
    // A closing reason of DUPLICATE is shown as "Not planned", while an issue closed without a
    // given reason is plainly "Closed".
    EXPECT_EQ(model->data(model->index(1), OpenIssuesModel::StateRole).toString(), u"Not planned"_qs);
    EXPECT_EQ(model->data(model->index(0), OpenIssuesModel::DateRole).toDateTime(), utc(2025, 4, 5, 9));
    // The history was covered from 6 January 2025; the Investments page's All time reaches further.
    EXPECT_EQ(model->footerText(),
              u"Closed issues since "_qs + syncstatus::abbreviatedDate(utc(2025, 1, 6, 12).toLocalTime().date())
                  + u", as far back as the issue history goes (Investments' All time fetches everything)."_qs);

    // All: closed ones by closing date, open ones by opening date, mixed.
    setState(*model, State::All);
    EXPECT_EQ(shownIds(*model), (QStringList{u"I_done"_qs, u"I_dup"_qs, u"I_new"_qs, u"I_old"_qs}));
    EXPECT_EQ(model->headerText(), u"4 issues"_qs);
}

// The empty text depends on why there are no rows: a pool with nothing in the chosen state reads
// "No closed issues.", a pool whose issues are all filtered away reads "No open issues match.",
// and then the header gives both counts, 0 of 1.
TEST_F(OpenIssuesModelTest, EmptyPoolAndHiddenMatchesSayDifferentThings)
{
    setIssues({record(u"I_1"_qs, 1, 1)});
    auto model = makeModel();
    setState(*model, State::Closed);
    EXPECT_EQ(model->emptyText(), u"No closed issues."_qs);
    EXPECT_FALSE(model->footerText().isEmpty()) << "a history shows its footer even with nothing closed";

    setState(*model, State::Open);
    IssueFilters filters = model->filters();
    filters.search = u"nothing like it"_qs;
    model->setFilters(filters);
    EXPECT_EQ(model->emptyText(), u"No open issues match."_qs);
    EXPECT_EQ(model->headerText(), u"0 of 1 open issues"_qs);
}

TEST_F(OpenIssuesModelTest, FiltersNarrowAndCountFromOnePass)
{
    QList<IssueRecord> records;
    // Issues 1 to 3 are ola's and the other nine have no assignee; the six odd ones carry "bug".
    // Of ola's three, 1 and 3 are odd, so the label menu must count 2 under her filter, not 6.
    for (int i = 1; i <= 12; ++i)
        records.append(record(QStringLiteral("I_%1").arg(i), i, i, i <= 3 ? QStringList{u"ola"_qs} : QStringList{},
                              i % 2 ? QStringList{u"bug"_qs} : QStringList{}));
    setIssues(records);
    setMembers({Person{u"ola"_qs, u"Ola Nordmann"_qs, std::nullopt}});
    // The signed-in viewer is ola, which is why her entry leads the assignee menu as "Me" instead
    // of by her name.
    m_auth.saveViewer(Viewer{u"ola"_qs, std::nullopt, std::nullopt});
    auto model = makeModel();
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);

    IssueFilters filters = model->filters();
    filters.assignees = {u"ola"_qs};
    model->setFilters(filters);
    EXPECT_EQ(shownIds(*model), (QStringList{u"I_3"_qs, u"I_2"_qs, u"I_1"_qs}));
    EXPECT_EQ(model->headerText(), u"3 of 12 open issues"_qs);
    // Each menu is counted with its own filter left out: the assignee menu still adds up to 3 + 9
    // = 12, so another choice can be weighed while one is active.
    EXPECT_EQ(resets.size(), 1) << "one change of the shown list is one reset";
    // The assignee menu still counts over everything; the label menu only over ola's issues.
    EXPECT_EQ(model->options(IssueFilters::Key::Assignee).leading.at(0),
              (FilterOption{u"ola"_qs, u"Me"_qs, 3}));
    EXPECT_EQ(model->options(IssueFilters::Key::Assignee).leading.at(2),
              (FilterOption{QString(), u"Unassigned"_qs, 9}));
    EXPECT_EQ(model->options(IssueFilters::Key::Label).others, (QList<FilterOption>{{u"bug"_qs, u"bug"_qs, 2}}));

    // A search by display name finds the same issues; the same list is no reset.
    filters.search = u"NORDMANN"_qs;
    model->setFilters(filters);
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(model->rowCount(), 3);

    // Storing the same filters again works nothing out.
    QSignalSpy results(model.get(), &OpenIssuesModel::resultChanged);
    model->setFilters(filters);
    EXPECT_TRUE(results.isEmpty());
}

TEST_F(OpenIssuesModelTest, SettingsHiddenItemsAndTeamShapeThePool)
{
    // The three issues differ in one respect each: web is in another repository and assigned to a
    // non-member, api is ola's, and the last has no assignee. Each setting below can therefore be
    // told by which id leaves.
    IssueRecord web = record(u"I_web"_qs, 1, 1, {u"zed"_qs});
    web.repo = u"acme/web"_qs;
    setIssues({web, record(u"I_api"_qs, 2, 2, {u"ola"_qs}), record(u"I_none"_qs, 3, 3)});
    auto model = makeModel();
    EXPECT_EQ(model->pool().size(), 3);

    m_configs.toggleExcludedRepo(acme, u"acme/web"_qs);
    EXPECT_EQ(shownIds(*model), (QStringList{u"I_none"_qs, u"I_api"_qs}));
    // A second toggle undoes the first, so the pool is whole again before the next setting is
    // tried.
    m_configs.toggleExcludedRepo(acme, u"acme/web"_qs);
    EXPECT_EQ(model->pool().size(), 3);

    m_hidden.setKeys({u"I_api"_qs});
    EXPECT_EQ(shownIds(*model), (QStringList{u"I_none"_qs, u"I_web"_qs}));
    m_preferences.setValue(OpenIssuesModel::showHiddenKey, true);
    EXPECT_EQ(model->pool().size(), 3) << "showHidden lists hidden issues again";
    m_preferences.remove(OpenIssuesModel::showHiddenKey);
    m_hidden.setKeys({});

    // The three arguments mean different things: a set keeps issues assigned to its members, an
    // empty set keeps nothing, and nullopt turns the team limit off. Passing an empty set for "no
    // team" would blank the list.
    model->setTeamMembers(QSet<QString>{u"ola"_qs});
    EXPECT_EQ(shownIds(*model), QStringList{u"I_api"_qs}) << "unassigned and non-members' issues leave";
    model->setTeamMembers(QSet<QString>{});
    EXPECT_EQ(model->rowCount(), 0) << "a team without members leaves nothing";
    model->setTeamMembers(std::nullopt);
    EXPECT_EQ(model->rowCount(), 3);
}

TEST_F(OpenIssuesModelTest, FollowsTheHistoryAndGivesReferences)
{
    setIssues({record(u"I_1"_qs, 1, 1)});
    auto model = makeModel();
    ASSERT_EQ(model->rowCount(), 1);
    // Same id, number and day as before, so the row keeps its place and can be updated without a
    // reset, which lets views keep their selection. The fourth label is there to show that the
    // detail stops at three.
    IssueRecord renamed = record(u"I_1"_qs, 1, 1, {}, {u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs});
    renamed.title = u"Renamed"_qs;
    renamed.author = u"mara"_qs;
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    setIssues({renamed});
    EXPECT_EQ(changed.size(), 1) << "the same rows with new values are one dataChanged";
    EXPECT_EQ(model->data(model->index(0), Qt::DisplayRole).toString(), u"Renamed"_qs);
    EXPECT_EQ(model->data(model->index(0), OpenIssuesModel::DetailPrefixRole).toString(), u"api#1 by mara · opened"_qs);
    EXPECT_EQ(model->data(model->index(0), OpenIssuesModel::DetailSuffixRole).toString(), u"· a, b, c"_qs);

    const IssueReference reference = model->referenceAt(model->index(0));
    EXPECT_EQ(reference, (IssueReference{acme, u"I_1"_qs, 1, u"Renamed"_qs, u"acme/api"_qs,
                                         QUrl(u"https://github.com/acme/api/issues/1"_qs)}));
    EXPECT_EQ(model->indexOfId(u"I_1"_qs).row(), 0);

    m_issues.removeAll();
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(model->emptyText(), u"Loading issues."_qs);
}

TEST_F(OpenIssuesModelTest, FiltersComeBackWithTheWindow)
{
    setIssues({closed(record(u"I_1"_qs, 1, 1), 2), record(u"I_2"_qs, 2, 2)});
    const QString id = WindowState::newWindowId(m_preferences, u"issues-test"_qs);
    {
        // This model has to be gone before the next one is made from the same id, so what the
        // second one starts with can only have come through the stored window state.
        auto model = makeModel(WindowState(id, m_preferences));
        IssueFilters filters = model->filters();
        filters.state = State::Closed;
        filters.search = u"Issue"_qs;
        model->setFilters(filters);
    }
    auto model = makeModel(WindowState(id, m_preferences));
    EXPECT_EQ(model->filters().state, State::Closed);
    // The state comes back but the search does not: a reopened window starts with an empty search.
    EXPECT_EQ(model->filters().search, QString());
    EXPECT_EQ(shownIds(*model), QStringList{u"I_1"_qs});
    WindowState(id, m_preferences).forget();
}

// Both histories have the same number of issues, so the row count cannot tell them apart; the id
// prefix does.
TEST_F(OpenIssuesModelTest, ALargeHistoryIsIndexedOnAWorkerAndOnlyTheNewestIndexIsTaken)
{
    const auto many = [](const QString &prefix, int count) {
        QList<IssueRecord> records;
        // 1 + i % 28 stays within 1 to 28, a valid day in any month, however large the count gets.
        for (int i = 1; i <= count; ++i)
            records.append(record(prefix + QString::number(i), i, 1 + i % 28));
        return records;
    };
    // Just above the inline limit, so the index goes to a worker and the model still has no rows
    // when makeModel returns.
    const int count = int(OpenIssuesModel::indexInline) + 5;
    setIssues(many(u"I_a"_qs, count));
    auto model = makeModel();
    QSignalSpy results(model.get(), &OpenIssuesModel::resultChanged);
    EXPECT_EQ(model->emptyText(), u"Loading issues."_qs) << "nothing is indexed yet";
    EXPECT_EQ(model->rowCount(), 0);

    // A newer history while the first is still being indexed: only its index is ever shown.
    setIssues(many(u"I_b"_qs, count));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount() == count; }, 20000));
    for (int row = 0; row < model->rowCount(); ++row)
        ASSERT_TRUE(model->data(model->index(row), OpenIssuesModel::IdRole).toString().startsWith(u"I_b"))
            << "row " << row;
    EXPECT_EQ(model->headerText(), QStringLiteral("%1 open issues").arg(count));
    // Runs the event loop a little longer, so a late result of the first index would have the
    // chance to arrive and replace the rows.
    QTest::qWait(50);
    EXPECT_TRUE(model->data(model->index(0), OpenIssuesModel::IdRole).toString().startsWith(u"I_b"))
        << "the older index, finishing late, is dropped";

    // The model keeps the records it indexed: the store forgetting them changes nothing until the
    // model hears of it, and then the list empties at once.
    m_issues.removeAll();
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(model->emptyText(), u"Loading issues."_qs);
}

// A label that turns the text's direction turns only itself: each label of a row stands alone.
TEST_F(OpenIssuesModelTest, EachLabelOfARowStandsAlone)
{
    // U+202E forces right-to-left text and U+2069 ends an isolate. The second label must come out
    // wrapped in U+2068 and U+2069 so its override ends with it, and the third with a single
    // U+2069 matched by an opening U+2068. Plain "bug" gets no marks, and the fourth label is left
    // out.
    setIssues({record(u"I_1"_qs, 1, 1, {}, {u"bug"_qs, u"\u202Eevil"_qs, u"ui\u2069"_qs, u"fourth"_qs})});
    auto model = makeModel();
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->data(model->index(0), OpenIssuesModel::DetailSuffixRole).toString(),
              u"· bug, \u2068\u202Eevil\u2069, \u2068ui\u2069"_qs);
}

// A model that goes while its history is still being indexed on a worker: the worker reads only
// what it was handed (the people's names among it), never the model.
TEST_F(OpenIssuesModelTest, AModelThatGoesWhileItsIndexIsBuiltLeavesTheWorkerWhatItNeeds)
{
    setMembers({Person{u"ola"_qs, u"Ola Nordmann"_qs, std::nullopt}});
    QList<IssueRecord> records;
    for (int i = 1; i <= int(OpenIssuesModel::indexInline) + 5; ++i)
        records.append(record(u"I_"_qs + QString::number(i), i, 1 + i % 28, {u"ola"_qs}));
    setIssues(records);

    // Every worker of the pool held, so the index waits in the queue until the model has gone.
    QThreadPool &pool = *QThreadPool::globalInstance();
    // The jobs hold this by reference, so it must outlive them: waitForDone below has to return
    // before the test does. An ASSERT between the two would return early with the jobs still
    // waiting on it.
    QSemaphore release;
    const int held = pool.maxThreadCount();
    for (int i = 0; i < held; ++i)
        pool.start([&release] { release.acquire(); });
    {
        auto model = makeModel();
        EXPECT_EQ(model->emptyText(), u"Loading issues."_qs);
        // The tester goes first, so nothing but the queued index is left over from the model when
        // the block ends.
        m_tester.reset();
    }
    release.release(held);
    pool.waitForDone();
    // Delivers whatever the worker posted to this thread, now that the model it was meant for is
    // gone.
    QCoreApplication::processEvents();

    // Another model of the same history names Ola by her name in its search, indexed on a worker.
    auto model = makeModel();
    // Waits on hasHistory because the index arrives through the event loop; filtering before that
    // would find no rows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->hasHistory(); }, 20000));
    IssueFilters filters = model->filters();
    filters.search = u"nordmann"_qs;
    model->setFilters(filters);
    // The issues carry just the login "ola", so all of them matching "nordmann" shows that the
    // worker's index had the members' display names.
    EXPECT_EQ(model->rowCount(), int(records.size()));
}

} // namespace
