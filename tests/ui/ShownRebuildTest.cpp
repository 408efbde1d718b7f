// A page's rebuilds as it hears changes: at once before it was ever shown, once per burst while
// shown, and only when shown again while hidden.
#include "ui/ShownRebuild.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QStackedWidget>
#include <QTest>

namespace {

class ShownRebuildTest : public testing::Test
{
protected:
    ShownRebuildTest()
    {
        m_stack.addWidget(m_first);
        m_stack.addWidget(m_other);
    }

    QStackedWidget m_stack;
    QWidget *m_first = new QWidget;
    QWidget *m_other = new QWidget;
    int m_built = 0;
    ShownRebuild *m_rebuild = new ShownRebuild(m_first, [this] { ++m_built; });
};

TEST_F(ShownRebuildTest, APageNotShownYetRebuildsAtOnce)
{
    m_rebuild->request();
    EXPECT_EQ(m_built, 1);
    EXPECT_FALSE(m_rebuild->isStale());
}

TEST_F(ShownRebuildTest, AShownPageRebuildsOncePerBurstAfterTheEventsUnderWay)
{
    m_stack.show();
    ASSERT_TRUE(m_first->isVisible());
    for (int i = 0; i < 5; ++i)
        m_rebuild->request();
    EXPECT_EQ(m_built, 0) << "not inside the signal that asked";
    QApplication::processEvents();
    EXPECT_EQ(m_built, 1);
    QApplication::processEvents();
    EXPECT_EQ(m_built, 1);
    m_rebuild->request();
    QApplication::processEvents();
    EXPECT_EQ(m_built, 2);
}

TEST_F(ShownRebuildTest, APageThatRebuildsAtOnceWhileShownStillWaitsWhileHidden)
{
    int built = 0;
    auto *atOnce = new ShownRebuild(m_first, [&built] { ++built; }, ShownRebuild::WhileShown::atOnce);
    m_stack.show();
    atOnce->request();
    EXPECT_EQ(built, 1) << "inside the signal that asked";
    EXPECT_FALSE(atOnce->isStale());
    QApplication::processEvents();
    EXPECT_EQ(built, 1);

    m_stack.setCurrentWidget(m_other);
    atOnce->request();
    atOnce->request();
    QApplication::processEvents();
    EXPECT_EQ(built, 1) << "hidden: no rebuild";
    EXPECT_TRUE(atOnce->isStale());
    m_stack.setCurrentWidget(m_first);
    EXPECT_EQ(built, 2) << "rebuilt once as it is shown";
}

TEST_F(ShownRebuildTest, AHiddenPageIsMarkedStaleAndRebuildsOnceWhenShownAgain)
{
    m_stack.show();
    m_stack.setCurrentWidget(m_other);
    ASSERT_FALSE(m_first->isVisible());
    m_rebuild->request();
    m_rebuild->request();
    QApplication::processEvents();
    EXPECT_EQ(m_built, 0);
    EXPECT_TRUE(m_rebuild->isStale());

    m_stack.setCurrentWidget(m_first);
    EXPECT_EQ(m_built, 1) << "rebuilt as it is shown, before it paints";
    EXPECT_FALSE(m_rebuild->isStale());
    QApplication::processEvents();
    EXPECT_EQ(m_built, 1);

    // Shown again with nothing new: no rebuild.
    m_stack.setCurrentWidget(m_other);
    m_stack.setCurrentWidget(m_first);
    EXPECT_EQ(m_built, 1);
}

TEST_F(ShownRebuildTest, ARequestQueuedBeforeThePageWasHiddenWaitsForItsShow)
{
    m_stack.show();
    m_rebuild->request();
    m_stack.setCurrentWidget(m_other);
    QApplication::processEvents();
    EXPECT_EQ(m_built, 0);
    m_stack.setCurrentWidget(m_first);
    EXPECT_EQ(m_built, 1);
}

} // namespace
