// The sync panel's model of a run's steps, without widgets: what each state shows, and a step that
// moves on as one change of its row, never a reset.
#include "foundation/Errors.h"
#include "platform/Theme.h"
#include "storage/SyncActivity.h"
#include "storage/SyncStepsModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

const QString org = QStringLiteral("acme");

} // namespace

// Six steps, one in each state, are put in place before the model is built, so this test covers
// what the model reads from a run and not how it follows changes. The steps are named after their
// state, which lets the title and key checks derive from the id.
TEST(SyncStepsModel, EachStateShowsItsSymbolColourTitleAndCount)
{
    SyncActivity activity;
    const std::shared_ptr<SyncRun> run = activity.begin(SyncRun::Kind::Workload, org);
    for (const char *id : {"pending", "running", "done", "skipped", "failed", "warning"})
        run->addStep(QString::fromLatin1(id), QString::fromLatin1(id).toUpper());
    run->startStep(QStringLiteral("running"));
    // 30 of 120 must show as the bare count "30" with a progress of 30 / 120 = 0.25.
    run->setStepCount(QStringLiteral("running"), 30, 120);
    run->startStep(QStringLiteral("done"));
    // Only a count is set here, no total, so the finished row shows "42" while its progress stays
    // 0.
    run->updateStep(QStringLiteral("done"), [](SyncStep &step) {
        step.state = SyncStep::State::done();
        step.count = 42;
    });
    run->updateStep(QStringLiteral("skipped"), [](SyncStep &step) { step.state = SyncStep::State::skipped(); });
    run->failStep(QStringLiteral("failed"), std::make_exception_ptr(AppError(QStringLiteral("No access."))));
    run->updateStep(QStringLiteral("warning"),
                    [](SyncStep &step) { step.state = SyncStep::State::warning(QStringLiteral("Not saved.")); });

    SyncStepsModel model(run);
    // The tester watches the model for breaches of the item model contract and, in Fatal mode,
    // ends the run at the first one.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    struct Expected
    {
        QString symbol;
        ThemeColor colour;
        bool running;
        bool muted;
        QString count;
        double progress;
    };
    // Rows stand in the order of the addStep calls above, since they are matched by row number.
    // The running row expects no symbol: the Running role tells the view to draw something else.
    const Expected expected[] = {
        {QStringLiteral("circle.dashed"), ThemeColor::TextTertiary, false, true, QString(), 0},
        {QString(), ThemeColor::TextTertiary, true, false, QStringLiteral("30"), 0.25},
        {QStringLiteral("checkmark.circle.fill"), ThemeColor::Green, false, false, QStringLiteral("42"), 0},
        {QStringLiteral("minus.circle"), ThemeColor::TextTertiary, false, true, QString(), 0},
        {QStringLiteral("xmark.circle.fill"), ThemeColor::Red, false, false, QString(), 0},
        {QStringLiteral("exclamationmark.triangle.fill"), ThemeColor::Orange, false, false, QString(), 0},
    };
    // A wrong row count has to stop the test here, because the loop indexes both the steps and the
    // expected rows by it.
    ASSERT_EQ(model.rowCount(), 6);
    for (int row = 0; row < 6; ++row) {
        const QModelIndex index = model.index(row);
        const SyncStep &step = run->steps().at(row);
        SCOPED_TRACE(step.id.toStdString());
        EXPECT_EQ(index.data(syncsteproles::Key).toString(), step.id);
        EXPECT_EQ(index.data().toString(), step.id.toUpper());
        EXPECT_EQ(index.data(syncsteproles::Symbol).toString(), expected[row].symbol);
        // The colour travels through the model as an int and is cast back for the comparison.
        EXPECT_EQ(ThemeColor(index.data(syncsteproles::SymbolColor).toInt()), expected[row].colour);
        EXPECT_EQ(index.data(syncsteproles::Running).toBool(), expected[row].running);
        EXPECT_EQ(index.data(syncsteproles::Muted).toBool(), expected[row].muted);
        EXPECT_EQ(index.data(syncsteproles::Count).toString(), expected[row].count);
        EXPECT_DOUBLE_EQ(index.data(syncsteproles::Progress).toDouble(), expected[row].progress);
        EXPECT_FALSE(index.data(Qt::ToolTipRole).toString().isEmpty());
    }
    // Row 4 is the failed step: the tooltip is its title, a line break and the text of the error
    // it failed with.
    EXPECT_EQ(model.index(4).data(Qt::ToolTipRole).toString(), QStringLiteral("FAILED\nNo access."));
}

TEST(SyncStepsModel, AStepThatMovesOnChangesItsRowAloneAndANewStepIsInserted)
{
    SyncActivity activity;
    const std::shared_ptr<SyncRun> run = activity.begin(SyncRun::Kind::Issues, org);
    run->addStep(QStringLiteral("a"), QStringLiteral("A"));
    run->addStep(QStringLiteral("b"), QStringLiteral("B"));
    run->addStep(QStringLiteral("c"), QStringLiteral("C"));
    SyncStepsModel model(run);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The spies are attached after the three steps were added, so their counts start at zero and
    // hold nothing of the set-up.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    run->startStep(QStringLiteral("b"));
    ASSERT_EQ(changed.count(), 1);
    // The first two arguments of dataChanged are the top left and bottom right index; row 1 in
    // both means that the change covers step "b" alone.
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().row(), 1);
    EXPECT_EQ(changed.at(0).at(1).value<QModelIndex>().row(), 1);
    run->setStepCount(QStringLiteral("b"), 5, 10);
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(1).at(0).value<QModelIndex>().row(), 1);
    EXPECT_DOUBLE_EQ(model.index(1).data(syncsteproles::Progress).toDouble(), 0.5);

    run->addStep(QStringLiteral("d"), QStringLiteral("D"));
    ASSERT_EQ(inserted.count(), 1);
    // Argument 1 of rowsInserted is the first new row. With "a", "b" and "c" in rows 0 to 2, "d"
    // lands in row 3.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 3);
    // Still two, from the start and the count of "b": an insertion must not also report existing
    // rows as changed.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(resets.count(), 0);
}
