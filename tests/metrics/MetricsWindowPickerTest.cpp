// The window picker: its sections and entries, choosing one, and a stored code it does not offer.
#include "metrics/MetricsWindowPicker.h"
#include "ui/Kit.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QSignalSpy>

namespace {

TEST(MetricsWindowPickerTest, OffersRollingWindowsThenCalendarPeriods)
{
    MetricsWindowPicker picker;
    EXPECT_EQ(picker.text(), QStringLiteral("Last 30 days")) << "the default window";
    EXPECT_EQ(picker.toolTip(), QStringLiteral("What the stats cover, compared with the period before"));
    EXPECT_EQ(picker.accessibleName(), QStringLiteral("Window"));
    QStringList shown;
    // Headings are separators that carry a text. Writing them in brackets lets one list check the
    // sections, the entries and their order together.
    for (QAction *action : picker.menu()->actions())
        shown.append(action->isSeparator() ? QStringLiteral("[%1]").arg(action->text()) : action->text());
    EXPECT_EQ(shown, (QStringList{"[Rolling]", "Last 7 days", "Last 14 days", "Last 30 days", "Last 90 days", "[Calendar]",
                                  "This month", "Last month", "This quarter", "Last quarter", "This year", "Last year"}));
}

TEST(MetricsWindowPickerTest, ChoosingAnEntryShowsItAndSaysSo)
{
    MetricsWindowPicker picker;
    QSignalSpy changed(&picker, &MetricsWindowPicker::codeChanged);
    const QList<QAction *> entries = picker.entries();
    // The menu has twelve actions, but its two headings are not entries, so index 7 counts past
    // the four rolling windows and three calendar periods to `Last quarter`.
    ASSERT_EQ(entries.size(), 10);
    entries[7]->trigger(); // Last quarter
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toLongLong(), -4);
    EXPECT_EQ(picker.code(), -4);
    EXPECT_EQ(picker.text(), QStringLiteral("Last quarter"));
    EXPECT_TRUE(entries[7]->isChecked());
    // Index 2 is `Last 30 days`, the default, which has to lose its mark when another entry is
    // chosen.
    EXPECT_FALSE(entries[2]->isChecked());
}

TEST(MetricsWindowPickerTest, ACodeTheMenuDoesNotOfferStillShowsItsTitle)
{
    MetricsWindowPicker picker;
    QSignalSpy changed(&picker, &MetricsWindowPicker::codeChanged);
    picker.setCode(60);
    EXPECT_EQ(picker.text(), QStringLiteral("Last 60 days"));
    // The default's entry must be unchecked too, or the menu would mark 30 days while the button
    // says 60.
    for (QAction *entry : picker.entries())
        EXPECT_FALSE(entry->isChecked()) << entry->text().toStdString();
    EXPECT_EQ(changed.count(), 0) << "setting the code is no choice of the user's";
}

} // namespace

TEST(MetricsWindowPickerTest, TheTitleStaysClearOfTheMenuMark)
{
    for (const qint64 code : {qint64(7), qint64(30), qint64(90)}) {
        SCOPED_TRACE(code);
        MetricsWindowPicker picker;
        picker.setCode(code);
        picker.resize(picker.sizeHint());
        // The right edge of a text centred in the button: half the free space plus the text's
        // width. In a button 120 wide, a text of 80 ends at 100. At its preferred size the picker
        // must keep that edge left of the mark.
        const int textRight = (picker.width() + picker.fontMetrics().horizontalAdvance(picker.text())) / 2;
        EXPECT_LT(textRight, kit::menuMarkRect(picker).left()) << picker.text().toStdString();
    }
}
