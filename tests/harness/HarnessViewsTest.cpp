// The harness page and the document page, offscreen: the rows of a kind from the organisation's
// harnesses (changed in place when the index changes), a click opening the document, the line
// above the list, and the document page's links: issue references open the issue, nothing else
// reaches the issue opener.
#include "HarnessIndexSamples.h"
#include "harness/HarnessDocumentList.h"
#include "support/FeatureSlices.h"
#include "harness/HarnessSettings.h"
#include "harness/HarnessParsing.h"
#include "harness/HarnessStore.h"
#include "harness/HarnessViews.h"

#include "foundation/Files.h"
#include "github/AuthStore.h"
#include "org/OrgConfigSlices.h"
#include "org/OrgConfigStore.h"
#include "platform/Preferences.h"
#include "storage/UserDatabase.h"
#include "ui/AvatarCache.h"
#include "ui/MarkdownText.h"
#include "ui/RowList.h"
#include "issues/IssueFilterBar.h"
#include "stats/StatsTable.h"

#include <QPushButton>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <QMenu>

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString acme = QStringLiteral("acme");

HarnessIndex indexWith(const QList<std::pair<QString, QString>> &files, const QString &commit)
{
    return harnessIndexWith(files, commit);
}

class HarnessViewsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_configs.addSlices(registerFeatureSlices);
        harnesssettings::addHarness(m_configs, acme, u"acme/harness"_qs);
        write(indexWith({{u"plans/2024-05-01-search.md"_qs, u"---\nstatus: in-progress\nsummary: Search for all\n---\n# Search\nSee #12."_qs},
                         {u"plans/billing.md"_qs, u"# Billing"_qs},
                         {u"findings/slow.md"_qs, u"# Slow"_qs}},
                        u"c1"_qs));
        m_store = std::make_unique<HarnessStore>(m_auth);
    }

    static void write(const HarnessIndex &index) { writeHarnessIndex(acme, index); }

    Preferences m_preferences;
    AuthStore m_auth{m_preferences};
    UserDatabase m_database{m_preferences};
    OrgConfigStore m_configs{m_database, m_preferences};
    AvatarCache m_avatars;
    std::unique_ptr<HarnessStore> m_store;
};

TEST_F(HarnessViewsTest, TheListShowsTheKindsDocumentsAndFollowsTheIndex)
{
    HarnessDocumentListModel model(*m_store, m_configs, acme, HarnessKind::plans);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.rows()[0], (HarnessDocumentRow{u"plans/2024-05-01-search.md"_qs, u"Search"_qs, u"In progress"_qs,
                                                  u"2024-05-01 · Search for all"_qs}));
    EXPECT_EQ(model.rows()[1].detail, u"billing.md"_qs);

    // Another kind is worked out from the same index.
    model.setKind(HarnessKind::findings);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.rows()[0].title, u"Slow"_qs);

    // The store's change reaches the rows in place, never as a reset.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    m_store->reset();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(resets.count(), 0);

    // A later index file is read by the next store.
    write(indexWith({{u"plans/a.md"_qs, u"# A"_qs}, {u"plans/b.md"_qs, u"# B"_qs}, {u"plans/c.md"_qs, u"# C"_qs}}, u"c2"_qs));
    HarnessStore reread(m_auth);
    HarnessDocumentListModel fresh(reread, m_configs, acme, HarnessKind::plans);
    EXPECT_EQ(fresh.rowCount(), 3);
}

TEST_F(HarnessViewsTest, AClickOnARowOpensTheDocument)
{
    std::optional<DetailSelection> opened;
    HarnessPage page(*m_store, m_configs, m_avatars, acme, HarnessKind::plans,
                     [&opened](const DetailSelection &selection) { opened = selection; });
    page.resize(900, 400);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // Only documents written to the standards (front matter with a summary) are listed.
    ASSERT_EQ(page.table()->displayedIDs(), QList<QString>{u"plans/2024-05-01-search.md"_qs});
    QTest::mouseClick(page.table()->viewport(), Qt::LeftButton, {}, page.table()->rowRect(0).center());
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(*opened, DetailSelection(HarnessDocumentSelection{u"plans/2024-05-01-search.md"_qs}));

    HarnessPage empty(*m_store, m_configs, m_avatars, acme, HarnessKind::prompts, {});
    EXPECT_EQ(empty.statusText(), u"No prompts in acme/harness."_qs);
    HarnessPage none(*m_store, m_configs, m_avatars, u"other"_qs, HarnessKind::plans, {});
    EXPECT_EQ(none.statusText(),
              u"No harness · Pick the repo the org keeps its plans and requirements in, or create one, in Settings."_qs);
}

// The Plans page's new-document button starts planning with Claude; the other kinds keep theirs.
TEST_F(HarnessViewsTest, ThePlansPagesNewDocumentIsPlanWithClaude)
{
    HarnessPage page(*m_store, m_configs, m_avatars, acme, HarnessKind::plans, {});
    page.show();
    EXPECT_FALSE(page.newDocumentButton()->isVisible()) << "nothing to start planning with";
    int planned = 0;
    page.setPlanWithClaude([&planned] { ++planned; });
    ASSERT_TRUE(page.newDocumentButton()->isVisible());
    EXPECT_EQ(page.newDocumentButton()->text(), u"Plan with Claude"_qs);
    EXPECT_EQ(page.newDocumentButton()->toolTip(), u"Write a new plan and commit it to acme/harness"_qs);
    page.newDocumentButton()->click();
    EXPECT_EQ(planned, 1);
    page.setKind(HarnessKind::skills);
    EXPECT_FALSE(page.newDocumentButton()->isVisible());
}

// The filter bar as a user drives it: typing a search, ticking a menu value, "Not Linked", the
// kind changing, "Clear All"; the table and the empty line follow each step.
TEST_F(HarnessViewsTest, TheFilterBarNarrowsTheTable)
{
    write(indexWith({{u"plans/2025-02-01-a.md"_qs, u"---\nstatus: done\nsummary: First\nissue: acme/app#5\n---\n# Alpha\n- [x] one\n- [ ] two\n"_qs},
                     {u"plans/2025-03-01-b.md"_qs, u"---\nstatus: Done\nsummary: Second\n---\n# Beta\n"_qs},
                     {u"plans/2025-01-01-c.md"_qs, u"---\nstatus: draft\nsummary: Third\n---\n# Gamma\n"_qs},
                     {u"findings/f.md"_qs, u"---\nstatus: open\nsummary: A finding\n---\n# Finding\n"_qs}},
                    u"c3"_qs));
    HarnessStore store(m_auth);
    HarnessPage page(store, m_configs, m_avatars, acme, HarnessKind::plans, {});
    page.resize(1200, 500);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const QList<QString> all{u"plans/2025-03-01-b.md"_qs, u"plans/2025-02-01-a.md"_qs, u"plans/2025-01-01-c.md"_qs};
    EXPECT_EQ(page.table()->displayedIDs(), all) << "newest first";
    EXPECT_FALSE(page.clearAllButton()->isVisibleTo(&page));
    EXPECT_FALSE(page.harnessPicker()->isVisibleTo(&page)) << "one harness: no picker";

    // Plans: eight columns at most, seven here without the Harness column.
    QStringList headings;
    for (const StatsColumnShape &shape : page.table()->content().columns)
        headings.append(shape.id);
    EXPECT_EQ(headings, (QStringList{"title", "status", "domain", "issues", "tasks", "owner", "date"}));
    EXPECT_EQ(std::get<TextCell>(page.table()->cell(1, u"tasks"_qs).content).text, u"1/2"_qs);
    EXPECT_EQ(std::get<TextCell>(page.table()->cell(0, u"issues"_qs).content).text, u"Not linked"_qs);

    // Status differing only in case is one value: the menu offers done (2) and draft (1).
    const QList<FilterMenu *> menus = page.filterMenus();
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus[0]->title(), u"Status"_qs);
    ASSERT_EQ(menus[0]->options().others.size(), 2);
    EXPECT_EQ(menus[0]->options().others[0], (FilterOption{u"draft"_qs, u"Draft"_qs, 1}));
    EXPECT_EQ(menus[0]->options().others[1], (FilterOption{u"done"_qs, u"Done"_qs, 2}));
    Q_EMIT menus[0]->pickedEdited({u"done"_qs});
    EXPECT_EQ(page.table()->displayedIDs(), (QList<QString>{u"plans/2025-03-01-b.md"_qs, u"plans/2025-02-01-a.md"_qs}));
    EXPECT_TRUE(page.clearAllButton()->isVisibleTo(&page));

    page.notLinkedButton()->click();
    EXPECT_EQ(page.table()->displayedIDs(), QList<QString>{u"plans/2025-03-01-b.md"_qs});

    QTest::keyClicks(page.searchField()->field(), u"gamma"_qs);
    EXPECT_EQ(page.filters().search, u"gamma"_qs);
    EXPECT_FALSE(page.table()->isVisibleTo(&page));
    EXPECT_EQ(page.emptyText(), u"Nothing matches."_qs);

    // Another kind empties the chosen values only; "Not Linked" means nothing to findings.
    page.setKind(HarnessKind::findings);
    EXPECT_TRUE(page.filters().picked.isEmpty());
    EXPECT_TRUE(page.filters().unlinkedOnly);
    EXPECT_FALSE(page.notLinkedButton()->isVisibleTo(&page));
    EXPECT_EQ(page.emptyText(), u"Nothing matches."_qs);
    page.clearAllButton()->click();
    EXPECT_EQ(page.filters(), HarnessFilters{});
    EXPECT_TRUE(page.searchField()->text().isEmpty());
    EXPECT_EQ(page.table()->displayedIDs(), QList<QString>{u"findings/f.md"_qs});
}

TEST_F(HarnessViewsTest, WithoutAnIndexThePanelSaysWhy)
{
    harnesssettings::addHarness(m_configs, u"beta"_qs, u"beta/harness"_qs);
    HarnessPage page(*m_store, m_configs, m_avatars, u"beta"_qs, HarnessKind::plans, {});
    EXPECT_EQ(page.panelText(), u"Not indexed yet · Index Now"_qs);
    EXPECT_FALSE(page.table()->isVisibleTo(&page));
}

TEST_F(HarnessViewsTest, TheDocumentPageOpensIssueReferencesAndNothingElseAsIssues)
{
    const HarnessConfig harness{u"acme/harness"_qs, std::nullopt, std::nullopt, {}};
    const auto index = m_store->index(acme, harness);
    ASSERT_NE(index, nullptr);
    QList<std::pair<QString, qint64>> issues;
    HarnessDocumentPage page(*index, *index->documentAtPath(u"plans/2024-05-01-search.md"_qs), QUrl(u"https://github.com"_qs),
                             [&issues](const QString &repo, qint64 number) { issues.append({repo, number}); });
    EXPECT_FALSE(page.body()->source().contains(u"status: in-progress"_qs)) << "the front matter is not shown";
    page.openLink(QUrl(u"dovrin-issue://acme/app/12"_qs));
    page.openLink(QUrl(u"dovrin-issue://acme/app/12/extra"_qs));
    EXPECT_EQ(issues, (QList<std::pair<QString, qint64>>{{u"acme/app"_qs, 12}}));
}

// "Plan with Claude" shows for every kind once the sessions feature gives what it does; "Draft
// Issues" only for plans and requirements.
TEST_F(HarnessViewsTest, TheDocumentPageOffersPlanningForEveryKind)
{
    const HarnessIndex index = indexWith({{u"findings/slow.md"_qs, u"# Slow pages"_qs}}, u"c9"_qs);
    HarnessDocumentPage page(index, *index.documentAtPath(u"findings/slow.md"_qs), QUrl(u"https://github.com"_qs),
                             [](const QString &, qint64) {});
    page.show();
    EXPECT_EQ(page.draftIssuesButton(), nullptr);
    EXPECT_FALSE(page.planButton()->isVisible());
    int planned = 0;
    page.setPlanWithClaude([&planned] { ++planned; });
    EXPECT_TRUE(page.planButton()->isVisible());
    EXPECT_EQ(page.planButton()->toolTip(), u"Start a planning session in the harness from this document"_qs);
    page.planButton()->click();
    EXPECT_EQ(planned, 1);
}

// The document page as a reader uses it: sections that fold, the contents menu, links to other
// documents opening their page, the issue rows named from what is known of them.
TEST_F(HarnessViewsTest, TheDocumentPageShowsSectionsAndItsIssues)
{
    const HarnessIndex index = indexWith(
        {{u"plans/2025-04-01-cache.md"_qs,
          u"---\nsummary: Cache pages\nissue: acme/app#7\n---\n# Cache\nIntro text.\n## Steps\n- [ ] one\nSee acme/app#9 and [the finding](../findings/slow.md).\n## Risks\nNone.\n"_qs},
         {u"findings/slow.md"_qs, u"# Slow"_qs}},
        u"c9"_qs);
    QList<std::pair<QString, qint64>> opened;
    HarnessDocumentPage page(index, *index.documentAtPath(u"plans/2025-04-01-cache.md"_qs), QUrl(u"https://github.com"_qs),
                             [&opened](const QString &repo, qint64 number) { opened.append({repo, number}); });
    std::optional<DetailSelection> navigated;
    page.setNavigate([&navigated](const DetailSelection &selection) { navigated = selection; });
    EXPECT_EQ(page.sectionTitles(), (QStringList{u"Overview"_qs, u"Steps"_qs, u"Risks"_qs}));
    ASSERT_NE(page.contentsButton(), nullptr);
    const QList<QAction *> entries = page.contentsButton()->menu()->actions();
    ASSERT_EQ(entries.size(), 5); // two sections, a divider, fold all, open all
    entries[3]->trigger();
    EXPECT_FALSE(page.isFolded(0)) << "the untitled opening is left open";
    EXPECT_TRUE(page.isFolded(1));
    EXPECT_TRUE(page.isFolded(2));
    entries[0]->trigger();
    EXPECT_FALSE(page.isFolded(1)) << "going to a section opens it";

    // Issue rows: unknown first, then named once the records know them.
    EXPECT_EQ(page.issueRows(), QStringList{u"#7 — acme/app"_qs});
    EXPECT_EQ(page.mentionRows(), QStringList{u"#9 — acme/app"_qs});
    page.setDescribe([](const QString &, qint64 number) -> std::optional<HarnessReferenceInfo> {
        if (number == 9)
            return HarnessReferenceInfo{u"Speed up"_qs, true, ThemeColor::Purple};
        return std::nullopt;
    });
    EXPECT_EQ(page.mentionRows(), QStringList{u"#9  Speed up — acme/app · pull request"_qs});

    // Links: another document of the harness opens its page; one outside it goes nowhere.
    page.openLink(QUrl(u"../findings/slow.md"_qs));
    ASSERT_TRUE(navigated.has_value());
    EXPECT_EQ(*navigated, DetailSelection(HarnessDocumentSelection{u"findings/slow.md"_qs}));
    navigated.reset();
    page.openLink(QUrl(u"../../outside.md"_qs));
    page.openLink(QUrl(u"javascript:alert(1)"_qs));
    EXPECT_FALSE(navigated.has_value());
    page.openLink(QUrl(u"dovrin-issue://acme/app/9"_qs));
    EXPECT_EQ(opened, (QList<std::pair<QString, qint64>>{{u"acme/app"_qs, 9}}));
}

// An issue's harness section: documents written to the standards that name it, subjects first,
// each opening its page; nothing without a match unless asked to say so.
TEST_F(HarnessViewsTest, TheIssueSectionListsTheDocumentsNamingTheIssue)
{
    write(indexWith({{u"plans/b.md"_qs, u"---\nsummary: About it\nissue: acme/app#12\n---\n# Beta\n- [x] a\n- [ ] b\n"_qs},
                     {u"plans/a.md"_qs, u"---\nsummary: Mentions it\n---\n# Alpha\nSee acme/app#12.\n"_qs},
                     {u"plans/c.md"_qs, u"# Old\nacme/app#12\n"_qs}},
                    u"c4"_qs));
    HarnessStore store(m_auth);
    std::optional<DetailSelection> opened;
    HarnessIssueSection section(store, m_configs, acme, u"acme/app"_qs, 12, false,
                                [&opened](const DetailSelection &selection) { opened = selection; }, QUrl(u"https://github.com"_qs));
    EXPECT_EQ(section.heading(), u"Plans and requirements  2"_qs);
    EXPECT_EQ(section.rows(), (QStringList{u"Beta — plans/b.md — 1/2"_qs, u"Alpha — plans/a.md · mentions it"_qs}));
    section.rowButtons().at(1)->click();
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(*opened, DetailSelection(HarnessDocumentSelection{u"plans/a.md"_qs}));

    HarnessIssueSection nothing(store, m_configs, acme, u"acme/app"_qs, 99, false, {}, QUrl());
    EXPECT_TRUE(nothing.rows().isEmpty());
    EXPECT_TRUE(nothing.isHidden());
    HarnessIssueSection saying(store, m_configs, acme, u"acme/app"_qs, 99, true, {}, QUrl());
    EXPECT_EQ(saying.heading(), u"Plans and requirements  0"_qs);
    HarnessIssueSection noHarness(store, m_configs, u"other"_qs, u"acme/app"_qs, 12, true, {}, QUrl());
    EXPECT_TRUE(noHarness.isHidden());
}

// Creating a harness from the settings: offered only once told how; a name that may not be used
// is refused before anything is sent, and without a token nothing starts.
TEST_F(HarnessViewsTest, TheSettingsSectionRefusesNamesThatCannotBeUsed)
{
    HarnessSettingsSection section(m_configs, *m_store, acme);
    EXPECT_FALSE(section.findChild<QLineEdit *>(u"newHarnessName"_qs)->isVisibleTo(&section));
    int asked = 0;
    section.setCreation([&asked] {
        ++asked;
        return std::optional<GitHubAPI>();
    }, false, {});
    EXPECT_TRUE(section.findChild<QLineEdit *>(u"newHarnessName"_qs)->isVisibleTo(&section));
    for (const QString &name : {u"has space"_qs, QString(), u"caf\u00e9"_qs}) {
        section.create(name);
        EXPECT_EQ(section.creationStatus(), u"A repository name has only letters, digits, \"-\", \"_\" and \".\"."_qs);
    }
    EXPECT_EQ(asked, 0);
    section.create(u"team-harness"_qs);
    EXPECT_EQ(asked, 1);
}

} // namespace

namespace {

TEST_F(HarnessViewsTest, TheSettingsSectionAddsAndRemovesHarnesses)
{
    HarnessSettingsSection section(m_configs, *m_store, acme);
    EXPECT_EQ(section.lines(), QStringList{u"acme/harness"_qs});
    section.add(u"acme"_qs);
    EXPECT_EQ(m_configs.config(acme).get<HarnessSettings>().harnesses().size(), 1) << "not owner/name: refused";
    section.add(u" acme/other "_qs);
    EXPECT_EQ(section.lines(), (QStringList{u"acme/harness · primary"_qs, u"acme/other"_qs}));
    harnesssettings::removeHarness(m_configs, acme, u"acme/harness"_qs);
    EXPECT_EQ(section.lines(), QStringList{u"acme/other"_qs});
}

} // namespace
