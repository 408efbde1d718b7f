// The kept scope of a field view: its selection and its chips' counts read from kept values give
// what the view's own rules give over the whole history, for every filter and sort, and one kept
// index follows changes of its filters and its sort both ways.
#include "fieldviews/FieldViewIndex.h"

#include "fieldviews/FieldViewModels.h"
#include "fieldviews/FieldViewPageRules.h"
#include "FieldViewFixtures.h"
#include "flow/FlowFixtures.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace fieldviewfixtures;
using namespace flowfixtures;
using Case = FieldKey::Case;

namespace {

// Compares a kept index of a view's issues with the plain rules that read the whole history, then
// checks what the index keeps between calls and shares between instances. Board, state and history
// are fixed when an index is built and make up its scope; filters and sort come with each request,
// which picks and orders from that scope. A fixed clock and a history of twelve issues feed the
// checks, and the expected ids and counts follow from the arithmetic in history(). Sharing is
// judged by the lists' buffers, since equal contents would not prove it.
const QDateTime kNow = at("2025-05-20T12:00:00Z");

// Twelve issues over two boards, open and closed, with labels (one repeated on its issue),
// assignees, milestones and repositories, some without any.
IssueHistory history()
{
    IssueHistory out;
    // Position i in this list and the next belongs to issue i; an empty string leaves the issue
    // without a label or an assignee.
    const QStringList labels{"bug", "ui", "bug", "", "docs", "ui", "bug", "", "docs", "bug", "ui", ""};
    const QStringList people{"mara", "", "jon", "mara", "", "ana", "jon", "mara", "", "ana", "jon", ""};
    for (int i = 0; i < 12; ++i) {
        // Padded to two digits, so the ids sort as text in the order of i.
        const QString id = QStringLiteral("I%1").arg(i, 2, 10, QChar(u'0'));
        // The dates repeat after seven issues, so I00 and I07 share 1 May and a sort on that date
        // has ties to settle. The buffer behind qPrintable lasts only to the end of this
        // statement: it can be passed on here but not stored.
        IssueRecord record = issue(id, qPrintable(QStringLiteral("2025-05-%1T00:00:00Z").arg(1 + i % 7, 2, 10, QChar(u'0'))));
        // Numbers fall as i rises: I00 is 100 and I11 is 89, so numbers and ids sort opposite
        // ways.
        record.number = 100 - i;
        // 7 and 12 share no factor, so the titles are twelve different ones in a mixed order: 0,
        // 7, 2, 9, 4, 11 and so on. No two issues tie on title.
        record.title = QStringLiteral("Issue %1").arg(i * 7 % 12);
        record.repo = i % 3 == 0 ? QStringLiteral("api") : QStringLiteral("web");
        if (!labels.at(i).isEmpty())
            record.labels = {labels.at(i)};
        // Replaces the single label set above. I02 carries bug twice, which shows up any count of
        // labels instead of issues, and I04 below gets two different labels.
        if (i == 2)
            record.labels = {QStringLiteral("bug"), QStringLiteral("bug")};
        if (i == 4)
            record.labels = {QStringLiteral("docs"), QStringLiteral("ui")};
        if (!people.at(i).isEmpty())
            record.assignees = {people.at(i)};
        if (i % 4 == 1)
            record.milestone = QStringLiteral("M1");
        // Closes I00, I05 and I10. As the even issues are the ones on board 4, I02, I04, I06 and
        // I08 stay open there, the four that later tests count on.
        if (i % 5 == 0)
            record.closedAt = at("2025-05-10T00:00:00Z");
        if (i % 2 == 0)
            record.projectFields = {IssueProjectFields{4, QStringLiteral("Roadmap"), {}}};
        out.issues.insert(id, record);
    }
    return out;
}

// One view to compare on. It holds no expected result: the plain rules work that out from the same
// inputs, so a new case needs only these.
struct Row
{
    const char *name;
    std::optional<qint64> board;
    FieldViewState state;
    QList<FieldFilter> filters;
    FieldSort sort;
};

} // namespace

TEST(FieldViewIndex, SelectsAndCountsAsTheViewsOwnRulesDo)
{
    const IssueHistory h = history();
    const FieldKey label = FieldKey::of(Case::label);
    const FieldKey assignee = FieldKey::of(Case::assignee);
    const FieldKey milestone = FieldKey::of(Case::milestone);
    const FieldKey repository = FieldKey::of(Case::repository);
    const QList<Row> cases{
        {"everything by creation", std::nullopt, FieldViewState::all, {}, {}},
        {"open issues by title", std::nullopt, FieldViewState::open, {}, {FieldSortBy::of(FieldSortBy::Case::title), false}},
        {"closed issues by number", std::nullopt, FieldViewState::closed, {}, {FieldSortBy::of(FieldSortBy::Case::number), true}},
        {"a board's issues by label", 4, FieldViewState::all, {}, {FieldSortBy::byKey(label), false}},
        {"one label", std::nullopt, FieldViewState::all, {filter(label, {"bug"})}, {}},
        {"a label or none", std::nullopt, FieldViewState::open, {filter(label, {"ui", std::nullopt})}, {FieldSortBy::byKey(assignee), true}},
        {"two keys", std::nullopt, FieldViewState::all, {filter(label, {"bug", "docs"}), filter(assignee, {"mara", "jon"})}, {}},
        {"two filters on one key", 4, FieldViewState::all, {filter(label, {"bug", "ui"}), filter(label, {"ui"})}, {FieldSortBy::byKey(milestone), false}},
        {"a filter accepting nothing", std::nullopt, FieldViewState::all, {filter(milestone, {})}, {}},
        {"no issue passes", std::nullopt, FieldViewState::all, {filter(repository, {"nowhere"})}, {}},
    };
    for (const Row &c : cases) {
        SCOPED_TRACE(c.name);
        FieldView view;
        view.projectNumber = c.board;
        view.state = c.state;
        view.filters = c.filters;
        view.sort = c.sort;
        // Two contexts from the same arguments, one for the rules and one for the index, so the
        // two sides share no context and a difference cannot come from their setup.
        FieldContext context{view.projectNumber, IssueWorkflow{}, kNow, &h, nullptr, QTimeZone::utc()};
        FieldViewIndex index(view.projectNumber, view.state, &h,
                             std::make_shared<FieldContext>(view.projectNumber, IssueWorkflow{}, kNow, &h, nullptr, QTimeZone::utc()));
        // Ids are compared in order, so a wrong sort fails as well as a wrong selection.
        EXPECT_EQ(ids(index.viewIssues(view.filters, view.sort)), ids(fieldviewmodels::viewIssues(view, &h, context)));
        // Milestone is added to the keys the page itself names, and the view's filters are passed
        // along, so the counts are compared under those filters too.
        for (const FieldKey &key : fieldviewpage::quickFilterKeys() + QList<FieldKey>{milestone}) {
            SCOPED_TRACE(key.label().toStdString());
            EXPECT_EQ(index.quickFilterValues(view.filters, key), fieldviewpage::quickFilterValues(view, key, &h, context));
        }
    }
}

TEST(FieldViewIndex, AKeptIndexFollowsItsFiltersAndSortBothWays)
{
    const IssueHistory h = history();
    const FieldKey label = FieldKey::of(Case::label);
    FieldViewIndex index(std::nullopt, FieldViewState::all, &h,
                         std::make_shared<FieldContext>(std::nullopt, IssueWorkflow{}, kNow, &h, nullptr, QTimeZone::utc()));
    // No board and every state: the scope takes in all twelve issues, so whatever the lists below
    // leave out is due to the filters alone.
    ASSERT_EQ(index.scope().size(), 12);
    const FieldSort byTitle{FieldSortBy::of(FieldSortBy::Case::title), false};
    const QList<FieldFilter> bugs{filter(label, {"bug"})};
    const QStringList all = ids(index.viewIssues({}, byTitle));
    const QStringList narrowed = ids(index.viewIssues(bugs, byTitle));
    // I00, I02, I06 and I09 carry "bug", titled 0, 2, 6 and 3.
    EXPECT_EQ(narrowed, (QStringList{"I00", "I02", "I09", "I06"}));
    EXPECT_EQ(ids(index.viewIssues({}, byTitle)), all) << "widening again gives the whole scope back";
    // With true the highest number comes first: 100, 98, 94 and 91 for I00, I02, I06 and I09. By
    // title I09 came before I06, so an order left over from the last call would fail.
    const FieldSort byNumber{FieldSortBy::of(FieldSortBy::Case::number), true};
    EXPECT_EQ(ids(index.viewIssues(bugs, byNumber)), (QStringList{"I00", "I02", "I06", "I09"}))
        << "a new sort orders the kept scope anew";
    // The repeated label counts its issue once.
    const auto labels = index.quickFilterValues(bugs, label);
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.first().first.name, std::optional<QString>(QStringLiteral("bug")));
    // Five bug labels sit on four issues, as I02 has two.
    EXPECT_EQ(labels.first().second, 4);
}

TEST(FieldViewIndex, APickAndItsUndoGetTheVeryListsAgain)
{
    const IssueHistory h = history();
    const FieldKey label = FieldKey::of(Case::label);
    FieldViewIndex index(std::nullopt, FieldViewState::all, &h,
                         std::make_shared<FieldContext>(std::nullopt, IssueWorkflow{}, kNow, &h, nullptr, QTimeZone::utc()));
    const FieldSort byTitle{FieldSortBy::of(FieldSortBy::Case::title), false};
    const QList<FieldFilter> bugs{filter(label, {"bug"})};
    // Both lists are held to the end of the test. That keeps their buffers from being freed and
    // reused, so an equal address later on can only mean the same shared data.
    const QList<IssueRecord> all = index.viewIssues({}, byTitle);
    const QList<IssueRecord> narrowed = index.viewIssues(bugs, byTitle);
    // The sizes matter for the address checks too: two empty lists may both report a null address
    // and would match without sharing anything.
    ASSERT_EQ(all.size(), 12);
    ASSERT_EQ(narrowed.size(), 4);
    // Shared, not copied: what was worked out from a list knows it again by its data.
    EXPECT_EQ(index.viewIssues({}, byTitle).constData(), all.constData());
    EXPECT_EQ(index.viewIssues(bugs, byTitle).constData(), narrowed.constData());
    // Another sort is another list, and a few lists are kept, the oldest dropped first.
    const FieldSort byNumber{FieldSortBy::of(FieldSortBy::Case::number), true};
    EXPECT_NE(index.viewIssues({}, byNumber).constData(), all.constData());
    EXPECT_EQ(ids(index.viewIssues({}, byNumber)).first(), QStringLiteral("I00"));
    // With the list by number, five others have now been asked for since the bug list. No issue is
    // labelled perf or api, so those two come out empty.
    for (const char *name : {"ui", "docs", "perf", "api"})
        index.viewIssues({filter(label, {name})}, byTitle);
    // narrowed still holds the old buffer, so a list built anew has to sit at another address; the
    // next check shows that its ids are the same.
    EXPECT_NE(index.viewIssues(bugs, byTitle).constData(), narrowed.constData()) << "long since dropped";
    EXPECT_EQ(ids(index.viewIssues(bugs, byTitle)), ids(narrowed));
}

TEST(FieldViewIndex, NoHistoryTakesInNothing)
{
    // The null history goes to the index and to its context alike. Issues and counts then come
    // back empty.
    FieldViewIndex index(std::nullopt, FieldViewState::all, nullptr,
                         std::make_shared<FieldContext>(std::nullopt, IssueWorkflow{}, kNow, nullptr, nullptr, QTimeZone::utc()));
    EXPECT_TRUE(index.viewIssues({}, {}).isEmpty());
    EXPECT_TRUE(index.quickFilterValues({}, FieldKey::of(Case::label)).isEmpty());
}

namespace {

// Builds an index that names the revision of its history, which is what lets a second one find a
// kept scope. The context is new at each call, so sharing cannot come from there. The index gets
// the address of the history, so the history has to outlive it.
std::unique_ptr<FieldViewIndex> indexAt(const IssueHistory &h, std::optional<qint64> board, FieldViewState state,
                                        const void *store, quint64 revision)
{
    return std::make_unique<FieldViewIndex>(
        board, state, &h, std::make_shared<FieldContext>(board, IssueWorkflow{}, kNow, &h, nullptr, QTimeZone::utc()),
        FieldViewIndex::HistoryRevision{store, QStringLiteral("acme"), revision});
}

} // namespace

TEST(FieldViewIndex, AnotherIndexOfTheSameRevisionBoardAndStateTakesTheKeptScope)
{
    IssueHistory h = history();
    // Only its address matters, as the identity of a store; nothing may read a real store through
    // it.
    const int store = 0;
    const std::unique_ptr<FieldViewIndex> first = indexAt(h, 4, FieldViewState::all, &store, 7);
    ASSERT_EQ(first->scope().size(), 6);
    const std::unique_ptr<FieldViewIndex> second = indexAt(h, 4, FieldViewState::all, &store, 7);
    EXPECT_TRUE(second->scope().isSharedWith(first->scope())) << "the second took the first one's issues";
    EXPECT_EQ(ids(second->viewIssues({}, {})), ids(first->viewIssues({}, {})));

    // Another state, board, revision or store works its scope out on its own.
    struct Other
    {
        const char *name;
        std::optional<qint64> board;
        FieldViewState state;
        const void *store;
        quint64 revision;
        qsizetype size;
    };
    // Equal in value to the first but at another address, and the address is what tells stores
    // apart.
    const int otherStore = 0;
    // The sizes follow from history(): six issues on board 4, four of them open, and twelve
    // without a board. The last two cases hold the same issues as the first index, so only the
    // buffer check can tell them from a shared scope.
    for (const Other &o : {Other{"another state", 4, FieldViewState::open, &store, 7, 4},
                           Other{"no board", std::nullopt, FieldViewState::all, &store, 7, 12},
                           Other{"another revision", 4, FieldViewState::all, &store, 8, 6},
                           Other{"another store", 4, FieldViewState::all, &otherStore, 7, 6}}) {
        SCOPED_TRACE(o.name);
        const std::unique_ptr<FieldViewIndex> other = indexAt(h, o.board, o.state, o.store, o.revision);
        EXPECT_FALSE(other->scope().isSharedWith(first->scope()));
        EXPECT_EQ(other->scope().size(), o.size);
    }
}

TEST(FieldViewIndex, AChangedHistoryOrAScopeNobodyHoldsIsWorkedOutAnew)
{
    IssueHistory h = history();
    const int store = 0;
    std::unique_ptr<FieldViewIndex> first = indexAt(h, 4, FieldViewState::open, &store, 1);
    // I00 and I10 are closed: four open issues on the board.
    ASSERT_EQ(first->scope().size(), 4);
    // The scope of four was worked out before this change and is still held by the first index.
    // Asking under revision 1 now would hand out that scope again, so a changed history needs a
    // new revision number.
    h.issues[QStringLiteral("I02")].closedAt = at("2025-05-11T00:00:00Z");
    const std::unique_ptr<FieldViewIndex> changed = indexAt(h, 4, FieldViewState::open, &store, 2);
    EXPECT_EQ(changed->scope().size(), 3) << "the new revision's scope leaves the issue closed since out";
    EXPECT_FALSE(ids(changed->scope()).contains(QStringLiteral("I02")));

    // Gone with the index that held it: a later index of the first revision reads the history.
    first.reset();
    // The history changes again while the revision asked for stays 1, so the two outcomes differ
    // in size: a kept scope would give four issues, a fresh reading leaves I06 and I08.
    h.issues[QStringLiteral("I04")].closedAt = at("2025-05-12T00:00:00Z");
    const std::unique_ptr<FieldViewIndex> again = indexAt(h, 4, FieldViewState::open, &store, 1);
    EXPECT_EQ(again->scope().size(), 2);
}
