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
            [](const HarnessDocumentSelection &, const DetailEnvironment &environment, QWidget *parent) -> QWidget * {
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
                return page;
            });
        m_stack.setDetailPages(&m_pages);
        m_stack.setRoot(SidebarItem::forPage(homePage), QStringLiteral("Overview"),
                        {[this](QWidget *parent) {
                             auto *page = new QWidget(parent);
                             auto *column = new QVBoxLayout(page);
                             m_rootButton = new QPushButton(QStringLiteral("Root"), page);
                             QObject::connect(m_rootButton, &QPushButton::clicked, page, [this] { ++m_rootClicks; });
                             column->addWidget(m_rootButton, 0, Qt::AlignLeft);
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
        QCoreApplication::processEvents();
    }

    //! The widget a click at `widget`'s centre reaches.
    QWidget *underClick(QWidget *widget) const
    {
        return m_stack.childAt(widget->mapTo(&m_stack, widget->rect().center()));
    }

    DetailPageRegistry m_pages;
    PageStack m_stack{QStringLiteral("acme")};
    QPushButton *m_rootButton = nullptr;
    int m_rootClicks = 0;
};

} // namespace

TEST_F(PageStackTest, AnIssueFollowedFromADrawerShowsBesideItAndThePageStillAnswers)
{
    m_stack.model().navigate(0, HarnessDocumentSelection{QStringLiteral("plans/teams.md")});
    ASSERT_EQ(m_stack.drawerPanels().size(), 1);
    QWidget *documentPanel = m_stack.drawerPanels().first();
    EXPECT_TRUE(documentPanel->isVisible());
    auto *link = documentPanel->findChild<QPushButton *>(QStringLiteral("issueLink"));
    ASSERT_NE(link, nullptr);

    clickInWindow(link);
    ASSERT_EQ(m_stack.model().drawers().size(), 2);
    EXPECT_TRUE(m_stack.model().drawers().last().is<IssueReferenceSelection>());
    const QList<QWidget *> panels = m_stack.drawerPanels();
    ASSERT_EQ(panels.size(), 2);
    // Both drawers are drawn, and what lies beside them is the backdrop, not an empty layer.
    EXPECT_TRUE(panels.at(0)->isVisible());
    EXPECT_TRUE(panels.at(1)->isVisible());
    ASSERT_NE(m_rootButton, nullptr);
    const QWidget *beside = underClick(m_rootButton);
    ASSERT_NE(beside, nullptr);
    EXPECT_EQ(beside->objectName().toStdString(), "drawerBackdrop");

    // A click beside the drawers closes them; the next one reaches the page.
    clickInWindow(m_rootButton);
    EXPECT_TRUE(m_stack.model().drawers().isEmpty());
    EXPECT_TRUE(m_stack.drawerPanels().isEmpty());
    clickInWindow(m_rootButton);
    EXPECT_EQ(m_rootClicks, 1) << "nothing lies over the page";
}

TEST_F(PageStackTest, ADrawerReplacedByAnotherShowsItsSuccessor)
{
    // Closing the top drawer with its Back link draws the one below again, in a layer on screen.
    m_stack.model().navigate(0, HarnessDocumentSelection{QStringLiteral("plans/teams.md")});
    clickInWindow(m_stack.drawerPanels().first()->findChild<QPushButton *>(QStringLiteral("issueLink")));
    ASSERT_EQ(m_stack.model().drawers().size(), 2);
    m_stack.model().keepDrawers(1);
    QCoreApplication::processEvents();
    const QList<QWidget *> panels = m_stack.drawerPanels();
    ASSERT_EQ(panels.size(), 1);
    EXPECT_TRUE(panels.first()->isVisible());
    auto *link = panels.first()->findChild<QPushButton *>(QStringLiteral("issueLink"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(underClick(link), link);
}

// A page that carries its own "Open as Page" and "Done" gets a drawer without a row of them, and
// what it is given closes the drawer or shows it as a page; any other page keeps the drawer's row.
TEST_F(PageStackTest, APageWithItsOwnActionsIsGivenTheDrawersCloseAndOpenAsPage)
{
    const auto buttonsTitled = [](QWidget *panel, const QString &title) {
        int count = 0;
        for (const QPushButton *button : panel->findChildren<QPushButton *>())
            count += button->text() == title;
        return count;
    };
    m_stack.model().navigate(0, HarnessDocumentSelection{QStringLiteral("plans/teams.md")});
    ASSERT_EQ(m_stack.drawerPanels().size(), 1);
    EXPECT_EQ(buttonsTitled(m_stack.drawerPanels().first(), QStringLiteral("Done")), 1) << "the drawer's own row";
    m_stack.model().keepDrawers(0);
    QCoreApplication::processEvents();

    bool given = false;
    m_pages.add<HarnessDocumentSelection>(
        [&given](const HarnessDocumentSelection &selection, const DetailEnvironment &environment, QWidget *parent) -> QWidget * {
            given = environment.close && environment.openAsPage;
            auto *page = new QWidget(parent);
            auto *column = new QVBoxLayout(page);
            auto *asPage = new QPushButton(QStringLiteral("Open as Page"), page);
            auto *done = new QPushButton(QStringLiteral("Done"), page);
            if (environment.close) {
                QObject::connect(done, &QPushButton::clicked, page, environment.close);
                QObject::connect(asPage, &QPushButton::clicked, page,
                                 [environment, selection] { environment.openAsPage(DetailSelection(selection)); });
            }
            column->addWidget(asPage);
            column->addWidget(done);
            return page;
        },
        DetailPage::Actions::OwnActions);
    m_stack.model().navigate(0, HarnessDocumentSelection{QStringLiteral("plans/teams.md")});
    ASSERT_EQ(m_stack.drawerPanels().size(), 1);
    EXPECT_TRUE(given);
    QWidget *panel = m_stack.drawerPanels().first();
    EXPECT_EQ(buttonsTitled(panel, QStringLiteral("Done")), 1) << "only the page's";
    EXPECT_EQ(buttonsTitled(panel, QStringLiteral("Open as Page")), 1);

    QPushButton *done = nullptr;
    for (QPushButton *button : panel->findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("Done"))
            done = button;
    ASSERT_NE(done, nullptr);
    clickInWindow(done);
    EXPECT_TRUE(m_stack.model().drawers().isEmpty());

    m_stack.model().navigate(0, HarnessDocumentSelection{QStringLiteral("plans/teams.md")});
    ASSERT_EQ(m_stack.drawerPanels().size(), 1);
    QPushButton *asPage = nullptr;
    for (QPushButton *button : m_stack.drawerPanels().first()->findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("Open as Page"))
            asPage = button;
    ASSERT_NE(asPage, nullptr);
    clickInWindow(asPage);
    EXPECT_TRUE(m_stack.model().drawers().isEmpty());
    ASSERT_EQ(m_stack.model().path().size(), 1);
    EXPECT_EQ(m_stack.model().path().first(), DetailSelection(HarnessDocumentSelection{QStringLiteral("plans/teams.md")}));
}

TEST_F(PageStackTest, BesideTheShownPageOnlyTheLastKeptPagesShownStayBuilt)
{
    QHash<QString, int> builds;
    const auto item = [](int i) { return SidebarItem::forPage(PageId{QStringLiteral("Page%1").arg(i)}); };
    const auto show = [&](int i) {
        const QString name = QStringLiteral("Page%1").arg(i);
        m_stack.setRoot(item(i), name, {[&builds, name](QWidget *parent) {
                                            ++builds[name];
                                            auto *page = new QWidget(parent);
                                            page->setObjectName(name);
                                            return page;
                                        },
                                        true});
        // The pages let go of are deleted on the event loop's next turn.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return QPointer<QWidget>(m_stack.currentPage());
    };

    QList<QPointer<QWidget>> pages;
    for (int i = 0; i < 6; ++i)
        pages.append(show(i));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(builds.value(QStringLiteral("Page%1").arg(i)), 1) << i;
    // Page5 is shown; Page2 to Page4 were shown last before it; Page0, Page1 and the first
    // root page are gone with what they made.
    const qsizetype kept = PageStack::keptHidden;
    ASSERT_EQ(kept, 3);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(pages[i].isNull(), i < 2) << i;
        EXPECT_EQ(m_stack.keptPage(item(i)) != nullptr, i >= 2) << i;
    }
    EXPECT_EQ(m_stack.keptPage(SidebarItem::forPage(homePage)), nullptr);

    // A kept page shown again is the one built before, and counts as shown last.
    EXPECT_EQ(show(2), pages[2]);
    EXPECT_EQ(builds.value(QStringLiteral("Page2")), 1);
    // A page let go of is built again when shown; the one shown longest ago goes instead.
    const QPointer<QWidget> again = show(0);
    ASSERT_FALSE(again.isNull());
    EXPECT_EQ(again->objectName(), QStringLiteral("Page0"));
    EXPECT_EQ(builds.value(QStringLiteral("Page0")), 2);
    EXPECT_TRUE(pages[3].isNull()) << "Page3 was shown longest ago";
    for (int i : {2, 4, 5})
        EXPECT_FALSE(pages[i].isNull()) << i;
}
