// The list model of issue and pull-request rows: the rows in order with the linked counts the
// workload gives, the hidden state following the hidden store one row at a time, and a hide
// written through the model reaching the store.
#include "workload/ItemRowsModel.h"

#include "platform/Preferences.h"
#include "storage/HiddenStore.h"
#include "storage/UserDatabase.h"
#include "workload/Workload.h"

#include "support/QtPrinters.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Turns pull requests and issues into row contents, then checks the list model that shows them
// beside a hidden store. Linked counts come from a workload built over a snapshot, while the
// hidden marks come from the store, which the model both listens to and writes to. All dates are
// set relative to one fixed time, so results do not depend on the clock.
const QDateTime now(QDate(2025, 6, 10), QTime(12, 0), QTimeZone::utc());

// The id doubles as the title, which lets a test recognise a row by its display text. Number and
// repository are the same for each one made here, so only the id tells two of them apart.
PullRequest pull(const QString &id, QList<LinkedItem> linkedIssues = {})
{
    PullRequest made;
    made.id = id;
    made.number = 1;
    made.title = id;
    made.repo = QStringLiteral("acme/api");
    made.url = QUrl(QStringLiteral("https://github.com/acme/api/pull/1"));
    made.author = Person{QStringLiteral("ana"), std::nullopt, QUrl(QStringLiteral("https://avatars.example/ana"))};
    made.state = QStringLiteral("OPEN");
    made.createdAt = now.addDays(-3);
    made.updatedAt = now.addDays(-1);
    made.linkedIssues = std::move(linkedIssues);
    return made;
}

Issue issue(const QString &id)
{
    Issue made;
    made.id = id;
    made.number = 7;
    made.title = id;
    made.repo = QStringLiteral("acme/api");
    made.state = QStringLiteral("OPEN");
    made.updatedAt = now.addDays(-2);
    return made;
}

class ItemRowsModelTest : public testing::Test
{
protected:
    // Writes the whole list as one comparable value, for example "PR_1", "PR_2 hidden", so a
    // single comparison covers order, identity and hidden state.
    QStringList keys(const ItemRowsModel &model) const
    {
        QStringList found;
        for (const ItemRow &row : model.rows())
            found.append(row.key() + (row.hidden ? QStringLiteral(" hidden") : QString()));
        return found;
    }

    Preferences m_preferences;
    UserDatabase m_database{m_preferences};
    // Each member is built from the one above it, so the order of declaration must stay. The
    // models are locals of the tests and are therefore destroyed before this store, whose address
    // they hold.
    HiddenStore m_hidden{m_database};
};

TEST_F(ItemRowsModelTest, IssuesCountThePullRequestsTheWorkloadLinksFromEitherSide)
{
    // Both pull requests carry this link to I_1 while the issues name no pull request themselves,
    // so the count of 2 can only come from the pull requests' side.
    LinkedItem named{QStringLiteral("I_1"), 7, QStringLiteral("I_1"), {}, QStringLiteral("acme/api"), QStringLiteral("OPEN")};
    OrgSnapshot snapshot;
    snapshot.orgLogin = QStringLiteral("acme");
    snapshot.issues = {issue(QStringLiteral("I_1")), issue(QStringLiteral("I_2"))};
    snapshot.openPullRequests = {pull(QStringLiteral("PR_1"), {named}), pull(QStringLiteral("PR_2"), {named})};
    const Workload workload(snapshot, std::nullopt, WorkloadOptions{});

    const QList<ItemRowContent> rows = itemrows::issues(snapshot.issues, workload);
    ASSERT_EQ(rows.size(), 2);
    ASSERT_TRUE(rows[0].linked.has_value());
    EXPECT_EQ(rows[0].linked->text, QStringLiteral("2")) << "named by two open pull requests";
    // No links means no mark, not a mark reading "0".
    EXPECT_FALSE(rows[1].linked.has_value());

    // A pull request left out of the workload no longer counts.
    WorkloadOptions options;
    // The snapshot stays as it was; only the workload's options change, taking the count for I_1
    // from 2 to 1.
    options.hidden = {QStringLiteral("PR_2")};
    const Workload narrowed(snapshot, std::nullopt, options);
    EXPECT_EQ(itemrows::issues(snapshot.issues, narrowed)[0].linked->text, QStringLiteral("1"));

    const QList<ItemRowContent> pulls = itemrows::pullRequests(snapshot.openPullRequests, now);
    ASSERT_EQ(pulls.size(), 2);
    EXPECT_EQ(pulls[1].id, QStringLiteral("PR_2"));
    EXPECT_EQ(pulls[0].pictures, QList<QUrl>{QUrl(QStringLiteral("https://avatars.example/ana"))})
        << "one picture per person of the stack";
}

TEST_F(ItemRowsModelTest, AHideChangesThatRowAloneAndTheModelWritesTheStore)
{
    ItemRowsModel model(&m_hidden, itemrows::pullRequests({pull(QStringLiteral("PR_1")), pull(QStringLiteral("PR_2"))}, now));
    // The tester checks the model's signals and indexes from here on and aborts on a broken rule,
    // so it has to be attached before the first change.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_TRUE(model.canHide());
    EXPECT_EQ(keys(model), (QStringList{"PR_1", "PR_2"}));
    EXPECT_EQ(model.index(0).data(Qt::DisplayRole).toString(), QStringLiteral("PR_1"));
    EXPECT_EQ(model.index(0).data(ItemRowsModel::ReferenceRole).toString(), QStringLiteral("api#1"));

    // Both spies start after the model is filled, so they count only what the toggle causes.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    m_hidden.toggle(QStringLiteral("PR_2"));
    EXPECT_EQ(keys(model), (QStringList{"PR_1", "PR_2 hidden"})) << "a hidden item is still listed, marked";
    // Must stop the test on failure, because the next line reads the first argument, the top left
    // index, of the first signal.
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 1);
    EXPECT_EQ(reset.size(), 0);
    EXPECT_TRUE(model.index(1).data(ItemRowsModel::HiddenRole).toBool());

    EXPECT_TRUE(model.setData(model.index(0), true, ItemRowsModel::HiddenRole));
    EXPECT_TRUE(m_hidden.isHidden(QStringLiteral("PR_1")));
    // PR_2 was hidden by the toggle above, so this write is a real change back and not a repeat of
    // the state it had.
    EXPECT_TRUE(model.setData(model.index(1), false, ItemRowsModel::HiddenRole));
    EXPECT_FALSE(m_hidden.isHidden(QStringLiteral("PR_2")));
    EXPECT_EQ(keys(model), (QStringList{"PR_1 hidden", "PR_2"}));
    EXPECT_FALSE(model.setData(model.index(0), false, Qt::DisplayRole)) << "only the hidden state is written";
}

TEST_F(ItemRowsModelTest, WithoutAHiddenStoreNothingIsHiddenOrHideable)
{
    ItemRowsModel model(nullptr, itemrows::pullRequests({pull(QStringLiteral("PR_1"))}, now));
    EXPECT_FALSE(model.canHide());
    // With no store to write to, the write is refused and the row stays unmarked, as the next
    // check shows.
    EXPECT_FALSE(model.setData(model.index(0), true, ItemRowsModel::HiddenRole));
    EXPECT_EQ(keys(model), QStringList{"PR_1"});
    model.setItems({});
    EXPECT_EQ(model.rowCount(), 0);
}

} // namespace
