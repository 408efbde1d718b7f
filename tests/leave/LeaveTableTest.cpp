// The leave table as stats-table values: its columns, sort keys and cells, and the orders the
// headings give.
#include "leave/LeaveTable.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

const QTimeZone london("Europe/London");
// A fixed moment, so notes that depend on today stay the same whenever the test runs. It uses the
// zone above, which must therefore be defined first, since globals in one file are initialised in
// order.
const QDateTime now(QDate(2026, 6, 15), QTime(9, 0), london);

// The base equals the allowance and no share is set, so there is nothing to explain unless a test
// adds it. The person's dates stay empty too.
leave::ReportRow row(const char *login, const char *name, double allowance, double taken, double booked,
                     double sick = 0, int spells = 0)
{
    leave::ReportRow r;
    // An empty name is kept as empty text and not turned into no name, which the sort by person
    // relies on below.
    r.person = Person{QString::fromLatin1(login), QString::fromUtf8(name), std::nullopt};
    r.summary.base = allowance;
    r.summary.allowance = allowance;
    r.summary.taken = taken;
    r.summary.booked = booked;
    r.summary.sickDays = sick;
    r.summary.sickSpells = spells;
    return r;
}

TEST(LeaveTable, ColumnsKeysAndCells)
{
    leave::ReportRow own = row("ann", "Ann", 25, 10, 5);
    // The same figure as the policy's, so the mark can only come from the allowance being the
    // person's own.
    own.dates.allowance = 25;
    leave::ReportRow overdrawn = row("bo", "Bo", 10, 8, 6, 2, 10);
    const leave::ReportRow plain = row("cy", "", 25, 0, 0, 0, 9);
    const StatsTableContent content = leave::tableContent({own, overdrawn, plain}, now, london);

    QStringList ids;
    for (const StatsColumnShape &column : content.columns)
        ids.append(column.id);
    EXPECT_EQ(ids, (QStringList{"person", "allowance", "taken", "booked", "remaining", "sick", "spells"}));
    EXPECT_FALSE(content.columns[0].width);
    EXPECT_EQ(content.columns[4].title, "Left");
    EXPECT_EQ(content.columns[4].group, QString("Holiday"));
    EXPECT_EQ(content.columns[5].title, "Days");
    EXPECT_EQ(content.columns[5].group, QString("Sick"));

    // Reads the text of either kind of cell. Any other kind, such as the person cell, gives an
    // empty string, so a cell of the wrong kind shows up as a failed comparison.
    const auto text = [&content](qsizetype column, qsizetype row) {
        const StatsCell cell = content.cell(column, row);
        if (const auto *t = std::get_if<TextCell>(&cell.content))
            return t->text;
        if (const auto *n = std::get_if<NumberCell>(&cell.content))
            return n->text;
        return QString();
    };
    // std::get throws when the allowance cell is not a text cell, which fails the test.
    const auto mark = [&content](qsizetype row) { return std::get<TextCell>(content.cell(1, row).content).trailingSymbol; };
    EXPECT_EQ(text(1, 0), "25");
    EXPECT_EQ(mark(0), "info.circle") << "an own allowance is marked, even at the policy's figure";
    EXPECT_EQ(text(1, 2), "25");
    EXPECT_EQ(mark(2), "") << "a full year at the policy's allowance has nothing to explain";
    EXPECT_EQ(content.cell(1, 0).tooltip, "25 days a year = 25");
    // 10 - 8 - 6 = -4. The figure is shown below zero, not held at 0.
    EXPECT_EQ(text(4, 1), "-4");
    EXPECT_EQ(std::get<TextCell>(content.cell(4, 1).content).color, ThemeColor::Red);
    EXPECT_TRUE(std::get<TextCell>(content.cell(4, 1).content).digits) << "the days left line up down the column";
    EXPECT_EQ(content.cell(4, 1).tooltip, "8 taken, 6 booked, -4 left of 10");
    EXPECT_TRUE(std::get<NumberCell>(content.cell(2, 2).content).dimmed) << "nothing taken is dimmed";
    EXPECT_TRUE(std::get<NumberCell>(content.cell(6, 0).content).dimmed);

    // The person's note stands beside the name, not only in a tooltip.
    leave::ReportRow leaving = row("di", "Di", 25, 0, 0);
    // Still ahead of the fixed today.
    leaving.dates.endDate = QDateTime(QDate(2026, 9, 30), QTime(0, 0), london);
    const StatsTableContent withNote = leave::tableContent({leaving, plain}, now, london);
    EXPECT_TRUE(std::get<PersonCell>(withNote.cell(0, 0).content).note.startsWith("leaves "));
    EXPECT_EQ(std::get<PersonCell>(withNote.cell(0, 1).content).note, "");
    EXPECT_EQ(withNote.cell(0, 0).tooltip, "");

    // "Left" first sorts the most days left first, then the most overdrawn; spells sort as numbers.
    EXPECT_EQ(stats::displayOrder(content, StatsSort{"remaining", false}), (QList<qsizetype>{2, 0, 1}));
    EXPECT_EQ(stats::displayOrder(content, StatsSort{"remaining", true}), (QList<qsizetype>{1, 0, 2}));
    // Spells are 0, 10 and 9. Compared as text, "9" would come before "10" and put row 2 first.
    EXPECT_EQ(stats::displayOrder(content, StatsSort{"spells", false}), (QList<qsizetype>{1, 2, 0}));
    // A name that is empty text sorts under the login.
    EXPECT_EQ(stats::displayOrder(content, StatsSort{"person", true}), (QList<qsizetype>{0, 1, 2}));
}

} // namespace
