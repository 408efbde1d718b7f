// The organisation settings page, driven as a user would: the Repositories, People and Hidden
// panes, the pane switcher and filter, the pending panes, and a stored record that cannot be read.
#include "org/OrgSettingsPage.h"

#include "SettingsViewsFixture.h"
#include "org/RepoProjectsEditor.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace settingsfixture;

namespace {

const QString acme = QStringLiteral("acme");

class OrgSettingsPageTest : public StoresTest
{
protected:
    void SetUp() override
    {
        StoresTest::SetUp();
        OrgSnapshot snapshot;
        snapshot.orgLogin = acme;
        snapshot.fetchedAt = QDateTime::currentDateTimeUtc();
        snapshot.members = { person(QStringLiteral("alice"), QStringLiteral("Alice Smith")),
            person(QStringLiteral("bob"), QString()), person(QStringLiteral("carol")),
            person(QStringLiteral("Renovate-Bot")) };
        snapshot.openPullRequests = { pullRequest(QStringLiteral("PR_1"), QStringLiteral("Acme/API"), 12,
            QStringLiteral("Fix login")) };
        snapshot.issues = { issue(QStringLiteral("I_1"), QStringLiteral("acme/web"), 7, QStringLiteral("Crash")),
            issue(QStringLiteral("I_2"), QStringLiteral("acme/web"), 8, QStringLiteral("Slow")) };
        putSnapshot(snapshot);
    }

    std::unique_ptr<OrgSettingsPage> makePage(QString org = acme)
    {
        auto page = std::make_unique<OrgSettingsPage>(*m_configs, *m_orgs, std::move(org), *m_hidden);
        page->resize(900, 700);
        page->show();
        settle();
        return page;
    }

    //! The visible row named `name` in the pane shown.
    static QWidget *row(const OrgSettingsPage &page, const QString &name)
    {
        for (QWidget *widget : page.paneContent()->findChildren<QWidget *>(name, Qt::FindDirectChildrenOnly))
            if (!widget->isHidden())
                return widget;
        return nullptr;
    }

    static QStringList rowNames(const OrgSettingsPage &page, const QStringList &among)
    {
        QStringList out;
        for (const QString &name : among)
            if (row(page, name))
                out.append(name);
        return out;
    }

    template<typename T = QCheckBox>
    static T *control(const OrgSettingsPage &page, const QString &rowName, const QString &controlName)
    {
        QWidget *found = row(page, rowName);
        return found ? found->findChild<T *>(controlName) : nullptr;
    }

    static QString shown(const OrgSettingsPage &page, const QString &name)
    {
        for (QLabel *label : page.paneContent()->findChildren<QLabel *>(name))
            if (!label->isHidden() && label->parentWidget() && !label->parentWidget()->isHidden())
                return label->text();
        return {};
    }

    static void choosePane(OrgSettingsPage &page, OrgSettingsPane pane)
    {
        QTest::mouseClick(page.paneButton(pane), Qt::LeftButton);
        settle();
    }
};

} // namespace

TEST_F(OrgSettingsPageTest, RepositoryRowsShowWhatCountsAndToggleThroughTheStore)
{
    auto page = makePage();
    EXPECT_EQ(rowNames(*page, { "Acme/API", "acme/web" }), (QStringList { "Acme/API", "acme/web" }));
    EXPECT_EQ(control<QLabel>(*page, QStringLiteral("Acme/API"), QStringLiteral("detail"))->text(),
        QStringLiteral("1 open PR"));
    EXPECT_EQ(control<QLabel>(*page, QStringLiteral("acme/web"), QStringLiteral("detail"))->text(),
        QStringLiteral("2 open issues"));
    EXPECT_TRUE(shown(*page, QStringLiteral("introduction")).startsWith(
        QStringLiteral("Unticked repositories are left out everywhere in Acme Corp: ")));
    EXPECT_EQ(shown(*page, QStringLiteral("excludedCount")), QString()) << "no count while nothing is excluded";

    // Unticking Needs Review, then Included.
    control(*page, QStringLiteral("acme/web"), QStringLiteral("needsReview"))->click();
    settle();
    EXPECT_EQ(m_configs->config(acme).reposWithoutReview.sorted(), QStringList { "acme/web" });
    QCheckBox *included = control(*page, QStringLiteral("acme/web"), QStringLiteral("included"));
    included->click();
    settle();
    EXPECT_EQ(m_configs->config(acme).excludedRepos.sorted(), QStringList { "acme/web" });
    EXPECT_EQ(control(*page, QStringLiteral("acme/web"), QStringLiteral("included")), included)
        << "a toggle updates the rows in place";
    EXPECT_FALSE(included->isChecked());
    QCheckBox *review = control(*page, QStringLiteral("acme/web"), QStringLiteral("needsReview"));
    EXPECT_FALSE(review->isEnabled()) << "no review choice for a repository that is left out";
    EXPECT_FALSE(review->isChecked()) << "but it still shows its own state";
    EXPECT_EQ(shown(*page, QStringLiteral("excludedCount")), QStringLiteral("1 excluded"));

    control(*page, QStringLiteral("acme/web"), QStringLiteral("included"))->click();
    settle();
    EXPECT_TRUE(m_configs->config(acme).excludedRepos.isEmpty());
    EXPECT_TRUE(control(*page, QStringLiteral("acme/web"), QStringLiteral("needsReview"))->isEnabled());
}

TEST_F(OrgSettingsPageTest, TogglingARepositoryComparesItsNameIgnoringCase)
{
    // Stored in another spelling than the snapshot's, plus a name the data no longer mentions.
    m_configs->toggleExcludedRepo(acme, QStringLiteral("acme/api"));
    m_configs->toggleExcludedRepo(acme, QStringLiteral("acme/retired"));
    auto page = makePage();
    EXPECT_FALSE(control(*page, QStringLiteral("Acme/API"), QStringLiteral("included"))->isChecked());
    EXPECT_EQ(shown(*page, QStringLiteral("excludedCount")), QStringLiteral("2 excluded"));

    control(*page, QStringLiteral("Acme/API"), QStringLiteral("included"))->click();
    settle();
    EXPECT_EQ(m_configs->config(acme).excludedRepos.sorted(), QStringList { "acme/retired" })
        << "no second entry in another spelling";
    EXPECT_TRUE(control(*page, QStringLiteral("Acme/API"), QStringLiteral("included"))->isChecked());
    EXPECT_EQ(shown(*page, QStringLiteral("excludedCount")), QStringLiteral("1 excluded"));
}

TEST_F(OrgSettingsPageTest, TheFilterNarrowsTheRowsAndIsEmptiedOnEveryPaneChange)
{
    auto page = makePage();
    QApplication::setActiveWindow(page.get());
    page->filterField()->setFocus();
    QTest::keyClicks(page->filterField(), QStringLiteral("  WEB "));
    settle();
    EXPECT_EQ(rowNames(*page, { "Acme/API", "acme/web" }), QStringList { "acme/web" });
    EXPECT_EQ(QApplication::focusWidget(), page->filterField()) << "the rows are made again around the field";

    page->filterField()->setText(QStringLiteral("nothing like it"));
    settle();
    EXPECT_EQ(shown(*page, QStringLiteral("emptyMessage")), QStringLiteral("No matches"));

    page->filterField()->setText(QStringLiteral("   "));
    settle();
    EXPECT_EQ(rowNames(*page, { "Acme/API", "acme/web" }), (QStringList { "Acme/API", "acme/web" }));

    choosePane(*page, OrgSettingsPane::People);
    EXPECT_TRUE(page->filterField()->text().isEmpty());
    EXPECT_EQ(page->filterField()->placeholderText(), QStringLiteral("Filter people"));
    QTest::keyClicks(page->filterField(), QStringLiteral("smith"));
    settle();
    EXPECT_EQ(rowNames(*page, { "alice", "bob", "carol" }), QStringList { "alice" });
    choosePane(*page, OrgSettingsPane::Repositories);
    EXPECT_TRUE(page->filterField()->text().isEmpty());
}

TEST_F(OrgSettingsPageTest, EmptyListsSayWhy)
{
    auto page = makePage(QStringLiteral("beta"));
    EXPECT_EQ(shown(*page, QStringLiteral("emptyMessage")),
        QStringLiteral("No repositories yet. They appear once the org has synced."));
    EXPECT_TRUE(shown(*page, QStringLiteral("introduction")).contains(QStringLiteral("everywhere in beta:")));
    page->filterField()->setText(QStringLiteral("  "));
    settle();
    EXPECT_EQ(shown(*page, QStringLiteral("emptyMessage")), QStringLiteral("No matches"));
    choosePane(*page, OrgSettingsPane::People);
    EXPECT_EQ(shown(*page, QStringLiteral("emptyMessage")),
        QStringLiteral("No people yet. They appear once the org has synced."));
    choosePane(*page, OrgSettingsPane::Hidden);
    EXPECT_EQ(shown(*page, QStringLiteral("emptyMessage")),
        QStringLiteral("Nothing hidden. Right-click a pull request or issue to hide it."));
}

TEST_F(OrgSettingsPageTest, PersonRowsFollowExclusionBotsAndHiding)
{
    m_hidden->toggle(HiddenStore::personKey(QStringLiteral("carol")));
    auto page = makePage();
    choosePane(*page, OrgSettingsPane::People);
    EXPECT_EQ(rowNames(*page, { "alice", "bob", "carol", "Renovate-Bot" }),
        (QStringList { "alice", "bob", "carol", "Renovate-Bot" }));
    // A person with an empty name shows the login on both lines; one without a name, once.
    EXPECT_EQ(control<QLabel>(*page, QStringLiteral("bob"), QStringLiteral("title"))->text(), QStringLiteral("bob"));
    EXPECT_EQ(control<QLabel>(*page, QStringLiteral("bob"), QStringLiteral("detail"))->text(), QStringLiteral("bob"));
    EXPECT_EQ(control<QLabel>(*page, QStringLiteral("carol"), QStringLiteral("detail")), nullptr);
    EXPECT_EQ(control<QLabel>(*page, QStringLiteral("alice"), QStringLiteral("title"))->text(),
        QStringLiteral("Alice Smith"));

    const auto ticked = [&](const char *login) {
        return control(*page, QString::fromLatin1(login), QStringLiteral("included"))->isChecked();
    };
    EXPECT_TRUE(ticked("alice"));
    EXPECT_FALSE(ticked("carol")) << "hidden";
    EXPECT_FALSE(ticked("Renovate-Bot")) << "bots start unticked";
    EXPECT_EQ(shown(*page, QStringLiteral("excludedCount")), QStringLiteral("2 excluded"));

    // Unticking an ordinary person excludes them; ticking brings them back.
    control(*page, QStringLiteral("alice"), QStringLiteral("included"))->click();
    settle();
    EXPECT_EQ(m_configs->config(acme).excludedAuthors, NameSet { "alice" });
    EXPECT_FALSE(ticked("alice"));
    EXPECT_EQ(shown(*page, QStringLiteral("excludedCount")), QStringLiteral("3 excluded"));
    control(*page, QStringLiteral("alice"), QStringLiteral("included"))->click();
    settle();
    EXPECT_TRUE(m_configs->config(acme).excludedAuthors.isEmpty());

    // Ticking a bot brings it in; unticking takes it out again.
    control(*page, QStringLiteral("Renovate-Bot"), QStringLiteral("included"))->click();
    settle();
    EXPECT_EQ(m_configs->config(acme).includedAuthors, NameSet { "Renovate-Bot" });
    EXPECT_TRUE(ticked("Renovate-Bot"));
    control(*page, QStringLiteral("Renovate-Bot"), QStringLiteral("included"))->click();
    settle();
    EXPECT_TRUE(m_configs->config(acme).includedAuthors.isEmpty());

    // Ticking a hidden person unhides them and changes no setting.
    control(*page, QStringLiteral("carol"), QStringLiteral("included"))->click();
    settle();
    EXPECT_FALSE(m_hidden->isHidden(HiddenStore::personKey(QStringLiteral("carol"))));
    EXPECT_TRUE(m_configs->config(acme).isEmpty());
    EXPECT_TRUE(ticked("carol"));
    EXPECT_EQ(shown(*page, QStringLiteral("excludedCount")), QStringLiteral("1 excluded"));
}

TEST_F(OrgSettingsPageTest, HiddenItemsAreListedAndUnhidden)
{
    m_hidden->toggle(QStringLiteral("PR_1"));
    m_hidden->toggle(QStringLiteral("I_gone"));
    m_hidden->toggle(HiddenStore::personKey(QStringLiteral("bob")));
    auto page = makePage();
    choosePane(*page, OrgSettingsPane::Hidden);
    ASSERT_NE(row(*page, QStringLiteral("PR_1")), nullptr);
    EXPECT_EQ(control<QLabel>(*page, QStringLiteral("PR_1"), QStringLiteral("title"))->text(), QStringLiteral("Fix login"));
    EXPECT_EQ(control<QLabel>(*page, QStringLiteral("PR_1"), QStringLiteral("detail"))->text(),
        QStringLiteral("Acme/API#12 \u00b7 pull request"));
    EXPECT_EQ(shown(*page, QStringLiteral("emptyMessage")), QString());

    QTest::mouseClick(control<QPushButton>(*page, QStringLiteral("PR_1"), QStringLiteral("unhide")), Qt::LeftButton);
    settle();
    EXPECT_FALSE(m_hidden->isHidden(QStringLiteral("PR_1")));
    EXPECT_EQ(row(*page, QStringLiteral("PR_1")), nullptr);
    // Keys the snapshot does not hold remain hidden but are not listed.
    EXPECT_EQ(shown(*page, QStringLiteral("emptyMessage")),
        QStringLiteral("Nothing hidden. Right-click a pull request or issue to hide it."));
}

TEST_F(OrgSettingsPageTest, AStoredRecordThatCannotBeReadIsShownWithAReset)
{
    const QByteArray broken = R"({"excludedRepos":"acme/api","excludedAuthors":["mallory"]})";
    m_database->saveOrgConfigJson(acme, broken);
    m_configs = std::make_unique<OrgConfigStore>(*m_database);
    auto page = makePage();

    ASSERT_FALSE(page->unreadableNotice()->isHidden());
    EXPECT_EQ(page->unreadableMessage()->text(), m_configs->readFailure(acme));
    EXPECT_FALSE(page->unreadableMessage()->text().isEmpty());
    EXPECT_FALSE(page->paneContent()->isEnabled()) << "no edits until the user decides";
    QCheckBox *include = control(*page, QStringLiteral("acme/web"), QStringLiteral("included"));
    include->click();
    settle();
    EXPECT_TRUE(m_configs->isUnreadable(acme));

    QTest::mouseClick(page->resetButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(m_configs->isUnreadable(acme));
    EXPECT_TRUE(page->unreadableNotice()->isHidden());
    EXPECT_TRUE(page->paneContent()->isEnabled());

    control(*page, QStringLiteral("acme/web"), QStringLiteral("included"))->click();
    settle();
    EXPECT_EQ(m_configs->config(acme).excludedRepos.sorted(), QStringList { "acme/web" });
    EXPECT_TRUE(page->unreadableNotice()->isHidden());
}

TEST_F(OrgSettingsPageTest, PanesAreSwitchedRememberedAndLaterOnesSayTheyAreNotAvailableYet)
{
    EXPECT_EQ(OrgSettingsPage::paneFromStored(QStringLiteral("Working Time")), OrgSettingsPane::WorkingTime);
    EXPECT_EQ(OrgSettingsPage::paneFromStored(QStringLiteral("Hidden")), OrgSettingsPane::Hidden);
    EXPECT_EQ(OrgSettingsPage::paneFromStored(QStringLiteral("bogus")), OrgSettingsPane::Repositories);
    for (OrgSettingsPane pane : OrgSettingsPage::kPanes)
        EXPECT_EQ(OrgSettingsPage::paneFromStored(OrgSettingsPage::title(pane)), pane);

    auto page = makePage();
    QStringList segments;
    for (OrgSettingsPane pane : OrgSettingsPage::kPanes)
        segments.append(page->paneButton(pane)->text());
    EXPECT_EQ(segments, (QStringList { "Repositories", "People", "Working Time", "Issues", "Investments", "Goals",
                            "Harness", "Hidden" }));
    ASSERT_NE(page->projectsSection(), nullptr);
    EXPECT_EQ(page->projectsSection()->repos(), (QStringList { "Acme/API", "acme/web" }));
    // Naming a project on the page: every keystroke is saved and the field keeps the keyboard.
    QTest::mouseClick(page->projectsSection()->addProjectButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(page->projectsSection()->rows().size(), 1);
    QLineEdit *name = page->projectsSection()->rows().at(0)->nameField();
    QApplication::setActiveWindow(page.get());
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Core"));
    settle();
    EXPECT_EQ(m_configs->config(acme).repoProjects.at(0).name, QStringLiteral("Core"));
    EXPECT_EQ(QApplication::focusWidget(), name);

    QSignalSpy changed(page.get(), &OrgSettingsPage::paneChanged);
    choosePane(*page, OrgSettingsPane::WorkingTime);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<OrgSettingsPane>(), OrgSettingsPane::WorkingTime);
    EXPECT_TRUE(page->paneButton(OrgSettingsPane::WorkingTime)->isChecked());
    QStringList pending;
    for (QLabel *label : page->paneContent()->findChildren<QLabel *>(QStringLiteral("notAvailableYet")))
        if (!label->isHidden())
            pending.append(label->text());
    EXPECT_EQ(pending, (QStringList { "Working week settings are not available yet.",
                           "Leave settings are not available yet.", "People's dates are not available yet." }));
    EXPECT_TRUE(page->projectsSection()->isHidden());
}
