// A segmented picker offscreen: a click on a segment chooses it and says so; the program's own
// choice and a change of segments say nothing and keep the choice where they can.
#include "ui/SegmentedPicker.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(SegmentedPicker, AClickChoosesASegmentAndTheProgramsChoiceStaysQuiet)
{
    SegmentedPicker picker(QStringLiteral("Show"));
    picker.setLabels({QStringLiteral("Count"), QStringLiteral("Share")});
    picker.show();
    QSignalSpy chosen(&picker, &SegmentedPicker::chosen);
    EXPECT_EQ(picker.accessibleName(), QStringLiteral("Show"));
    EXPECT_EQ(picker.labels(), (QStringList{QStringLiteral("Count"), QStringLiteral("Share")}));
    EXPECT_EQ(picker.currentIndex(), -1);

    picker.setCurrentIndex(0);
    EXPECT_EQ(picker.currentIndex(), 0);
    EXPECT_TRUE(chosen.isEmpty()) << "set by the program";

    QTest::mouseClick(picker.segment(1), Qt::LeftButton);
    EXPECT_EQ(picker.currentIndex(), 1);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first().first().toInt(), 1);
    EXPECT_TRUE(picker.segment(1)->isChecked());
    EXPECT_FALSE(picker.segment(0)->isChecked());

    // Fewer segments: the choice stays while its index is still there, else none is pressed.
    picker.setLabels({QStringLiteral("Week"), QStringLiteral("Month"), QStringLiteral("Quarter")});
    EXPECT_EQ(picker.count(), 3);
    EXPECT_EQ(picker.currentIndex(), 1);
    picker.setCurrentIndex(7);
    EXPECT_EQ(picker.currentIndex(), -1);
    EXPECT_EQ(chosen.size(), 1);
}

} // namespace
