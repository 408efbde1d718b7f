// Epics: grouping the history by parent, progress, the pull-request line, quiet epics, the search and
// the closed toggle, and the page's model (worked out on a worker once per change, a stale result
// dropped; a failed first sync shows), and the history's tree they are worked out from, which the
// issue store keeps and which follows a change in place.
#include "workload/EpicsModel.h"

#include "issues/IssueListFixture.h"
#include "issues/IssueStore.h"
#include "issues/IssueTree.h"
#include "support/QtPrinters.h"

#include <QAbstractItemModelTester>
#include <QFutureWatcher>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

IssueRecord child(const QString &id, qint64 number, const QString &parent)
{
    IssueRecord record = bareIssue(id, number);
    record.parentID = parent;
    record.createdAt = utc(2024, 1, 1);
    return record;
}

IssueStatusChange moved(const QDateTime &at, const QString &status)
{
    return IssueStatusChange{at, status, 1, QStringLiteral("Roadmap")};
}

IssueLinkedPullRequest linked(const QString &state, std::optional<QDateTime> mergedAt = std::nullopt)
{
    IssueLinkedPullRequest pr;
    pr.number = 5;
    pr.createdAt = utc(2025, 3, 2);
    pr.state = state;
    pr.mergedAt = mergedAt;
    return pr;
}

IssueHistory historyOf(const QList<IssueRecord> &records)
{
    IssueHistory history;
    history.orgLogin = QStringLiteral("acme");
    for (const IssueRecord &record : records)
        history.issues.insert(record.id, record);
    return history;
}

QStringList epicIds(const QList<Epic> &epics)
{
    QStringList ids;
    for (const Epic &epic : epics)
        ids.append(epic.issue->id);
    return ids;
}

TEST(EpicsTest, GroupsSubIssuesUnderParentsTheHistoryHolds)
{
    IssueRecord parent = bareIssue(QStringLiteral("E1"), 7);
    parent.repo = QStringLiteral("team/widget");
    IssueRecord a = child(QStringLiteral("A"), 3, QStringLiteral("E1"));
    a.statusChanges = {moved(utc(2025, 3, 3), QStringLiteral("In Progress")), moved(utc(2025, 3, 4), QStringLiteral("in progress"))};
    a.linkedPullRequests = {linked(QStringLiteral("OPEN")), linked(QStringLiteral("MERGED"), utc(2025, 3, 20))};
    IssueRecord b = child(QStringLiteral("B"), 1, QStringLiteral("E1"));
    b.statusChanges = {moved(utc(2025, 3, 3), QStringLiteral("In Progress")), moved(utc(2025, 3, 5), QStringLiteral("Done"))};
    b.linkedPullRequests = {linked(QStringLiteral("CLOSED"))};
    IssueRecord c = child(QStringLiteral("C"), 2, QStringLiteral("E1"));
    c.closedAt = utc(2025, 3, 9);
    c.statusChanges = {moved(utc(2025, 3, 8), QStringLiteral("In Progress"))};
    IssueRecord orphan = child(QStringLiteral("O"), 4, QStringLiteral("elsewhere"));
    const IssueHistory history = historyOf({parent, a, b, c, orphan});

    const QList<Epic> all = epics::allEpics(history, IssueWorkflow{});
    ASSERT_EQ(epicIds(all), QStringList{QStringLiteral("E1")}); // the orphan's parent is not in the history
    const Epic &epic = all.first();
    EXPECT_EQ(epic.children.size(), 3);
    EXPECT_EQ(epic.inProgress, 1);  // A's last move, in small letters; not B (moved on), not C (closed)
    EXPECT_EQ(epic.closedCount(), 1);
    EXPECT_EQ(epic.lastMoved, utc(2025, 3, 20)); // the merge of A's pull request
    // The closed-unmerged pull request counts in neither number but still shows the line.
    EXPECT_EQ(epics::pullRequestLine(epic), QStringLiteral("1 open, 1 merged PRs"));
    EXPECT_EQ(epics::detailPrefix(*epic.issue), QStringLiteral("widget#7 · moved "));

    QStringList order;
    for (const IssueRecord *sub : epics::orderedChildren(epic))
        order.append(sub->id);
    EXPECT_EQ(order, (QStringList{QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("C")}));
    EXPECT_EQ(epics::lastStatus(history.issues.value(QStringLiteral("C"))), QStringLiteral("In Progress"));
    EXPECT_EQ(epics::lastStatus(parent), QString());

    // A pull request linked to two sub-issues counts twice.
    IssueRecord d = child(QStringLiteral("D"), 9, QStringLiteral("E1"));
    d.linkedPullRequests = {linked(QStringLiteral("OPEN"))};
    const QList<Epic> again = epics::allEpics(historyOf({parent, a, d}), IssueWorkflow{});
    EXPECT_EQ(epics::pullRequestLine(again.first()), QStringLiteral("2 open, 1 merged PRs"));
}

// Parents are found among the history's ids in the map's order: ids sharing long prefixes, one
// the prefix of another, differing past the first four units or in units above one byte, and
// parents the history lacks between the ones it holds.
TEST(EpicsTest, FindsEachParentAmongIdsThatShareLongPrefixes)
{
    const QString wide = QStringLiteral("I_kw\u00e9");
    const QStringList parentIds{QStringLiteral("I_kwDOAB1"), QStringLiteral("I_kwDOAB10"), QStringLiteral("I_kwDOAB100"),
                                QStringLiteral("I_kwDOAC1"), wide, QStringLiteral("I_kw\u0165"), QStringLiteral("I_k"),
                                QStringLiteral("I_kwDOAB2")};
    const QStringList missingIds{QStringLiteral("I_kwDOAB0"), QStringLiteral("I_kwDOAB11"), QStringLiteral("I_kw\u00ff"),
                                 QStringLiteral("I_kwDOAB1000"), QStringLiteral("I_"), QStringLiteral("Z")};
    QList<IssueRecord> records;
    QMap<QString, QStringList> expected;
    qint64 number = 1;
    for (const QString &id : parentIds)
        records.append(bareIssue(id, number++));
    for (const QString &parent : parentIds + missingIds) {
        // Two sub-issues each, their ids sorting on both sides of their parent's.
        for (const QString &suffix : {QStringLiteral("-a"), QStringLiteral("!")}) {
            const QString id = parent + suffix;
            records.append(child(id, number++, parent));
            if (parentIds.contains(parent))
                expected[parent].append(id);
        }
    }
    // Unrelated records that sort between them.
    for (const QString &id : {QStringLiteral("I_kwDOAB15"), QStringLiteral("I_kwDOAB1x"), QStringLiteral("I_kw\u00f0")})
        records.append(bareIssue(id, number++));

    const IssueHistory history = historyOf(records);
    QMap<QString, QStringList> found;
    for (const Epic &epic : epics::allEpics(history, IssueWorkflow{})) {
        QStringList children;
        for (const IssueRecord *sub : epic.children)
            children.append(sub->id);
        children.sort();
        EXPECT_FALSE(found.contains(epic.issue->id)) << epic.issue->id.toStdString();
        found[epic.issue->id] = children;
    }
    for (QStringList &children : expected)
        children.sort();
    EXPECT_EQ(found.keys(), expected.keys());
    EXPECT_EQ(found, expected);
}

TEST(EpicsTest, QuietAfterFourteenDaysAndOnlyWhileOpen)
{
    IssueRecord parent = bareIssue(QStringLiteral("E1"), 1);
    parent.createdAt = utc(2025, 5, 1);
    const IssueHistory history = historyOf({parent, child(QStringLiteral("A"), 2, QStringLiteral("E1"))});
    Epic epic = epics::allEpics(history, IssueWorkflow{}).first();
    EXPECT_EQ(epic.lastMoved, utc(2025, 5, 1));
    EXPECT_FALSE(epics::isQuiet(epic, epic.lastMoved.addSecs(epics::quietSeconds)));
    EXPECT_TRUE(epics::isQuiet(epic, epic.lastMoved.addSecs(epics::quietSeconds + 1)));
    EXPECT_TRUE(epics::isQuiet(epic, epic.lastMoved.addMSecs(epics::quietSeconds * 1000 + 1)))
        << "a moment past the fourteen days is past them";

    IssueRecord closedParent = parent;
    closedParent.closedAt = utc(2025, 5, 2);
    epic.issue = &closedParent;
    EXPECT_FALSE(epics::isQuiet(epic, utc(2026, 1, 1)));
}

TEST(EpicsTest, OpenFirstThenLatestMovedAndTheFilters)
{
    IssueRecord open1 = bareIssue(QStringLiteral("E1"), 12);
    open1.title = QStringLiteral("Checkout flow");
    open1.createdAt = utc(2025, 1, 1);
    IssueRecord open2 = bareIssue(QStringLiteral("E2"), 120);
    open2.title = QStringLiteral("Search #12 revamp");
    open2.createdAt = utc(2025, 2, 1);
    IssueRecord closed = bareIssue(QStringLiteral("E3"), 3);
    closed.createdAt = utc(2025, 3, 1);
    closed.closedAt = utc(2025, 4, 1);
    IssueRecord other = bareIssue(QStringLiteral("E4"), 4);
    other.repo = QStringLiteral("acme/secret");
    const IssueHistory history = historyOf({open1, open2, closed, other, child(QStringLiteral("a"), 50, QStringLiteral("E1")),
                                            child(QStringLiteral("b"), 51, QStringLiteral("E2")),
                                            child(QStringLiteral("c"), 52, QStringLiteral("E3")),
                                            child(QStringLiteral("d"), 53, QStringLiteral("E4"))});
    const QList<Epic> all = epics::allEpics(history, IssueWorkflow{});
    EXPECT_EQ(epicIds(all), (QStringList{QStringLiteral("E4"), QStringLiteral("E2"), QStringLiteral("E1"), QStringLiteral("E3")}));

    OrgFilters filters;
    filters.excludedRepos = NameSet{QStringLiteral("acme/secret")};
    EXPECT_EQ(epicIds(epics::visibleEpics(all, filters, {}, false)), (QStringList{QStringLiteral("E2"), QStringLiteral("E1")}));
    EXPECT_EQ(epicIds(epics::visibleEpics(all, filters, {}, true)),
              (QStringList{QStringLiteral("E2"), QStringLiteral("E1"), QStringLiteral("E3")}));
    EXPECT_EQ(epicIds(epics::visibleEpics(all, filters, QStringLiteral("   "), false)).size(), 2);
    // Digits find numbers and titles; "#12" only a title holding it; case is ignored.
    EXPECT_EQ(epicIds(epics::visibleEpics(all, filters, QStringLiteral("12"), false)),
              (QStringList{QStringLiteral("E2"), QStringLiteral("E1")}));
    EXPECT_EQ(epicIds(epics::visibleEpics(all, filters, QStringLiteral("#12"), false)), QStringList{QStringLiteral("E2")});
    EXPECT_EQ(epicIds(epics::visibleEpics(all, filters, QStringLiteral("CHECKOUT api"), false)), QStringList{QStringLiteral("E1")});
    filters.focusRepos = NameSet{QStringLiteral("acme/secret")};
    EXPECT_EQ(epicIds(epics::visibleEpics(all, filters, {}, false)), QStringList{});

    EXPECT_EQ(epics::countText(0), QStringLiteral("0 epics"));
    EXPECT_EQ(epics::countText(1), QStringLiteral("1 epic"));
    EXPECT_EQ(epics::shortRepoName(QStringLiteral("/")), QString());
}

TEST(EpicsTest, TheHistorysTreeListsRecordsByIdAndFamiliesAsFirstMet)
{
    // Z's parent (E2) comes before E1's children in id order, so E2 is met first; X's parent is
    // in no history; E1's children are listed in id order.
    IssueRecord e1 = bareIssue(QStringLiteral("E1"), 1);
    IssueRecord e2 = bareIssue(QStringLiteral("E2"), 2);
    const IssueHistory history = historyOf({e1, e2, child(QStringLiteral("Z"), 3, QStringLiteral("E1")),
                                            child(QStringLiteral("A"), 4, QStringLiteral("E2")),
                                            child(QStringLiteral("C"), 5, QStringLiteral("E1")),
                                            child(QStringLiteral("X"), 6, QStringLiteral("gone"))});
    const IssueTree tree(history);
    QStringList order;
    for (const IssueRecord *record : tree.records())
        order.append(record->id);
    EXPECT_EQ(order, (QStringList{QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("E1"), QStringLiteral("E2"),
                                  QStringLiteral("X"), QStringLiteral("Z")}));
    const auto families = [](const IssueTree &of) {
        QStringList out;
        for (const IssueTree::Family &family : of.families()) {
            QStringList children;
            for (const IssueRecord *record : family.children)
                children.append(record->id);
            out.append(family.parent->id + u':' + children.join(u','));
        }
        return out;
    };
    EXPECT_EQ(families(tree), (QStringList{QStringLiteral("E2:A"), QStringLiteral("E1:C,Z")}));
    // It shares the records of the history it was made from.
    EXPECT_EQ(tree.families().front().parent, &*history.issues.constFind(QStringLiteral("E2")));

    // Following a change in place reads where the records now are and keeps the families; with
    // another count of records it finds them again.
    IssueHistory changed = history;
    changed.issues[QStringLiteral("C")].labels = {QStringLiteral("moved")};
    const IssueTree followed(changed, tree.shape());
    EXPECT_EQ(followed.shape(), tree.shape());
    EXPECT_EQ(families(followed), families(tree));
    EXPECT_EQ(followed.families().back().children.front()->labels, QStringList{QStringLiteral("moved")});
    changed.issues.insert(QStringLiteral("B"), child(QStringLiteral("B"), 7, QStringLiteral("E2")));
    const IssueTree grown(changed, tree.shape());
    EXPECT_NE(grown.shape(), tree.shape());
    EXPECT_EQ(families(grown), (QStringList{QStringLiteral("E2:A,B"), QStringLiteral("E1:C,Z")}));
}

class EpicsModelTest : public IssueListFixture
{
protected:
    //! E1 with its sub-issues A and B.
    static QList<IssueRecord> oneEpic()
    {
        IssueRecord a = record(QStringLiteral("A"), 2, 2);
        a.parentID = QStringLiteral("E1");
        IssueRecord b = record(QStringLiteral("B"), 3, 3);
        b.parentID = QStringLiteral("E1");
        return {record(QStringLiteral("E1"), 1, 1), a, b};
    }
};

TEST_F(EpicsModelTest, TheStoreKeepsTheHistorysTreeWhichFollowsAnInPlaceChange)
{
    const QList<IssueRecord> epic = oneEpic();
    setIssues(epic);
    EXPECT_EQ(m_issues.tree(acme), nullptr);

    EpicsModel model(m_issues, m_configs, acme);
    model.settle();
    const std::shared_ptr<const IssueTree> made = m_issues.tree(acme);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->families().size(), 1u);
    // A second page works from the kept tree.
    EpicsModel again(m_issues, m_configs, acme);
    again.settle();
    EXPECT_EQ(m_issues.tree(acme), made);

    // A board move of A in place: the tree goes, its families stay, and the next one follows them
    // with A as it is now.
    m_issues.appendStatusChange(acme, QStringLiteral("A"), QStringLiteral("In Progress"), 1, QStringLiteral("Roadmap"));
    EXPECT_EQ(m_issues.tree(acme), nullptr);
    EXPECT_EQ(m_issues.treeShape(acme), made->shape());
    model.settle();
    const std::shared_ptr<const IssueTree> followed = m_issues.tree(acme);
    ASSERT_NE(followed, nullptr);
    EXPECT_NE(followed, made);
    EXPECT_EQ(followed->shape(), made->shape());
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.rows().first().inProgress, 1);
    EXPECT_EQ(model.rows().first().childCount, 2);
    // The tree made before still shows A as it was, for whatever points into it.
    EXPECT_TRUE(made->families().front().children.front()->statusChanges.isEmpty());

    // A new history is a new shape.
    setIssues(epic.mid(0, 2));
    EXPECT_EQ(m_issues.treeShape(acme), nullptr);
    model.settle();
    EXPECT_EQ(model.rows().first().childCount, 1);
    EXPECT_NE(m_issues.treeShape(acme), made->shape());
}

TEST_F(EpicsModelTest, AFailedFirstSyncShowsItsErrorInsteadOfLoadingForever)
{
    EpicsModel model(m_issues, m_configs, acme);
    EXPECT_EQ(model.content(), EpicsModel::Content::Loading);
    QSignalSpy summary(&model, &EpicsModel::summaryChanged);
    m_issues.setError(acme, QStringLiteral("GitHub timed out. Try again in a moment."));
    EXPECT_GE(summary.size(), 1);
    EXPECT_EQ(model.content(), EpicsModel::Content::Failed);
    EXPECT_EQ(model.errorText(), QStringLiteral("GitHub timed out. Try again in a moment."));

    setIssues({record(QStringLiteral("X"), 1, 1)});
    EXPECT_EQ(model.content(), EpicsModel::Content::Loading) << "the epics are still being worked out";
    model.settle();
    EXPECT_EQ(model.content(), EpicsModel::Content::Empty);
    EXPECT_TRUE(model.errorText().isEmpty());
}

TEST_F(EpicsModelTest, EpicsAreWorkedOutOncePerHistoryChangeAndUnfoldInPlace)
{
    setIssues(oneEpic());

    EpicsModel model(m_issues, m_configs, acme);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.settle();
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.countText(), QStringLiteral("1 epic"));
    const int computed = model.computations();

    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.toggleExpanded(QStringLiteral("E1"));
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.rows().at(1).reference.id, QStringLiteral("A"));
    EXPECT_EQ(model.rows().at(2).reference.id, QStringLiteral("B"));
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_TRUE(reset.isEmpty());
    model.setSearch(QStringLiteral("nothing"));
    EXPECT_EQ(model.content(), EpicsModel::Content::Empty);
    model.setSearch({});
    EXPECT_EQ(model.rowCount(), 3); // unfolded again when it returns
    EXPECT_EQ(model.computations(), computed); // filtering never regroups the history

    m_issues.setLabels(acme, QStringLiteral("A"), {QStringLiteral("x")});
    EXPECT_TRUE(model.isComputing());
    model.settle();
    EXPECT_EQ(model.computations(), computed + 1);
    EXPECT_EQ(model.rowCount(), 3) << "the unfolded epic stays unfolded";
}

TEST_F(EpicsModelTest, AResultWorkedOutFromAnOlderHistoryIsDropped)
{
    IssueRecord first = record(QStringLiteral("E1"), 1, 1);
    IssueRecord a = record(QStringLiteral("A"), 2, 2);
    a.parentID = QStringLiteral("E1");
    setIssues({first, a});

    EpicsModel model(m_issues, m_configs, acme);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    ASSERT_TRUE(model.isComputing());
    EXPECT_EQ(model.content(), EpicsModel::Content::Loading);

    // The history changes while the first epics are worked out on their worker.
    IssueRecord second = record(QStringLiteral("E2"), 3, 3);
    IssueRecord b = record(QStringLiteral("B"), 4, 4);
    b.parentID = QStringLiteral("E2");
    setIssues({second, b});

    // Both workers end and both results come back to the main thread; only the newer is applied.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.findChildren<QFutureWatcherBase *>().isEmpty(); }, 5000));
    EXPECT_FALSE(model.isComputing());
    EXPECT_EQ(model.computations(), 1);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.rows().at(0).reference.id, QStringLiteral("E2"));
    EXPECT_EQ(inserted.size() + reset.size(), 1) << "the older epics never reached the list";
    EXPECT_EQ(model.content(), EpicsModel::Content::List);
}

} // namespace
