// The sheet of a run of writes, offscreen: what each button does in each state, the rows' symbols
// and failures, Stop between rows, the summary's words and colour, and the next row kept in view.
#include "boards/BoardWrites.h"
#include "boards/BulkWriteSheet.h"

#include "support/HoverText.h"
#include "support/QtPrinters.h"

#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

// Each row's id, title and detail carry its index: rows(3) gives ids I0, I1 and I2 with details
// acme/api#0 to acme/api#2. The tests below compare against these exact texts, so changing a
// format here breaks them.
QList<BulkWrite::Row> rows(int count)
{
    QList<BulkWrite::Row> out;
    for (int i = 0; i < count; ++i)
        out.append({QStringLiteral("I%1").arg(i), QStringLiteral("Issue %1").arg(i), QStringLiteral("acme/api#%1").arg(i)});
    return out;
}

// Undoes the id made by rows(): the first character is dropped and the rest read as a number, so
// "I12" gives 12. An id whose rest is no number would read as 0 and pass for the first row.
int indexOf(const BulkWrite::Row &row)
{
    return row.id.mid(1).toInt();
}

// Runs the event loop until the run reports Finished, for ten seconds at most. A failed ASSERT
// leaves just this helper, not the test that called it, so after a timeout the caller's own checks
// still run and may fail as well.
void finish(BulkWriteSheet &sheet)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.run().phase() == BulkWrite::Phase::Finished; }, 10000));
}

//! Shows the sheet, presses its action and waits for the run to end.
void runToTheEnd(BulkWriteSheet &sheet)
{
    sheet.show();
    QTest::mouseClick(sheet.actionButton(), Qt::LeftButton);
    finish(sheet);
}

TEST(BulkWriteSheetTest, WithoutRowsOnlyCancelActs)
{
    // Declared before the sheet, whose callback holds a reference to it: locals are destroyed in
    // reverse order, so the counter outlives the sheet.
    int closed = 0;
    BulkWriteSheet sheet(QStringLiteral("Set Status?"), QStringLiteral("Nothing to do."), QStringLiteral("Set"), {},
                         [](const BulkWrite::Row &) -> QCoro::Task<> { co_return; }, [&closed] { ++closed; });
    sheet.show();
    EXPECT_FALSE(sheet.actionButton()->isEnabled());
    EXPECT_EQ(sheet.closeButton()->text(), QStringLiteral("Cancel"));
    QTest::mouseClick(sheet.closeButton(), Qt::LeftButton);
    EXPECT_EQ(closed, 1);
    // Cancel reports through the close callback and leaves the run where it was: with no rows it
    // never starts, so it must not count as Finished.
    EXPECT_EQ(sheet.run().phase(), BulkWrite::Phase::Ready);
}

// The sheet is narrower than a long title: the row cuts it with "…" and shows both its lines whole
// under the pointer; a row that fits has nothing more to say there.
TEST(BulkWriteSheetTest, ACutRowShowsItsTitleAndDetailWholeUnderThePointer)
{
    const QString longTitle = QStringLiteral("Invoice export loses input when the token expires while the customer is "
                                             "still editing a very long list of line items in the old billing screen");
    QList<BulkWrite::Row> both{{QStringLiteral("I0"), longTitle, QStringLiteral("acme/billing-service#4123")},
                               {QStringLiteral("I1"), QStringLiteral("Short"), QStringLiteral("acme/api#1")}};
    BulkWriteSheet sheet(QStringLiteral("Set Status on 2 issues?"), QStringLiteral("Each is written on GitHub."),
                         QStringLiteral("Set Status"), both, [](const BulkWrite::Row &) -> QCoro::Task<> { co_return; }, {});
    sheet.show();
    // The row rectangles and the pointer positions below are taken from a window that is really on
    // screen with its final size.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    QListView *list = sheet.rowList();
    const QRect cutRow = list->visualRect(list->model()->index(0, 0));
    const QRect wholeRow = list->visualRect(list->model()->index(1, 0));
    // Guards the test itself: with a wide sheet or a small font the title would fit, and the hover
    // check on the first row would no longer be about a cut row.
    ASSERT_LT(cutRow.width(), QFontMetrics(list->font()).horizontalAdvance(longTitle)) << "the title must be cut";
    EXPECT_EQ(hoverText(*list->viewport(), cutRow.center()), longTitle + QStringLiteral("\nacme/billing-service#4123"));
    EXPECT_EQ(hoverText(*list->viewport(), wholeRow.center()), QString());
    // The tool tip belongs to the application, not to this sheet, so it is put away before another
    // test looks at one.
    QToolTip::hideText();
}

TEST(BulkWriteSheetTest, AFailedRowShowsItsSentenceAndTheOthersAreStillWritten)
{
    int closed = 0;
    QStringList performed;
    BulkWriteSheet sheet(QStringLiteral("Set Status on 3 issues?"), QStringLiteral("Each is written on GitHub."),
                         QStringLiteral("Set Status"), rows(3),
                         [&performed](const BulkWrite::Row &row) -> QCoro::Task<> {
                             performed.append(row.id);
                             // The exception ends this row's task before its co_return. The id is
                             // recorded first, so performed counts attempts, failed ones included.
                             if (row.id == u"I1")
                                 throw BoardWriteError(QStringLiteral("Status on Roadmap has no option Shipped"));
                             co_return;
                         },
                         [&closed] { ++closed; });
    sheet.show();
    EXPECT_EQ(sheet.titleText(), QStringLiteral("Set Status on 3 issues?"));
    // Before the action is pressed no row has a result, so all three show the plain circle.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(sheet.rowSymbol(i), QStringLiteral("circle"));
    EXPECT_EQ(sheet.rowText(0), QStringLiteral("Issue 0\nacme/api#0"));
    QTest::mouseClick(sheet.actionButton(), Qt::LeftButton);
    finish(sheet);
    // Three attempts, although I1 threw: the run went on to I2 after the failure.
    EXPECT_EQ(performed.size(), 3);
    EXPECT_EQ(sheet.rowSymbol(0), QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(sheet.rowSymbol(1), QStringLiteral("xmark.circle.fill"));
    EXPECT_EQ(sheet.rowText(1), QStringLiteral("Issue 1\nacme/api#1\nStatus on Roadmap has no option Shipped"));
    EXPECT_EQ(sheet.rowSymbol(2), QStringLiteral("checkmark.circle.fill"));
    // I0 and I2 went through and I1 failed, hence 2 and 1. One failure is enough to turn the
    // summary red.
    EXPECT_EQ(sheet.summaryText(), QStringLiteral("2 done, 1 failed."));
    EXPECT_TRUE(sheet.summaryIsRed());
    EXPECT_EQ(sheet.progressText(), QString());
    EXPECT_TRUE(sheet.actionButton()->isHidden()) << "a sheet runs once";
    EXPECT_EQ(sheet.closeButton()->text(), QStringLiteral("Done"));
    // The end of the run doesn't close the sheet by itself; the callback comes with the press on
    // Done below, and once.
    EXPECT_EQ(closed, 0);
    QTest::mouseClick(sheet.closeButton(), Qt::LeftButton);
    EXPECT_EQ(closed, 1);
}

TEST(BulkWriteSheetTest, StopTakesEffectBetweenRowsAndTheSheetStaysOpenWhileWriting)
{
    int closed = 0;
    // The row callback needs the sheet, which doesn't exist yet while its own constructor
    // arguments are built. The pointer is set right after construction and before the action is
    // pressed, so it is valid by the time a row is written.
    BulkWriteSheet *self = nullptr;
    QString duringStop;
    QString progressDuring;
    BulkWriteSheet sheet(QStringLiteral("Set"), QString(), QStringLiteral("Set"), rows(5),
                         [&](const BulkWrite::Row &row) -> QCoro::Task<> {
                             // The checks inside the callback run while the sheet is writing that
                             // row, the one moment when its button reads Stop and the row shows
                             // progress.
                             if (indexOf(row) == 0) {
                                 EXPECT_EQ(self->closeButton()->text(), QStringLiteral("Stop"));
                                 EXPECT_EQ(self->rowSymbol(0), QStringLiteral("progress"));
                                 self->close(); // the window stays while writing
                                 EXPECT_TRUE(self->isVisible());
                             }
                             if (indexOf(row) == 1) {
                                 // Read while the second row is under way: one row is behind it,
                                 // so the text is "1 of 5". The row being written is not counted
                                 // yet.
                                 progressDuring = self->progressText();
                                 // The click is delivered before mouseClick returns, so the next
                                 // lines already see the button's new label and both buttons
                                 // disabled.
                                 QTest::mouseClick(self->closeButton(), Qt::LeftButton); // Stop
                                 duringStop = self->closeButton()->text();
                                 EXPECT_FALSE(self->closeButton()->isEnabled());
                                 EXPECT_FALSE(self->actionButton()->isEnabled());
                             }
                             co_return;
                         },
                         [&closed] { ++closed; });
    self = &sheet;
    runToTheEnd(sheet);
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(progressDuring, QStringLiteral("1 of 5"));
    EXPECT_EQ(duringStop, QStringLiteral("Stopping"));
    EXPECT_EQ(sheet.rowSymbol(1), QStringLiteral("checkmark.circle.fill")) << "the row under way completes";
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(sheet.rowSymbol(i), QStringLiteral("circle"));
    // Rows 0 and 1 were handled, the second because Stop lets the row under way finish. That
    // leaves 5 - 2 = 3 rows for the summary's "not written".
    EXPECT_EQ(sheet.run().handled(), 2);
    EXPECT_EQ(sheet.summaryText(), QStringLiteral("Stopped: 2 done, 3 not written."));
    // Rows left out by Stop are no failures, so the summary keeps its ordinary colour.
    EXPECT_FALSE(sheet.summaryIsRed());
}

// Escape is the cancel button's key: "Cancel" before the run, "Stop" during it, gone after it.
TEST(BulkWriteSheetTest, EscapePressesTheCancelButtonWhateverItReads)
{
    int closed = 0;
    BulkWriteSheet *self = nullptr;
    BulkWriteSheet sheet(QStringLiteral("Set"), QString(), QStringLiteral("Set"), rows(3),
                         [&](const BulkWrite::Row &row) -> QCoro::Task<> {
                             if (indexOf(row) == 0) {
                                 QTest::keyClick(self, Qt::Key_Escape);
                                 EXPECT_EQ(self->closeButton()->text(), QStringLiteral("Stopping"));
                                 QTest::keyClick(self, Qt::Key_Escape); // Stopping is disabled: nothing more
                                 EXPECT_TRUE(self->isVisible());
                             }
                             co_return;
                         },
                         [&closed] { ++closed; });
    self = &sheet;
    runToTheEnd(sheet);
    EXPECT_EQ(closed, 0);
    // Escape came during row 0, which still completes: 1 done, 3 - 1 = 2 not written.
    EXPECT_EQ(sheet.summaryText(), QStringLiteral("Stopped: 1 done, 2 not written."));
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_EQ(closed, 1) << "after the run Escape closes as Done does";

    // The second half uses a fresh sheet that is never started, since the first one has finished
    // and cannot be Ready again.
    int cancelled = 0;
    BulkWriteSheet ready(QStringLiteral("Set"), QString(), QStringLiteral("Set"), rows(2),
                         [](const BulkWrite::Row &) -> QCoro::Task<> { co_return; }, [&cancelled] { ++cancelled; });
    ready.show();
    QTest::keyClick(&ready, Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(ready.run().phase(), BulkWrite::Phase::Ready) << "nothing was written";
}

TEST(BulkWriteSheetTest, TheNextRowToWriteStaysInTheMiddle)
{
    BulkWriteSheet *self = nullptr;
    // Collects how far each sampled row's centre lies from the viewport's centre, in pixels, at
    // the moment the row is written.
    QList<int> offCentre;
    BulkWriteSheet sheet(QStringLiteral("Set"), QString(), QStringLiteral("Set"), rows(40),
                         [&](const BulkWrite::Row &row) -> QCoro::Task<> {
                             const int i = indexOf(row);
                             // Rows near either end can't be centred, because the list can't
                             // scroll past its ends. The samples are rows 10 to 30 of 40, both
                             // included.
                             if (i >= 10 && i <= 30) {
                                 QListView *list = self->rowList();
                                 const QRect rect = list->visualRect(list->model()->index(i, 0));
                                 // visualRect gives viewport coordinates, so the two centres can
                                 // be subtracted directly, whatever the scroll position.
                                 offCentre.append(std::abs(rect.center().y() - list->viewport()->rect().center().y()));
                             }
                             co_return;
                         },
                         [] {});
    self = &sheet;
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    const QListView *list = sheet.rowList();
    const int before = list->verticalScrollBar()->value();
    QTest::mouseClick(sheet.actionButton(), Qt::LeftButton);
    finish(sheet);
    // Shows that the list scrolled at all, which a view tall enough for all 40 rows would not need
    // to do.
    EXPECT_GT(list->verticalScrollBar()->value(), before);
    // 30 - 10 + 1 = 21 samples. Without this check an empty list would let the loop below pass
    // with nothing compared.
    ASSERT_EQ(offCentre.size(), 21);
    const int rowHeight = list->visualRect(list->model()->index(0, 0)).height();
    // One row's height of slack is allowed, as scrolling need not put a row on the exact middle
    // pixel.
    for (const int distance : offCentre)
        EXPECT_LE(distance, rowHeight);
}

} // namespace
