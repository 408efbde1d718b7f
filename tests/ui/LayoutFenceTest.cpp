// A page's section behind a layout fence: what changes inside it without moving the height it
// needs lays out the section alone, never the page; a change of height, a narrower page or a
// change made while the page was hidden reaches the page, which gives the section its new height.
#include "ui/LayoutFence.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace {

class LayoutFenceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        auto *column = new QVBoxLayout(&m_page);
        auto *content = new QWidget;
        auto *inner = new QVBoxLayout(content);
        m_text = new QLabel(QStringLiteral("Twelve runs failed"));
        m_text->setWordWrap(true);
        inner->addWidget(m_text);
        m_more = new QLabel(QStringLiteral("A line shown on demand"));
        m_more->hide();
        inner->addWidget(m_more);
        m_fence = new LayoutFence(content);
        m_fence->setContentsMargins(20, 14, 20, 28);
        column->addWidget(m_fence);
        m_below = new QLabel(QStringLiteral("The next section"));
        column->addWidget(m_below);
        column->addStretch(1);
        m_page.resize(400, 600);
        m_page.installEventFilter(&m_counter);
        m_page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_page));
        settle();
    }

    //! The layouts' posted requests, as the event loop's next turns would send them.
    static void settle()
    {
        for (int round = 0; round < 8; ++round)
            QCoreApplication::sendPostedEvents();
    }

    //! The section stands where the page put it, at the height it needs, its content inside.
    void expectFitted() const
    {
        EXPECT_EQ(m_fence->height(), m_fence->heightForWidth(m_fence->width()));
        EXPECT_EQ(m_fence->content()->geometry(), m_fence->contentsRect());
        EXPECT_EQ(m_below->y(), m_fence->geometry().bottom() + 1 + m_page.layout()->spacing());
    }

    class Counter final : public QObject
    {
    public:
        int requests = 0;

    protected:
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::LayoutRequest)
                ++requests;
            return false;
        }
    };

    QWidget m_page;
    Counter m_counter;
    QLabel *m_text = nullptr;
    QLabel *m_more = nullptr;
    LayoutFence *m_fence = nullptr;
    QLabel *m_below = nullptr;
};

TEST_F(LayoutFenceTest, AChangeThatKeepsTheHeightLaysOutTheSectionAlone)
{
    expectFitted();
    const int height = m_fence->height();
    m_counter.requests = 0;
    m_text->setText(QStringLiteral("Thirteen runs failed today"));
    settle();
    EXPECT_EQ(m_counter.requests, 0) << "the page was not laid out";
    EXPECT_EQ(m_fence->height(), height);
    EXPECT_GE(m_text->width(), m_text->sizeHint().width()) << "the section laid itself out for its new text";
    expectFitted();
}

TEST_F(LayoutFenceTest, AChangeOfHeightReachesThePage)
{
    const int height = m_fence->height();
    const int below = m_below->y();
    m_counter.requests = 0;
    m_more->show();
    settle();
    EXPECT_GT(m_counter.requests, 0);
    EXPECT_GT(m_fence->height(), height);
    EXPECT_GT(m_below->y(), below) << "what follows moved down";
    expectFitted();

    // Narrower, the wrapped text takes more lines: the section is as tall as it then needs.
    m_text->setText(QStringLiteral("Twelve runs of the release workflow failed on main since this morning"));
    settle();
    const int wide = m_fence->height();
    m_page.resize(160, 600);
    settle();
    EXPECT_GT(m_fence->height(), wide);
    expectFitted();
}

TEST_F(LayoutFenceTest, AChangeWhileThePageIsHiddenIsFittedWhenItShows)
{
    const int height = m_fence->height();
    m_page.hide();
    m_more->show();
    settle();
    m_page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_page));
    settle();
    EXPECT_GT(m_fence->height(), height);
    expectFitted();
}

} // namespace
