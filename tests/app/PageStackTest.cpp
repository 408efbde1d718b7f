#include "app/PageStack.h"
#include "harness/HarnessSelections.h"
#include "issues/ItemSelections.h"
#include "shell/Navigation.h"
#include "shell/Registries.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

//! A page stack whose root page is one button, and whose harness documents open in a drawer with
//! a button that follows an issue link into the next drawer, as a plan's Issues section does.
class PageStackTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pages.add<HarnessDocumentSelection>(
            [this](const HarnessDocumentSelection &, const DetailEnvironment &environment, QWidget *parent) -> QWidget * {
                auto *page = new QWidget(parent);
                auto *column = new QVBoxLayout(page);
                auto *issue = new QPushButton(QStringLiteral("#12 Harden team permissions"), page);
                issue->setObjectName(QStringLiteral("issueLink"));
                QObject::connect(issue, &QPushButton::clicked, page, [navigate = environment.navigate] {
                    navigate(IssueReferenceSelection{IssueReference{QStringLiteral("acme"), QStringLiteral("I_12"), 12,
                                                                    QStringLiteral("Harden team permissions"),
                                                                    QStringLiteral("acme/app"), QUrl()}});
                });
                column->addWidget(issue);
                column->addStretch(1);
                ++m_documentPages;
                return page;
            });
        m_stack.setDetailPages(&m_pages);
        m_stack.setRoot(SidebarItem::forPage(homePage), QStringLiteral("Overview"),
                        {[this](QWidget *parent) {
                             auto *page = new QWidget(parent);
                             auto *column = new QVBoxLayout(page);
                             m_rootButton = new QPushButton(QStringLiteral("Root"), page);
                             QObject::connect(m_rootButton, &QPushButton::clicked, page, [this] { ++m_rootClicks; });
                             column->addWidget(m_rootButton);
                             column->addStretch(1);
                             return page;
                         },
                         true});
        m_stack.resize(1400, 900);
        m_stack.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_stack));
    }

    //! A click through the window, as a user's: it lands on whatever lies on top at that point.
    void clickInWindow(QWidget *widget)
    {
        QTest::mouseClick(m_stack.windowHandle(), Qt::LeftButton, {}, widget->mapTo(&m_stack, widget->rect().center()));
    }

    QPushButton *drawnButton(const QString &name) const
    {
        for (QWidget *panel : m_stack.drawerPanels())
            if (auto *button = panel->findChild<QPushButton *>(name); button && panel->isEnabled())
                return button;
        return nullptr;
    }

    DetailPageRegistry m_pages;
    PageStack m_stack{QStringLiteral("acme")};
    QPushButton *m_rootButton = nullptr;
    int m_rootClicks = 0;
    int m_documentPages = 0;
};

} // namespace

TEST_F(PageStackTest, AnIssueFollowedFromADrawerLeavesThePageAnsweringOnceTheDrawersClose)
{
    m_stack.model().navigate(0, HarnessDocumentSelection{QStringLiteral("plans/teams.md")});
    ASSERT_EQ(m_stack.drawerPanels().size(), 1);
    QPushButton *link = drawnButton(QStringLiteral("issueLink"));
    ASSERT_NE(link, nullptr);

    // The click ends inside the drawer it replaces: the drawers are drawn again after it.
    clickInWindow(link);
    QCoreApplication::processEvents();
    ASSERT_EQ(m_stack.model().drawers().size(), 2);
    EXPECT_TRUE(m_stack.model().drawers().last().is<IssueReferenceSelection>());
    EXPECT_EQ(m_stack.drawerPanels().size(), 2);

    // Escape twice closes both; the page under them answers a click again.
    m_stack.model().escape();
    m_stack.model().escape();
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_stack.drawerPanels().isEmpty());
    ASSERT_NE(m_rootButton, nullptr);
    clickInWindow(m_rootButton);
    EXPECT_EQ(m_rootClicks, 1) << "nothing lies over the page";
}
