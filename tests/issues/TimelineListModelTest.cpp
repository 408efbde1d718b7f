// The timeline list's model without widgets: its rows under each option, unfolding as one change
// of one row, opening a person or an item through their roles, and new entries arriving.
#include "issues/TimelineListModel.h"

#include "TimelineEntries.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Options = TimelineListModel::Options;

QStringList titles(const TimelineListModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.append(model.index(row).data().toString());
    return out;
}

QList<bool> column(const TimelineListModel &model, int role)
{
    QList<bool> out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.append(model.index(row).data(role).toBool());
    return out;
}

class Spies
{
public:
    explicit Spies(TimelineListModel &model)
        : resets(&model, &QAbstractItemModel::modelReset)
        , removed(&model, &QAbstractItemModel::rowsRemoved)
        , inserted(&model, &QAbstractItemModel::rowsInserted)
        , changed(&model, &QAbstractItemModel::dataChanged)
    {
    }

    void clear()
    {
        resets.clear();
        removed.clear();
        inserted.clear();
        changed.clear();
    }

    QSignalSpy resets;
    QSignalSpy removed;
    QSignalSpy inserted;
    QSignalSpy changed;
};

} // namespace

TEST(TimelineListModel, RowsFollowTheOptions)
{
    const QString run = QStringLiteral("Fix the timeout");
    struct Case
    {
        const char *name;
        Options options;
        QStringList titles;
        QList<bool> listed;
        QList<bool> foldable;
    };
    const Case cases[] = {
        {"every commit shown", {true, true}, {run, "Issue 1", run, run, run}, {false, false, true, false, true},
         {false, false, false, false, false}},
        // A lone commit is titled by its message; the run of three offers its fold.
        {"commits folded", {false, false}, {run, "Issue 1", run, run, "Lone"}, {false, false, false, false, false},
         {false, false, true, false, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TimelineListModel model(timelineEntries(), c.options);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        ASSERT_EQ(model.rowCount(), 5);
        EXPECT_EQ(titles(model), c.titles);
        EXPECT_EQ(column(model, timelineroles::Unfolded), c.listed);
        EXPECT_EQ(column(model, timelineroles::Foldable), c.foldable);
        const TimelineRow *commits = model.rowAt(model.index(2));
        ASSERT_NE(commits, nullptr);
        EXPECT_EQ(commits->item.kind, StandupItem::Kind::Commits);
        EXPECT_TRUE(commits->actionLine().startsWith(QStringLiteral("ola pushed 3 commits · acme/api#7 · ")))
            << commits->actionLine().toStdString();
        EXPECT_EQ(model.index(1).data(timelineroles::Person).toString(), QStringLiteral("mara"));
        EXPECT_EQ(model.index(1).data(Qt::ToolTipRole).toString(), QStringLiteral("mara"));
        EXPECT_EQ(model.index(0).data(timelineroles::Link).toUrl(), QUrl(QStringLiteral("https://github.com/acme/api/pull/7")));
        EXPECT_EQ(model.index(0).data(timelineroles::Identity).toString(), model.items().at(0).identity());
    }
}

TEST(TimelineListModel, UnfoldingIsOneChangeOfItsRowNeverAReset)
{
    TimelineListModel model(timelineEntries(), {false, true});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Spies spies(model);
    const QModelIndex run = model.index(2);
    EXPECT_TRUE(model.flags(run).testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(model.flags(model.index(0)).testFlag(Qt::ItemIsEditable));

    ASSERT_TRUE(model.setData(run, true, timelineroles::Unfolded));
    EXPECT_EQ(spies.resets.count(), 0);
    EXPECT_EQ(spies.inserted.count() + spies.removed.count(), 0);
    ASSERT_EQ(spies.changed.count(), 1);
    EXPECT_EQ(spies.changed.at(0).at(0).value<QModelIndex>().row(), 2);
    EXPECT_EQ(spies.changed.at(0).at(1).value<QModelIndex>().row(), 2);
    EXPECT_TRUE(run.data(timelineroles::Unfolded).toBool());
    EXPECT_TRUE(model.unfolded().contains(model.items().at(2).identity()));

    // Asking for what is already shown, or a fold where none is offered, changes nothing.
    spies.clear();
    EXPECT_FALSE(model.setData(run, true, timelineroles::Unfolded));
    EXPECT_FALSE(model.setData(model.index(4), true, timelineroles::Unfolded));
    EXPECT_EQ(spies.changed.count(), 0);

    ASSERT_TRUE(model.setData(run, false, timelineroles::Unfolded));
    EXPECT_EQ(spies.changed.count(), 1);
    EXPECT_FALSE(run.data(timelineroles::Unfolded).toBool());
    EXPECT_TRUE(model.unfolded().isEmpty());
    EXPECT_EQ(spies.resets.count(), 0);
}

TEST(TimelineListModel, WritingThePersonOrTheLinkAsksForItToBeOpened)
{
    QList<StandupItem> items = timelineEntries();
    // Someone GitHub no longer knows: a name without a login.
    items[3].person = Person{QString(), QStringLiteral("ghost"), std::nullopt};
    TimelineListModel model(items, {true, true});
    QSignalSpy people(&model, &TimelineListModel::personOpened);
    QSignalSpy links(&model, &TimelineListModel::linkOpened);

    EXPECT_TRUE(model.setData(model.index(1), true, timelineroles::Person));
    EXPECT_TRUE(model.setData(model.index(0), true, timelineroles::Link));
    EXPECT_FALSE(model.setData(model.index(3), true, timelineroles::Person));
    EXPECT_EQ(model.index(3).data(Qt::ToolTipRole).toString(), QStringLiteral("ghost"));
    EXPECT_FALSE(model.setData(model.index(0), true, Qt::DisplayRole));
    ASSERT_EQ(people.count(), 1);
    EXPECT_EQ(people.at(0).at(0).toString(), QStringLiteral("mara"));
    ASSERT_EQ(links.count(), 1);
    EXPECT_EQ(links.at(0).at(0).toUrl(), QUrl(QStringLiteral("https://github.com/acme/api/pull/7")));
}

TEST(TimelineListModel, NewEntriesAreInsertedAndTheUnfoldedStayUnfolded)
{
    QList<StandupItem> items = timelineEntries();
    const StandupItem last = items.takeLast();
    TimelineListModel model(items, {false, true});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(model.setData(model.index(2), true, timelineroles::Unfolded));
    Spies spies(model);

    items.append(last);
    model.setItems(items);
    EXPECT_EQ(spies.resets.count(), 0);
    EXPECT_EQ(spies.removed.count(), 0);
    ASSERT_EQ(spies.inserted.count(), 1);
    EXPECT_EQ(spies.inserted.at(0).at(1).toInt(), 4);
    EXPECT_EQ(spies.changed.count(), 0);
    EXPECT_TRUE(model.index(2).data(timelineroles::Unfolded).toBool());

    items.removeAt(0);
    model.setItems(items);
    EXPECT_EQ(spies.removed.count(), 1);
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_TRUE(model.index(1).data(timelineroles::Unfolded).toBool());
    EXPECT_EQ(spies.resets.count(), 0);
}
