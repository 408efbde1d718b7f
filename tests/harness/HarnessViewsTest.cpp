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
#include "harness/HarnessRows.h"
#include "details/DetailViews.h"
#include "ui/Avatar.h"
#include "ui/Banner.h"
#include "ui/ClampedText.h"
#include "ui/Kit.h"
#include "ui/PathLabel.h"
#include "ui/Pill.h"
#include "harness/HarnessDocumentEditor.h"
#include "harness/HarnessEditors.h"
#include "harness/IssueLookup.h"
#include "harness/HarnessTeamStore.h"
#include "foundation/Errors.h"
#include "ui/SearchablePicker.h"
#include "issues/IssueStore.h"
#include "github/PersonalAccounts.h"
#include "storage/SyncActivity.h"

#include "foundation/Files.h"
#include "github/AuthStore.h"
#include "org/OrgConfigSlices.h"
#include "org/OrgConfigStore.h"
#include "platform/Preferences.h"
#include "storage/UserDatabase.h"
#include "ui/AvatarCache.h"
#include "ui/DisclosureRow.h"
#include "ui/MarkdownText.h"
#include "ui/RowList.h"
#include "issues/IssueFilterBar.h"
#include "shell/PageTitleSources.h"
#include "shell/PageTitles.h"
#include "stats/StatsTable.h"
#include "support/DigitsOfOneWidth.h"
#include "support/ScopedEnvironment.h"

#include <QLabel>
#include <QScrollArea>
#include <QProgressBar>
#include <QToolButton>
#include <QLayout>
#include <QPushButton>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <QMenu>

#include "platform/Theme.h"

#include "ui/ClampedText.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTcpServer>
#include <QFontInfo>
#include <QTest>

#include <functional>

namespace {

// The organisation's login, used as the key of the settings and of the index written to disk.
// SetUp gives it a harness; tests that need an organisation without one, or without an index, use
// another login.
const QString acme = QStringLiteral("acme");

// Takes pairs of path and markdown, plus a commit name that marks one reading of the harness. A
// test that needs the index of another repository overwrites `repo` on the result before writing
// it.
HarnessIndex indexWith(const QList<std::pair<QString, QString>> &files, const QString &commit)
{
    return harnessIndexWith(files, commit);
}

// Gives each test an organisation with one harness whose index is already on disk, and a store
// that has had no token set. The tests then build models, pages or sheets on these shared objects
// and change the settings or the index underneath them.
class HarnessViewsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The slices are registered before anything is written, because the list of harnesses is
        // kept in the configuration as one of them and is read back through
        // get<HarnessSettings>().
        m_configs.addSlices(registerFeatureSlices);
        harnesssettings::addHarness(m_configs, acme, u"acme/harness"_qs);
        // Three documents, of which just the search plan has front matter and a summary. The list
        // model shows both plans, while the page's table shows the search plan alone, so tests of
        // the two expect different counts from the same index.
        write(indexWith({{u"plans/2024-05-01-search.md"_qs, u"---\nstatus: in-progress\nsummary: Search for all\n---\n# Search\nSee #12."_qs},
                         {u"plans/billing.md"_qs, u"# Billing"_qs},
                         {u"findings/slow.md"_qs, u"# Slow"_qs}},
                        u"c1"_qs));
        // Made after the index is written, so that the store finds the file. This is also why the
        // member is a pointer: an ordinary member would have been constructed before SetUp ran.
        m_store = std::make_unique<HarnessStore>(m_auth);
    }

    // Writes the index file without telling a store that already exists. Tests that replace the
    // index of acme therefore build a second HarnessStore afterwards instead of going on with
    // m_store.
    static void write(const HarnessIndex &index) { writeHarnessIndex(acme, index); }

    // The order of these members matters. Later ones are constructed with references to earlier
    // ones and members are destroyed in reverse, so the preferences come first and outlive the
    // database, the configurations and the store that depend on them.
    Preferences m_preferences;
    AuthStore m_auth{m_preferences};
    UserDatabase m_database{m_preferences};
    OrgConfigStore m_configs{m_database, m_preferences};
    AvatarCache m_avatars;
    std::unique_ptr<HarnessStore> m_store;
};

// Drives the model without a view: first the rows of one kind, then the change to another kind,
// then the store losing its index, and at last a new store over a new file.
TEST_F(HarnessViewsTest, TheListShowsTheKindsDocumentsAndFollowsTheIndex)
{
    HarnessDocumentListModel model(*m_store, m_configs, acme, HarnessKind::plans);
    // Follows the model's signals for the rest of the test and ends the program at the first
    // inconsistency, so the later changes of kind and of index are checked for well-formed row
    // removals and insertions too.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model.rowCount(), 2);
    // The title comes from the heading and the status is put into words. The detail joins the date
    // taken from the file name with the summary from the front matter.
    EXPECT_EQ(model.rows()[0], (HarnessDocumentRow{u"plans/2024-05-01-search.md"_qs, u"Search"_qs, u"In progress"_qs,
                                                  u"2024-05-01 · Search for all"_qs}));
    // A plan that has neither a date nor a summary falls back to its file name for the detail.
    EXPECT_EQ(model.rows()[1].detail, u"billing.md"_qs);

    // Another kind is worked out from the same index.
    model.setKind(HarnessKind::findings);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.rows()[0].title, u"Slow"_qs);

    // The store's change reaches the rows in place, never as a reset.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // Set up after the change of kind, so that rows removed by that change are not counted. One
    // findings row is left at this point, and the reset must report exactly one removal.
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    m_store->reset();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(resets.count(), 0);

    // A later index file is read by the next store.
    write(indexWith({{u"plans/a.md"_qs, u"# A"_qs}, {u"plans/b.md"_qs, u"# B"_qs}, {u"plans/c.md"_qs, u"# C"_qs}}, u"c2"_qs));
    // The file was written behind the back of m_store, which has been reset. A second store is
    // what reads the three plans from disk.
    HarnessStore reread(m_auth);
    HarnessDocumentListModel fresh(reread, m_configs, acme, HarnessKind::plans);
    EXPECT_EQ(fresh.rowCount(), 3);
}

// The titles are worked out for one organisation at a time: the harness views register a source,
// and apply() asks it to fill a PageTitles with what the store's index knows.
TEST_F(HarnessViewsTest, DocumentPagesAreTitledByTheirDocumentsWhileTheIndexHoldsThem)
{
    PageTitleSources sources;
    harnessviews::addPageTitles(sources, *m_store, m_configs);
    // This one selection is looked up in three situations: with the index present, for an
    // organisation that has no harness, and after the index is gone. Just the first gives the
    // document's heading.
    const HarnessDocumentSelection search{u"plans/2024-05-01-search.md"_qs};

    PageTitles titles;
    sources.apply(acme, titles);
    EXPECT_EQ(titles.title(search), u"Search"_qs);
    EXPECT_EQ(titles.title(HarnessDocumentSelection{u"findings/slow.md"_qs}), u"Slow"_qs);
    EXPECT_EQ(titles.title(HarnessDocumentSelection{u"plans/gone.md"_qs}), u"gone.md"_qs)
        << "a path the index lacks: its last piece";

    // The same path under another organisation must not borrow the title from acme's index, so it
    // comes out as the last piece of the path.
    PageTitles elsewhere;
    sources.apply(u"globex"_qs, elsewhere);
    EXPECT_EQ(elsewhere.title(search), u"2024-05-01-search.md"_qs) << "an organisation without a harness";

    // The index going tells the windows to title their pages again, and they fall back.
    QSignalSpy told(&sources, &PageTitleSources::changed);
    m_store->reset();
    ASSERT_EQ(told.count(), 1);
    // A fresh object is filled here, so a title left over from the first apply() can't be mistaken
    // for the fallback.
    PageTitles afterReset;
    sources.apply(acme, afterReset);
    EXPECT_EQ(afterReset.title(search), u"2024-05-01-search.md"_qs);
}

TEST_F(HarnessViewsTest, AClickOnARowOpensTheDocument)
{
    std::optional<DetailSelection> opened;
    // The last argument is what the page calls to open a document. It records the selection here,
    // and the pages further down pass an empty one because nothing is clicked on them.
    HarnessPage page(*m_store, m_configs, m_avatars, acme, HarnessKind::plans,
                     [&opened](const DetailSelection &selection) { opened = selection; });
    page.resize(900, 400);
    page.show();
    // The click below needs real row geometry, which exists once the window is exposed and laid
    // out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // Only documents written to the standards (front matter with a summary) are listed.
    ASSERT_EQ(page.table()->displayedIDs(), QList<QString>{u"plans/2024-05-01-search.md"_qs});
    // Sent to the viewport rather than to the table, because the rectangle from rowRect is in
    // viewport coordinates.
    QTest::mouseClick(page.table()->viewport(), Qt::LeftButton, {}, page.table()->rowRect(0).center());
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(*opened, DetailSelection(HarnessDocumentSelection{u"plans/2024-05-01-search.md"_qs}));

    // Two different reasons for an empty page: a harness that was read but holds no prompts, and
    // an organisation for which no harness has been chosen. The second sentence points to the
    // settings.
    HarnessPage empty(*m_store, m_configs, m_avatars, acme, HarnessKind::prompts, {});
    EXPECT_EQ(empty.statusText(), u"No prompts in acme/harness."_qs);
    HarnessPage none(*m_store, m_configs, m_avatars, u"other"_qs, HarnessKind::plans, {});
    EXPECT_EQ(none.statusText(),
              u"No harness · Pick the repo the org keeps its plans and requirements in, or create one, in Settings."_qs);
}

// The Plans page's new-document button starts planning with Claude; the other kinds keep theirs.
TEST_F(HarnessViewsTest, ThePlansTableFitsThePageBesideTheSidebarOfASmallWindow)
{
    // The page's width in a 1280 and a 1600 point window, with and without the Harness column.
    struct Case
    {
        int width;
        bool twoHarnesses;
    };
    // The order of the cases matters. The second harness is added to the shared configuration and
    // stays there, so the case with one harness has to run first.
    for (const Case c : {Case{1024, false}, Case{1024, true}, Case{1344, true}}) {
        SCOPED_TRACE(testing::Message() << c.width << (c.twoHarnesses ? " two harnesses" : " one harness"));
        if (c.twoHarnesses)
            harnesssettings::addHarness(m_configs, acme, u"acme/harness-two"_qs);
        HarnessPage page(*m_store, m_configs, m_avatars, acme, HarnessKind::plans, {});
        page.resize(c.width, 500);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        // Lets pending layout work finish before the column rectangles are read; they depend on
        // the final width of the viewport.
        QApplication::processEvents();
        StatsTable *table = page.table();
        ASSERT_FALSE(table->displayedIDs().isEmpty());
        QStringList headings;
        for (const StatsColumnShape &shape : table->content().columns)
            headings.append(shape.id);
        // The Harness column appears with a second harness and takes width from the others, which
        // is what makes the narrow case with two harnesses the tight one.
        EXPECT_EQ(headings.contains(u"harness"_qs), c.twoHarnesses);
        const QRect date = table->headingRect(u"date"_qs);
        // An empty rectangle would pass the comparison with the edge below it, so the heading is
        // first shown to exist.
        EXPECT_FALSE(date.isEmpty());
        EXPECT_LE(date.right(), table->viewport()->width()) << "the date is past the edge";
        EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0) << "nothing to scroll to";
        // Guards against the cheap way of fitting: the columns must not be squeezed into the
        // viewport by giving up the title, which keeps at least 160 points.
        EXPECT_GE(table->headingRect(u"title"_qs).width(), 160);
    }
}

// Follows one button through its three states: hidden until a callback is given, a plain button
// for one harness, and a menu once there are two.
TEST_F(HarnessViewsTest, ThePlansPagesNewDocumentIsPlanWithClaude)
{
    HarnessPage page(*m_store, m_configs, m_avatars, acme, HarnessKind::plans, {});
    // isVisible() is true only for a widget whose ancestors are shown as well, so without this
    // line the checks below would say nothing about the button's own state.
    page.show();
    EXPECT_FALSE(page.newDocumentButton()->isVisible()) << "nothing to start planning with";
    // Collects the repository each start was asked for. The list grows over the whole test, so its
    // length also shows that nothing was started twice.
    QList<QString> plannedIn;
    page.setPlanWithClaude([&plannedIn](const HarnessConfig &harness) { plannedIn.append(harness.repo); });
    ASSERT_TRUE(page.newDocumentButton()->isVisible());
    EXPECT_EQ(page.newDocumentButton()->text(), u"Plan with Claude"_qs);
    EXPECT_FALSE(page.newDocumentButton()->icon().isNull()) << "the button carries the plus symbol";
    EXPECT_EQ(page.newDocumentButton()->toolTip(), u"Write a new plan and commit it to acme/harness"_qs);
    EXPECT_EQ(page.newDocumentButton()->menu(), nullptr);
    page.newDocumentButton()->click();
    EXPECT_EQ(plannedIn, QList<QString>{u"acme/harness"_qs});

    // With two harnesses it is a menu of them, as for the other kinds; clicking alone starts nothing.
    harnesssettings::addHarness(m_configs, acme, u"acme/unread"_qs);
    // The harness was added while the page was open, and the same button must have turned into a
    // menu without the page being made again.
    ASSERT_TRUE(page.newDocumentButton()->isVisible());
    EXPECT_EQ(page.newDocumentButton()->text(), u"Plan with Claude"_qs);
    EXPECT_EQ(page.newDocumentButton()->toolTip(), u"Write a new plan in one of the harnesses"_qs);
    ASSERT_NE(page.newDocumentButton()->menu(), nullptr);
    const QList<QAction *> entries = page.newDocumentButton()->menu()->actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]->text(), u"acme/harness"_qs);
    EXPECT_EQ(entries[1]->text(), u"acme/unread"_qs);
    EXPECT_TRUE(entries[0]->isEnabled());
    // A harness appears in the menu as soon as it is configured, but it can't be used until its
    // index has been read, and no index was written for this one.
    EXPECT_FALSE(entries[1]->isEnabled()) << "no index yet";
    entries[0]->trigger();
    // Two entries in total: one from the click while there was a single harness and one from the
    // menu entry just triggered.
    EXPECT_EQ(plannedIn, (QList<QString>{u"acme/harness"_qs, u"acme/harness"_qs}));

    // The planning callback serves plans alone. For skills the button needs a callback set through
    // setNewDocument, and none was given here.
    page.setKind(HarnessKind::skills);
    EXPECT_FALSE(page.newDocumentButton()->isVisible());
}

// The filter bar as a user drives it: typing a search, ticking a menu value, "Not Linked", the
// kind changing, "Clear All"; the table and the empty line follow each step.
TEST_F(HarnessViewsTest, TheFilterBarNarrowsTheTable)
{
    // Three plans from three months, so their order is known. Two have the same status in
    // different case, one names an issue and has task boxes, and the draft is there to be excluded
    // later. The finding is for the change of kind at the end.
    write(indexWith({{u"plans/2025-02-01-a.md"_qs, u"---\nstatus: done\nsummary: First\nissue: acme/app#5\n---\n# Alpha\n- [x] one\n- [ ] two\n"_qs},
                     {u"plans/2025-03-01-b.md"_qs, u"---\nstatus: Done\nsummary: Second\n---\n# Beta\n"_qs},
                     {u"plans/2025-01-01-c.md"_qs, u"---\nstatus: draft\nsummary: Third\n---\n# Gamma\n"_qs},
                     {u"findings/f.md"_qs, u"---\nstatus: open\nsummary: A finding\n---\n# Finding\n"_qs}},
                    u"c3"_qs));
    // A store of its own, because the index that SetUp wrote has just been replaced on disk.
    HarnessStore store(m_auth);
    HarnessPage page(store, m_configs, m_avatars, acme, HarnessKind::plans, {});
    page.resize(1200, 500);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const QList<QString> all{u"plans/2025-03-01-b.md"_qs, u"plans/2025-02-01-a.md"_qs, u"plans/2025-01-01-c.md"_qs};
    EXPECT_EQ(page.table()->displayedIDs(), all) << "newest first";
    // isVisibleTo asks whether a widget would show if the page did, so the answer depends on the
    // widget's own state and not on the window's.
    EXPECT_FALSE(page.clearAllButton()->isVisibleTo(&page));
    EXPECT_FALSE(page.harnessPicker()->isVisibleTo(&page)) << "one harness: no picker";
    // The bar's controls are small ones, in the callout size.
    const int callout = QFontInfo(theme::font(TextStyle::Callout)).pixelSize();
    ASSERT_FALSE(page.filterMenus().isEmpty());
    for (const QWidget *control : std::initializer_list<const QWidget *>{
             page.searchField()->field(), page.notLinkedButton(), page.clearAllButton(), page.harnessPicker(), page.filterMenus().first()})
        EXPECT_EQ(QFontInfo(control->font()).pixelSize(), callout) << control->metaObject()->className();

    // Plans: eight columns at most, seven here without the Harness column.
    QStringList headings;
    for (const StatsColumnShape &shape : page.table()->content().columns)
        headings.append(shape.id);
    // The order of this list also fixes the column numbers: tasks is the fifth heading, hence the
    // 4 in the model lookup below.
    EXPECT_EQ(headings, (QStringList{"title", "status", "domain", "issues", "tasks", "owner", "date"}));
    // Ticked boxes as a gauge, not as text.
    EXPECT_EQ(std::get<GaugeCell>(page.table()->cell(1, u"tasks"_qs).content), (GaugeCell{1, 2}));
    EXPECT_EQ(page.table()->cell(1, u"tasks"_qs).tooltip, u"1 of 2 tasks ticked off"_qs);
    // The model's text keeps a written form of the gauge, so what reads the cell as plain text
    // still gets the two numbers.
    EXPECT_EQ(page.table()->model()->index(1, 4).data().toString(), u"1/2"_qs);
    EXPECT_EQ(std::get<TextCell>(page.table()->cell(0, u"issues"_qs).content).text, u"Not linked"_qs);

    // Status differing only in case is one value: the menu offers done (2) and draft (1).
    const QList<FilterMenu *> menus = page.filterMenus();
    // Status is the one key here whose value two of the plans share, so there is a single menu.
    // Its count of two for "done" adds up "done" and "Done".
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus[0]->title(), u"Status"_qs);
    ASSERT_EQ(menus[0]->options().others.size(), 2);
    EXPECT_EQ(menus[0]->options().others[0], (FilterOption{u"draft"_qs, u"Draft"_qs, 1}));
    EXPECT_EQ(menus[0]->options().others[1], (FilterOption{u"done"_qs, u"Done"_qs, 2}));
    // Emits the menu's own signal in place of opening the popup and ticking an entry, so the
    // page's reaction is tested without a popup.
    Q_EMIT menus[0]->pickedEdited({u"done"_qs});
    EXPECT_EQ(page.table()->displayedIDs(), (QList<QString>{u"plans/2025-03-01-b.md"_qs, u"plans/2025-02-01-a.md"_qs}));
    EXPECT_TRUE(page.clearAllButton()->isVisibleTo(&page));

    page.notLinkedButton()->click();
    // The filters add up. The status leaves two plans, and of these the February one names an
    // issue, so the March plan alone remains.
    EXPECT_EQ(page.table()->displayedIDs(), QList<QString>{u"plans/2025-03-01-b.md"_qs});

    QTest::keyClicks(page.searchField()->field(), u"gamma"_qs);
    // The field reports typed text after a pause, so the filter is not set while an edit is
    // pending. Reading the filters without waiting would still find the old search.
    ASSERT_TRUE(QTest::qWaitFor([&page] { return !page.searchField()->editPending(); }));
    EXPECT_EQ(page.filters().search, u"gamma"_qs);
    EXPECT_FALSE(page.table()->isVisibleTo(&page));
    // The plan called Gamma exists, but it is a draft while "done" is still picked. The table
    // gives way to the sentence because the search and the status together match nothing.
    EXPECT_EQ(page.emptyText(), u"Nothing matches."_qs);

    // Another kind empties the chosen values only; "Not Linked" means nothing to findings.
    page.setKind(HarnessKind::findings);
    // The picked values belong to the keys of one kind and are dropped with it. The search and the
    // "Not Linked" switch live on, even though the switch has no button for findings.
    EXPECT_TRUE(page.filters().picked.isEmpty());
    EXPECT_TRUE(page.filters().unlinkedOnly);
    EXPECT_FALSE(page.notLinkedButton()->isVisibleTo(&page));
    // It is the remaining search for "gamma" that hides the one finding here, as the next steps
    // show: with everything cleared, the finding is listed.
    EXPECT_EQ(page.emptyText(), u"Nothing matches."_qs);
    page.clearAllButton()->click();
    EXPECT_EQ(page.filters(), HarnessFilters{});
    // Clearing must empty the visible field as well as the stored filters, otherwise the bar would
    // show a search that no longer applies.
    EXPECT_TRUE(page.searchField()->text().isEmpty());
    EXPECT_EQ(page.table()->displayedIDs(), QList<QString>{u"findings/f.md"_qs});
}

// Two panels that look alike but mean different things: a harness is configured and has no index
// yet, or no harness is configured at all.
TEST_F(HarnessViewsTest, WithoutAnIndexThePanelSaysWhy)
{
    // Only the setting is made for this organisation. No index file is written, and that is what
    // puts the page into the "not indexed" state.
    harnesssettings::addHarness(m_configs, u"beta"_qs, u"beta/harness"_qs);
    HarnessPage page(*m_store, m_configs, m_avatars, u"beta"_qs, HarnessKind::plans, {});
    EXPECT_EQ(page.panelText(), u"Not indexed yet · Index Now"_qs);
    EXPECT_FALSE(page.table()->isVisibleTo(&page));
    const auto *symbol = page.findChild<kit::SymbolView *>(u"panelSymbol"_qs);
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->symbol(), u"text.book.closed"_qs);
    EXPECT_FALSE(symbol->isHidden());

    HarnessPage none(*m_store, m_configs, m_avatars, u"gamma"_qs, HarnessKind::plans, {});
    EXPECT_TRUE(none.panelText().startsWith(u"No harness"_qs));
    EXPECT_EQ(none.findChild<kit::SymbolView *>(u"panelSymbol"_qs)->symbol(), u"text.book.closed"_qs);
}

// A harness not read yet: the new-document button stands above the panel, disabled, and moves
// to the filter bar, enabled, once the harness's index is in.
TEST_F(HarnessViewsTest, TheNewDocumentButtonWaitsForTheIndexAboveThePanel)
{
    // As above, the setting without an index. The kind is requirements, so the button is the
    // ordinary one for writing a document and not the one for planning.
    harnesssettings::addHarness(m_configs, u"beta"_qs, u"beta/harness"_qs);
    HarnessPage page(*m_store, m_configs, m_avatars, u"beta"_qs, HarnessKind::requirements, {});
    page.setNewDocument([](const HarnessConfig &) {});
    EXPECT_EQ(page.panelText(), u"Not indexed yet · Index Now"_qs);
    // This pointer is kept across the change of state on purpose: later checks use it to show that
    // the same widget is moved rather than replaced.
    QPushButton *button = page.newDocumentButton();
    ASSERT_TRUE(button->isVisibleTo(&page)) << "shown with the panel";
    EXPECT_FALSE(button->isEnabled()) << "no index yet";
    EXPECT_EQ(button->text(), u"New Requirement"_qs);
    EXPECT_EQ(button->toolTip(), u"Write a new requirement and commit it to beta/harness"_qs);

    // The helper's index belongs to the shared harness, so `repo` is set to the harness of this
    // organisation before the file is written under that login.
    HarnessIndex read = indexWith({{u"requirements/export.md"_qs, u"---\nsummary: Export it\n---\n# Export"_qs}}, u"c3"_qs);
    read.repo = u"beta/harness"_qs;
    writeHarnessIndex(u"beta"_qs, read);
    // runToCompletion drives the coroutine to its end inside the test. With `false` the refresh is
    // content with the index just written to disk; the test of a failed refresh passes `true` and
    // gets real requests.
    async::runToCompletion(m_store->refresh(u"beta"_qs, harness::configured(m_configs, u"beta"_qs).first(), false));
    // Checked directly after the refresh, without reopening or re-showing the page: the store's
    // change alone has to swap the panel for the list.
    EXPECT_EQ(page.panelText(), QString());
    ASSERT_TRUE(button->isVisibleTo(&page));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(page.searchField()->parentWidget()->isAncestorOf(button)) << "in the filter bar";

    HarnessPage none(*m_store, m_configs, m_avatars, u"gamma"_qs, HarnessKind::requirements, {});
    none.setNewDocument([](const HarnessConfig &) {});
    EXPECT_FALSE(none.newDocumentButton()->isVisibleTo(&none)) << "no harness, no button";
}

// A harness added while the page shows is read at once: its cached index lists its documents
// without the page being shown again. Another setting of the organisation reads nothing again.
TEST_F(HarnessViewsTest, AHarnessAddedWhileThePageShowsIsRead)
{
    // The first harness of this organisation stays without an index. The page therefore starts on
    // its panel, and whatever is listed later must come from the harnesses added afterwards.
    harnesssettings::addHarness(m_configs, u"beta"_qs, u"beta/harness"_qs);
    HarnessIndex other = indexWith({{u"plans/2024-06-01-export.md"_qs, u"---\nsummary: Export it\n---\n# Export"_qs}}, u"c9"_qs);
    other.repo = u"beta/other"_qs;
    // Written before the harness is configured, so that the index is already waiting on disk when
    // the setting arrives.
    writeHarnessIndex(u"beta"_qs, other);
    HarnessPage page(*m_store, m_configs, m_avatars, u"beta"_qs, HarnessKind::plans, {});
    page.resize(900, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    EXPECT_EQ(page.panelText(), u"Not indexed yet · Index Now"_qs);

    harnesssettings::addHarness(m_configs, u"beta"_qs, u"beta/other"_qs);
    // No event loop runs between the setting and this check, so the page has to read the added
    // harness within the change itself.
    EXPECT_EQ(page.panelText(), QString()) << "the added harness's index is read and listed";
    ASSERT_TRUE(page.table()->isVisibleTo(&page));
    ASSERT_EQ(page.table()->content().rowIDs.size(), 1);
    // Compared by its end, because the ID of a document from a harness other than the first can
    // carry the repository in front of the path.
    EXPECT_TRUE(page.table()->content().rowIDs.first().endsWith(u"plans/2024-06-01-export.md"_qs));

    // Hidden, a change reads nothing: the page reads when it shows again.
    page.hide();
    HarnessIndex third = indexWith({{u"plans/2024-07-01-audit.md"_qs, u"---\nsummary: Audit\n---\n# Audit"_qs}}, u"c10"_qs);
    third.repo = u"beta/third"_qs;
    writeHarnessIndex(u"beta"_qs, third);
    harnesssettings::addHarness(m_configs, u"beta"_qs, u"beta/third"_qs);
    // Still one row although both the index and the setting for a third harness are in place. The
    // second row comes with the show() that follows.
    EXPECT_EQ(page.table()->content().rowIDs.size(), 1);
    page.show();
    EXPECT_EQ(page.table()->content().rowIDs.size(), 2);
}

// A refresh of the shown harness that failed stands above the table it read before, as a red
// banner whose retry reads the harness again at once.
TEST_F(HarnessViewsTest, AFailedRefreshShowsABannerAboveTheTableWithARetry)
{
    // A loopback port nothing listens on: every request is refused at once.
    quint16 closedPort = 0;
    {
        // Listening on port 0 lets the system choose a free port. The server is closed when the
        // block ends, which leaves a port number where connections are refused right away, so the
        // failure comes without a timeout.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    // Points the API at the closed port for as long as this object lives. It must be set before
    // the refresh further down, and it is put back when the test ends, so other tests are not
    // affected.
    const ScopedEnvironment api("DOVRIN_GITHUB_API_URL", u"http://127.0.0.1:%1/"_qs.arg(closedPort).toUtf8());
    m_auth.setToken(u"test-token"_qs);
    HarnessPage page(*m_store, m_configs, m_avatars, acme, HarnessKind::plans, {});
    // Before the refresh the cached index is listed and there is no banner object at all, so the
    // banner found later was made by the failure.
    ASSERT_TRUE(page.table()->isVisibleTo(&page));
    EXPECT_TRUE(page.bannerText().isEmpty());
    EXPECT_EQ(page.errorBanner(), nullptr);

    const HarnessConfig harness = harness::configured(m_configs, acme).first();
    // `true` asks for a real reading in spite of the cached index. The coroutine ends normally,
    // and the failure is kept as the store's error for this harness, which the page then quotes.
    async::runToCompletion(m_store->refresh(acme, harness, true));
    const std::optional<QString> error = m_store->error(acme, harness.repo);
    ASSERT_TRUE(error);
    EXPECT_EQ(page.bannerText(), u"Refresh failed: "_qs + *error);
    Banner *banner = page.errorBanner();
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisibleTo(&page));
    EXPECT_EQ(banner->tint(), theme::color(ThemeColor::Red));
    EXPECT_TRUE(page.table()->isVisibleTo(&page)) << "the table still lists what the index holds";
    const auto *symbol = banner->findChild<kit::SymbolView *>();
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->symbol(), u"exclamationmark.triangle.fill"_qs);

    ASSERT_NE(banner->retryButton(), nullptr);
    QSignalSpy loading(m_store.get(), &HarnessStore::loadingChanged);
    banner->retryButton()->click();
    // Two signals are awaited, one as the retry starts loading and one as it stops. Waiting for
    // the first alone would let the check below run while the retry is still under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loading.count() >= 2; }, 10000)) << "the retry reads the harness again";
    // The store's error is asked for again because the retry has replaced it. The retry fails too,
    // the port still being closed, so the banner stays.
    EXPECT_EQ(page.bannerText(), u"Refresh failed: "_qs + m_store->error(acme, harness.repo).value_or(QString()));
}

// Feeds links to the page directly through openLink, as if they had been clicked in the text, and
// records what reaches the issue opener.
TEST_F(HarnessViewsTest, TheDocumentPageOpensIssueReferencesAndNothingElseAsIssues)
{
    const HarnessConfig harness{u"acme/harness"_qs, std::nullopt, std::nullopt, {}};
    // The shared pointer is held for the whole test, because the page is built from the index
    // behind it and from a document inside it.
    const auto index = m_store->index(acme, harness);
    ASSERT_NE(index, nullptr);
    QList<std::pair<QString, qint64>> issues;
    HarnessDocumentPage page(*index, *index->documentAtPath(u"plans/2024-05-01-search.md"_qs), QUrl(u"https://github.com"_qs),
                             [&issues](const QString &repo, qint64 number) { issues.append({repo, number}); });
    EXPECT_FALSE(page.body()->source().contains(u"status: in-progress"_qs)) << "the front matter is not shown";
    page.openLink(QUrl(u"dovrin-issue://acme/app/12"_qs));
    page.openLink(QUrl(u"dovrin-issue://acme/app/12/extra"_qs));
    // The first link has owner, name and number and is passed on. The second has a further piece
    // after the number and must be dropped rather than read as issue 12, so the list has a single
    // entry.
    EXPECT_EQ(issues, (QList<std::pair<QString, qint64>>{{u"acme/app"_qs, 12}}));
}

// "Plan with Claude" shows for every kind once the sessions feature gives what it does; "Draft
// Issues" only for plans and requirements.
TEST_F(HarnessViewsTest, TheDocumentPageOffersPlanningForEveryKind)
{
    // A finding without front matter, taken from an index made in memory. The document page needs
    // neither the store nor a file on disk.
    const HarnessIndex index = indexWith({{u"findings/slow.md"_qs, u"# Slow pages"_qs}}, u"c9"_qs);
    HarnessDocumentPage page(index, *index.documentAtPath(u"findings/slow.md"_qs), QUrl(u"https://github.com"_qs),
                             [](const QString &, qint64) {});
    page.show();
    // The button for drafting issues is not created for a finding, so the pointer is null, while
    // the planning button exists from the start and is merely hidden.
    EXPECT_EQ(page.draftIssuesButton(), nullptr);
    EXPECT_FALSE(page.planButton()->isVisible());
    int planned = 0;
    page.setPlanWithClaude([&planned] { ++planned; });
    EXPECT_TRUE(page.planButton()->isVisible());
    EXPECT_EQ(page.planButton()->toolTip(), u"Start a planning session in the harness from this document"_qs);
    page.planButton()->click();
    EXPECT_EQ(planned, 1);
}

// The page of one plan, plans/a.md, shown at `size`.
std::unique_ptr<HarnessDocumentPage> shownPlan(const QString &markdown, QSize size)
{
    // This index ends with the function while the returned page lives on, so the page has to keep
    // what it needs and must not refer back to the index.
    const HarnessIndex index = indexWith({{u"plans/a.md"_qs, markdown}}, u"c9"_qs);
    auto page = std::make_unique<HarnessDocumentPage>(index, *index.documentAtPath(u"plans/a.md"_qs), QUrl(u"https://github.com"_qs),
                                                      [](const QString &, qint64) {});
    page->resize(size);
    page->show();
    return page;
}

// A section heading is a row with a chevron that points down while the section is open and right
// while it is folded; a click anywhere on the row folds and opens it.
TEST_F(HarnessViewsTest, ADocumentSectionHeadingFoldsItsSectionWithAChevron)
{
    // The text before the first "##" heading forms a section of its own, which the page calls
    // "Overview". That makes "Steps" section 1, the number used with isFolded below.
    const std::unique_ptr<HarnessDocumentPage> shown = shownPlan(u"# Cache\nIntro text.\n## Steps\n- [ ] one\n"_qs, QSize(1000, 700));
    HarnessDocumentPage &page = *shown;
    const QList<DisclosureRow *> headings = page.findChildren<DisclosureRow *>(QString(), Qt::FindChildrenRecursively);
    QList<DisclosureRow *> sectionHeadings;
    // The page may hold other disclosure rows, so the section headings are picked by their text.
    // Their order in the result is not relied on.
    for (DisclosureRow *row : headings) {
        if (row->label()->text() == u"Steps"_qs || row->label()->text() == u"Overview"_qs)
            sectionHeadings.append(row);
    }
    ASSERT_EQ(sectionHeadings.size(), 2);
    DisclosureRow *steps = sectionHeadings[0]->label()->text() == u"Steps"_qs ? sectionHeadings[0] : sectionHeadings[1];
    EXPECT_TRUE(steps->isOpen());
    EXPECT_EQ(steps->toolTip(), u"Fold this section"_qs);
    // Four pixels from the right edge, far from the chevron and the text. The second click lands
    // two pixels from the left edge, so the two together show that the row reacts along its width.
    QTest::mouseClick(steps, Qt::LeftButton, {}, QPoint(steps->width() - 4, steps->height() / 2));
    EXPECT_TRUE(page.isFolded(1));
    EXPECT_FALSE(steps->isOpen());
    EXPECT_EQ(steps->toolTip(), u"Open this section"_qs);
    QTest::mouseClick(steps, Qt::LeftButton, {}, QPoint(2, steps->height() / 2));
    EXPECT_FALSE(page.isFolded(1));
    EXPECT_TRUE(steps->isOpen());
}

// In one column the side sections follow the text straight on, however tall the page.
TEST_F(HarnessViewsTest, ANarrowDocumentPageStacksTheSideSectionsUnderTheText)
{
    const std::unique_ptr<HarnessDocumentPage> shown
        = shownPlan(u"---\nsummary: Cache pages\n---\n# Cache\nIntro text.\n"_qs, QSize(700, 1400));
    // 700 points is under the 900 at which the page changes to two columns. The height of 1400 is
    // far more than this short text needs, which is what could open a gap between the two parts.
    HarnessDocumentPage &page = *shown;
    QCoreApplication::processEvents();
    const QWidget *reading = page.findChild<QWidget *>(u"harnessReadingColumn"_qs);
    const QWidget *side = page.findChild<QWidget *>(u"harnessSideColumn"_qs);
    ASSERT_NE(reading, nullptr);
    ASSERT_NE(side, nullptr);
    EXPECT_GT(side->y(), reading->y()) << "stacked";
    // The reading column may be no taller than it asks to be, with one pixel allowed for rounding.
    // A column that stretched would push the side sections down the page.
    EXPECT_LE(reading->height(), reading->sizeHint().height() + 1) << "no spare height between the text and the side sections";
    EXPECT_EQ(side->layout()->contentsMargins().left(), 0) << "lined up with the text";
    // The same page is widened past the limit, so the change from stacked to side by side is
    // tested on living widgets and not on a new page.
    page.resize(1000, 1400);
    QCoreApplication::processEvents();
    EXPECT_EQ(side->y(), reading->y()) << "side by side";
    EXPECT_GT(side->layout()->contentsMargins().left(), 0) << "clear of the divider";
}

// The document page as a reader uses it: sections that fold, the contents menu, links to other
// documents opening their page, the issue rows named from what is known of them.
TEST_F(HarnessViewsTest, TheDocumentPageShowsSectionsAndItsIssues)
{
    // The plan names issue 7 in its front matter and mentions issue 9 in a section, next to a
    // relative link. The finding is in the same index so that the link has a document to lead to.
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
    // The introduction has no heading in the file, and still counts as the first section under the
    // name "Overview".
    EXPECT_EQ(page.sectionTitles(), (QStringList{u"Overview"_qs, u"Steps"_qs, u"Risks"_qs}));
    ASSERT_NE(page.contentsButton(), nullptr);
    const QList<QAction *> entries = page.contentsButton()->menu()->actions();
    ASSERT_EQ(entries.size(), 5); // two sections, a divider, fold all, open all
    // Entry 3 is "fold all": entries 0 and 1 are the sections Steps and Risks, and 2 is the
    // divider.
    entries[3]->trigger();
    EXPECT_FALSE(page.isFolded(0)) << "the untitled opening is left open";
    EXPECT_TRUE(page.isFolded(1));
    EXPECT_TRUE(page.isFolded(2));
    // Entry 0 goes to Steps, which the step before has folded. Jumping to a section that stayed
    // folded would leave the reader at a bare heading.
    entries[0]->trigger();
    EXPECT_FALSE(page.isFolded(1)) << "going to a section opens it";

    // Issue rows: unknown first, then named once the records know them.
    EXPECT_EQ(page.issueRows(), QStringList{u"#7 — acme/app"_qs});
    EXPECT_EQ(page.mentionRows(), QStringList{u"#9 — acme/app"_qs});
    // Knows issue 9 and nothing else, so one row gets a title and a state while the other stays in
    // its unknown form. The true in the result makes it a pull request.
    page.setDescribe([](const QString &, qint64 number) -> std::optional<HarnessReferenceInfo> {
        if (number == 9)
            return HarnessReferenceInfo{u"Speed up"_qs, true, ThemeColor::Purple};
        return std::nullopt;
    });
    EXPECT_EQ(page.mentionRows(), QStringList{u"#9  Speed up — acme/app · pull request"_qs});
    // A row: a dot in its state's colour (faint while nothing is known), "#9" secondary, the
    // title, and the repository in the caption size under them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<kit::SymbolView *> dots;
    for (QPushButton *row : page.findChildren<QPushButton *>(u"harnessReferenceRow"_qs))
        dots.append(row->findChild<kit::SymbolView *>(u"harnessReferenceDot"_qs));
    ASSERT_EQ(dots.size(), 2);
    QColor faint = theme::color(ThemeColor::TextSecondary);
    faint.setAlphaF(0.4f);
    // The two colours are collected and looked up in any order, because the order of findChildren
    // is not what is being tested.
    QList<QColor> tints{dots[0]->tint(), dots[1]->tint()};
    EXPECT_TRUE(tints.contains(theme::color(ThemeColor::Purple)));
    EXPECT_TRUE(tints.contains(faint));
    QStringList captions;
    // A caption is recognised by three things together: it sits directly in a reference row, has
    // the secondary colour, and is drawn at the caption size.
    for (const kit::Label *label : page.findChildren<kit::Label *>())
        if (label->parentWidget() && label->parentWidget()->objectName() == u"harnessReferenceRow" && label->color() == ThemeColor::TextSecondary
            && QFontInfo(label->font()).pixelSize() == QFontInfo(theme::font(TextStyle::Caption)).pixelSize())
            captions.append(label->text());
    EXPECT_TRUE(captions.contains(u"acme/app · pull request"_qs)) << captions.join(u'|').toStdString();
    const QList<QLabel *> numbers = page.findChildren<QLabel *>(u"harnessReferenceNumber"_qs);
    ASSERT_EQ(numbers.size(), 2);
    for (const QLabel *number : numbers) {
        SCOPED_TRACE(number->text().toStdString());
        EXPECT_TRUE(digitsOfOneWidth(number->font())) << "the numbers' digits are of one width";
    }

    // Links: another document of the harness opens its page; one outside it goes nowhere.
    page.openLink(QUrl(u"../findings/slow.md"_qs));
    ASSERT_TRUE(navigated.has_value());
    EXPECT_EQ(*navigated, DetailSelection(HarnessDocumentSelection{u"findings/slow.md"_qs}));
    // Emptied so that the next two links are seen to leave it empty. The first climbs above the
    // harness's own root, and the second is not a document link at all.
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
    // Three plans name the same issue in different ways. Beta has it in its front matter, Alpha
    // mentions it in the text, and the third has no front matter, so it is left out and the
    // heading counts two.
    write(indexWith({{u"plans/b.md"_qs, u"---\nsummary: About it\nissue: acme/app#12\n---\n# Beta\n- [x] a\n- [ ] b\n"_qs},
                     {u"plans/a.md"_qs, u"---\nsummary: Mentions it\n---\n# Alpha\nSee acme/app#12.\n"_qs},
                     {u"plans/c.md"_qs, u"# Old\nacme/app#12\n"_qs}},
                    u"c4"_qs));
    HarnessStore store(m_auth);
    std::optional<DetailSelection> opened;
    // The false says to hide the section when nothing matches. The last section but one below
    // passes true to show an empty one.
    HarnessIssueSection section(store, m_configs, acme, u"acme/app"_qs, 12, false,
                                [&opened](const DetailSelection &selection) { opened = selection; }, QUrl(u"https://github.com"_qs));
    EXPECT_EQ(section.heading(), u"Plans and requirements  2"_qs);
    // The shared list header: the count after the title, secondary, in figures of one width.
    ASSERT_NE(section.headerView(), nullptr);
    EXPECT_EQ(section.headerView()->countLabel()->color(), ThemeColor::TextSecondary);
    EXPECT_TRUE(digitsOfOneWidth(section.headerView()->countLabel()->font()));
    // The plan whose subject is the issue comes before the one that mentions it, although the
    // paths sort the other way round. The task count is part of a row's text just for the plan
    // with checkboxes.
    EXPECT_EQ(section.rows(), (QStringList{u"Beta — plans/b.md — 1/2"_qs, u"Alpha — plans/a.md · mentions it"_qs}));
    // A row: the kind's symbol, the title over the path in the caption size (cut in the middle),
    // and the task count at the trailing edge when the document has checkboxes.
    const QList<QPushButton *> buttons = section.rowButtons();
    ASSERT_EQ(buttons.size(), 2);
    for (QPushButton *button : buttons) {
        ASSERT_NE(button->findChild<kit::SymbolView *>(), nullptr);
        EXPECT_EQ(button->findChild<kit::SymbolView *>()->symbol(), u"list.bullet.clipboard"_qs);
    }
    auto *path = buttons.at(1)->findChild<PathLabel *>(u"harnessIssueRowPath"_qs);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->path(), u"plans/a.md · mentions it"_qs);
    EXPECT_EQ(QFontInfo(path->font()).pixelSize(), QFontInfo(theme::font(TextStyle::Caption)).pixelSize());
    auto *tasks = buttons.at(0)->findChild<TaskCount *>();
    ASSERT_NE(tasks, nullptr);
    // One of the two boxes in Beta is ticked. The row for Alpha has no such widget at all, so a
    // missing count is not drawn as "0/0".
    EXPECT_EQ(std::pair(tasks->done(), tasks->total()), std::pair(1, 2));
    EXPECT_EQ(tasks->toolTip(), u"1 of 2 tasks ticked off"_qs);
    EXPECT_EQ(buttons.at(1)->findChild<TaskCount *>(), nullptr) << "no checkboxes, no count";
    buttons.at(1)->click();
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(*opened, DetailSelection(HarnessDocumentSelection{u"plans/a.md"_qs}));

    // A long title stays on one line, cut at its end and whole on hover, so the row asks for no more room.
    section.resize(300, 400);
    section.show();
    auto *title = section.rowButtons().at(0)->findChild<PathLabel *>(u"harnessIssueRowTitle"_qs);
    ASSERT_NE(title, nullptr);
    // The label cuts its text to the width it has been given, so the layout must have run before
    // its contents are judged.
    ASSERT_TRUE(QTest::qWaitFor([&] { return title->isVisible(); }));
    EXPECT_EQ(title->path(), u"Beta"_qs);
    EXPECT_EQ(title->toolTip(), u"Beta"_qs);
    // 400 wide letters can't fit the section's 300 points. The label has to cut the text itself
    // and keep its minimum width small, otherwise the row would force the section to grow.
    title->setText(QString(400, u'W'));
    EXPECT_LT(title->minimumSizeHint().width(), 200);
    EXPECT_LE(title->width(), 300);
    EXPECT_TRUE(title->text().endsWith(u'…')) << title->text().toStdString();
    EXPECT_EQ(title->toolTip(), QString(400, u'W'));

    // Three empty cases: nothing matches and the section hides, nothing matches but the flag asks
    // for the sentence, and an organisation without a harness, where the section hides in spite of
    // the flag.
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
    // Made without a way to create a harness, so the button is hidden and asking for a sheet gives
    // null.
    HarnessSettingsSection section(m_configs, *m_store, acme);
    EXPECT_FALSE(section.findChild<QPushButton *>(u"createHarness"_qs)->isVisibleTo(&section));
    EXPECT_EQ(section.creationSheet(), nullptr);
    // Counts how often the sheet asks for its API client. An empty answer stands for "no token",
    // so the count shows how far a creation got without a request being sent.
    int asked = 0;
    section.setCreation([&asked] {
        ++asked;
        return std::optional<GitHubAPI>();
    }, false, {});
    EXPECT_TRUE(section.findChild<QPushButton *>(u"createHarness"_qs)->isVisibleTo(&section));
    // The caller owns the sheet, so it goes into a unique_ptr here and in the next test.
    std::unique_ptr<CreateHarnessSheet> sheet(section.creationSheet());
    ASSERT_NE(sheet, nullptr);
    const QLabel *title = sheet->findChild<QLabel *>(u"createHarnessTitle"_qs);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), u"Create a Harness"_qs);
    EXPECT_EQ(title->font().weight(), QFont::DemiBold) << "the title is semibold";
    EXPECT_EQ(QFontInfo(title->font()).pixelSize(), QFontInfo(theme::font(TextStyle::Title3)).pixelSize());
    EXPECT_EQ(sheet->nameField()->text(), u"harness"_qs);
    // The proposed name can be used straight away. The list of existing repositories has not been
    // loaded, and not knowing them must not block the button.
    EXPECT_TRUE(sheet->createButton()->isEnabled()) << "the names are not loaded: none is taken";
    EXPECT_TRUE(sheet->explanation().startsWith(u"Dovrin creates acme/harness as a private repo, then commits: README.md, a starter CLAUDE.md, "_qs))
        << sheet->explanation().toStdString();
    // A space, an empty name, and a letter outside ASCII. create() is called directly, past the
    // disabled button, so the refusal is shown to be in the creation as well as in the button.
    for (const QString &name : {u"has space"_qs, QString(), u"caf\u00e9"_qs}) {
        sheet->nameField()->setText(name);
        EXPECT_FALSE(sheet->createButton()->isEnabled()) << name.toStdString();
        sheet->create();
    }
    EXPECT_EQ(asked, 0);
    sheet->nameField()->setText(u"team-harness"_qs);
    // With a good name the sheet gets as far as asking for the client, once, and stops there
    // because it receives none.
    sheet->create();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(sheet->isCreating()) << "no token: nothing starts";
}

// The repositories the layout lists are asked for as each sheet opens, so a snapshot or history
// read after the settings appeared still counts.
TEST_F(HarnessViewsTest, EachCreationSheetListsTheRepositoriesKnownAsItOpens)
{
    HarnessSettingsSection section(m_configs, *m_store, acme);
    // Captured by reference in the callback below, so changing this list between the two sheets is
    // what simulates repositories becoming known later.
    QStringList known;
    section.setCreation([] { return std::optional<GitHubAPI>(); }, false, [&known] { return known; });
    std::unique_ptr<CreateHarnessSheet> first(section.creationSheet());
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->explanation().contains(u" listing "_qs)) << first->explanation().toStdString();
    // The section is not told of this change. The second sheet shows two repositories because the
    // callback is asked again as the sheet is opened, while the first was made from the empty
    // list.
    known = {u"acme/api"_qs, u"acme/web"_qs};
    std::unique_ptr<CreateHarnessSheet> second(section.creationSheet());
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->explanation().contains(u"a starter CLAUDE.md listing 2 of the org's repos, STANDARDS.md"_qs))
        << second->explanation().toStdString();
}

} // namespace

namespace {

// The section reads the shared configuration, so it has to follow both its own additions and a
// removal made elsewhere.
TEST_F(HarnessViewsTest, TheSettingsSectionAddsAndRemovesHarnesses)
{
    HarnessSettingsSection section(m_configs, *m_store, acme);
    // A single harness is listed without the word "primary". The mark appears below once there is
    // another harness to tell it from.
    EXPECT_EQ(section.lines(), QStringList{u"acme/harness"_qs});
    section.add(u"acme"_qs);
    EXPECT_EQ(m_configs.config(acme).get<HarnessSettings>().harnesses().size(), 1) << "not owner/name: refused";
    // The blanks around the name are dropped before it is stored, so the line shows the clean
    // name.
    section.add(u" acme/other "_qs);
    EXPECT_EQ(section.lines(), (QStringList{u"acme/harness · primary"_qs, u"acme/other"_qs}));
    // Removed through the settings function and not through the section. With one harness left,
    // the remaining line loses any need for the mark again.
    harnesssettings::removeHarness(m_configs, acme, u"acme/harness"_qs);
    EXPECT_EQ(section.lines(), QStringList{u"acme/other"_qs});
}

// What is typed into the field is stored as owner/name, stray slashes and spaces gone; what still
// is not owner/name is refused with the sentence that says so, and the field keeps it.
TEST_F(HarnessViewsTest, TheSettingsSectionStoresATypedRepositoryAsOwnerSlashName)
{
    HarnessSettingsSection section(m_configs, *m_store, acme);
    auto *field = section.findChild<QLineEdit *>(u"harnessRepository"_qs);
    auto *message = section.findChild<QLabel *>(u"harnessRepositoryMessage"_qs);
    // Both widgets are looked up by object name, and both pointers are used in the lambda and the
    // checks that follow.
    ASSERT_TRUE(field && message);
    // Enters text the way a person would finish it, with the Return key, so the path from the
    // field to the stored settings is covered.
    const auto typeIn = [&](const QString &text) {
        field->setText(text);
        QTest::keyClick(field, Qt::Key_Return);
    };
    // The slashes and blanks at the ends are stripped, giving acme/handbook. The second text has a
    // doubled slash in the middle and is stored as acme/tools.
    typeIn(u" /acme/handbook/ "_qs);
    EXPECT_TRUE(message->isHidden());
    EXPECT_TRUE(field->text().isEmpty());
    typeIn(u"acme//tools"_qs);
    QStringList stored;
    for (const HarnessConfig &harness : m_configs.config(acme).get<HarnessSettings>().harnesses())
        stored.append(harness.repo);
    // Stored in the order of entry after the harness from SetUp, each name in its cleaned form.
    EXPECT_EQ(stored, (QStringList{u"acme/harness"_qs, u"acme/handbook"_qs, u"acme/tools"_qs}));

    // Three pieces can't be reduced to owner and name, so nothing is stored. The sentence quotes
    // the text without its outer blanks, while the field keeps exactly what was typed.
    typeIn(u" acme/handbook/tools "_qs);
    EXPECT_FALSE(message->isHidden());
    EXPECT_EQ(message->text(), u"acme/handbook/tools isn't owner/name."_qs);
    EXPECT_EQ(field->text(), u" acme/handbook/tools "_qs) << "kept, to be mended";
    EXPECT_EQ(m_configs.config(acme).get<HarnessSettings>().harnesses().size(), 3);
}

// The refusal speaks of what was typed: it goes as soon as the field is edited or emptied, and a
// text refused again brings it back.
TEST_F(HarnessViewsTest, TheSettingsSectionsRefusalGoesOnceTheFieldIsEditedOrEmptied)
{
    HarnessSettingsSection section(m_configs, *m_store, acme);
    auto *field = section.findChild<QLineEdit *>(u"harnessRepository"_qs);
    auto *message = section.findChild<QLabel *>(u"harnessRepositoryMessage"_qs);
    ASSERT_TRUE(field && message);
    // Each case holds one edit as a function and the text it must leave behind. Checking that text
    // proves the edit took place, so the message did not vanish for another reason.
    struct Case
    {
        const char *name;
        std::function<void()> edit;
        QString left;
    };
    // All three start from the refused text "acme". Typing x at its end gives "acmex" and
    // Backspace gives "acm", both still without a slash, so it is the edit that takes the message
    // away and not a text that has become valid.
    const QList<Case> cases{
        {"a letter typed", [&] { QTest::keyClicks(field, u"x"_qs); }, u"acmex"_qs},
        {"a letter taken away", [&] { QTest::keyClick(field, Qt::Key_Backspace); }, u"acm"_qs},
        {"emptied", [&] { field->selectAll(); QTest::keyClick(field, Qt::Key_Delete); }, QString()},
    };
    for (const Case &c : cases) {
        // Puts the refused text back and submits it again. From the second case on, this also
        // shows that the message returns after it was dismissed.
        field->setText(u"acme"_qs);
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_FALSE(message->isHidden()) << c.name;
        ASSERT_EQ(message->text(), u"acme isn't owner/name."_qs) << c.name;
        field->setFocus();
        // Moves the cursor behind the last letter without selecting anything. With a selection,
        // the typed letter would replace the text instead of extending it.
        field->end(false);
        c.edit();
        EXPECT_EQ(field->text(), c.left) << c.name;
        EXPECT_TRUE(message->isHidden()) << c.name;
    }
    EXPECT_EQ(m_configs.config(acme).get<HarnessSettings>().harnesses().size(), 1) << "nothing was added";
}

// The harness that SetUp configures, as a value the editors and sections can be given directly.
// Its optional parts are left unset, and its repository matches the one the test index belongs to.
const HarnessConfig acmeHarness{u"acme/harness"_qs, std::nullopt, std::nullopt, {}};

// One function makes the sheet for every kind, so the test checks the concrete type behind the
// returned QDialog and the values a new document starts with.
TEST_F(HarnessViewsTest, TheNewDocumentSheetShowsTheKindsEditor)
{
    EXPECT_EQ(harnesseditors::newDocumentSheet(*m_store, m_configs, nullptr, HarnessKind::plans, acme, acmeHarness, nullptr), nullptr)
        << "plans start from the planning sheet";
    struct Case
    {
        HarnessKind kind;
        QString status;
        QString severity;
    };
    // A new finding starts open with medium severity. A new requirement starts as a draft and has
    // no severity, which the empty string stands for.
    for (const Case &c : {Case{HarnessKind::findings, u"open"_qs, u"medium"_qs}, Case{HarnessKind::requirements, u"draft"_qs, QString()}}) {
        std::unique_ptr<QDialog> sheet(harnesseditors::newDocumentSheet(*m_store, m_configs, nullptr, c.kind, acme, acmeHarness, nullptr));
        // qobject_cast gives null for a dialog of another class, so the assertion after it tests
        // the choice of editor.
        auto *editor = qobject_cast<HarnessDocumentEditor *>(sheet.get());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->draft().status, c.status);
        EXPECT_EQ(editor->draft().severity, c.severity);
        EXPECT_TRUE(editor->draft().title.isEmpty());
    }
    std::unique_ptr<QDialog> skill(harnesseditors::newDocumentSheet(*m_store, m_configs, nullptr, HarnessKind::skills, acme, acmeHarness, nullptr));
    ASSERT_NE(qobject_cast<HarnessSkillEditor *>(skill.get()), nullptr);
    EXPECT_EQ(static_cast<HarnessSkillEditor *>(skill.get())->deleteButton(), nullptr) << "nothing to delete yet";
    // No index was written for this repository. The prompt editor must still open, with no skills
    // to tick, instead of failing for want of a library.
    const HarnessConfig unread{u"acme/unread"_qs, std::nullopt, std::nullopt, {}};
    std::unique_ptr<QDialog> prompt(harnesseditors::newDocumentSheet(*m_store, m_configs, nullptr, HarnessKind::prompts, acme, unread, nullptr));
    auto *promptEditor = qobject_cast<HarnessPromptEditor *>(prompt.get());
    ASSERT_NE(promptEditor, nullptr);
    EXPECT_TRUE(promptEditor->skillBoxes().isEmpty()) << "no index: an empty library";
}

// Both sheets use a text field that follows its content, so one set of heights is checked on each
// of them.
TEST_F(HarnessViewsTest, TheDocumentEditorsSummaryAndTheSkillsDescriptionGrowFromOneLineToFour)
{
    HarnessStore store(m_auth);
    HarnessDocumentEditor editor(store, acme, acmeHarness, HarnessKind::findings, u"Write it."_qs, nullptr);
    HarnessSkillEditor skill(store, nullptr, acme, acmeHarness, std::nullopt, u"Write it."_qs);
    for (QDialog *sheet : {static_cast<QDialog *>(&editor), static_cast<QDialog *>(&skill)}) {
        SCOPED_TRACE(sheet->objectName().toStdString());
        sheet->show();
        QPlainTextEdit *summary = sheet == &editor ? editor.summaryField() : skill.descriptionField();
        // Sets a text, lets the layout settle and gives the resulting height. Each call replaces
        // the text, so the calls below also test growing and shrinking in turn.
        const auto heightFor = [summary](const QString &text) {
            summary->setPlainText(text);
            QCoreApplication::processEvents();
            return summary->height();
        };
        // The height of the empty field is the base of the sums below. The field's frame and
        // margins are contained in it, so two lines must come to exactly one line spacing more,
        // and four lines to three more.
        const int one = heightFor(QString());
        const int line = summary->fontMetrics().lineSpacing();
        // One line plus its frame has to stay under two lines plus 14 pixels.
        EXPECT_LT(one, 2 * line + 14) << "one line while empty";
        EXPECT_EQ(heightFor(u"a\nb"_qs), one + line);
        EXPECT_EQ(heightFor(u"a\nb\nc\nd"_qs), one + 3 * line);
        EXPECT_EQ(heightFor(u"a\nb\nc\nd\ne\nf"_qs), one + 3 * line) << "past four lines it scrolls";
        EXPECT_EQ(heightFor(u"a"_qs), one) << "and shrinks back with its text";
    }
}

// The sentence under the form and the state of the commit button are derived from three fields,
// and the cases below go through combinations of these.
TEST_F(HarnessViewsTest, TheRequirementEditorSaysWhereItSavesAndWhenItCanCommit)
{
    // The modules are the folders under requirements/. Billing occurs twice and comes first here,
    // so the expected "auth, billing" shows that repeated names are merged and sorted.
    write(indexWith({{u"requirements/billing/export.md"_qs, u"# Export"_qs},
                     {u"requirements/auth/login.md"_qs, u"# Login"_qs},
                     {u"requirements/billing/refunds.md"_qs, u"# Refunds"_qs}},
                    u"c2"_qs));
    HarnessStore store(m_auth);
    HarnessDocumentEditor editor(store, acme, acmeHarness, HarnessKind::requirements, u"Write it."_qs, nullptr);
    editor.show();
    EXPECT_EQ(editor.knownModules(), (QStringList{u"auth"_qs, u"billing"_qs}));
    EXPECT_EQ(editor.moduleField()->placeholderText(), u"auth"_qs) << "the first module so far";
    // The sentence has no accessor of its own, so the visible labels are searched for it.
    bool saidModules = false;
    for (QLabel *label : editor.findChildren<QLabel *>())
        saidModules = saidModules || (label->isVisible() && label->text() == u"Modules so far: auth, billing."_qs);
    EXPECT_TRUE(saidModules);

    struct Case
    {
        const char *what;
        QString title;
        QString module;
        QString fileName;
        QString savedAs;
        bool commits;
    };
    // A path is made from slugs: "Billing" gives billing and "CSV Export" gives csv-export.
    // Without a usable title the file is called untitled and can't be committed; a module that
    // comes to nothing, or to "untitled", shows as <module> and blocks the commit too. A file name
    // of mere punctuation becomes untitled.md but may be committed, because the title is there.
    const Case cases[] = {
        {"no title", QString(), u"Billing"_qs, QString(), u"Saved as requirements/billing/untitled.md."_qs, false},
        {"a title of spaces and a tab", u" \t\u00a0"_qs, u"Billing"_qs, QString(), u"Saved as requirements/billing/untitled.md."_qs, false},
        {"no module", u"Invoice export"_qs, QString(), QString(), u"Saved as requirements/<module>/invoice-export.md."_qs, false},
        {"a module without letters", u"Invoice export"_qs, u"!!"_qs, QString(), u"Saved as requirements/<module>/invoice-export.md."_qs, false},
        {"a module of untitled", u"Invoice export"_qs, u"untitled"_qs, QString(), u"Saved as requirements/<module>/invoice-export.md."_qs, false},
        {"a title with spaces around it", u"  Invoice export "_qs, u"Billing"_qs, QString(), u"Saved as requirements/billing/invoice-export.md."_qs, true},
        {"a file name of punctuation", u"Invoice export"_qs, u"Billing"_qs, u" - "_qs, u"Saved as requirements/billing/untitled.md."_qs, true},
        {"a file name of its own", u"Invoice export"_qs, u"Billing"_qs, u"CSV Export"_qs, u"Saved as requirements/billing/csv-export.md."_qs, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // All three fields are set in each round, since the editor is shared and would otherwise
        // carry a value over from the case before.
        editor.titleField()->setText(c.title);
        editor.moduleField()->setText(c.module);
        editor.fileNameField()->setText(c.fileName);
        EXPECT_EQ(editor.savedAsText(), c.savedAs);
        EXPECT_EQ(editor.commitButton()->isEnabled(), c.commits);
        EXPECT_EQ(editor.commitButton()->text(), u"Commit to Harness"_qs);
    }
    // Describes the state the last case left behind: a file name of its own, which wins over the
    // one made from the title.
    EXPECT_EQ(editor.commitButton()->toolTip(), u"Commits requirements/billing/csv-export.md to acme/harness"_qs);
    EXPECT_EQ(editor.fileNameField()->placeholderText(), u"invoice-export"_qs) << "the title's slug";

    // A path the harness holds is refused before anything is written, and the sentence stays
    // while the fields change.
    editor.fileNameField()->setText(u"Export"_qs);
    editor.commitButton()->click();
    EXPECT_EQ(editor.errorText(), u"There's already a requirements/billing/export.md. Pick another name."_qs);
    EXPECT_TRUE(editor.commitButton()->isEnabled()) << "nothing is under way";
    editor.fileNameField()->setText(u"Export two"_qs);
    // The message still names the path that was refused, not the one now in the fields.
    EXPECT_EQ(editor.errorText(), u"There's already a requirements/billing/export.md. Pick another name."_qs);

    const QFont body = editor.bodyField()->font();
    EXPECT_TRUE(theme::isMonospaced(body)) << body.family().toStdString();
    // The typeface changes to a monospaced one while the size stays that of ordinary body text, so
    // the field doesn't look larger or smaller than its neighbours.
    EXPECT_EQ(body.pointSizeF(), theme::font(TextStyle::Body).pointSizeF()) << "the body font's own size";
    EXPECT_GE(editor.bodyField()->minimumHeight(), 260);
}

// The counterpart for skills, with the extra question of whether a refusal can be seen on a sheet
// too short for its form.
TEST_F(HarnessViewsTest, TheSkillEditorSaysWhereItSavesAndRefusesAPathThereAlready)
{
    write(indexWith({{u"skills/deploy.md"_qs, u"---\nname: deploy\ndescription: Ships it\n---\n# Deploy\n"_qs}}, u"c2"_qs));
    HarnessStore store(m_auth);
    HarnessSkillEditor editor(store, nullptr, acme, acmeHarness, std::nullopt, u"Write it."_qs);
    editor.show();
    EXPECT_EQ(editor.savedAsText(), u"Saved as skills/skill.md. Lowercase, with hyphens."_qs);
    EXPECT_FALSE(editor.commitButton()->isEnabled()) << "no name yet";
    EXPECT_EQ(editor.instructionsField()->toPlainText(), SkillForm::templateText());
    // The name is typed key by key; its capitals and spaces turn into a lowercase file name with
    // hyphens in the sentence and in the button's tooltip.
    QTest::keyClicks(editor.nameField(), u"Add Feature Flag"_qs);
    EXPECT_EQ(editor.savedAsText(), u"Saved as skills/add-feature-flag.md. Lowercase, with hyphens."_qs);
    EXPECT_TRUE(editor.commitButton()->isEnabled());
    EXPECT_EQ(editor.commitButton()->toolTip(), u"Commits skills/add-feature-flag.md to acme/harness"_qs);

    // The capital letter makes no difference: the slug is deploy, and skills/deploy.md is in the
    // index.
    editor.nameField()->setText(u"Deploy"_qs);
    editor.commitButton()->click();
    EXPECT_EQ(editor.errorText(), u"There's already a skills/deploy.md. Pick another name."_qs);
    EXPECT_FALSE(editor.saving()) << "nothing is committed";
    EXPECT_TRUE(editor.commitButton()->isEnabled());

    // On a short sheet, scrolled to its top, the refusal at the foot of the form is brought into view.
    editor.resize(editor.width(), editor.minimumHeight());
    QScrollArea *scroll = editor.findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    // Layout requests are posted events. Delivering them here brings the scroll range up to date
    // before it is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the form is taller than the sheet";
    scroll->verticalScrollBar()->setValue(0);
    // The same refusal is provoked again, this time from the top of the form, so the scrolling has
    // to be done by the refusal itself.
    editor.nameField()->setText(u"Deploy"_qs);
    editor.commitButton()->click();
    QLabel *refusal = nullptr;
    for (QLabel *label : editor.findChildren<QLabel *>())
        if (label->isVisible() && label->text() == editor.errorText())
            refusal = label;
    ASSERT_NE(refusal, nullptr);
    // The label's rectangle is brought into the viewport's coordinates. It must lie wholly inside;
    // a sentence cut at the edge would fail.
    const QRect shown(refusal->mapTo(scroll->viewport(), QPoint(0, 0)), refusal->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << shown.y() << " in " << scroll->viewport()->height();
}

// Editing starts from a parsed document, so the test shows how its front matter and text are
// spread over the form's fields.
TEST_F(HarnessViewsTest, TheSkillEditorLoadsAnExistingSkill)
{
    // The file is called SKILL.md inside a folder. The name "deploy" therefore comes from the
    // front matter and can't come from the file's own name.
    const HarnessDocument document = harnessparse::parseDocument(
        u"skills/deploy/SKILL.md"_qs, u"sha"_qs, HarnessKind::skills,
        u"---\nname: deploy\ndescription: Ships it\nrepos: [api, web]\n---\n\n# Deploy\n\nSteps.\n"_qs);
    HarnessSkillEditor editor(*m_store, nullptr, acme, acmeHarness, document, u"Write it."_qs);
    // The list in the front matter is shown as text, "api, web", and the blank lines around the
    // body are trimmed while those inside it are kept.
    const SkillForm form = editor.form();
    EXPECT_EQ(form.name, u"deploy"_qs);
    EXPECT_EQ(form.summary, u"Ships it"_qs);
    EXPECT_EQ(form.repos, u"api, web"_qs);
    EXPECT_EQ(form.text, u"# Deploy\n\nSteps."_qs);
    ASSERT_NE(editor.deleteButton(), nullptr);
    EXPECT_EQ(editor.deleteButton()->palette().color(QPalette::ButtonText), theme::color(ThemeColor::Red)) << "destructive";
    QString asked;
    // Replaces the question to the user. It notes what would be asked and answers no, so the
    // removal must stop before anything is written.
    editor.setConfirm([&asked](const QString &title, const QString &message) {
        asked = title + u" | "_qs + message;
        return false;
    });
    editor.deleteButton()->click();
    EXPECT_EQ(asked, u"Delete Deploy? | Dovrin commits skills/deploy/SKILL.md's removal to acme/harness. Prompts that bring it by name stop finding it."_qs);
    EXPECT_FALSE(editor.saving()) << "cancelled: nothing is written";
}

// A label that was never given to the sheet would not be among its children, and one that was
// added too late would not be visible. Looking for visible labels under the sheet covers both.
TEST_F(HarnessViewsTest, TheEditorsRowLabelsBelongToTheSheetAndShowWithIt)
{
    HarnessSkillEditor skill(*m_store, nullptr, acme, acmeHarness, std::nullopt, u"Write it."_qs);
    HarnessPromptEditor prompt(*m_store, nullptr, acme, acmeHarness, HarnessPromptLibrary::fromIndex(nullptr), std::nullopt,
                               u"Write it."_qs);
    struct Case
    {
        QDialog *sheet;
        QStringList rows;
    };
    // The cases hold pointers to the two editors above, which outlive the loop. The row names are
    // just those expected to be present; other labels may be visible too.
    for (const Case &c : {Case{&skill, {u"Name"_qs, u"Description"_qs, u"Repos"_qs}},
                          Case{&prompt, {u"Title"_qs, u"File name"_qs, u"Summary"_qs}}}) {
        c.sheet->show();
        QStringList shown;
        for (const QLabel *label : c.sheet->findChildren<QLabel *>())
            if (label->isVisible())
                shown.append(label->text());
        for (const QString &row : c.rows)
            EXPECT_TRUE(shown.contains(row)) << c.sheet->objectName().toStdString() << ": " << row.toStdString();
    }
}

// Goes through one prompt editor from top to bottom. The later steps rely on the state left by the
// earlier ones, so their order matters.
TEST_F(HarnessViewsTest, ThePromptEditorsFieldsAndClashTest)
{
    // The prompt called taken is for the clash at the end, and the one skill gives the editor a
    // single box to tick.
    write(indexWith({{u"prompts/Security-review.md"_qs, u"# Other\n\nText"_qs},
                     {u"prompts/taken.md"_qs, u"# Taken\n\nText"_qs},
                     {u"skills/triage.md"_qs, u"---\ndescription: Sorts issues\n---\n# Triage\n"_qs}},
                    u"c3"_qs));
    HarnessStore store(m_auth);
    HarnessPromptEditor editor(store, nullptr, acme, acmeHarness, HarnessPromptLibrary::fromIndex(store.index(acme, acmeHarness).get()),
                               std::nullopt, u"Write it."_qs);
    editor.show();
    // The summary is one line until more is typed, and three at most.
    QPlainTextEdit *summary = editor.summaryField();
    // Measured while the field is empty, and compared again at the end after clearing, so the
    // field is shown to shrink back.
    const int oneLine = summary->height();
    summary->setPlainText(u"one\ntwo\nthree"_qs);
    const int threeLines = summary->height();
    // Three lines need more than one extra line of height. Six lines must then give the same
    // height as three, which is the limit.
    EXPECT_GT(threeLines, oneLine + summary->fontMetrics().lineSpacing());
    summary->setPlainText(u"1\n2\n3\n4\n5\n6"_qs);
    EXPECT_EQ(summary->height(), threeLines);
    summary->clear();
    EXPECT_EQ(summary->height(), oneLine);
    // The prompt is set as code, at the body's size.
    EXPECT_EQ(editor.textField()->font().family(), theme::monospacedFamily());
    EXPECT_EQ(editor.textField()->font().pixelSize(), theme::textSize(TextStyle::Monospaced));

    QTest::keyClicks(editor.titleField(), u"Security review"_qs);
    // The file name field stays empty and offers the title's slug as a placeholder. The sentence
    // below already uses it for the path.
    EXPECT_EQ(editor.fileNameField()->placeholderText(), u"security-review"_qs);
    EXPECT_EQ(editor.savedAsText(), u"Saved as prompts/security-review.md."_qs);
    EXPECT_FALSE(editor.commitButton()->isEnabled()) << "no text yet";
    editor.textField()->setPlainText(u"Check money handling."_qs);
    EXPECT_TRUE(editor.commitButton()->isEnabled());
    // The three conditions for a commit are taken one after another: a title, then a text, and now
    // at least one use. Clearing every box turns the button off again.
    for (const PromptUse use : promptuse::all)
        editor.useBox(use)->setChecked(false);
    EXPECT_FALSE(editor.commitButton()->isEnabled()) << "offered nowhere";
    editor.useBox(PromptUse::review)->setChecked(true);
    EXPECT_TRUE(editor.reposField()->isHidden()) << "only a default names repos";
    // A default can be limited to certain repositories, so the field for them comes and goes with
    // this box.
    editor.defaultBox()->setChecked(true);
    EXPECT_FALSE(editor.reposField()->isHidden());
    // The field is titled beside it, as the form's other fields are.
    const QLabel *reposTitle = nullptr;
    for (const QLabel *label : editor.findChildren<QLabel *>())
        if (label->buddy() == editor.reposField())
            reposTitle = label;
    ASSERT_TRUE(reposTitle);
    EXPECT_EQ(reposTitle->text(), u"Only for repos"_qs);
    EXPECT_TRUE(reposTitle->isVisibleTo(&editor));
    editor.defaultBox()->setChecked(false);
    EXPECT_FALSE(reposTitle->isVisibleTo(&editor)) << "the title goes with its field";
    // Ticked once more so that the form is back in the state it had before the title's
    // disappearance was tested.
    editor.defaultBox()->setChecked(true);
    ASSERT_EQ(editor.skillBoxes().size(), 1);
    editor.skillBoxes().first()->setChecked(true);
    // The skill has no name in its front matter, and the form refers to it as triage, after its
    // file.
    EXPECT_EQ(editor.form().skills, QSet<QString>{u"triage"_qs});

    // The skill's summary stacks under its name in the caption style, two lines at most.
    const auto summaries = editor.findChildren<ClampedText *>(u"skillSummary"_qs);
    ASSERT_EQ(summaries.size(), 1);
    EXPECT_EQ(summaries.first()->fullText(), u"Sorts issues"_qs);
    EXPECT_EQ(summaries.first()->maxLines(), 2);
    EXPECT_EQ(summaries.first()->font().pixelSize(), theme::textSize(TextStyle::Caption));
    // The summary and its box have the same parent, so they are laid out together as one entry.
    EXPECT_EQ(summaries.first()->parentWidget(), editor.skillBoxes().first()->parentWidget());

    // A typed file name takes the place of the one from the title and leads to prompts/taken.md,
    // which exists. The prompt is refused and nothing starts saving.
    editor.fileNameField()->setText(u"taken"_qs);
    editor.commitButton()->click();
    EXPECT_EQ(editor.errorText(), u"There's already a prompts/taken.md. Pick another name."_qs);
    EXPECT_FALSE(editor.saving());
}

// Three states of the section: prompts to list, a harness that has not been read, and one that has
// been read and is empty.
TEST_F(HarnessViewsTest, ThePromptsSectionListsTheHarnesssPrompts)
{
    write(indexWith({{u"prompts/review.md"_qs, u"---\nuse: [review, planning]\ndefault: true\nrepos: [api]\nskills: [triage]\n---\n# Review\n\nText"_qs}},
                    u"c4"_qs));
    HarnessStore store(m_auth);
    QList<std::optional<HarnessPrompt>> opened;
    // Records what the section asks to open. An absent prompt is the request for a new one, which
    // is why the list holds optionals.
    const auto open = [&opened](const HarnessPromptLibrary &, const std::optional<HarnessPrompt> &prompt) { opened.append(prompt); };
    HarnessPromptsSection section(store, acme, acmeHarness, false, open);
    EXPECT_EQ(section.heading(), u"Prompts"_qs);
    EXPECT_TRUE(section.status().isEmpty());
    // One row sums up the front matter: where the prompt is offered, which repositories it is the
    // default for, and the skills it brings. The uses are written out in words.
    EXPECT_EQ(section.rows(), QStringList{u"Review — Reviews, Planning; default for api; skills: triage"_qs});
    ASSERT_EQ(section.editButtons().size(), 1);
    section.editButtons().first()->click();
    section.newButton()->click();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0]->path, u"prompts/review.md"_qs);
    EXPECT_FALSE(opened[1]) << "New Prompt opens an empty editor";

    // Nothing was written for this repository, so the store has no index for it and the section
    // can't offer a new prompt yet. The true makes the heading name the harness, by its name
    // without the owner.
    const HarnessConfig tools{u"owner/tools"_qs, std::nullopt, std::nullopt, {}};
    HarnessPromptsSection unread(store, acme, tools, true, open);
    EXPECT_EQ(unread.heading(), u"Prompts in tools"_qs);
    EXPECT_EQ(unread.status(), u"Reading the harness."_qs);
    EXPECT_FALSE(unread.newButton()->isEnabled());
    // An index without documents is not the same as no index: the harness counts as read, so the
    // section says that it is empty and allows a new prompt.
    write(indexWith({}, u"c5"_qs));
    HarnessStore emptied(m_auth);
    HarnessPromptsSection empty(emptied, acme, acmeHarness, false, open);
    EXPECT_EQ(empty.status(), u"No prompts in acme/harness yet."_qs);
    EXPECT_TRUE(empty.newButton()->isEnabled());
}

// Each kind has its own instructions, with a built-in text as long as the organisation has saved
// none. The test moves between two kinds to show that they are kept apart.
TEST_F(HarnessViewsTest, TheDraftingInstructionsSectionSavesAndRestores)
{
    HarnessAuthoringSection section(m_configs, acme);
    section.show();
    EXPECT_EQ(section.kind(), HarnessKind::skills);
    EXPECT_EQ(section.editor()->toPlainText(), harnessauthoring::defaultAuthoringPrompt(HarnessKind::skills));
    // The editor shows the built-in text unchanged, so there is nothing to save and nothing to
    // restore.
    EXPECT_FALSE(section.saveButton()->isEnabled());
    EXPECT_FALSE(section.restoreButton()->isEnabled());
    EXPECT_EQ(section.statusText(), u"Dovrin's default"_qs);
    // Written in a monospaced face at the callout size.
    EXPECT_TRUE(theme::isMonospaced(section.editor()->font()));
    EXPECT_EQ(section.editor()->font().pixelSize(), theme::textSize(TextStyle::Callout));

    // The blank lines at both ends are trimmed when the text is stored, leaving "Our own." under
    // the key "skill".
    section.editor()->setPlainText(u"\n\nOur own.\n"_qs);
    EXPECT_TRUE(section.saveButton()->isEnabled());
    section.saveButton()->click();
    EXPECT_EQ(m_configs.config(acme).get<AuthoringSettings>().authoring, (QMap<QString, QString>{{u"skill"_qs, u"Our own."_qs}}));
    EXPECT_EQ(section.statusText(), u"The org's own"_qs);
    EXPECT_TRUE(section.saveButton()->isEnabled()) << "the editor keeps its blank lines";

    // Saving the text for skills must not have touched findings, which still show their default.
    section.setKind(HarnessKind::findings);
    EXPECT_EQ(section.editor()->toPlainText(), harnessauthoring::defaultAuthoringPrompt(HarnessKind::findings));
    EXPECT_EQ(section.statusText(), u"Dovrin's default"_qs);
    // The built-in text with blanks around it. Trimmed, it equals the default, so no entry is
    // stored for findings.
    section.editor()->setPlainText(u"  "_qs + harnessauthoring::defaultAuthoringPrompt(HarnessKind::findings) + u"\n"_qs);
    section.save();
    // The map itself still exists at this point, because it holds the entry for skills; that is
    // what allows the dereference.
    EXPECT_FALSE(m_configs.config(acme).get<AuthoringSettings>().authoring->contains(u"finding"_qs)) << "the built-in is not copied";

    section.setKind(HarnessKind::skills);
    EXPECT_EQ(section.editor()->toPlainText(), u"Our own."_qs);
    // Restoring removes the last remaining entry, and the whole map goes with it instead of being
    // kept empty.
    section.restoreButton()->click();
    EXPECT_FALSE(m_configs.config(acme).get<AuthoringSettings>().authoring) << "no entries left: no map";
    EXPECT_EQ(section.editor()->toPlainText(), harnessauthoring::defaultAuthoringPrompt(HarnessKind::skills));
    EXPECT_FALSE(section.saveButton()->isEnabled());
}

// The button and the lookup by path are what the row and page actions build on. The test tries
// both with one harness and the button again with two.
TEST_F(HarnessViewsTest, SkillAndPromptRowsOfferTheirEditors)
{
    write(indexWith({{u"skills/deploy.md"_qs, u"---\nname: deploy\n---\n# Deploy\n"_qs}}, u"c6"_qs));
    HarnessStore store(m_auth);
    HarnessPage page(store, m_configs, m_avatars, acme, HarnessKind::skills, {});
    page.setNewDocument([](const HarnessConfig &) {});
    EXPECT_FALSE(page.newDocumentButton()->isHidden());
    EXPECT_EQ(page.newDocumentButton()->text(), u"New Skill"_qs);
    // A row's ID is turned back into the harness and the document it stands for. A path without a
    // repository belongs to the organisation's first harness.
    const auto found = page.harnessAndDocument(u"skills/deploy.md"_qs);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->first.repo, u"acme/harness"_qs);
    EXPECT_EQ(found->second.path, u"skills/deploy.md"_qs);
    // The prefix names a repository that isn't configured for the organisation, so the lookup
    // finds nothing rather than falling back to the first harness.
    EXPECT_FALSE(page.harnessAndDocument(u"acme/other:skills/deploy.md"_qs)) << "not a harness of the organisation";
    // The callback for new documents is still set. It doesn't apply to plans, so the button hides.
    page.setKind(HarnessKind::plans);
    EXPECT_TRUE(page.newDocumentButton()->isHidden()) << "plans start from the planning sheet";

    // With two harnesses the button is a menu of them, each usable once its index is read.
    page.setKind(HarnessKind::prompts);
    QList<QString> writtenIn;
    // Replaces the empty callback from the start of the test with one that notes the chosen
    // harness.
    page.setNewDocument([&writtenIn](const HarnessConfig &harness) { writtenIn.append(harness.repo); });
    harnesssettings::addHarness(m_configs, acme, u"acme/unread"_qs);
    ASSERT_NE(page.newDocumentButton()->menu(), nullptr);
    const QList<QAction *> entries = page.newDocumentButton()->menu()->actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]->text(), u"acme/harness"_qs);
    EXPECT_TRUE(entries[0]->isEnabled());
    EXPECT_FALSE(entries[1]->isEnabled()) << "no index yet";
    EXPECT_EQ(page.newDocumentButton()->toolTip(), u"Write a new prompt in one of the harnesses"_qs);
    entries[0]->trigger();
    EXPECT_EQ(writtenIn, QList<QString>{u"acme/harness"_qs});
}

// Builds an issue that is open unless a reason for closing is given. The reason sets both the
// closing date, two days after the fixed creation date, and the recorded state, so the two can't
// disagree.
IssueRecord issueRecord(const QString &id, const QString &repo, qint64 number, const QString &title,
                        std::optional<QString> closedAs = std::nullopt)
{
    IssueRecord record;
    record.id = id;
    record.repo = repo;
    record.number = number;
    record.title = title;
    record.createdAt = QDateTime(QDate(2026, 1, 5), QTime(9, 0), QTimeZone::utc());
    record.url = QUrl(u"https://github.com/"_qs + repo + u"/issues/"_qs + QString::number(number));
    if (closedAs) {
        record.closedAt = record.createdAt.addDays(2);
        record.stateReason = *closedAs;
    }
    return record;
}

// First the lookup alone, over a history made by hand, then the way it is kept and renewed beside
// an IssueStore.
TEST_F(HarnessViewsTest, TheIssueLookupFindsRecordsAndColoursThemByState)
{
    IssueHistory history;
    history.orgLogin = acme;
    // Five records, but the first two have the same repository and number. The others cover the
    // ways of being closed, and one repository is spelled with a capital.
    for (const IssueRecord &record : {issueRecord(u"I_a"_qs, u"acme/api"_qs, 1, u"First"_qs),
                                      issueRecord(u"I_b"_qs, u"acme/api"_qs, 1, u"Second with the same key"_qs),
                                      issueRecord(u"I_c"_qs, u"acme/api"_qs, 2, u"Duplicate"_qs, u"DUPLICATE"_qs),
                                      issueRecord(u"I_d"_qs, u"acme/Web"_qs, 3, u"Done"_qs, u"COMPLETED"_qs),
                                      issueRecord(u"I_e"_qs, u"acme/web"_qs, 4, u"Dropped"_qs, u"NOT_PLANNED"_qs)})
        history.issues.insert(record.id, record);
    const IssueLookup lookup(&history);
    struct Case
    {
        std::optional<QString> repo;
        qint64 number;
        QString title;
        ThemeColor color;
    };
    // The owner and name are compared without regard to case, so "ACME/web" finds the record of
    // "acme/Web". Open issues are green and completed ones purple; duplicates and those not
    // planned are grey. An empty title marks a search that must find nothing, including one
    // without a repository, and its colour is not looked at.
    const QList<Case> cases{
        {u"acme/api"_qs, 1, u"First"_qs, ThemeColor::Green},
        {u"acme/api"_qs, 2, u"Duplicate"_qs, ThemeColor::TextSecondary},
        {u"ACME/web"_qs, 3, u"Done"_qs, ThemeColor::Purple},
        {u"acme/web"_qs, 4, u"Dropped"_qs, ThemeColor::TextSecondary},
        {std::nullopt, 1, QString(), ThemeColor::Green},
        {u"acme/api"_qs, 9, QString(), ThemeColor::Green},
        {u"acme/other"_qs, 1, QString(), ThemeColor::Green},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.repo.value_or(u"no repo"_qs).toStdString() + " #" + std::to_string(c.number));
        const IssueLookup::Entry *found = lookup.record(c.repo, c.number);
        if (c.title.isEmpty()) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->title, c.title);
        EXPECT_EQ(found->color, c.color);
        // The expected address is built from the repository as the record spells it, not as the
        // case asked for it.
        EXPECT_EQ(found->url.toUrl(), QUrl(u"https://github.com/"_qs + found->repo + u"/issues/"_qs + QString::number(c.number)))
            << "the page an issue link opens carries its address";
    }
    EXPECT_EQ(IssueLookup(nullptr).size(), 0) << "no history: an empty lookup";

    // Kept by the store's history revision: the same lookup until the history changes.
    SyncActivity activity;
    PersonalAccounts accounts{m_preferences};
    IssueStore issues(m_auth, activity, m_preferences, accounts);
    EXPECT_EQ(IssueLookup::of(&issues, acme)->size(), 0);
    issues.setHistory(history);
    const std::shared_ptr<const IssueLookup> first = IssueLookup::of(&issues, acme);
    // Four entries for five records, because the two that share a repository and number count
    // once.
    EXPECT_EQ(first->size(), 4);
    // Compares the pointers, so this is about getting the very same object and not one with equal
    // contents.
    EXPECT_EQ(IssueLookup::of(&issues, acme), first) << "no change: no second lookup";
    // Changes the test's own copy. The store learns of it through the next setHistory, and that is
    // what makes the kept lookup out of date.
    history.issues.insert(u"I_f"_qs, issueRecord(u"I_f"_qs, u"acme/api"_qs, 5, u"New"_qs));
    issues.setHistory(history);
    const std::shared_ptr<const IssueLookup> second = IssueLookup::of(&issues, acme);
    EXPECT_NE(second, first);
    ASSERT_NE(second->record(u"acme/api"_qs, 5), nullptr);
    issues.removeAll();
}

// The Issues cell in the caption size: each "#N" in its issue's state colour with the title after it,
// one the history lacks a bare secondary "#N".
TEST_F(HarnessViewsTest, TheIssuesCellColoursEachReferenceByItsIssuesState)
{
    // Three issues are named in the front matter and two of them are put in the history, one open
    // and one completed. Number 99 is left out to get the bare form.
    write(indexWith({{u"plans/2025-02-01-a.md"_qs,
                      u"---\nsummary: First\nissues: [acme/app#5, acme/app#7, acme/app#99]\n---\n# Alpha\n"_qs}},
                    u"c5"_qs));
    IssueHistory history;
    history.orgLogin = acme;
    for (const IssueRecord &record : {issueRecord(u"I_5"_qs, u"acme/app"_qs, 5, u"Open one"_qs),
                                      issueRecord(u"I_7"_qs, u"acme/app"_qs, 7, u"Done one"_qs, u"COMPLETED"_qs)})
        history.issues.insert(record.id, record);
    SyncActivity activity;
    PersonalAccounts accounts{m_preferences};
    IssueStore issues(m_auth, activity, m_preferences, accounts);
    issues.setHistory(history);
    HarnessStore store(m_auth);
    HarnessPage page(store, m_configs, m_avatars, acme, HarnessKind::plans, {});
    // Without an issue store the page has no titles or states to show, so it is connected before
    // the page is laid out.
    page.setSources(&issues, nullptr);
    page.resize(1200, 500);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const auto issuesCell = [&page] { return std::get<TextCell>(page.table()->cell(0, u"issues"_qs).content); };
    // The lookup is made in the background, so the cell changes some time after the page appears.
    // Seven runs mark the finished cell: three numbers, two titles and two separators.
    ASSERT_TRUE(QTest::qWaitFor([&] { return issuesCell().runs.size() == 7; }, 5000)) << issuesCell().text.toStdString();
    const TextCell cell = issuesCell();
    EXPECT_TRUE(cell.caption);
    EXPECT_EQ(cell.text, u"#5 Open one \u00b7 #7 Done one \u00b7 #99"_qs);
    const QColor secondary = theme::color(ThemeColor::TextSecondary);
    // The runs must join up to the cell's text, blanks and separators included. The colour of a
    // state is on the number alone, and everything else is secondary.
    const QList<std::pair<QString, QColor>> expected{
        {u"#5"_qs, theme::color(ThemeColor::Green)}, {u" Open one"_qs, secondary}, {u" \u00b7 "_qs, secondary},
        {u"#7"_qs, theme::color(ThemeColor::Purple)}, {u" Done one"_qs, secondary}, {u" \u00b7 "_qs, secondary},
        {u"#99"_qs, secondary}};
    EXPECT_EQ(cell.runs, expected);
    issues.removeAll();
}

// soon() answers at once with whatever lookup there is and calls back when a better one is ready,
// so a page is never held up by a large history.
TEST_F(HarnessViewsTest, APageGetsTheIssueLookupOfANewHistoryFromAWorkerAndTheLastOneMeanwhile)
{
    IssueHistory history;
    history.orgLogin = acme;
    history.issues.insert(u"I_a"_qs, issueRecord(u"I_a"_qs, u"acme/api"_qs, 1, u"First"_qs));
    SyncActivity activity;
    PersonalAccounts accounts{m_preferences};
    IssueStore issues(m_auth, activity, m_preferences, accounts);
    issues.setHistory(history);

    // Two pages ask while it is being made: one making, both told, the empty lookup meanwhile.
    QObject page;
    QObject other;
    int told = 0;
    int otherTold = 0;
    EXPECT_EQ(IssueLookup::soon(&issues, acme, &page, [&told] { ++told; })->size(), 0);
    EXPECT_EQ(IssueLookup::soon(&issues, acme, &other, [&otherTold] { ++otherTold; })->size(), 0);
    EXPECT_EQ(told, 0) << "made on a worker, not while asked";
    ASSERT_TRUE(QTest::qWaitFor([&told] { return told > 0; }, 5000));
    // Time for the second callback to arrive and for a surplus one to show itself, since the wait
    // before ended with the first.
    QTest::qWait(20);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(otherTold, 1);
    const std::shared_ptr<const IssueLookup> first = IssueLookup::soon(&issues, acme, &page, [&told] { ++told; });
    ASSERT_NE(first->record(u"acme/api"_qs, 1), nullptr);
    // The lookup made in the background and the one of() returns are one object, so the two ways
    // of asking share their result.
    EXPECT_EQ(IssueLookup::of(&issues, acme), first) << "the one kept for the revision";

    // A newer history: the last lookup stands until the new one is kept.
    history.issues.insert(u"I_b"_qs, issueRecord(u"I_b"_qs, u"acme/api"_qs, 2, u"Second"_qs));
    issues.setHistory(history);
    // The lookup of the older history is returned in the meantime rather than an empty one, so
    // titles already on the page don't flicker away.
    EXPECT_EQ(IssueLookup::soon(&issues, acme, &page, [&told] { ++told; }), first);
    ASSERT_TRUE(QTest::qWaitFor([&told] { return told == 2; }, 5000));
    const std::shared_ptr<const IssueLookup> second = IssueLookup::soon(&issues, acme, &page, {});
    EXPECT_NE(second, first);
    EXPECT_NE(second->record(u"acme/api"_qs, 2), nullptr);

    // A page that is gone is not called back.
    history.issues.insert(u"I_c"_qs, issueRecord(u"I_c"_qs, u"acme/api"_qs, 3, u"Third"_qs));
    issues.setHistory(history);
    bool goneTold = false;
    {
        // Destroyed at the end of the block, while the lookup it asked for is still awaited.
        QObject gone;
        IssueLookup::soon(&issues, acme, &gone, [&goneTold] { goneTold = true; });
    }
    // Waits until the lookup with the third issue is there. By then the callback of the destroyed
    // object would have been due, which gives the next check its meaning.
    EXPECT_TRUE(QTest::qWaitFor([&] { return IssueLookup::soon(&issues, acme, &page, {})->record(u"acme/api"_qs, 3); }, 5000));
    EXPECT_FALSE(goneTold);
    issues.removeAll();
}

// Goes from no harness to one and then to two, because the heading, the footer and the badges
// depend on how many there are.
TEST_F(HarnessViewsTest, TheHarnessListSaysWhatEachHarnessIsFor)
{
    HarnessSettingsSection none(m_configs, *m_store, u"globex"_qs);
    EXPECT_EQ(none.heading(), u"Harness"_qs);
    EXPECT_TRUE(none.emptyText().endsWith(u"Add one globex has, or create one."_qs));
    EXPECT_EQ(none.footerText(), u"Name repos to keep this harness for just those, once there's another for the rest."_qs);
    EXPECT_TRUE(none.rowParts().isEmpty());

    HarnessSettingsSection section(m_configs, *m_store, acme);
    EXPECT_EQ(section.heading(), u"Harness"_qs);
    EXPECT_TRUE(section.emptyText().isEmpty());
    // The section stays as it is while the harness is added, so the checks from here on are about
    // rows redrawn in place.
    harnesssettings::addHarness(m_configs, acme, u"acme/ops"_qs);
    harnesssettings::updateHarness(m_configs, acme, u"acme/ops"_qs, [](HarnessConfig &c) { c.branch = u"release"_qs; });
    EXPECT_EQ(section.heading(), u"Harnesses"_qs);
    EXPECT_TRUE(section.footerText().startsWith(u"Work on an issue or PR runs in the harness that names its repo"_qs));
    ASSERT_EQ(section.rowParts().size(), 2);

    // The branch picker before the repository's branches are known: the default and its own.
    QStringList titles;
    // The harness's own branch must be among the choices even though the repository's branches
    // were never loaded, otherwise the picker could not show the current setting.
    for (const SearchableChoice &choice : section.rowParts()[1].branch->choices())
        titles.append(choice.title);
    EXPECT_EQ(titles, (QStringList{u"Default"_qs, u"release"_qs}));

    // The row's menus are drawn as their symbols alone; the primary carries the team-data badge.
    for (const HarnessSettingsSection::RowParts &parts : section.rowParts()) {
        EXPECT_TRUE(parts.menu->text().isEmpty());
        EXPECT_FALSE(parts.menu->icon().isNull());
        EXPECT_EQ(parts.menu->toolButtonStyle(), Qt::ToolButtonIconOnly);
        EXPECT_TRUE(parts.addRepos->text().isEmpty());
        EXPECT_FALSE(parts.addRepos->icon().isNull());
    }
    QStringList badges;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the rows drawn before the second harness
    // The badge is drawn for the first harness alone, so one is expected for two rows. The old row
    // had to be deleted first, or its badge might be found as well.
    for (const Pill *pill : section.findChildren<Pill *>()) {
        badges.append(pill->text());
        EXPECT_EQ(pill->font().weight(), theme::font(TextStyle::Caption).weight()) << "in the caption font, not a tag's";
        EXPECT_EQ(pill->font().pointSizeF(), theme::font(TextStyle::Caption).pointSizeF());
    }
    EXPECT_EQ(badges, QStringList{u"Team data"_qs});

    // A repository to serve, from the menu; its chip removes it again, leaving an empty list.
    QMenu *menu = section.rowParts()[1].addRepos->menu();
    QStringList offered;
    for (const QAction *action : menu->actions())
        if (!action->isSeparator())
            offered.append(action->text());
    EXPECT_FALSE(offered.contains(u"acme/harness"_qs)) << "a harness is never a repository it serves";
    // Set through the settings to get a chip in a known state. The chip shows the name without its
    // owner and has the full name in its tooltip.
    harnesssettings::updateHarness(m_configs, acme, u"acme/ops"_qs, [](HarnessConfig &c) { c.repos = QStringList{u"acme/api"_qs}; });
    ASSERT_EQ(section.rowParts()[1].chips.size(), 1);
    EXPECT_EQ(section.rowParts()[1].chips[0]->toolTip(), u"acme/api"_qs);
    auto *chipName = section.rowParts()[1].chips[0]->findChild<QLabel *>(u"repoChipName"_qs);
    ASSERT_NE(chipName, nullptr);
    EXPECT_EQ(chipName->text(), u"api"_qs);
    ASSERT_EQ(section.rowParts()[1].chipRemovers.size(), 1);
    QToolButton *remove = section.rowParts()[1].chipRemovers[0];
    EXPECT_FALSE(remove->icon().isNull());
    QLayout *chipLine = section.rowParts()[1].chips[0]->layout();
    EXPECT_LT(chipLine->indexOf(chipName), chipLine->indexOf(remove)) << "the remove symbol follows the name";
    // Only the button removes it: a click on the name leaves it.
    QTest::mouseClick(chipName, Qt::LeftButton);
    EXPECT_EQ(m_configs.config(acme).get<HarnessSettings>().harnesses()[1].repos, QStringList{u"acme/api"_qs});
    remove->click();
    // The list of served repositories is optional. Comparing it with an empty list is true only if
    // it is present and empty; an absent one would fail.
    EXPECT_EQ(m_configs.config(acme).get<HarnessSettings>().harnesses()[1].repos, QStringList()) << "empty, not absent";

    // "Add Harness" offers the repositories that are not harnesses yet (here only the harnesses' own are known).
    Q_EMIT section.addMenu()->menu()->aboutToShow();
    EXPECT_TRUE(section.addMenu()->menu()->actions().isEmpty());
}

// Team data as the harness settings see it: whether there is some, and a copy that can fail.
class FakeTeamStore final : public HarnessTeamStore
{
public:
    // The three fields are the test's controls: whether there is data, the message a copy fails
    // with, and the repositories that were copied to.
    bool has = false;
    std::optional<QString> failure;
    QStringList copiedTo;

    bool hasTeamData(const QString &) const override { return has; }
    // A coroutine like the one it replaces. The error is thrown inside it and so reaches the
    // section when it awaits the task, and the target is noted after that point, so a failed copy
    // leaves no trace in the list.
    QCoro::Task<> copyTeamData(QString, HarnessConfig to) override
    {
        if (failure)
            throw AppError(*failure);
        copiedTo.append(to.repo);
        co_return;
    }
};

// Three moves in a row: without team data, with a copy that fails, and with one that succeeds.
// Each starts from the primary harness the one before left.
TEST_F(HarnessViewsTest, KeepingTheTeamsDataInAnotherHarness)
{
    harnesssettings::addHarness(m_configs, acme, u"acme/ops"_qs);
    harnesssettings::addHarness(m_configs, acme, u"acme/next"_qs);
    FakeTeamStore team;
    HarnessSettingsSection section(m_configs, *m_store, acme);
    section.setTeamStore(&team);
    QStringList asked;
    // Accepts each question and keeps its three texts, so the wording can be compared after the
    // call.
    section.setConfirm([&asked](const QString &title, const QString &message, const QString &action) {
        asked = {title, message, action};
        return true;
    });
    // Reads the settings anew at each call, so it gives the present primary and not the one at the
    // start.
    const auto primary = [this] { return m_configs.config(acme).get<HarnessSettings>().harness->repo; };
    // Copies of the two configurations are taken before anything moves. The positions in the list
    // change with the primary, so indexing later would pick a different harness.
    const auto ops = m_configs.config(acme).get<HarnessSettings>().harnesses()[1];
    const auto next = m_configs.config(acme).get<HarnessSettings>().harnesses()[2];

    section.keepTeamDataIn(ops);
    EXPECT_EQ(asked, (QStringList{u"Keep the team's data in acme/ops?"_qs,
                                  u"Moving the team's settings into a harness (below) puts them there from then on."_qs, u"Keep It There"_qs}));
    // This can be checked without waiting: with nothing to copy, the setting is changed within the
    // call.
    EXPECT_EQ(primary(), u"acme/ops"_qs) << "no team data: the primary switches, nothing is copied";
    EXPECT_TRUE(team.copiedTo.isEmpty());

    team.has = true;
    team.failure = u"acme/ops holds no team data under .dovrin/ to copy."_qs;
    // There is data now, so the question and its button speak of a copy. The move then runs in the
    // background and its end is awaited through isMoving().
    section.keepTeamDataIn(next);
    EXPECT_EQ(asked.value(2), u"Copy and Keep It There"_qs);
    EXPECT_EQ(asked.value(1), u"Dovrin commits a copy of .dovrin/ from acme/ops to acme/next and reads it from there. The old copy stays "
                              "where it is until you remove it."_qs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !section.isMoving(); }, 5000));
    EXPECT_EQ(section.moveError(), u"Couldn't copy the team's data: acme/ops holds no team data under .dovrin/ to copy."_qs);
    EXPECT_EQ(primary(), u"acme/ops"_qs) << "a failed copy leaves the primary";

    team.failure.reset();
    // The same move again with the failure taken away. Success must also clear the message left by
    // the attempt before.
    section.keepTeamDataIn(next);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !section.isMoving(); }, 5000));
    EXPECT_EQ(team.copiedTo, QStringList{u"acme/next"_qs});
    EXPECT_EQ(primary(), u"acme/next"_qs);
    EXPECT_TRUE(section.moveError().isEmpty());
    // The primary went from acme/harness to acme/ops and then to acme/next. The list now starts
    // with acme/next, and acme/ops comes right behind it.
    const QList<HarnessConfig> order = m_configs.config(acme).get<HarnessSettings>().harnesses();
    EXPECT_EQ(order[1].repo, u"acme/ops"_qs) << "the former primary goes first among the others";
}

// The document page's facts and side sections: the owner by the member's name (exact login,
// else as written), one domain or several, each side heading with its count, and the rows of
// a requirement and of dependencies (a document of the index, its path, or the issues named).
TEST_F(HarnessViewsTest, TheDocumentPageShowsItsFactsAndSideSections)
{
    // The plan depends on a document the index lacks and on an issue named within a phrase, and
    // refers to a requirement that exists. It has no status and no issue of its own, to show how
    // gaps are worded.
    const HarnessIndex index = indexWith(
        {{u"plans/2025-04-01-cache.md"_qs,
          u"---\nsummary: Cache pages\nowner: alice\ndomains: [ui]\nrequirement: requirements/speed.md\n"
          u"depends-on: [plans/gone.md, \"after acme/app#5\"]\ntouches: [src/app/cache.cpp]\n---\n# Cache\nSee acme/app#9.\n"_qs},
         {u"requirements/speed.md"_qs, u"---\nsummary: Fast\nstatus: agreed\nowner: Bob\ndomains: [data-platform, api]\n---\n# Speed\n"_qs}},
        u"c9"_qs);
    // The first member has a display name and the second just a login, which differs in case from
    // the owner written in the requirement.
    const QList<Person> members{Person{u"alice"_qs, u"Alice Liddell"_qs, {}}, Person{u"bob"_qs, std::nullopt, {}}};
    struct Case
    {
        QString path;
        QStringList facts;
        QStringList headings;
        QStringList links;
    };
    // Missing values are treated in different ways: a plan without a status says so, while absent
    // tasks or branches leave no line. The missing dependency is shown by its bare path, and the
    // phrase becomes a row for issue 5. The two references in the plan, 5 and 9, make up the count
    // of mentions.
    const QList<Case> cases{
        {u"plans/2025-04-01-cache.md"_qs,
         {u"Status: No status"_qs, u"Kind: Plan"_qs, u"Date: Apr 1, 2025"_qs, u"Owner: Alice Liddell"_qs, u"Domain: UI"_qs},
         {u"Issues  0"_qs, u"Requirement"_qs, u"Depends on  2"_qs, u"Touches  1"_qs, u"Mentions  2"_qs, u"File"_qs},
         {u"Speed [Agreed] — requirements/speed.md"_qs, u"plans/gone.md"_qs, u"#5 — acme/app"_qs}},
        // "Bob" is not the login "bob": the owner shows as written.
        {u"requirements/speed.md"_qs,
         {u"Status: Agreed"_qs, u"Kind: Requirement"_qs, u"Owner: Bob"_qs, u"Domains: Data platform, API"_qs},
         {u"Issues  0"_qs, u"File"_qs},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        HarnessDocumentPage page(index, *index.documentAtPath(c.path), QUrl(u"https://github.com"_qs), {});
        page.setMembers(members);
        EXPECT_EQ(page.factsText().split(u'\n'), c.facts);
        EXPECT_EQ(page.sideHeadings(), c.headings);
        EXPECT_EQ(page.linkRows(), c.links);
    }

    // The requirement's row opens its page.
    HarnessDocumentPage page(index, *index.documentAtPath(u"plans/2025-04-01-cache.md"_qs), QUrl(u"https://github.com"_qs), {});
    std::optional<DetailSelection> opened;
    page.setNavigate([&opened](const DetailSelection &selection) { opened = selection; });
    // Its row: the kind's symbol, the title and the status as a pill; the path for help.
    HarnessDocumentRowView *requirement = nullptr;
    // The page has several document rows, so the one for the requirement is picked by its path.
    for (HarnessDocumentRowView *row : page.findChildren<HarnessDocumentRowView *>()) {
        if (row->path() == u"requirements/speed.md")
            requirement = row;
    }
    ASSERT_NE(requirement, nullptr);
    EXPECT_EQ(requirement->toolTip(), u"requirements/speed.md"_qs);
    ASSERT_NE(requirement->findChild<kit::SymbolView *>(), nullptr);
    EXPECT_EQ(requirement->findChild<kit::SymbolView *>()->symbol(), u"doc.text"_qs);
    ASSERT_NE(requirement->findChild<Pill *>(), nullptr);
    EXPECT_EQ(requirement->findChild<Pill *>()->text(), u"Agreed"_qs);
    requirement->click();
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(*opened, DetailSelection(HarnessDocumentSelection{u"requirements/speed.md"_qs}));

    // "Open in Window" only where the window can open a page elsewhere.
    EXPECT_TRUE(page.openInWindowButton()->isHidden());
    int windows = 0;
    page.setOpenInWindow([&windows] { ++windows; });
    EXPECT_FALSE(page.openInWindowButton()->isHidden());
    page.openInWindowButton()->click();
    EXPECT_EQ(windows, 1);

    // Two columns from 900 points, the side panel 340 wide with the facts on top; below, one
    // column with the toolbar first and the facts under it. The first layout is the wide one.
    EXPECT_TRUE(page.twoColumns());
    QWidget *facts = page.factsForm();
    ASSERT_NE(facts, nullptr);
    // The widths cross the limit of 900 in both directions and end wide, so the facts have to move
    // between the columns several times. 899 and 900 pin down the limit itself.
    for (const int width : {899, 900, 640, 1400}) {
        SCOPED_TRACE(width);
        page.resize(width, 700);
        page.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(page.twoColumns(), width >= 900);
        const QWidget *column = width >= 900 ? page.sideColumn() : page.readingColumn();
        // There is one facts form, which changes its parent with the layout. Two copies, one for
        // each layout, could drift apart.
        EXPECT_EQ(facts->parentWidget(), column);
        if (width >= 900) {
            EXPECT_EQ(column->layout()->indexOf(facts), 0);
        } else {
            EXPECT_EQ(column->layout()->indexOf(page.toolbar()), 0);
            EXPECT_EQ(column->layout()->indexOf(facts), 1);
        }
        if (width >= 900) {
            EXPECT_EQ(page.sideColumn()->width(), 340);
        }
    }
}

// The facts as a form of labelled rows: the status as a pill, the kind with its symbol, a bar of
// the tasks, the owner's picture beside the name, the branch in monospace cut in the middle; the
// text size as two icons; the file's path and the touched paths in monospace.
TEST_F(HarnessViewsTest, TheDocumentPagesFactsAreLabelledRows)
{
    // The branch and the touched path are made long on purpose, so that neither fits the side
    // panel. The domain is left out, and the list of facts has no line for it.
    const HarnessIndex index = indexWith(
        {{u"plans/2025-04-01-cache.md"_qs,
          u"---\nsummary: Cache pages\nstatus: in-progress\nowner: zed\nbranch: feature/a-very-long-branch-name-for-the-cache-work\n"
          u"touches: [src/app/cache/deep/folder/within/another/folder/and/yet/another/cache.cpp]\n---\n# Cache\n- [x] one\n- [x] two\n- [ ] three\n- [ ] four\n- [ ] five\n"_qs}},
        u"c9"_qs);
    HarnessDocumentPage page(index, *index.documentAtPath(u"plans/2025-04-01-cache.md"_qs), QUrl(u"https://github.com"_qs), {});
    // Gives the page a source for pictures, which the owner's row needs.
    page.setAvatars(&m_avatars);
    // Wide: the facts and the touched paths in the side panel, 340 points across.
    page.resize(1000, 700);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    EXPECT_EQ(page.factsText().split(u'\n'),
              (QStringList{u"Status: In progress"_qs, u"Kind: Plan"_qs, u"Tasks: 2 of 5"_qs, u"Date: Apr 1, 2025"_qs,
                           u"Owner: zed"_qs, u"Branch: feature/a-very-long-branch-name-for-the-cache-work"_qs}));
    QWidget *facts = page.factsForm();
    auto *pill = facts->findChild<Pill *>();
    ASSERT_NE(pill, nullptr);
    // The pill shows the status in words while the tooltip keeps it as the document writes it.
    EXPECT_EQ(pill->toolTip(), u"in-progress"_qs);
    ASSERT_NE(facts->findChild<kit::SymbolView *>(), nullptr);
    EXPECT_EQ(facts->findChild<kit::SymbolView *>()->symbol(), u"list.bullet.clipboard"_qs);
    auto *bar = facts->findChild<QProgressBar *>(u"harnessTasksBar"_qs);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->width(), 70);
    // Two of the five boxes in the plan's text are ticked. The bar takes the number of tasks as
    // its maximum, so no percentage is worked out.
    EXPECT_EQ(std::pair(bar->value(), bar->maximum()), std::pair(2, 5));
    auto *tasks = facts->findChild<QLabel *>(u"harnessTasksText"_qs);
    ASSERT_NE(tasks, nullptr);
    EXPECT_EQ(tasks->text(), u"2 of 5"_qs);
    EXPECT_EQ(tasks->font(), kit::withMonospacedDigits(theme::font(TextStyle::Callout))) << "digits of one width";
    auto *title = page.findChild<QLabel *>(u"harnessDocumentTitle"_qs);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->font().weight(), QFont::DemiBold);
    EXPECT_EQ(title->font().pointSizeF(), theme::font(TextStyle::Title2).pointSizeF());
    // Not a member: the login, and its picture from the web host.
    auto *owner = facts->findChild<QWidget *>(u"harnessOwner"_qs);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->toolTip(), u"zed"_qs);
    auto *avatar = owner->findChild<Avatar *>();
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(avatar->diameter(), 18);
    // The owner isn't among the members, so no picture address is known and one is built from the
    // web root and the login.
    EXPECT_EQ(avatar->url(), std::optional(QUrl(u"https://github.com/zed.png?size=64"_qs)));
    auto *branch = facts->findChild<PathLabel *>(u"harnessBranch"_qs);
    ASSERT_NE(branch, nullptr);
    EXPECT_TRUE(theme::isMonospaced(branch->font()));
    EXPECT_TRUE(branch->text().contains(u'\u2026')) << branch->text().toStdString();
    // Both ends of the branch survive and the ellipsis stands between them. The end is often what
    // tells two long names apart.
    EXPECT_TRUE(branch->text().startsWith(u"feat"_qs) && branch->text().endsWith(u"work"_qs)) << "cut in the middle";

    for (QToolButton *button : {page.smallerButton(), page.biggerButton()}) {
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
        EXPECT_FALSE(button->icon().isNull());
    }
    EXPECT_EQ(page.smallerButton()->accessibleName(), u"Smaller"_qs);

    auto *file = page.findChild<QLabel *>(u"harnessFilePath"_qs);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(theme::isMonospaced(file->font()));
    auto *touched = page.findChild<PathLabel *>(u"harnessTouched"_qs);
    ASSERT_NE(touched, nullptr);
    EXPECT_TRUE(theme::isMonospaced(touched->font()));
    EXPECT_EQ(touched->path(), u"src/app/cache/deep/folder/within/another/folder/and/yet/another/cache.cpp"_qs);
    EXPECT_TRUE(touched->text().contains(u'\u2026')) << touched->text().toStdString();
    EXPECT_TRUE(touched->text().startsWith(u"src/"_qs) && touched->text().endsWith(u"cache.cpp"_qs)) << "cut in the middle";
}

// The reading size: steps of one point between 11 and 20, kept for every document page.
TEST_F(HarnessViewsTest, TheReadingSizeMovesInStepsAndIsKept)
{
    const HarnessIndex index = indexWith({{u"plans/a.md"_qs, u"---\nsummary: A\n---\n# A\nText.\n"_qs}}, u"c9"_qs);
    struct Case
    {
        // An invalid value means that nothing is stored, in which case the page reads at 14.
        QVariant stored;
        const char *press;
        double after;
        bool smallerEnabled;
        bool biggerEnabled;
    };
    // From 12 one step down reaches the lower limit of 11 and turns that button off. From 19.5 a
    // full step would give 20.5, so the size stops at 20 and the other button goes off. A step
    // away from a limit leaves both usable.
    const QList<Case> cases{
        {QVariant(), "Bigger", 15, true, true},  {QVariant(), "Smaller", 13, true, true},
        {QVariant(12.0), "Smaller", 11, false, true}, {QVariant(19.5), "Bigger", 20, true, false},
        {QVariant(20.0), "Smaller", 19, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.press) + " from " + c.stored.toString().toStdString());
        Preferences preferences;
        // The value is removed explicitly when the case has none, so that the size stored by an
        // earlier case can't be what this one starts from.
        if (c.stored.isValid())
            preferences.setValue(u"harnessReadingSize"_qs, c.stored);
        else
            preferences.remove(u"harnessReadingSize"_qs);
        HarnessDocumentPage page(index, *index.documentAtPath(u"plans/a.md"_qs), QUrl(), {});
        page.setPreferences(&preferences);
        EXPECT_EQ(page.readingSize(), c.stored.isValid() ? c.stored.toDouble() : 14.0);
        (qstrcmp(c.press, "Bigger") == 0 ? page.biggerButton() : page.smallerButton())->click();
        EXPECT_EQ(page.readingSize(), c.after);
        EXPECT_EQ(page.smallerButton()->isEnabled(), c.smallerEnabled);
        EXPECT_EQ(page.biggerButton()->isEnabled(), c.biggerEnabled);
        // The press has to reach the stored preference as well as the page, which is how the size
        // is kept for other pages.
        EXPECT_EQ(preferences.value(u"harnessReadingSize"_qs).toDouble(), c.after);
        EXPECT_EQ(page.body()->reading(), std::optional<double>(c.after));
        // The summary reads at the body's size, in the same unit as the body text.
        const QLabel *summary = page.findChild<QLabel *>(u"harnessSummary"_qs);
        ASSERT_NE(summary, nullptr);
        // Pixel sizes are whole numbers, hence the rounding of the size before it is compared.
        EXPECT_EQ(summary->font().pixelSize(), int(std::lround(c.after)));
    }
}

// Two open document pages read at one size: pressing a button on one redraws the other, and a
// page let go of its preferences follows no longer.
TEST_F(HarnessViewsTest, OpenDocumentPagesFollowAReadingSizeChosenOnAnother)
{
    const HarnessIndex index = indexWith({{u"plans/a.md"_qs, u"---\nsummary: A plan\n---\n# A\nText.\n"_qs},
                                          {u"plans/b.md"_qs, u"---\nsummary: B plan\n---\n# B\nText.\n"_qs}},
                                         u"c9"_qs);
    // One object shared by both pages, and the channel between them: neither page knows of the
    // other.
    Preferences preferences;
    preferences.setValue(u"harnessReadingSize"_qs, 14.0);
    HarnessDocumentPage first(index, *index.documentAtPath(u"plans/a.md"_qs), QUrl(), {});
    HarnessDocumentPage second(index, *index.documentAtPath(u"plans/b.md"_qs), QUrl(), {});
    first.setPreferences(&preferences);
    second.setPreferences(&preferences);
    first.show();
    second.show();

    first.biggerButton()->click();
    first.biggerButton()->click();
    // Two presses on the first page lead from 14 to 16, and the second page has followed without
    // being touched.
    EXPECT_EQ(second.readingSize(), 16.0);
    EXPECT_EQ(second.body()->reading(), std::optional<double>(16.0));

    // Down to the smallest on the second: the first follows, buttons and all.
    for (int i = 0; i < 6; ++i)
        second.smallerButton()->click();
    // Five of the six presses lead from 16 to 11. The sixth finds the limit and changes nothing.
    EXPECT_EQ(second.readingSize(), 11.0);
    EXPECT_EQ(first.readingSize(), 11.0);
    EXPECT_EQ(first.body()->reading(), std::optional<double>(11.0));
    EXPECT_FALSE(first.smallerButton()->isEnabled());
    EXPECT_TRUE(first.biggerButton()->isEnabled());

    // The stored value gone: back to the default everywhere.
    preferences.remove(u"harnessReadingSize"_qs);
    // Removing the stored value counts as a change too, and both pages go back to their default
    // without being asked.
    EXPECT_EQ(first.readingSize(), 14.0);
    EXPECT_EQ(second.readingSize(), 14.0);

    // Passing null separates the page from the preferences. It keeps the 14 it has, while the
    // first page goes on to 15.
    second.setPreferences(nullptr);
    first.biggerButton()->click();
    EXPECT_EQ(first.readingSize(), 15.0);
    EXPECT_EQ(second.readingSize(), 14.0);
}

// Links in the body: an issue link needs a host, a repository and a number; a document link
// opens the document the index holds; the rest go to the system and never to the issue opener.
TEST_F(HarnessViewsTest, TheDocumentPageSendsEachLinkWhereItBelongs)
{
    // Two documents in different folders, so that a relative link and one from the harness's root
    // can both lead to the second.
    const HarnessIndex index = indexWith({{u"plans/a.md"_qs, u"# A\n"_qs}, {u"requirements/b.md"_qs, u"# B\n"_qs}}, u"c9"_qs);
    struct Case
    {
        QString link;
        std::optional<std::pair<QString, qint64>> issue;
        std::optional<QString> document;
    };
    // The path after the owner must be one repository name and one whole decimal number. A single
    // sign is read with the number, so "+12" is 12 and "-12" stays negative; a second sign, a
    // letter or a hexadecimal form is refused. The twenty digits are more than a qint64 holds,
    // whose largest value is 9223372036854775807, so that link is refused too.
    const QList<Case> cases{
        {u"dovrin-issue://acme/app/12"_qs, std::pair{u"acme/app"_qs, qint64(12)}, std::nullopt},
        {u"dovrin-issue://acme/app"_qs, std::nullopt, std::nullopt},
        {u"dovrin-issue://acme/app/x"_qs, std::nullopt, std::nullopt},
        {u"dovrin-issue:12"_qs, std::nullopt, std::nullopt},
        // One sign in front of the number is part of it; anything else is not a number.
        {u"dovrin-issue://acme/app/+12"_qs, std::pair{u"acme/app"_qs, qint64(12)}, std::nullopt},
        {u"dovrin-issue://acme/app/-12"_qs, std::pair{u"acme/app"_qs, qint64(-12)}, std::nullopt},
        {u"dovrin-issue://acme/app/+"_qs, std::nullopt, std::nullopt},
        {u"dovrin-issue://acme/app/+-12"_qs, std::nullopt, std::nullopt},
        {u"dovrin-issue://acme/app/12a"_qs, std::nullopt, std::nullopt},
        {u"dovrin-issue://acme/app/0x12"_qs, std::nullopt, std::nullopt},
        {u"dovrin-issue://acme/app/99999999999999999999"_qs, std::nullopt, std::nullopt},
        {u"../requirements/b.md"_qs, std::nullopt, u"requirements/b.md"_qs},
        {u"/requirements/b.md"_qs, std::nullopt, u"requirements/b.md"_qs},
        {u"../requirements/missing.md"_qs, std::nullopt, std::nullopt},
        {u"file:///etc/passwd"_qs, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        std::optional<std::pair<QString, qint64>> issue;
        std::optional<DetailSelection> opened;
        // A page of its own for each case, so what one link opened can't be taken for the result
        // of the next.
        HarnessDocumentPage page(index, *index.documentAtPath(u"plans/a.md"_qs), QUrl(),
                                 [&issue](const QString &repo, qint64 number) { issue = std::pair{repo, number}; });
        page.setNavigate([&opened](const DetailSelection &selection) { opened = selection; });
        page.openLink(QUrl(c.link));
        EXPECT_EQ(issue, c.issue);
        // A case that expects no document compares with an empty optional, so a link that wrongly
        // opens a page fails as well.
        EXPECT_EQ(opened, c.document ? std::optional(DetailSelection(HarnessDocumentSelection{*c.document})) : std::nullopt);
    }
}

// The page of a path follows the index: the document while the index holds it, "Not in the
// harness" with the path once it does not.
TEST_F(HarnessViewsTest, TheDocumentHostSaysWhenThePathIsNotInTheHarness)
{
    int made = 0;
    // The host asks this function for a page when the index has the document. It counts the pages
    // made and hands the page to the given parent, which owns it from then on.
    const auto make = [&made](const std::shared_ptr<const HarnessIndex> &index, const HarnessDocument &document, QWidget *parent) {
        ++made;
        return new HarnessDocumentPage(*index, document, QUrl(), {}, parent);
    };
    HarnessDocumentHost missing(*m_store, m_configs, acme, u"plans/nowhere.md"_qs, make);
    EXPECT_EQ(missing.page(), nullptr);
    EXPECT_EQ(missing.panelText(), u"Not in the harness · plans/nowhere.md isn't in the harness as last fetched."_qs);
    // The title travels as a dynamic property of the widget, where code that knows nothing of
    // harness documents can read it.
    EXPECT_EQ(missing.property("selectionTitle").toString(), u"Not in the harness"_qs);
    const auto *missingSymbol = missing.findChild<kit::SymbolView *>(u"panelSymbol"_qs);
    ASSERT_NE(missingSymbol, nullptr);
    EXPECT_EQ(missingSymbol->symbol(), u"doc.questionmark"_qs);

    // The same host class with a path the index does hold: now it has a page and no panel, and its
    // title is the document's heading.
    HarnessDocumentHost shown(*m_store, m_configs, acme, u"plans/2024-05-01-search.md"_qs, make);
    ASSERT_NE(shown.page(), nullptr);
    EXPECT_EQ(shown.objectName(), u"detailPage"_qs);
    EXPECT_EQ(shown.property("selectionTitle").toString(), u"Search"_qs);
    EXPECT_TRUE(shown.panelText().isEmpty());
    EXPECT_EQ(made, 1);
    m_store->reset();
    // The index has gone, so the host gives up the page it had made and turns to the panel. The
    // document on view must not outlive the index that listed it.
    EXPECT_EQ(shown.page(), nullptr);
    EXPECT_EQ(shown.panelText(), u"Not in the harness · plans/2024-05-01-search.md isn't in the harness as last fetched."_qs);
}

// A row's menu on the Harness page and in an issue's section: the editors where they apply,
// then the document on GitHub.
TEST_F(HarnessViewsTest, RowMenusOfferTheDocumentOnGitHub)
{
    // One skill and one plan, both with a summary. The plan also names an issue, so that it turns
    // up in the issue's section at the end.
    write(indexWith({{u"skills/deploy.md"_qs, u"---\nname: deploy\nsummary: Ship it\n---\n# Deploy\n"_qs},
                     {u"plans/a.md"_qs, u"---\nsummary: About it\nissue: acme/app#12\n---\n# Alpha\n"_qs}},
                    u"c7"_qs));
    HarnessStore store(m_auth);
    struct Case
    {
        HarnessKind kind;
        QString path;
        QUrl web;
        QStringList items;
    };
    const QList<Case> cases{
        {HarnessKind::skills, u"skills/deploy.md"_qs, QUrl(u"https://github.com"_qs), {u"Edit Skill"_qs, u"Open on GitHub"_qs}},
        {HarnessKind::plans, u"plans/a.md"_qs, QUrl(u"https://github.com"_qs), {u"Open on GitHub"_qs}},
        {HarnessKind::plans, u"plans/a.md"_qs, QUrl(), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        HarnessPage page(store, m_configs, m_avatars, acme, c.kind, {});
        // The edit callback is set in each case, so the missing "Edit" entry for a plan comes from
        // its kind and not from a missing callback.
        page.setEdit([](const HarnessConfig &, const HarnessDocument &) {});
        // An empty web root means there is no address to open, and the entry for the web goes away
        // with it. For a plan this leaves the menu empty.
        page.setWebRoot(c.web);
        QMenu menu;
        page.fillRowMenu(menu, c.path);
        QStringList items;
        for (const QAction *action : menu.actions())
            items.append(action->text());
        EXPECT_EQ(items, c.items);
    }

    HarnessIssueSection section(store, m_configs, acme, u"acme/app"_qs, 12, false, {}, QUrl(u"https://github.com"_qs));
    ASSERT_EQ(section.rowButtons().size(), 1);
    // In the issue's section the entries hang on the row as actions, not in a menu that is filled
    // on request.
    const QList<QAction *> actions = section.rowButtons().first()->actions();
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions.first()->text(), u"Open on GitHub"_qs);
}

// A row as the table shows it: the title over its summary, the status as a tag with the status
// as written for help, and a menu that opens the document elsewhere before the row's own items.
TEST_F(HarnessViewsTest, ARowShowsItsTitleOverItsSummaryAndItsStatusAsATag)
{
    // The first status has a second part after a semicolon, to see what the tag makes of it. The
    // second plan has no status at all.
    write(indexWith({{u"plans/2025-02-01-a.md"_qs,
                      u"---\nstatus: in-progress; reviewing\nsummary: A long summary\n---\n# Alpha\n"_qs},
                     {u"plans/2025-01-01-b.md"_qs, u"---\nsummary: No status here\n---\n# Beta\n"_qs}},
                    u"c8"_qs));
    HarnessStore store(m_auth);
    HarnessPage page(store, m_configs, m_avatars, acme, HarnessKind::plans, {});
    page.setWebRoot(QUrl(u"https://github.com"_qs));
    QList<DetailSelection> offered;
    // Plays the part of the window, which adds its own entries for opening elsewhere. It also
    // notes the destination it was given for the row.
    page.setAddOpenElsewhere([&offered](QMenu &menu, const DetailSelection &destination) {
        offered.append(destination);
        menu.addAction(u"Open in New Tab"_qs);
        menu.addAction(u"Open in New Window"_qs);
        menu.addSeparator();
    });
    page.resize(1200, 500);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    ASSERT_EQ(page.table()->displayedIDs(), (QList<QString>{u"plans/2025-02-01-a.md"_qs, u"plans/2025-01-01-b.md"_qs}));

    const StatsCell title = page.table()->cell(0, u"title"_qs);
    const auto &titleText = std::get<TextCell>(title.content);
    EXPECT_EQ(titleText.text, u"Alpha"_qs) << "the summary is not on the title's line";
    EXPECT_EQ(titleText.detail, u"A long summary"_qs);
    EXPECT_EQ(title.tooltip, u"plans/2025-02-01-a.md"_qs);

    const StatsCell status = page.table()->cell(0, u"status"_qs);
    const auto &statusText = std::get<TextCell>(status.content);
    EXPECT_TRUE(statusText.pill);
    // The tag takes the part before the semicolon and capitalises it; the hyphen stays, unlike in
    // a plain "in-progress", which reads "In progress". The tooltip has the whole status as
    // written.
    EXPECT_EQ(statusText.text, u"In-progress"_qs);
    EXPECT_EQ(statusText.color, ThemeColor::TextSecondary);
    EXPECT_EQ(status.tooltip, u"in-progress; reviewing"_qs);
    // Without a status there is no tag at all.
    const StatsCell date = page.table()->cell(0, u"date"_qs);
    EXPECT_FALSE(std::get<TextCell>(date.content).text.isEmpty());
    EXPECT_TRUE(std::get<TextCell>(date.content).digits) << "dates line up down the column";
    const StatsCell noStatus = page.table()->cell(1, u"status"_qs);
    const auto &none = std::get<TextCell>(noStatus.content);
    // An empty tag would still draw its rounded shape, so the cell has to be plain as well as
    // empty.
    EXPECT_FALSE(none.pill);
    EXPECT_TRUE(none.text.isEmpty());

    QMenu menu;
    page.table()->fillContextMenu(menu, u"plans/2025-02-01-a.md"_qs);
    QStringList items;
    for (const QAction *action : menu.actions())
        items.append(action->isSeparator() ? u"-"_qs : action->text());
    // The window's entries and their separator come first and the page's own follow, so the order
    // of the two sources is fixed.
    EXPECT_EQ(items, (QStringList{u"Open in New Tab"_qs, u"Open in New Window"_qs, u"-"_qs, u"Open on GitHub"_qs}));
    EXPECT_EQ(offered, QList<DetailSelection>{DetailSelection(HarnessDocumentSelection{u"plans/2025-02-01-a.md"_qs})});
}

// A summary runs onto a second line under its title, and its row grows to hold it; a short one
// keeps the usual height, and a click lands on the row drawn there.
TEST_F(HarnessViewsTest, ARowWithALongSummaryGrowsToTwoLines)
{
    // Longer than two lines even in a wide column, so the text must both wrap and be cut, however
    // the columns are divided at this page width.
    const QString longSummary = u"A summary long enough to need a second line in a title column of three hundred points, "
                                "and more words again so that even a wide column wraps it, and then some more so that "
                                "a third line would be needed, which is cut"_qs;
    write(indexWith({{u"plans/2025-02-01-a.md"_qs, u"---\nsummary: "_qs + longSummary + u"\n---\n# Alpha\n"_qs},
                     {u"plans/2025-01-01-b.md"_qs, u"---\nsummary: Short\n---\n# Beta\n"_qs}},
                    u"c6"_qs));
    HarnessStore store(m_auth);
    std::optional<DetailSelection> opened;
    HarnessPage page(store, m_configs, m_avatars, acme, HarnessKind::plans,
                     [&opened](const DetailSelection &selection) { opened = selection; });
    page.resize(1000, 500);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    StatsTable *table = page.table();
    ASSERT_EQ(table->displayedIDs(), (QList<QString>{u"plans/2025-02-01-a.md"_qs, u"plans/2025-01-01-b.md"_qs}));
    EXPECT_EQ(std::get<TextCell>(table->cell(0, u"title"_qs).content).detailLines, 2);
    const QRect tall = table->rowRect(0);
    const QRect usual = table->rowRect(1);
    // The usual height is pinned as a number, so that the tall row is compared with a known base
    // and a short summary is shown not to raise it.
    EXPECT_EQ(usual.height(), 36);
    EXPECT_GT(tall.height(), usual.height());
    // The bottom of a QRect is its top plus height minus one, so the row beneath begins at bottom
    // + 1. Any other value would mean a gap or an overlap.
    EXPECT_EQ(usual.top(), tall.bottom() + 1) << "the next row starts under the grown one";
    // The room for text is the first column's width less 20 points, and the wrapping is repeated
    // here with the same function the table offers.
    const double width = table->edges().width.at(0) - 20;
    const QStringList lines = StatsTable::detailLines(longSummary, width, 2);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.last().endsWith(u'\u2026')) << "the rest cut at the second line's end";
    EXPECT_EQ(StatsTable::detailLines(u"Short"_qs, width, 2), QStringList{u"Short"_qs});

    // Two points a little above and a little below the border between the rows. A table that
    // assumed rows of equal height would assign the first of them to the next row.
    EXPECT_EQ(table->positionAt(QPoint(40, tall.bottom() - 2)), std::optional<qsizetype>(0));
    EXPECT_EQ(table->positionAt(QPoint(40, usual.top() + 2)), std::optional<qsizetype>(1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(40, usual.center().y()));
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(*opened, DetailSelection(HarnessDocumentSelection{u"plans/2025-01-01-b.md"_qs}));
}

// The document page's own host actions: in a drawer (a close action) "Open as Page", "Open in
// Window" and "Done", Escape closing it; as a page of the stack only "Open in Window".
TEST_F(HarnessViewsTest, TheDocumentPageClosesItselfWhereItsHostCan)
{
    const HarnessIndex index = indexWith({{u"plans/p.md"_qs, u"---\nsummary: S\n---\n# P"_qs}}, u"c9"_qs);
    // A reference into the index, which is declared before both pages and so outlives them.
    const HarnessDocument &document = *index.documentAtPath(u"plans/p.md"_qs);
    QStringList happened;
    {
        // No close action is set on this page. That alone marks it as not being in a drawer, and
        // it has to keep the other two buttons hidden even though a callback for opening as a page
        // is present.
        HarnessDocumentPage page(index, document, QUrl(), [](const QString &, qint64) {});
        page.setOpenInWindow([&happened] { happened.append(u"window"_qs); });
        page.setOpenAsPage([&happened] { happened.append(u"page"_qs); });
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        EXPECT_TRUE(page.openInWindowButton()->isVisible());
        EXPECT_FALSE(page.openAsPageButton()->isVisible()) << "no close action: not in a drawer";
        EXPECT_FALSE(page.doneButton()->isVisible());
        QTest::keyClick(&page, Qt::Key_Escape);
        page.openInWindowButton()->click();
        // The list holds the window alone, so Escape, pressed just before, did nothing here.
        EXPECT_EQ(happened, QStringList{u"window"_qs});
    }
    happened.clear();
    {
        HarnessDocumentPage page(index, document, QUrl(), [](const QString &, qint64) {});
        page.setOpenInWindow([&happened] { happened.append(u"window"_qs); });
        page.setOpenAsPage([&happened] { happened.append(u"page"_qs); });
        // The single difference from the page above. It brings up "Open as Page" and "Done" and
        // gives Escape a meaning.
        page.setClose([&happened] { happened.append(u"close"_qs); });
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        ASSERT_TRUE(page.doneButton()->isVisible());
        EXPECT_EQ(page.doneButton()->toolTip(), u"Close (Esc)"_qs);
        EXPECT_TRUE(page.openAsPageButton()->isVisible());
        // The header's order: … "Open as Page", "Open in Window", "Done".
        EXPECT_LT(page.openAsPageButton()->x(), page.openInWindowButton()->x());
        EXPECT_LT(page.openInWindowButton()->x(), page.doneButton()->x());

        page.doneButton()->click();
        EXPECT_EQ(happened, QStringList{u"close"_qs});
        QTest::keyClick(&page, Qt::Key_Escape);
        // Two closings: the first from the button, the second from the key.
        EXPECT_EQ(happened, (QStringList{u"close"_qs, u"close"_qs}));
        happened.clear();
        page.openAsPageButton()->click();
        EXPECT_EQ(happened, (QStringList{u"close"_qs, u"page"_qs})) << "closed first, then opened as a page";
        happened.clear();
        page.openInWindowButton()->click();
        // Leaving the drawer comes first here as well, so the document isn't left open in two
        // places.
        EXPECT_EQ(happened, (QStringList{u"close"_qs, u"window"_qs}));
    }
}

// In a drawer beside the pages (716 points at 1280) a long title keeps a readable measure: the
// header's five buttons go on a row under it, and come back beside it where there is room.
TEST_F(HarnessViewsTest, TheDocumentHeadersButtonsMakeRoomForALongTitle)
{
    struct Case
    {
        const char *what;
        QString title;
        int width;
        bool beside;
    };
    const QString longTitle = u"Search ranking fails silently when a filter is applied"_qs;
    // The same title is tried at three widths and a short one at the narrow drawer's, so the
    // outcome is seen to depend on the title and the room together and not on either alone.
    const QList<Case> cases{
        {"a long title in a drawer", longTitle, 716, false},
        {"a long title on a wide page", longTitle, 1340, true},
        {"a short title in a drawer", u"Tax"_qs, 716, true},
        {"a long title in a narrow window", longTitle, 520, false},
    };
    for (const Case &c : cases) {
        const HarnessIndex index = indexWith({{u"plans/a.md"_qs, u"---\nsummary: S\n---\n# "_qs + c.title}}, u"c9"_qs);
        HarnessDocumentPage page(index, *index.documentAtPath(u"plans/a.md"_qs), QUrl(), [](const QString &, qint64) {});
        // The header's buttons show once there is something for them to do, so the five callbacks
        // are set to get the full row. Empty functions are enough, as nothing is pressed.
        page.setDraftIssues([] {});
        page.setPlanWithClaude([] {});
        page.setOpenInWindow([] {});
        page.setOpenAsPage([] {});
        page.setClose([] {});
        page.resize(c.width, 700);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page)) << c.what;
        QCoreApplication::processEvents();
        const QLabel *title = page.titleLabel();
        const QWidget *actions = page.headerActions();
        ASSERT_EQ(title->text(), c.title) << c.what;
        // Both rectangles are brought into the page's coordinates, because the title and the
        // buttons may have different parents and their own positions could not be compared.
        const QRect titleAt(title->mapTo(&page, QPoint(0, 0)), title->size());
        const QRect actionsAt(actions->mapTo(&page, QPoint(0, 0)), actions->size());
        const QRect done(page.doneButton()->mapTo(&page, QPoint(0, 0)), page.doneButton()->size());
        EXPECT_TRUE(actionsAt.contains(done)) << c.what << ": Done stands with the other buttons";
        EXPECT_LE(done.right(), c.width) << c.what << ": the buttons stay on the page";
        if (c.beside) {
            EXPECT_EQ(actionsAt.top(), titleAt.top()) << c.what << ": beside the title";
            EXPECT_LT(titleAt.right(), actionsAt.left()) << c.what;
        } else {
            EXPECT_GE(actionsAt.top(), titleAt.bottom()) << c.what << ": under the title";
            // The title is owed its least width, or on a narrow page what the page has less 40
            // points: for the width of 520 that is at most 480.
            EXPECT_GE(title->width(), std::min(HarnessDocumentPage::titleLeastWidth, c.width - 40)) << c.what;
        }
        if (c.title == longTitle) {
            // Two lines with two pixels to spare. A title squeezed into a narrow strip beside the
            // buttons would be much taller.
            EXPECT_LE(title->height(), 2 * title->fontMetrics().lineSpacing() + 2)
                << c.what << ": the title takes two lines at most, not a column of words";
        }
    }
}

// A failed creation says why inside the sheet, which grows to hold the sentence: the buttons stay
// whole under it.
TEST_F(HarnessViewsTest, TheCreationSheetGrowsToShowItsError)
{
    // A loopback port nothing listens on: the request is refused at once.
    quint16 closedPort = 0;
    {
        // The server is there to obtain a free port number and is closed at the end of the block,
        // before the sheet sends anything.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    // Here there is a client, unlike in the tests of refused names, and it points at the closed
    // port. The creation therefore starts and then fails.
    const auto api = [closedPort] {
        GitHubAPI client{u"test-token"_qs};
        client.apiRoot = QUrl(u"http://127.0.0.1:%1/"_qs.arg(closedPort));
        return std::optional<GitHubAPI>(client);
    };
    CreateHarnessSheet sheet(*m_store, m_configs, api, acme, false, std::nullopt, {});
    // Replaces the pauses of the creation by a task that ends at once, so the test doesn't sit
    // through them.
    sheet.setWait([](std::chrono::milliseconds) -> QCoro::Task<> { co_return; });
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    const int before = sheet.height();
    // The rectangle of a widget in the sheet's coordinates, whatever its parent is, so that it can
    // be compared with the sheet and with other widgets.
    const auto whole = [&sheet](const QWidget *widget) {
        return QRect(widget->mapTo(&sheet, QPoint(0, 0)), widget->size());
    };
    ASSERT_TRUE(sheet.rect().contains(whole(sheet.createButton())));

    sheet.createButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.isCreating(); }, 10000));
    ASSERT_FALSE(sheet.errorText().isEmpty());
    // Showing the message has posted a request for a new layout. It is delivered here so that the
    // sizes below are the final ones.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_TRUE(sheet.isVisible()) << "the sheet stays open to say why";
    EXPECT_GT(sheet.height(), before);
    // A starting value that is never null; the loop replaces it with the visible label that
    // carries the message, and the assertion after it makes sure of that.
    auto *error = sheet.findChildren<QLabel *>().last();
    for (QLabel *label : sheet.findChildren<QLabel *>())
        if (label->isVisible() && label->text() == sheet.errorText())
            error = label;
    ASSERT_EQ(error->text(), sheet.errorText());
    // A wrapped label needs more height the narrower it is. heightForWidth gives what this
    // sentence takes at the width it got, and less would cut off lines.
    EXPECT_GE(error->height(), error->heightForWidth(error->width())) << "the sentence is not squeezed";
    EXPECT_TRUE(sheet.rect().contains(whole(sheet.createButton()))) << "the buttons are not pushed out";
    EXPECT_LE(whole(error).bottom(), whole(sheet.createButton()).top());
}

// The branch picker of each harness shows its whole label in the settings, the default choice
// and a branch of the harness's own alike.
TEST_F(HarnessViewsTest, TheBranchPickersShowTheirWholeLabel)
{
    // The second harness gets a long branch name, while the first has none set and shows the
    // default choice. The pickers thus have a short and a long label.
    harnesssettings::addHarness(m_configs, acme, u"acme/ops"_qs);
    harnesssettings::updateHarness(m_configs, acme, u"acme/ops"_qs, [](HarnessConfig &c) { c.branch = u"release/2026-q4-hotfixes"_qs; });
    HarnessSettingsSection section(m_configs, *m_store, acme);
    // The settings window's text, whose letters' widths are fractions of a pixel.
    section.setFont(theme::font(TextStyle::Body));
    section.resize(700, 600);
    section.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&section));
    // The pickers take their final widths when the posted layout requests are handled; before that
    // the shown label could still be a shortened one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    ASSERT_EQ(section.rowParts().size(), 2);
    for (const HarnessSettingsSection::RowParts &parts : section.rowParts()) {
        SCOPED_TRACE(parts.branch->label().toStdString());
        // shownLabel() is the text after any cutting, so the two are equal just when the label has
        // found enough room.
        EXPECT_EQ(parts.branch->shownLabel(), parts.branch->label());
    }
    EXPECT_EQ(section.rowParts()[1].branch->label(), u"release/2026-q4-hotfixes"_qs);

    // Drawn again while on screen (a branch picked), the new pickers show theirs as well.
    harnesssettings::updateHarness(m_configs, acme, u"acme/harness"_qs, [](HarnessConfig &c) { c.branch = u"integration/nightly-builds"_qs; });
    // Both kinds of pending work are finished again: the rows are rebuilt for the changed branch
    // and then laid out on a section that is already visible.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The parts are fetched anew, because the pickers from before the change have been replaced.
    ASSERT_EQ(section.rowParts().size(), 2);
    EXPECT_EQ(section.rowParts()[0].branch->label(), u"integration/nightly-builds"_qs);
    for (const HarnessSettingsSection::RowParts &parts : section.rowParts()) {
        SCOPED_TRACE(parts.branch->label().toStdString());
        EXPECT_EQ(parts.branch->shownLabel(), parts.branch->label());
    }
}

} // namespace
