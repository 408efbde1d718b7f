/*
 * Exercises the organisation switcher, the footer, the sidebar and the top-level page registry by
 * building the real widgets over in-memory data and checking what they list, report and draw. The
 * fixture writes a remembered organisation list into the preferences before it builds the stores,
 * so that order matters for whatever reads them afterwards. Sidebar tests put a workload, boards
 * or agent rows into a fake source, announce a change, and then look at the result through model
 * indexes, menus, signal spies, grabbed images or recorded painting. The read counter of the fake
 * source shows when the sidebar worked its rows out again. Tests that depend on painting or layout
 * show the widget and wait for it to be exposed before they measure.
 */
#include "app/OrgSidebar.h"
#include "shell/Pages.h"
#include "app/PageTable.h"
#include "boards/BoardItems.h"
#include "workload/PeopleItems.h"
#include "issues/IssueLists.h"
#include "support/FeatureSlices.h"
#include "support/UnreadableTeamFiles.h"
#include "app/OrgSwitcher.h"
#include "app/SidebarFooter.h"
#include "app/TopLevelPages.h"
#include "ui/Avatar.h"
#include "ui/AvatarCache.h"
#include "ui/Kit.h"

#include "foundation/Json.h"
#include "github/AuthStore.h"
#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "platform/Preferences.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "storage/SyncActivity.h"
#include "storage/SyncFooter.h"
#include "storage/SyncRefresh.h"
#include "storage/UserDatabase.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QKeySequence>

#include "support/PaintRecorder.h"
#include "support/StubServer.h"

#include <QBoxLayout>
#include <QBuffer>
#include <QLabel>
#include <QScrollBar>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>
#include <QFontMetrics>
#include <QTest>
#include <QStyleOption>
#include <QToolButton>
#include <QTreeView>

namespace {

// Derives the id from the login, so org("acme") has the id "id-acme". Without a name the
// organisation keeps an empty optional, and the interface then shows its login, which is why
// "beta" appears in lower case in the expected menus.
Organisation org(const char *login, std::optional<QString> name = std::nullopt)
{
    Organisation o;
    o.login = QString::fromLatin1(login);
    o.id = QStringLiteral("id-") + o.login;
    o.name = std::move(name);
    return o;
}

//! The visible texts of a menu, sections and dividers written as "[title]" and "-".
QStringList texts(QMenu *menu)
{
    QStringList out;
    for (QAction *action : menu->actions()) {
        // QMenu keeps a section title as a separator action that carries text, so the separator
        // test has to come first. A section "Personal" becomes "[Personal]", a bare divider
        // becomes "-", and a normal entry "Acme" stays as it is.
        if (action->isSeparator())
            out.append(action->text().isEmpty() ? QStringLiteral("-") : u'[' + action->text() + u']');
        else
            out.append(action->text());
    }
    return out;
}

// Returns the first action whose text matches exactly, or null. It looks at this menu alone, so an
// entry of a submenu is found by passing that submenu. Names are compared with their menu escapes
// still in them.
QAction *action(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

//! A workload source for one organisation.
class FakeSources final : public SidebarSources
{
public:
    // Handed out for "acme" alone; other organisations get nothing. An empty value stands for a
    // workload that is not there, which differs from a present workload without people.
    std::optional<SidebarWorkload> workloadValue;
    // The organisations whose boards were asked for, in the order of the calls, so that a repeated
    // load would show as a second entry.
    QStringList boardLoads;
    // Counts the calls of workload(). Tests take a baseline after setup and compare differences,
    // so they don't depend on how many reads building the sidebar takes.
    int reads = 0;

    std::optional<SidebarWorkload> workload(const QString &org) const override
    {
        // The interface declares the read const, so the counter is written through a cast. That is
        // defined behaviour because the tests create their sources as non-const objects.
        ++const_cast<FakeSources *>(this)->reads;
        return org == u"acme" ? workloadValue : std::nullopt;
    }
    int inboxAttention(const QString &, const QString &) const override { return 0; }
    std::optional<int> notOnBoardCount(const QString &) const override { return 4; }
    QList<SidebarBoard> boards(const QString &) const override { return boardsValue; }
    // Records the request and nothing more: no change is announced, so a test decides by itself
    // when the sidebar hears of new data.
    void loadBoards(const QString &org) override { boardLoads.append(org); }
    int harnessCount(const QString &, HarnessKind) const override { return 0; }
    int waitingOnYou(const QString &) const override { return 0; }
    QList<SidebarRow> agentRows(const QString &) const override { return agents; }

    // Tells listeners that the data of an organisation changed. Set the new values first, because
    // the sidebar reads its sources in answer to this signal unless it is being held.
    void announce(const QString &org) { Q_EMIT changed(org); }

    // Rows for the agents' section, empty by default. Tests fill it before they build the sidebar.
    QList<SidebarRow> agents;
    // One board with id 7 unless a test replaces the list, so boarditems::item(7) finds the row
    // "Roadmap".
    QList<SidebarBoard> boardsValue{{7, QStringLiteral("Roadmap")}};
};

class SidebarViewsTest : public testing::Test
{
protected:
    SidebarViewsTest()
    {
        // The organisation list as a previous run remembered it: no request is needed.
        QList<Organisation> remembered{OrgStore::personalEntry(Viewer{QStringLiteral("mara"), QStringLiteral("Mara"),
                                                                      std::nullopt}),
                                       org("acme", QStringLiteral("Acme")), org("beta")};
        // Has to be written before the OrgStore below is made, since the store takes its
        // remembered organisations from this key. A test that needs another list writes the key
        // again and makes a store of its own.
        m_preferences.setValue(OrgStore::orgsKey, json::encode(remembered));
        // The three stores are pointers because they can only be made in this body, after the
        // preferences hold the list. The database comes first, as the other two take a reference
        // to it.
        m_database = std::make_unique<UserDatabase>(m_preferences);
        m_configs = std::make_unique<OrgConfigStore>(*m_database, m_preferences);
        // Registers the slices of the features, among them the saved field views that later tests
        // read and write through this store.
        m_configs->addSlices(registerFeatureSlices);
        m_orgs = std::make_unique<OrgStore>(m_auth, m_activity, *m_database, m_preferences, m_accounts);
    }

    //! A sidebar of acme whose workload is `workload`, shown 260 by 400 (wait for it to be exposed).
    //! `server` answers every request with a small square of `color`.
    static void servePictures(StubServer &server, const QColor &color)
    {
        QImage square(8, 8, QImage::Format_ARGB32);
        // A single flat colour lets a test recognise the picture from one pixel, whatever size it
        // was scaled to.
        square.fill(color);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // A fatal assertion leaves only this helper, not the test that called it, and is allowed
        // here because the helper returns void. On failure no responder is set.
        ASSERT_TRUE(square.save(&buffer, "PNG"));
        // The bytes are captured by value because the responder is called after this function has
        // returned and its local array is gone.
        server.setResponder([png](const StubServer::Request &) {
            return StubServer::Reply{200, {{"Content-Type", "image/png"}}, png};
        });
    }

    // Makes a sidebar, chooses acme, sizes it and shows it, in that order, so the organisation and
    // the size are in place before the first paint. The sidebar refers to `sources`, so the caller
    // keeps them alive for as long as the sidebar is used.
    std::unique_ptr<OrgSidebar> showSidebar(FakeSources &sources, const std::optional<SidebarWorkload> &workload,
                                            QSize size = QSize(260, 400))
    {
        // Passing no workload leaves the one already in the sources alone, rather than clearing
        // it.
        if (workload)
            sources.workloadValue = workload;
        auto sidebar = std::make_unique<OrgSidebar>(*m_orgs, *m_configs, m_auth, m_activity, m_refresh, sources,
                                                    m_avatars, m_preferences);
        sidebar->setSelectedOrg(QStringLiteral("acme"));
        sidebar->resize(size);
        sidebar->show();
        return sidebar;
    }

    // Declared first because the members below take a reference to it in their initialisers.
    // Members are destroyed in reverse order, so the stores at the end go before the preferences,
    // accounts and activity they refer to.
    Preferences m_preferences;
    AuthStore m_auth { m_preferences };
    AvatarCache m_avatars;
    SyncActivity m_activity;
    PersonalAccounts m_accounts { m_preferences };
    ManualRefresh m_refresh;
    // The preferences of the test's own folder (DOVRIN_CONFIG_DIR), without a process-wide object.
    std::unique_ptr<UserDatabase> m_database;
    std::unique_ptr<OrgConfigStore> m_configs;
    std::unique_ptr<OrgStore> m_orgs;
};

} // namespace

// --- The organisation switcher ------------------------------------------------------------------

TEST_F(SidebarViewsTest, AnAmpersandInAnOrganisationsNameShowsInTheSwitchersMenuAndMakesNoShortcut)
{
    // The fixture's store was built from the earlier list, so this test writes its own list and
    // then makes a second store that reads it.
    m_preferences.setValue(OrgStore::orgsKey, json::encode(QList<Organisation>{org("acme", QStringLiteral("R&D"))}));
    OrgStore orgs(m_auth, m_activity, *m_database, m_preferences, m_accounts);
    OrgSwitcher switcher(orgs, *m_configs, m_avatars);
    // What a menu draws: each "&&" as "&", a lone "&" as the mark of the letter after it.
    const auto shown = [&switcher] {
        QStringList out;
        // iconText() gives the label with its mnemonic marks resolved: "R&&D" comes out as "R&D",
        // while an unescaped "R&D" would come out as "RD" and fail the check below.
        for (const QAction *item : switcher.menu()->actions()) {
            if (item->isSeparator())
                continue;
            // An unescaped "R&D" would yield Alt+D here, so an empty sequence proves that the
            // ampersand was escaped.
            EXPECT_TRUE(QKeySequence::mnemonic(item->text()).isEmpty()) << item->text().toStdString();
            out.append(item->iconText());
        }
        return out;
    };
    ASSERT_TRUE(shown().contains(QStringLiteral("R&D"))) << texts(switcher.menu()).join(u'|').toStdString();
    for (QAction *item : switcher.menu()->actions())
        if (item->iconText() == u"R&D")
            item->trigger();
    // With an organisation chosen, the menu gains entries that put its name inside a longer text.
    // The name has to be escaped there too, not just in the list of organisations.
    const QStringList chosen = shown();
    EXPECT_TRUE(chosen.contains(QStringLiteral("Star R&D"))) << chosen.join(u'|').toStdString();
    EXPECT_TRUE(chosen.contains(QStringLiteral("Open R&D on GitHub"))) << chosen.join(u'|').toStdString();
}

TEST_F(SidebarViewsTest, SwitcherListsThePersonalAccountFirstAndMovesStarredOrganisations)
{
    // Uses the remembered list of the fixture: the personal account of mara, Acme with a name, and
    // beta without one.
    OrgSwitcher switcher(*m_orgs, *m_configs, m_avatars);
    EXPECT_EQ(switcher.title(), QStringLiteral("Choose Organisation"));
    // Nothing chosen: the picker, a divider and the reload only.
    EXPECT_EQ(texts(switcher.menu()),
              (QStringList{"[Personal]", "Mara (mara)", "[Organisations]", "Acme", "beta", "-", "Reload Accounts"}));

    QSignalSpy chosen(&switcher, &OrgSwitcher::orgChosen);
    // Menu entries are looked up again by text before each use, since a choice changes what the
    // menu holds.
    action(switcher.menu(), QStringLiteral("Acme"))->trigger();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), QStringLiteral("acme"));
    EXPECT_EQ(switcher.title(), QStringLiteral("Acme"));
    EXPECT_TRUE(action(switcher.menu(), QStringLiteral("Acme"))->isChecked());
    // Skips the five picker entries, which are "[Personal]", "Mara (mara)", "[Organisations]",
    // "Acme" and "beta", so that the comparison starts at the divider. The star and the link stand
    // between that divider and the reload.
    EXPECT_EQ(texts(switcher.menu()).mid(5), (QStringList{"-", "Star Acme", "Open Acme on GitHub", "Reload Accounts"}));

    action(switcher.menu(), QStringLiteral("Star Acme"))->trigger();
    EXPECT_TRUE(m_orgs->starred().contains(QStringLiteral("acme")));
    // Starring moves Acme out of the general list into a section above the personal account. The
    // remaining section is then titled "Other Organisations", and the star entry turns into its
    // opposite.
    EXPECT_EQ(texts(switcher.menu()),
              (QStringList{"[Starred]", "Acme", "[Personal]", "Mara (mara)", "[Other Organisations]", "beta", "-",
                           "Unstar Acme", "Open Acme on GitHub", "Reload Accounts"}));

    QList<QUrl> opened;
    // Replaces the way links are opened, so the test collects the address and no browser starts.
    switcher.setOpenUrl([&](const QUrl &url) { opened.append(url); });
    action(switcher.menu(), QStringLiteral("Open Acme on GitHub"))->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].path() == u"/acme") << opened[0].toString().toStdString();
}

// The building stands in for the organisation's picture only while none is chosen, drawn as it
// always was; a switcher that opens with its organisation never draws it.
TEST_F(SidebarViewsTest, SwitchersBuildingShowsOnlyWhileNoOrganisationIsChosen)
{
    // The expected picture is made from the same symbol, colour and size that the switcher is
    // meant to use, so the images can be compared pixel by pixel instead of against a stored file.
    const QImage building =
        Symbols::icon(u"building.2", theme::color(ThemeColor::TextSecondary)).pixmap(20, 20).toImage();
    ASSERT_FALSE(building.isNull());

    OrgSwitcher none(*m_orgs, *m_configs, m_avatars);
    none.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&none));
    const auto *noneSymbol = none.findChild<QLabel *>(QStringLiteral("orgSymbol"));
    ASSERT_NE(noneSymbol, nullptr);
    EXPECT_TRUE(noneSymbol->isVisible());
    EXPECT_EQ(noneSymbol->pixmap().toImage(), building);

    OrgSwitcher chosen(*m_orgs, *m_configs, m_avatars);
    // The organisation is chosen before the first show. That is the case in which the building
    // must not appear even for a moment, and the empty pixmap checked below shows that it was not
    // prepared either.
    chosen.setSelectedOrg(QStringLiteral("acme"));
    ASSERT_EQ(chosen.title(), QStringLiteral("Acme"));
    chosen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chosen));
    const auto *chosenSymbol = chosen.findChild<QLabel *>(QStringLiteral("orgSymbol"));
    ASSERT_NE(chosenSymbol, nullptr);
    EXPECT_FALSE(chosenSymbol->isVisible());
    EXPECT_TRUE(chosenSymbol->pixmap().isNull());
    // Its organisation gone, the building shows in the same place as in a switcher that never had one.
    chosen.setSelectedOrg(QString());
    // Lets the pending layout run, because the geometry compared below is settled by the layout
    // and not by the call that changed the organisation.
    QCoreApplication::processEvents();
    EXPECT_TRUE(chosenSymbol->isVisible());
    EXPECT_EQ(chosenSymbol->pixmap().toImage(), building);
    // The switcher that never had an organisation serves as the reference for the position, so no
    // coordinates are written into the test.
    EXPECT_EQ(chosenSymbol->geometry(), noneSymbol->geometry());
}

TEST_F(SidebarViewsTest, SwitcherIsDrivenByTheKeyboard)
{
    OrgSwitcher switcher(*m_orgs, *m_configs, m_avatars);
    switcher.resize(240, 40);
    switcher.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&switcher));
    // Created before any key is sent, so that the report of the choice cannot be missed.
    QSignalSpy chosen(&switcher, &OrgSwitcher::orgChosen);

    switcher.setFocus();
    QTest::keyClick(&switcher, Qt::Key_Space);
    QMenu *menu = switcher.menu();
    // The menu may open through the event loop, so the test waits up to five seconds for it before
    // it sends keys to it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 5000));
    // The first choice is the personal account, the second the first organisation.
    QTest::keyClick(menu, Qt::Key_Down);
    // Section titles are separators and are passed over by the arrow keys. Two presses therefore
    // go from "Mara (mara)" to "Acme", although "[Organisations]" lies between them.
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chosen.size() == 1; }, 5000));
    EXPECT_EQ(chosen.at(0).at(0).toString(), QStringLiteral("acme"));
    EXPECT_FALSE(menu->isVisible());
}

TEST_F(SidebarViewsTest, SwitcherFocusesOnARepositoryProject)
{
    OrgSwitcher switcher(*m_orgs, *m_configs, m_avatars);
    switcher.setSelectedOrg(QStringLiteral("beta"));
    // Without a repository project there is nothing to focus on, so the entry is absent rather
    // than disabled.
    EXPECT_EQ(action(switcher.menu(), QStringLiteral("Focus")), nullptr);

    const QUuid mobile = m_configs->addRepoProject(QStringLiteral("beta"));
    m_configs->renameRepoProject(QStringLiteral("beta"), mobile, QStringLiteral("Mobile"));
    // A second project that is never renamed, which keeps its default name "New project" and shows
    // that the submenu lists projects without a name of their own choosing.
    m_configs->addRepoProject(QStringLiteral("beta"));
    QAction *focus = action(switcher.menu(), QStringLiteral("Focus"));
    ASSERT_NE(focus, nullptr);
    ASSERT_NE(focus->menu(), nullptr);
    EXPECT_EQ(texts(focus->menu()), (QStringList{"All Repositories", "-", "Mobile", "New project"}));
    EXPECT_TRUE(action(focus->menu(), QStringLiteral("All Repositories"))->isChecked());
    // A divider comes before the picker.
    const QStringList items = texts(switcher.menu());
    // The position is taken relative to "Focus", so the check holds wherever the entry stands in
    // the menu.
    EXPECT_EQ(items.at(items.indexOf(QStringLiteral("Focus")) - 1), QStringLiteral("-"));

    action(focus->menu(), QStringLiteral("Mobile"))->trigger();
    EXPECT_EQ(m_configs->focus().value(QStringLiteral("beta")), mobile);
    EXPECT_EQ(switcher.focusLine(), QStringLiteral("Focused on Mobile"));
    // The entry is fetched anew, because the change of focus may have rebuilt the menu and the
    // earlier pointer must not be relied on.
    focus = action(switcher.menu(), QStringLiteral("Focus"));
    EXPECT_TRUE(action(focus->menu(), QStringLiteral("Mobile"))->isChecked());

    action(focus->menu(), QStringLiteral("All Repositories"))->trigger();
    // Choosing all repositories removes the organisation from the focus map. No entry means no
    // focus, so there is no special id to compare with.
    EXPECT_FALSE(m_configs->focus().contains(QStringLiteral("beta")));
    EXPECT_EQ(switcher.focusLine(), QString());
}

TEST_F(SidebarViewsTest, ALongFocusedProjectIsCutToTheSwitchersRoom)
{
    OrgSwitcher switcher(*m_orgs, *m_configs, m_avatars);
    switcher.setSelectedOrg(QStringLiteral("beta"));
    const QUuid project = m_configs->addRepoProject(QStringLiteral("beta"));
    const QString longName = QStringLiteral("Payments, invoicing and the customer billing portal rebuild");
    m_configs->renameRepoProject(QStringLiteral("beta"), project, longName);
    // The focus is set in the store rather than through the menu, so this also shows that the
    // switcher takes over a change made elsewhere.
    m_configs->setFocus(project, QStringLiteral("beta"));
    switcher.resize(240, 48);
    switcher.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&switcher));

    // The minimum size hint is what would push the sidebar wider. The label has to report a small
    // minimum of its own instead of the width of its full text.
    EXPECT_LE(switcher.minimumSizeHint().width(), 240) << "the project's name does not widen the sidebar";
    auto *line = switcher.findChild<kit::Label *>(QStringLiteral("focusLine"));
    ASSERT_NE(line, nullptr);
    // isVisibleTo() asks whether the line would show together with the switcher, independent of
    // whether the window itself is on screen.
    EXPECT_TRUE(line->isVisibleTo(&switcher));
    EXPECT_LE(line->width(), 240);
    EXPECT_TRUE(line->text().contains(u'…'));
    EXPECT_EQ(line->toolTip(), QStringLiteral("Focused on ") + longName) << "the whole line on hover";
}

// --- The footer ---------------------------------------------------------------------------------

TEST_F(SidebarViewsTest, FooterGearOpensTheSettingsPageAndAccountMenuFollowsTheUser)
{
    SidebarFooter footer(*m_orgs, *m_configs, m_auth, m_avatars);
    // An organisation that is not in the list: no gear.
    footer.setSelectedOrg(QStringLiteral("gone"));
    // The footer is never shown in this test, so isVisible() would be false for its children in
    // either case. isHidden() tells whether the button itself was hidden, which is the thing under
    // test.
    EXPECT_TRUE(footer.settingsButton()->isHidden());
    EXPECT_EQ(footer.switcher()->title(), QStringLiteral("Choose Organisation"));

    footer.setSelectedOrg(QStringLiteral("beta"));
    EXPECT_FALSE(footer.settingsButton()->isHidden());
    EXPECT_EQ(footer.settingsButton()->toolTip(), QStringLiteral("beta settings"));
    // Choosing an organisation makes the gear available but does not select the settings page.
    EXPECT_FALSE(footer.isSettingsShowing());

    QSignalSpy selections(&footer, &SidebarFooter::selectionChanged);
    footer.settingsButton()->click();
    ASSERT_EQ(selections.size(), 1);
    // The gear reports an ordinary sidebar item for the settings page, so a listener handles it
    // like a chosen row.
    EXPECT_EQ(selections.at(0).at(0).value<SidebarItem>(), SidebarItem::forPage(pageids::settings));
    EXPECT_TRUE(footer.isSettingsShowing());
    // A selection set from outside updates the state of the gear. Once another page is selected,
    // the settings no longer count as showing.
    footer.setSelection(SidebarItem::forPage(pageids::inbox));
    EXPECT_FALSE(footer.isSettingsShowing());

    // The account menu only with a known user; the name line falls back to the login.
    EXPECT_TRUE(footer.accountButton()->isHidden());
    // No name is given, so the tooltip and the first line of the menu fall back to "mara". Saving
    // the viewer again with a name, further down, changes that line to "Mara K" in the same
    // footer.
    m_auth.saveViewer(Viewer{QStringLiteral("mara"), std::nullopt, std::nullopt});
    EXPECT_FALSE(footer.accountButton()->isHidden());
    EXPECT_EQ(footer.accountButton()->toolTip(), QStringLiteral("mara"));
    EXPECT_EQ(texts(footer.accountMenu()), (QStringList{"mara", "-", "Settings", "Sign Out"}));
    m_auth.saveViewer(Viewer{QStringLiteral("mara"), QStringLiteral("Mara K"), std::nullopt});
    EXPECT_EQ(texts(footer.accountMenu()).first(), QStringLiteral("Mara K"));

    QSignalSpy settingsWindow(&footer, &SidebarFooter::settingsWindowRequested);
    action(footer.accountMenu(), QStringLiteral("Settings"))->trigger();
    // The settings of the account menu are asked for through a signal of their own, apart from the
    // settings page of the organisation that the gear selects.
    EXPECT_EQ(settingsWindow.size(), 1);

    // Choosing an organisation in the switcher reports it.
    QSignalSpy orgs(&footer, &SidebarFooter::selectedOrgChanged);
    action(footer.switcher()->menu(), QStringLiteral("Acme"))->trigger();
    ASSERT_EQ(orgs.size(), 1);
    EXPECT_EQ(orgs.at(0).at(0).toString(), QStringLiteral("acme"));
    // The footer moves itself to the organisation chosen in its switcher as well as reporting it,
    // so the tooltip of the gear already names Acme.
    EXPECT_EQ(footer.settingsButton()->toolTip(), QStringLiteral("Acme settings"));
}

TEST_F(SidebarViewsTest, GearOffersToOpenTheSettingsElsewhere)
{
    SidebarFooter footer(*m_orgs, *m_configs, m_auth, m_avatars);
    footer.setSelectedOrg(QStringLiteral("acme"));
    // The menu is made for the caller, who owns it. It is empty while no action for opening
    // elsewhere is set, instead of holding entries that do nothing.
    std::unique_ptr<QMenu> none(footer.settingsContextMenu());
    EXPECT_TRUE(none->actions().isEmpty());

    QList<std::pair<SidebarItem, OpenPlacement>> opened;
    OpenElsewhereAction elsewhere;
    elsewhere.openSidebar = [&](const SidebarItem &item, OpenPlacement placement) { opened.append({item, placement}); };
    footer.setOpenElsewhere(elsewhere);
    std::unique_ptr<QMenu> menu(footer.settingsContextMenu());
    action(menu.get(), QStringLiteral("Open in New Window"))->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].first, SidebarItem::forPage(pageids::settings));
    EXPECT_EQ(opened[0].second, OpenPlacement::Window);
    // Opening the settings in another window leaves the selection of this footer alone.
    EXPECT_FALSE(footer.isSettingsShowing());
}

// --- The sidebar --------------------------------------------------------------------------------

TEST_F(SidebarViewsTest, SidebarListsTheOrganisationAndReportsTheChosenRow)
{
    FakeSources sources;
    OrgSidebar sidebar(*m_orgs, *m_configs, m_auth, m_activity, m_refresh, sources, m_avatars, m_preferences);
    // No organisation: no sections, no sync footer.
    EXPECT_TRUE(sidebar.rows().isEmpty());
    EXPECT_EQ(sidebar.syncFooter(), nullptr);

    sidebar.setSelectedOrg(QStringLiteral("acme"));
    // Choosing the organisation asks for its boards exactly once.
    EXPECT_EQ(sources.boardLoads, QStringList{"acme"});
    ASSERT_NE(sidebar.syncFooter(), nullptr);
    EXPECT_EQ(sidebar.syncFooter()->org(), QStringLiteral("acme"));
    EXPECT_EQ(sidebar.footer()->switcher()->title(), QStringLiteral("Acme"));
    EXPECT_EQ(sidebar.rows().size(), 8);

    // Rows are worked out when an input changes, not when the list is drawn.
    sidebar.resize(260, 600);
    sidebar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));
    // The baseline is taken after the window is exposed, so reads made while setting up and
    // showing do not count.
    const int reads = sources.reads;
    // repaint() draws at once rather than through the event loop, so the next line already sees
    // whatever reading the drawing would have caused.
    sidebar.list()->viewport()->repaint();
    EXPECT_EQ(sources.reads, reads);

    SidebarWorkload workload;
    // The first of the four numbers is the person's pull requests, which the row's tooltip spells
    // out as "1 PR" below.
    workload.people = {SidebarPersonLoad{Person{QStringLiteral("lee"), std::nullopt, std::nullopt}, 1, 0, 0, 0}};
    workload.openPullRequests = 1;
    sources.workloadValue = workload;
    sources.announce(QStringLiteral("acme"));
    // One announcement leads to exactly one read of the workload, however many rows depend on it.
    EXPECT_EQ(sources.reads, reads + 1);
    const QModelIndex prs = sidebar.indexOf(SidebarItem::forPage(pageids::pullRequests));
    ASSERT_TRUE(prs.isValid());
    // Column 0 holds the title and column 1 the count, so a count is reached through the sibling
    // index of its row.
    EXPECT_EQ(prs.siblingAtColumn(1).data().toString(), QStringLiteral("1"));
    EXPECT_EQ(sidebar.indexOf(boarditems::item(7)).data().toString(), QStringLiteral("Roadmap"));

    QSignalSpy chosen(&sidebar, &OrgSidebar::selectionChanged);
    const QModelIndex person = sidebar.indexOf(peopleitems::person(QStringLiteral("lee")));
    ASSERT_TRUE(person.isValid());
    EXPECT_EQ(person.data(Qt::ToolTipRole).toString(), QStringLiteral("1 PR"));
    // Making a row current in the list is how a user chooses it, so it has to report the item once
    // and update the selection.
    sidebar.list()->setCurrentIndex(person);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.at(0).at(0).value<SidebarItem>(), peopleitems::person(QStringLiteral("lee")));
    EXPECT_EQ(sidebar.selection(), peopleitems::person(QStringLiteral("lee")));

    // A section header is no selection.
    sidebar.list()->setCurrentIndex(sidebar.list()->model()->index(3, 0));
    EXPECT_EQ(chosen.size(), 1);

    // A right click opens a row's menu and leaves the selection where it was.
    sidebar.setSelection(peopleitems::person(QStringLiteral("lee")));
    const QRect pulls = sidebar.list()->visualRect(prs);
    ASSERT_TRUE(pulls.isValid());
    // Sent to the viewport, since that is the widget that receives the mouse events of an item
    // view and whose coordinates visualRect() uses.
    QTest::mouseClick(sidebar.list()->viewport(), Qt::RightButton, {}, pulls.center());
    EXPECT_EQ(chosen.size(), 1) << "nothing is chosen";
    EXPECT_EQ(sidebar.selection(), peopleitems::person(QStringLiteral("lee")));
    EXPECT_EQ(sidebar.list()->currentIndex(), person);
    // Closes the menu left open by the right click. The loop asks again after each close, because
    // a popup may lie beneath the one just closed.
    for (QWidget *popup = QApplication::activePopupWidget(); popup; popup = QApplication::activePopupWidget())
        popup->close();

    // The window handing a selection back marks its row without reporting it.
    sidebar.setSelection(SidebarItem::forPage(pageids::inbox));
    // setSelection() moves the mark in the list without a report; otherwise the window that set
    // the selection would be told of its own choice.
    EXPECT_EQ(sidebar.list()->currentIndex(), sidebar.indexOf(SidebarItem::forPage(pageids::inbox)));
    EXPECT_EQ(chosen.size(), 1);

    // The gear goes through the same report.
    sidebar.footer()->settingsButton()->click();
    EXPECT_EQ(chosen.last().at(0).value<SidebarItem>(), SidebarItem::forPage(pageids::settings));
}

TEST_F(SidebarViewsTest, LettersTypedOnTheListMarkTheirRowAtOnceAndOpenItWhenTheyPause)
{
    FakeSources sources;
    OrgSidebar sidebar(*m_orgs, *m_configs, m_auth, m_activity, m_refresh, sources, m_avatars, m_preferences);
    sidebar.setSelectedOrg(QStringLiteral("acme"));
    sidebar.resize(260, 600);
    sidebar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));
    // Two rows on screen whose titles begin with the same letter: from the first row, the first
    // letter finds the first of them, the second letter the other.
    QList<QModelIndex> shown;
    QStringList titles;
    // Walks the rows as they are laid out on screen, so rows in closed groups are passed over.
    // Headers have no tag and cannot be opened, and a title of one character could not be told
    // apart by its second letter.
    for (QModelIndex at = sidebar.list()->model()->index(0, 0); at.isValid(); at = sidebar.list()->indexBelow(at))
        if (const SidebarRow *row = sidebar.rowAt(at); row && row->tag && at.data().toString().size() > 1) {
            shown.append(at);
            titles.append(at.data().toString());
        }
    QModelIndex onTheWay, typed;
    // Searches for the pair instead of naming rows, so a new page does not break the test. With
    // the titles Inbox, Pulls and Projects, a = 1 and b = 2 share the "p" and differ in the second
    // letter, so "p" should reach Pulls and "pr" should reach Projects. It starts at 1 because row
    // 0 is the starting point of the typing.
    for (qsizetype a = 1; a < shown.size() && !typed.isValid(); ++a)
        for (qsizetype b = a + 1; b < shown.size(); ++b)
            if (titles.at(b).front().toLower() == titles.at(a).front().toLower()
                && titles.at(b).at(1).toLower() != titles.at(a).at(1).toLower()) {
                // Nothing before them may begin with the letters.
                const bool firstOfLetter = std::none_of(titles.begin(), titles.begin() + a, [&](const QString &t) {
                    return t.front().toLower() == titles.at(a).front().toLower();
                });
                // The second condition also covers the rows between the two, since one of those
                // could begin with both letters and be found before the wanted row.
                const bool firstOfBoth = std::none_of(titles.begin(), titles.begin() + b, [&](const QString &t) {
                    return t.left(2).toLower() == titles.at(b).left(2).toLower();
                });
                if (firstOfLetter && firstOfBoth) {
                    onTheWay = shown.at(a);
                    typed = shown.at(b);
                    break;
                }
            }
    ASSERT_TRUE(typed.isValid()) << qPrintable(titles.join(u','));
    const QString letters = typed.data().toString().left(2).toLower();
    // Made current before the spy is created, so this choice is not counted among the reports.
    sidebar.list()->setCurrentIndex(shown.first());
    QSignalSpy chosen(&sidebar, &OrgSidebar::selectionChanged);
    sidebar.list()->setFocus();

    QTest::keyClicks(sidebar.list(), letters.left(1));
    EXPECT_EQ(sidebar.list()->currentIndex(), onTheWay) << "the first letter finds a row";
    QTest::keyClicks(sidebar.list(), letters.mid(1));
    EXPECT_EQ(sidebar.list()->currentIndex(), typed) << "the row found is marked at once";
    // The mark moves with each letter but the report waits for a pause, so a row that is merely
    // passed on the way does not open its page.
    EXPECT_TRUE(chosen.isEmpty()) << "no page opens while the letters come, the one on the way least of all";
    (void)QTest::qWaitFor([&] { return chosen.size() == 1; });
    // The result of the wait is ignored because the count is checked here, which also catches a
    // second report.
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.at(0).at(0).value<SidebarItem>(), *sidebar.rowAt(typed)->tag);

    // Return opens what the letters found without waiting; an arrow opens its row at once.
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    // The list has forgotten the earlier letters after its input interval, so one letter starts a
    // fresh search. Sent sooner, it would have been added to the two letters typed before.
    QTest::keyClicks(sidebar.list(), letters.left(1));
    const QModelIndex again = sidebar.list()->currentIndex();
    ASSERT_NE(again, typed) << "a new search starts after the list's pause";
    QTest::keyClick(sidebar.list(), Qt::Key_Return);
    // Checked without any waiting: Return has to report the row at once and take the place of the
    // delayed report.
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen.at(1).at(0).value<SidebarItem>(), *sidebar.rowAt(again)->tag);
    QTest::keyClick(sidebar.list(), Qt::Key_Up);
    ASSERT_EQ(chosen.size(), 3) << "a key that is no letter chooses as before";
    QTest::qWait(OrgSidebar::typeAheadPauseMs + 50);
    // By now the pause has run out, so a delayed report that Return or the arrow had failed to
    // cancel would have arrived as a fourth.
    EXPECT_EQ(chosen.size(), 3) << "nothing typed is left to open later";
}

TEST_F(SidebarViewsTest, AHeldSidebarReadsItsSourcesOnceWhenReleased)
{
    FakeSources sources;
    OrgSidebar sidebar(*m_orgs, *m_configs, m_auth, m_activity, m_refresh, sources, m_avatars, m_preferences);
    sidebar.setSelectedOrg(QStringLiteral("acme"));
    // Taken before the hold starts, so the difference after the release counts the reads caused by
    // what happened during it.
    const int reads = sources.reads;

    sidebar.holdReloads(true);
    SidebarWorkload workload;
    workload.openPullRequests = 4;
    sources.workloadValue = workload;
    sources.announce(QStringLiteral("acme"));
    // A second announcement, this time with an empty organisation, so that more than one change
    // waits for the release.
    sources.announce(QString());
    // A selection set during the hold waits as well: the row is not marked until the rows are
    // worked out again.
    sidebar.setSelection(SidebarItem::forPage(pageids::pullRequests));
    // Nothing read or marked while held: the rows are those from before.
    EXPECT_EQ(sources.reads, reads);
    const QModelIndex before = sidebar.indexOf(SidebarItem::forPage(pageids::pullRequests));
    EXPECT_EQ(before.siblingAtColumn(1).data().toString(), QString());
    EXPECT_FALSE(sidebar.list()->currentIndex().isValid());

    sidebar.holdReloads(false);
    // Two announcements and a selection are answered with a single read, and the same pass brings
    // the new count and the marked row.
    EXPECT_EQ(sources.reads, reads + 1);
    const QModelIndex prs = sidebar.indexOf(SidebarItem::forPage(pageids::pullRequests));
    EXPECT_EQ(prs.siblingAtColumn(1).data().toString(), QStringLiteral("4"));
    EXPECT_EQ(sidebar.list()->currentIndex(), prs);
    // Released with nothing waiting: nothing is read again.
    sidebar.holdReloads(true);
    sidebar.holdReloads(false);
    EXPECT_EQ(sources.reads, reads + 1);
}

TEST_F(SidebarViewsTest, ARowsSymbolSizeIsKeptInTheListsData)
{
    FakeSources sources;
    SidebarRow group;
    group.title = QStringLiteral("Working on issues");
    group.symbol = QStringLiteral("terminal");
    // Two sizes of their own and a zero, which means that the row sets no size and the list's own
    // applies.
    const struct
    {
        const char *title;
        int size;
    } cases[] = {{"Small dot", 8}, {"Larger symbol", 10}, {"List's own size", 0}};
    for (const auto &c : cases) {
        SidebarRow row;
        row.title = QString::fromLatin1(c.title);
        row.symbol = QStringLiteral("circle.fill");
        row.symbolColor = QColor(42, 120, 214);
        row.symbolSize = c.size;
        // Each row gets an action text of its own, so the three otherwise similar rows stay
        // distinct.
        row.action = row.title;
        group.children.append(row);
    }
    sources.agents = {group};
    OrgSidebar sidebar(*m_orgs, *m_configs, m_auth, m_activity, m_refresh, sources, m_avatars, m_preferences);
    sidebar.setSelectedOrg(QStringLiteral("acme"));
    const QAbstractItemModel *model = sidebar.list()->model();
    for (const auto &c : cases) {
        // The rows sit inside a group, so the search has to descend below the top level. It stops
        // at the first exact match.
        const QModelIndexList found = model->match(model->index(0, 0), Qt::DisplayRole, QString::fromLatin1(c.title),
                                                   1, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << c.title;
        // A row without a size leaves the role unset rather than storing 0, so whoever draws it
        // can tell "use the list's size" from a real value.
        const QVariant size = found.first().data(OrgSidebar::SymbolSizeRole);
        if (c.size > 0)
            EXPECT_EQ(size.toInt(), c.size) << c.title;
        else
            EXPECT_FALSE(size.isValid()) << c.title;
        EXPECT_FALSE(qvariant_cast<QIcon>(found.first().data(Qt::DecorationRole)).isNull()) << c.title;
    }
}

TEST_F(SidebarViewsTest, FootRowsSitAboveTheSyncFooterAndFollowTheOrganisation)
{
    FakeSources sources;
    OrgSidebar sidebar(*m_orgs, *m_configs, m_auth, m_activity, m_refresh, sources, m_avatars, m_preferences);
    QStringList followed;
    auto *first = new QLabel(QStringLiteral("first"));
    // Added before an organisation is chosen, so its callback runs at once with an empty name and
    // again when acme is selected. That gives "first:" and "first:acme" in the record.
    sidebar.addFootRow(first, [&followed](const QString &org) { followed.append(u"first:"_qs + org); });
    sidebar.setSelectedOrg(QStringLiteral("acme"));
    auto *second = new QLabel(QStringLiteral("second"));
    // Added after the choice, so it hears "acme" straight away and has no call with an empty name.
    sidebar.addFootRow(second, [&followed](const QString &org) { followed.append(u"second:"_qs + org); });
    EXPECT_EQ(followed, (QStringList{u"first:"_qs, u"first:acme"_qs, u"second:acme"_qs}))
        << "each row hears the organisation when added and at each change";

    sidebar.resize(260, 700);
    sidebar.show();
    ASSERT_NE(sidebar.syncFooter(), nullptr);
    // Adding a row puts it under the same parent as the sync footer. The labels were created
    // without a parent, so this is also where their ownership goes.
    ASSERT_EQ(first->parentWidget(), sidebar.syncFooter()->parentWidget());
    const auto *bottom = static_cast<QBoxLayout *>(sidebar.syncFooter()->parentWidget()->layout());
    // Rows keep the order in which they were added, though the second came after the sync footer
    // had already been created.
    EXPECT_EQ(bottom->indexOf(first), 0);
    EXPECT_EQ(bottom->indexOf(second), 1);
    EXPECT_EQ(bottom->indexOf(sidebar.syncFooter()), 2) << "the sync footer stays under the rows";
}

TEST_F(SidebarViewsTest, NamesThatTurnTextOrRunLongStayInTheirPlace)
{
    // U+2068 opens a directional isolate and U+2069 closes it. Text between the two cannot change
    // the direction of what stands around it.
    const QChar fsi(0x2068);
    const QChar pdi(0x2069);
    const QString rlo(QChar(0x202E));
    // A right-to-left override, then 400 characters: it must neither reverse the text around it
    // nor widen the sidebar.
    const QString hostile = QStringLiteral("evil") + rlo + QString(400, u'W');
    Organisation bad = org("acme", hostile);
    // The organisation list is written again and read by a store made for this test, because the
    // fixture's store holds the names it started with.
    m_preferences.setValue(OrgStore::orgsKey, json::encode(QList<Organisation>{bad, org("beta")}));
    OrgStore orgs(m_auth, m_activity, *m_database, m_preferences, m_accounts);
    FakeSources sources;
    SidebarWorkload workload;
    // The same name is used for a person, so one sidebar checks the switcher, the menu, the gear
    // and the list.
    workload.people = {SidebarPersonLoad{Person{QStringLiteral("lee"), hostile, std::nullopt}, 1, 0, 0, 0}};
    sources.workloadValue = workload;
    OrgSidebar sidebar(orgs, *m_configs, m_auth, m_activity, m_refresh, sources, m_avatars, m_preferences);
    sidebar.setSelectedOrg(QStringLiteral("acme"));
    sidebar.resize(260, 600);
    sidebar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));

    // Both the hint and the real width matter: a minimum above 260 would force the sidebar wider
    // than the size that was asked for.
    EXPECT_LE(sidebar.minimumSizeHint().width(), 260);
    EXPECT_EQ(sidebar.width(), 260);
    EXPECT_FALSE(sidebar.list()->horizontalScrollBar()->isVisible());

    // The switcher's title is cut to its room, with the whole name in the tooltip.
    OrgSwitcher *switcher = sidebar.footer()->switcher();
    auto *title = switcher->findChild<kit::Label *>();
    ASSERT_NE(title, nullptr);
    // name() and the tooltip keep the full string, while text() is the version cut for display. A
    // test for the whole name must not use text().
    EXPECT_EQ(title->name(), hostile);
    EXPECT_EQ(title->toolTip(), hostile);
    EXPECT_LE(title->width(), 260);
    EXPECT_TRUE(title->text().contains(u'…'));

    // In the menu, the text after the name stays outside its isolate, so it is not reversed.
    const QString shownName = kit::outsideName(hostile);
    EXPECT_EQ(shownName.front(), fsi);
    EXPECT_EQ(shownName.back(), pdi);
    // The two isolate marks take two of the three characters allowed beyond the limit. They are
    // added around the shortened name, so cutting cannot remove the closing mark.
    EXPECT_LE(shownName.size(), kit::outsideNameLength + 3);
    QMenu *menu = switcher->menu();
    EXPECT_NE(action(menu, QStringLiteral("Open ") + shownName + QStringLiteral(" on GitHub")), nullptr)
        << texts(menu).join(u'|').toStdString();
    EXPECT_NE(action(menu, QStringLiteral("Star ") + shownName), nullptr);
    QAction *choice = action(menu, shownName);
    ASSERT_NE(choice, nullptr);
    // The entry shows the shortened form, so its tooltip is where the complete name can still be
    // read.
    EXPECT_EQ(choice->toolTip(), hostile);
    EXPECT_EQ(sidebar.footer()->settingsButton()->toolTip(), shownName + QStringLiteral(" settings"));

    // A person's row is isolated as well, and the list cuts it to its width.
    const QModelIndex person = sidebar.indexOf(peopleitems::person(QStringLiteral("lee")));
    ASSERT_TRUE(person.isValid());
    // With kit::wholeName the name is isolated but not shortened, since the list itself cuts it to
    // the width of the row when drawing.
    EXPECT_EQ(person.data().toString(), kit::outsideName(hostile, kit::wholeName));
    EXPECT_LE(sidebar.list()->visualRect(person).right(), sidebar.list()->viewport()->width());
}

TEST_F(SidebarViewsTest, RowsCutToTheirWidthFollowResizesAndRenames)
{
    // People whose names are longer than the list is wide, in the open "Everyone" group.
    const auto workloadNamed = [](const QString &first) {
        SidebarWorkload workload;
        // Only the first person's name varies, so a difference in that person's row comes from the
        // name and not from another count or another order.
        workload.people = {
            SidebarPersonLoad{Person{QStringLiteral("lee"), first, std::nullopt}, 2, 0, 0, 0},
            SidebarPersonLoad{Person{QStringLiteral("ana"), QStringLiteral("Ana Beatriz Carvalho de Oliveira Santos"),
                                     std::nullopt},
                              0, 1, 0, 0}};
        return workload;
    };
    const QString longName = QStringLiteral("Leopold Alexander Maximilian Featherstonehaugh-Wright");
    FakeSources sources;
    sources.workloadValue = workloadNamed(longName);
    OrgSidebar sidebar(*m_orgs, *m_configs, m_auth, m_activity, m_refresh, sources, m_avatars, m_preferences);
    sidebar.setSelectedOrg(QStringLiteral("acme"));
    sidebar.resize(300, 500);
    sidebar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));
    const QModelIndex everyone = sidebar.indexOf(SidebarItem::forPage(pageids::people));
    ASSERT_TRUE(everyone.isValid());
    // The group of people starts closed, and its rows have to be open before they can be grabbed.
    sidebar.list()->expand(everyone);
    const auto drawnRow = [&sidebar](const QString &login) {
        // Handles pending resize and layout events first; otherwise the row would be grabbed at
        // its earlier geometry.
        QCoreApplication::processEvents();
        QTreeView *list = sidebar.list();
        const QModelIndex row = sidebar.indexOf(peopleitems::person(login));
        const QRect rect = list->visualRect(row);
        // Grabs the full width of the viewport from its left edge, so indentation and the counts
        // column are part of the comparison.
        return list->viewport()->grab(QRect(0, rect.top(), list->viewport()->width(), rect.height())).toImage();
    };

    const QImage wide = drawnRow(QStringLiteral("lee"));
    ASSERT_FALSE(wide.isNull());
    // Narrower, the name is cut shorter; back at the first width it is drawn exactly as before.
    sidebar.resize(230, 500);
    const QImage narrow = drawnRow(QStringLiteral("lee"));
    EXPECT_NE(narrow.width(), wide.width());
    sidebar.resize(300, 500);
    // Comparing the exact pixels shows that nothing kept from the width of 230 is used again at
    // 300.
    EXPECT_EQ(drawnRow(QStringLiteral("lee")), wide);

    // A new name at the same width is drawn, not the one drawn there before; and the old one again
    // when it comes back.
    sources.workloadValue = workloadNamed(QStringLiteral("Theodora Alexandra Maximiliane Featherstonehaugh-Wright"));
    sources.announce(QStringLiteral("acme"));
    // The width is the same as before, so a cut text kept by width alone would show the old name
    // here. What is kept has to depend on the name as well.
    EXPECT_NE(drawnRow(QStringLiteral("lee")), wide);
    sources.workloadValue = workloadNamed(longName);
    sources.announce(QStringLiteral("acme"));
    EXPECT_EQ(drawnRow(QStringLiteral("lee")), wide);
}

// Boards whose names share their start are cut in the middle, so that their ends tell them apart,
// and a cut name shows whole on hover; one that fits has no hover text.
TEST_F(SidebarViewsTest, NamesCutToTheWidthKeepTheirEndsAndShowWholeOnHover)
{
    FakeSources sources;
    const QString first = QStringLiteral("Engineering Roadmap and Delivery Planning 2025");
    const QString second = QStringLiteral("Engineering Roadmap and Delivery Planning 2026");
    // The first two names differ in their last character alone, so a cut at the end would make
    // them look the same. "Bugs" fits the row and is the case without hover text.
    sources.boardsValue = {{1, first}, {2, second}, {3, QStringLiteral("Bugs")}};
    const std::unique_ptr<OrgSidebar> shown = showSidebar(sources, std::nullopt, QSize(220, 700));
    OrgSidebar &sidebar = *shown;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));
    QTreeView *list = sidebar.list();
    const QModelIndex projects = sidebar.indexOf(SidebarItem::forPage(pageids::projects));
    ASSERT_TRUE(projects.isValid());
    list->expand(projects);
    QCoreApplication::processEvents();
    const auto drawn = [list](const QModelIndex &row) {
        const QRect rect = list->visualRect(row);
        return list->viewport()->grab(QRect(0, rect.top(), list->viewport()->width(), rect.height())).toImage();
    };
    const auto hover = [list](const QModelIndex &row) {
        QToolTip::hideText();
        // A tooltip goes away with a short delay after hideText(), so without this wait the one
        // from an earlier row could still count as visible.
        QTest::qWait(400);
        const QPoint at = list->visualRect(row).center();
        // The help event is sent directly, so the result does not depend on a real pointer or on
        // the hover delay of the platform.
        QHelpEvent event(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(list->viewport(), &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    const QModelIndex one = sidebar.indexOf(boarditems::item(1));
    const QModelIndex two = sidebar.indexOf(boarditems::item(2));
    const QModelIndex bugs = sidebar.indexOf(boarditems::item(3));
    ASSERT_TRUE(one.isValid() && two.isValid() && bugs.isValid());
    // A precondition: if the font were narrow enough for the whole name, the checks below would
    // say nothing about cutting.
    ASSERT_LT(list->visualRect(one).width(), QFontMetrics(list->font()).horizontalAdvance(first)) << "too narrow for the names";
    EXPECT_NE(drawn(one), drawn(two)) << "the two cut names are told apart";
    EXPECT_EQ(hover(one), first);
    EXPECT_EQ(hover(two), second);
    EXPECT_EQ(hover(bugs), QString());
    QToolTip::hideText();
}

TEST_F(SidebarViewsTest, TheCountsColumnFitsTheWidestCountOfEveryRowOnScreenOrNot)
{
    FakeSources sources;
    SidebarWorkload workload;
    // Makes p00 to p39, padded to two digits. The last person alone has the very wide count, which
    // places it at the far end of a group that starts closed.
    for (int i = 0; i < 40; ++i)
        workload.people.append(SidebarPersonLoad{Person{QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')), std::nullopt, std::nullopt},
                                                 i == 39 ? 98765 : 1, 0, 0, 0});
    const std::unique_ptr<OrgSidebar> made = showSidebar(sources, workload);
    OrgSidebar &sidebar = *made;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));
    QCoreApplication::processEvents();
    const QModelIndex last = sidebar.indexOf(peopleitems::person(QStringLiteral("p39")));
    ASSERT_TRUE(last.isValid());
    const QString widest = last.siblingAtColumn(1).data().toString();
    ASSERT_TRUE(widest.contains(QStringLiteral("98765"))) << widest.toStdString();
    // Measured in the caption font, so the test states the room needed without fixing a number of
    // pixels.
    const int needed = QFontMetrics(theme::font(TextStyle::Caption)).horizontalAdvance(widest);
    QHeaderView *header = sidebar.list()->header();
    EXPECT_GE(header->sectionSize(1), needed) << "the row is off screen in a closed group";
    // Remembered to show that the width was already right, and does not jump when the wide row
    // comes into view.
    const int width = header->sectionSize(1);
    // Opening the group and scrolling to the row changes nothing.
    sidebar.list()->expand(sidebar.indexOf(SidebarItem::forPage(pageids::people)));
    sidebar.list()->scrollToBottom();
    QCoreApplication::processEvents();
    EXPECT_EQ(header->sectionSize(1), width);
}

TEST_F(SidebarViewsTest, PicturesAreFetchedOnlyForThePeopleRowsOnScreen)
{
    // Every picture is a red square.
    StubServer server;
    servePictures(server, Qt::red);

    FakeSources sources;
    SidebarWorkload workload;
    QList<QUrl> pictures;
    for (int i = 0; i < 40; ++i) {
        const QString login = QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0'));
        // Each login has an address of its own, so the requests that reach the server show which
        // people's pictures were fetched.
        pictures.append(server.url(u"/u/"_qs + login));
        workload.people.append(SidebarPersonLoad{Person{login, std::nullopt, pictures.last()}, 0, 0, 0, 0});
    }
    const std::unique_ptr<OrgSidebar> made = showSidebar(sources, workload);
    OrgSidebar &sidebar = *made;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));
    // Processed twice, so that events posted during the first round also get their turn before the
    // test claims that nothing was asked for.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    // "Everyone" starts closed: no row of a person is drawn, so no picture is asked for.
    const QModelIndex everyone = sidebar.indexOf(SidebarItem::forPage(pageids::people));
    ASSERT_TRUE(everyone.isValid());
    ASSERT_FALSE(sidebar.list()->isExpanded(everyone));
    for (const QUrl &url : std::as_const(pictures))
        EXPECT_FALSE(m_avatars.isLoading(url)) << url.toString().toStdString();
    // The loading state above covers requests on their way, and this covers those that already
    // arrived. Together they show that a closed group asks for nothing.
    EXPECT_TRUE(server.requests().isEmpty());

    // Opened and brought to the top, the first people show with their pictures; those below the
    // fold are not fetched.
    sidebar.list()->expand(everyone);
    sidebar.list()->scrollTo(everyone, QAbstractItemView::PositionAtTop);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_avatars.cached(pictures.first()).has_value(); }));
    const QModelIndex first = sidebar.indexOf(peopleitems::person(QStringLiteral("p00")));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // The pixel is taken from the middle, because the corners of a round picture are
        // transparent. The icon is read again on each try, as it changes once the download is
        // done.
        const QImage shown = first.data(Qt::DecorationRole).value<QIcon>().pixmap(18, 18).toImage();
        return !shown.isNull() && shown.pixelColor(shown.width() / 2, shown.height() / 2) == QColor(Qt::red);
    })) << "the row shows the picture once it arrives";
    const QModelIndex last = sidebar.indexOf(peopleitems::person(QStringLiteral("p39")));
    ASSERT_TRUE(last.isValid());
    // A precondition: the list must be short enough for the last person to lie below its visible
    // part.
    ASSERT_FALSE(sidebar.list()->viewport()->rect().intersects(sidebar.list()->visualRect(last)));
    EXPECT_FALSE(m_avatars.isLoading(pictures.last()));
    EXPECT_FALSE(m_avatars.cached(pictures.last()));
    EXPECT_LT(server.requests().size(), pictures.size());

    // Scrolled into view, the last one is fetched too; no picture is asked for twice.
    sidebar.list()->scrollToBottom();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_avatars.cached(pictures.last()).has_value(); }));
    // Duplicates collapse in a set, so equal sizes mean that each address was asked for once, even
    // though the first rows were drawn several times.
    QSet<QByteArray> targets;
    for (const StubServer::Request &request : server.requests())
        targets.insert(request.target);
    EXPECT_EQ(targets.size(), server.requests().size());
}

TEST_F(SidebarViewsTest, APersonsPictureIsCutOnceForTheRowsDrawnAndSharedByTheirRows)
{
    // Every picture is a green square, loaded before the list is made.
    StubServer server;
    servePictures(server, Qt::green);
    FakeSources sources;
    SidebarWorkload workload;
    QList<QUrl> pictures;
    for (int i = 0; i < 40; ++i) {
        const QString login = QStringLiteral("q%1").arg(i, 2, 10, QLatin1Char('0'));
        pictures.append(server.url(u"/u/"_qs + login));
        workload.people.append(SidebarPersonLoad{Person{login, std::nullopt, pictures.last()}, i + 1, 0, 0, 0});
        // Loaded ahead, so the test is about cutting and sharing alone and does not depend on when
        // a download ends.
        m_avatars.load(pictures.last());
    }
    // Puts q00 into a team as well as into "Everyone", which gives that person two rows.
    workload.teams = {Team{QStringLiteral("t9"), QStringLiteral("web"), QStringLiteral("Web"), {"q00"}}};
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return std::all_of(pictures.cbegin(), pictures.cend(), [&](const QUrl &url) { return m_avatars.cached(url).has_value(); });
    }));
    // The team's group starts open, so that one person has two rows.
    m_preferences.setValue(sidebar::expandedTeamsKey, QStringLiteral("t9"));
    // The sidebar is made after the open team was written to the preferences, so the team's group
    // is open from the start.
    const std::unique_ptr<OrgSidebar> made = showSidebar(sources, workload);
    OrgSidebar &sidebar = *made;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));

    // Choosing the first person opens "Everyone" at their row.
    sidebar.setSelection(peopleitems::person(QStringLiteral("q00")));
    sidebar.list()->scrollTo(sidebar.list()->currentIndex(), QAbstractItemView::PositionAtTop);
    sidebar.list()->viewport()->repaint();
    // A view without an icon size of its own uses the small icon metric of the style. The test has
    // to arrive at the size the list draws with, because the kept picture is looked up by it.
    const QSize box = sidebar.list()->iconSize().isValid()
        ? sidebar.list()->iconSize()
        : QSize(1, 1) * sidebar.list()->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, sidebar.list());
    const qreal ratio = sidebar.list()->devicePixelRatioF();
    // Asks for a kept picture without making one, so a missing result proves that nothing was cut.
    // Size and pixel ratio must be those of the drawing, or the lookup would be for a different
    // picture.
    const auto keptFor = [&](int i) { return Avatar::keptRoundPicture(*m_avatars.cached(pictures.at(i)), QSizeF(box), ratio); };

    // The rows drawn cut their picture once, into the cache every list of people draws from; a row
    // out of sight has cut nothing.
    const QModelIndex first = sidebar.list()->currentIndex();
    ASSERT_TRUE(first.isValid());
    ASSERT_TRUE(sidebar.list()->viewport()->rect().intersects(sidebar.list()->visualRect(first)));
    const std::optional<QPixmap> cut = keptFor(0);
    ASSERT_TRUE(cut.has_value()) << "the picture drawn is the shared one";
    const QImage shown = cut->toImage();
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::green));
    // The source is a full square, so a transparent corner can only come from the round cut.
    EXPECT_EQ(shown.pixelColor(0, 0).alpha(), 0) << "cut round";
    const QModelIndex last = sidebar.indexOf(peopleitems::person(QStringLiteral("q39")));
    ASSERT_TRUE(last.isValid());
    ASSERT_FALSE(sidebar.list()->viewport()->rect().intersects(sidebar.list()->visualRect(last)));
    EXPECT_FALSE(keptFor(39).has_value()) << "a row out of sight cuts no picture";
    // The chosen row's picture is tinted as the style tints any selected icon.
    const QImage selected = first.data(Qt::DecorationRole).value<QIcon>().pixmap(box, QIcon::Selected).toImage();
    const QImage plain = first.data(Qt::DecorationRole).value<QIcon>().pixmap(box, QIcon::Normal).toImage();
    QStyleOption option;
    option.palette = QGuiApplication::palette();
    // Lets the current style produce its own selected version of the plain picture, so the test
    // follows whatever tint the platform uses instead of naming a colour.
    const QImage styled
        = QApplication::style()->generatedIconPixmap(QIcon::Selected, QPixmap::fromImage(plain), &option).toImage();
    EXPECT_EQ(plain.pixelColor(plain.width() / 2, plain.height() / 2), QColor(Qt::green));
    EXPECT_EQ(selected.pixelColor(selected.width() / 2, selected.height() / 2),
              styled.pixelColor(styled.width() / 2, styled.height() / 2));

    // The person's rows share one icon, and a build of the list after a count changed keeps it.
    QList<QModelIndex> rowsOfFirst;
    // Visits the whole tree depth first. It is a std::function because the lambda has to call
    // itself, and it therefore captures by reference.
    const std::function<void(const QModelIndex &)> visit = [&](const QModelIndex &parent) {
        for (int i = 0; i < sidebar.list()->model()->rowCount(parent); ++i) {
            const QModelIndex index = sidebar.list()->model()->index(i, 0, parent);
            if (const SidebarRow *row = sidebar.rowAt(index); row && row->tag == peopleitems::person(QStringLiteral("q00")))
                rowsOfFirst.append(index);
            visit(index);
        }
    };
    visit(QModelIndex());
    ASSERT_EQ(rowsOfFirst.size(), 2);
    // Copies of one QIcon share their cache key, so equal keys mean that the rows hold the same
    // icon and not two that look alike.
    const qint64 icon = rowsOfFirst.at(0).data(Qt::DecorationRole).value<QIcon>().cacheKey();
    EXPECT_EQ(rowsOfFirst.at(1).data(Qt::DecorationRole).value<QIcon>().cacheKey(), icon);
    const QString badgeBefore = rowsOfFirst.at(0).siblingAtColumn(1).data().toString();
    // Changes a count and nothing about the picture. The changed badge proves that the rows were
    // built again, which gives the check of the unchanged icon its meaning.
    workload.people[0].pullRequests += 5;
    sources.workloadValue = workload;
    sources.announce(QStringLiteral("acme"));
    const QModelIndex rebuilt = sidebar.indexOf(peopleitems::person(QStringLiteral("q00")));
    ASSERT_TRUE(rebuilt.isValid());
    ASSERT_NE(rebuilt.siblingAtColumn(1).data().toString(), badgeBefore) << "the list was built again";
    EXPECT_EQ(rebuilt.data(Qt::DecorationRole).value<QIcon>().cacheKey(), icon);
}

TEST_F(SidebarViewsTest, AClosedGroupsRowsAreMadeWhenItOpensOrOneOfThemIsLookedFor)
{
    FakeSources sources;
    SidebarWorkload workload;
    for (int i = 0; i < 30; ++i)
        workload.people.append(SidebarPersonLoad{
            Person{QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')), std::nullopt, std::nullopt}, 0, 0, 0, 0});
    workload.teams = {Team{QStringLiteral("t9"), QStringLiteral("web"), QStringLiteral("Web"), {"p07"}}};
    const std::unique_ptr<OrgSidebar> made = showSidebar(sources, workload);
    OrgSidebar &sidebar = *made;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));
    // The item model is needed to count the rows that really exist; the next checks compare that
    // count with what the model promises to the view.
    auto *model = qobject_cast<QStandardItemModel *>(sidebar.list()->model());
    ASSERT_NE(model, nullptr);

    // "Everyone" starts closed: the list offers to open it, but none of its rows is made yet.
    const QModelIndex everyone = sidebar.indexOf(SidebarItem::forPage(pageids::people));
    ASSERT_TRUE(everyone.isValid());
    ASSERT_FALSE(sidebar.list()->isExpanded(everyone));
    // The group says it has children while its item has none, so the list shows the arrow for
    // opening it without the cost of thirty rows.
    EXPECT_TRUE(model->hasChildren(everyone));
    EXPECT_EQ(model->itemFromIndex(everyone)->rowCount(), 0);

    // A person in it is found all the same, and marked as the selection.
    sidebar.setSelection(peopleitems::person(QStringLiteral("p07")));
    // Selecting p07 has to make the rows of the closed group first, since a row that does not
    // exist cannot be current.
    const QModelIndex chosen = sidebar.list()->currentIndex();
    ASSERT_TRUE(chosen.isValid());
    EXPECT_EQ(chosen, sidebar.indexOf(peopleitems::person(QStringLiteral("p07"))));
    EXPECT_EQ(chosen.data().toString(), QStringLiteral("p07"));
    EXPECT_EQ(chosen.parent(), everyone);
    // Looking for one person makes the rows of the whole group, not just the one that was found.
    EXPECT_EQ(model->itemFromIndex(everyone)->rowCount(), 30);

    // A closed team group is made when the list opens it, and shows its member.
    QStandardItem *web = nullptr;
    // Searches two levels, sections and their rows, and leaves both loops once the team is found.
    // It goes through items, so that looking does not itself open or fill the group.
    for (int i = 0; i < model->rowCount() && !web; ++i) {
        QStandardItem *section = model->item(i);
        for (int j = 0; j < section->rowCount() && !web; ++j)
            if (section->child(j)->text() == u"Web")
                web = section->child(j);
    }
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->rowCount(), 0);
    // The section is opened before the team inside it, because a row is laid out on screen only
    // when the groups above it are open.
    sidebar.list()->expand(web->parent()->index());
    sidebar.list()->expand(web->index());
    ASSERT_EQ(web->rowCount(), 1);
    EXPECT_EQ(web->child(0)->text(), QStringLiteral("p07"));
    EXPECT_TRUE(sidebar.list()->visualRect(web->child(0)->index()).isValid());
}

TEST_F(SidebarViewsTest, SidebarKeepsOpenSectionsAndTeamsInThePreferences)
{
    PendingSidebarSources pending;
    FakeSources sources;
    SidebarWorkload workload;
    workload.people = {SidebarPersonLoad{Person{QStringLiteral("lee"), std::nullopt, std::nullopt}, 0, 0, 0, 0},
                       SidebarPersonLoad{Person{QStringLiteral("amy"), std::nullopt, std::nullopt}, 0, 0, 0, 0}};
    // The team's id is "t9" while its row is called "Web". The preferences store the id, so the
    // two must not be confused below.
    workload.teams = {Team{QStringLiteral("t9"), QStringLiteral("web"), QStringLiteral("Web"), {"amy"}}};
    sources.workloadValue = workload;
    OrgSidebar sidebar(*m_orgs, *m_configs, m_auth, m_activity, m_refresh, sources, m_avatars, m_preferences);
    sidebar.setSelectedOrg(QStringLiteral("acme"));
    Preferences &preferences = m_preferences;

    // Sections are addressed by their position at the top level, and the title is checked next so
    // that a changed order fails here with a clear message.
    const QModelIndex work = sidebar.list()->model()->index(3, 0);
    ASSERT_EQ(work.data().toString(), QStringLiteral("Work"));
    EXPECT_TRUE(sidebar.list()->isExpanded(work));
    sidebar.list()->collapse(work);
    // The default passed in is true, so reading false shows that closing the section was really
    // written.
    EXPECT_EQ(preferences.boolValue(sidebar::workExpandedKey, true), false);

    // Team groups: open ids stored sorted and comma-joined.
    QModelIndex none;
    QModelIndex web;
    const QModelIndex team = sidebar.list()->model()->index(5, 0);
    for (int i = 0; i < sidebar.list()->model()->rowCount(team); ++i) {
        const QModelIndex child = sidebar.list()->model()->index(i, 0, team);
        if (child.data().toString() == u"No team")
            none = child;
        if (child.data().toString() == u"Web")
            web = child;
    }
    ASSERT_TRUE(none.isValid());
    ASSERT_TRUE(web.isValid());
    sidebar.list()->expand(web);
    sidebar.list()->expand(none);
    // The team was opened before the group without a team, so the order "none,t9" comes from
    // sorting and not from the order of opening.
    EXPECT_EQ(preferences.stringValue(sidebar::expandedTeamsKey), QStringLiteral("none,t9"));
    sidebar.list()->collapse(web);
    EXPECT_EQ(preferences.stringValue(sidebar::expandedTeamsKey), QStringLiteral("none"));

    // Another window's choice arrives through the preferences.
    preferences.setValue(sidebar::meetingsExpandedKey, true);
    const QModelIndex rituals = sidebar.list()->model()->index(6, 0);
    ASSERT_EQ(rituals.data().toString(), QStringLiteral("Rituals"));
    EXPECT_TRUE(sidebar.list()->isExpanded(rituals));
    Q_UNUSED(pending);
}

TEST_F(SidebarViewsTest, FieldViewsAreDuplicatedAndDeleted)
{
    PendingSidebarSources sources;
    OrgSidebar sidebar(*m_orgs, *m_configs, m_auth, m_activity, m_refresh, sources, m_avatars, m_preferences);
    sidebar.setSelectedOrg(QStringLiteral("acme"));
    const FieldView backlog = FieldView::named(QUuid::createUuid(), QStringLiteral("Backlog"));
    const FieldView other = FieldView::named(QUuid::createUuid(), QStringLiteral("Other"));
    // Saves both views in a single update of the slice, so the configuration holds them together
    // before the sidebar is asked for their rows.
    m_configs->updateSlice<FieldViewSettings>(QStringLiteral("acme"), [&](FieldViewSettings &views) {
        views.saveFieldView(backlog);
        views.saveFieldView(other);
    });
    ASSERT_TRUE(sidebar.indexOf(pageids::fieldViewItem(backlog.id)).isValid());

    QSignalSpy chosen(&sidebar, &OrgSidebar::selectionChanged);
    // The caller owns the menu that contextMenu() returns. For a row without a menu the result is
    // null, not an empty menu.
    std::unique_ptr<QMenu> menu(sidebar.contextMenu(sidebar.indexOf(pageids::fieldViewItem(backlog.id))));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(texts(menu.get()), (QStringList{"Duplicate", "Delete"}));
    action(menu.get(), QStringLiteral("Duplicate"))->trigger();
    const QList<FieldView> &views = m_configs->config(QStringLiteral("acme")).get<FieldViewSettings>().fieldViews;
    ASSERT_EQ(views.size(), 3);
    // The copy is added at the end, after "Backlog" and "Other", with its own id, so deleting the
    // original later does not touch it.
    EXPECT_EQ(views[2].name, QStringLiteral("Backlog copy"));
    EXPECT_NE(views[2].id, backlog.id);
    EXPECT_TRUE(chosen.isEmpty());

    // Deleting another view leaves the selection alone; deleting the selected one moves it to Views.
    sidebar.setSelection(pageids::fieldViewItem(backlog.id));
    // The selection is on "Backlog", so removing "Other" must not report anything.
    sidebar.deleteFieldView(other.id);
    EXPECT_TRUE(chosen.isEmpty());
    sidebar.deleteFieldView(backlog.id);
    ASSERT_EQ(chosen.size(), 1);
    // The selected row is gone, so the selection falls back to the page that holds the views, and
    // this change is reported because the window did not ask for it.
    EXPECT_EQ(chosen.at(0).at(0).value<SidebarItem>(), SidebarItem::forPage(pageids::views));
    // Three views less the two deleted ones leaves "Backlog copy".
    EXPECT_EQ(m_configs->config(QStringLiteral("acme")).get<FieldViewSettings>().fieldViews.size(), 1);
    EXPECT_FALSE(sidebar.indexOf(pageids::fieldViewItem(backlog.id)).isValid());
}

TEST_F(SidebarViewsTest, RowsOpenTheirOwnPlaceElsewhere)
{
    PendingSidebarSources sources;
    OrgSidebar sidebar(*m_orgs, *m_configs, m_auth, m_activity, m_refresh, sources, m_avatars, m_preferences);
    sidebar.setSelectedOrg(QStringLiteral("acme"));
    sidebar.setSelection(SidebarItem::forPage(pageids::dashboard));
    // Without the window's action a page row has no menu; a section header never has one.
    EXPECT_EQ(sidebar.contextMenu(sidebar.indexOf(SidebarItem::forPage(pageids::inbox))), nullptr);

    QList<std::pair<SidebarItem, OpenPlacement>> opened;
    OpenElsewhereAction elsewhere;
    elsewhere.openSidebar = [&](const SidebarItem &item, OpenPlacement placement) { opened.append({item, placement}); };
    sidebar.setOpenElsewhere(elsewhere);
    // The action is set by now, so the missing menu is due to the row being a section header and
    // not to a missing action.
    EXPECT_EQ(sidebar.contextMenu(sidebar.list()->model()->index(3, 0)), nullptr);
    // An issue list has an item of its own, so the check covers a row that is not simply a page.
    const SidebarItem notOnBoard = issuelists::item(IssueList::NotOnBoard);
    std::unique_ptr<QMenu> menu(sidebar.contextMenu(sidebar.indexOf(notOnBoard)));
    ASSERT_NE(menu, nullptr);
    action(menu.get(), QStringLiteral("Open in New Tab"))->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].first, notOnBoard);
    EXPECT_EQ(opened[0].second, OpenPlacement::Tab);
    // The selection set at the start still holds: opening a row in a new tab does not move this
    // sidebar.
    EXPECT_EQ(sidebar.selection(), SidebarItem::forPage(pageids::dashboard));
}

// --- Top-level pages ----------------------------------------------------------------------------

TEST(SidebarPagesViewTest, PagesNotBuiltYetShowThePlaceholder)
{
    // Called before the pages are listed, so that the test does not rely on another one having
    // described them. The exact number makes a page that was added or dropped show up here.
    pageids::describeAll();
    ASSERT_EQ(pages::all().size(), 21);
    // With an empty registry no page has a builder, so each tab has to take the fallback path.
    const PageRegistry nothingRegistered;
    for (const PageId &tab : pages::all()) {
        SCOPED_TRACE(tab.name().toStdString());
        std::unique_ptr<QWidget> page(toplevel::createPage(nothingRegistered, tab, {}));
        // The cast gives null for a widget of another type, so it proves that the placeholder was
        // made and not some other page.
        auto *placeholder = qobject_cast<UnavailablePage *>(page.get());
        ASSERT_NE(placeholder, nullptr);
        EXPECT_EQ(placeholder->tab(), tab);
        EXPECT_EQ(placeholder->title(), pages::title(tab));
        EXPECT_EQ(placeholder->message(), QStringLiteral("This page is not available yet."));
    }
}

TEST(SidebarPagesViewTest, ARegisteredPageIsBuiltWithTheWindowsOrganisation)
{
    PageRegistry pages;
    QString builtFor;
    // The builder notes the organisation it was given and names its widget, so the test can tell
    // both that it ran and that its widget is the one returned.
    pages.add({pageids::recap, [&builtFor](const PageEnvironment &environment, QWidget *parent) {
                   builtFor = environment.org;
                   auto *page = new QWidget(parent);
                   page->setObjectName(QStringLiteral("recapPage"));
                   return page;
               }});
    std::unique_ptr<QWidget> page(toplevel::createPage(pages, pageids::recap, {QStringLiteral("acme"), {}}));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->objectName(), QStringLiteral("recapPage"));
    EXPECT_EQ(builtFor, QStringLiteral("acme"));
    // The registry is not empty here, so this shows that the lookup goes by tab and does not hand
    // out the one page there is.
    std::unique_ptr<QWidget> other(toplevel::createPage(pages, pageids::scorecard, {}));
    EXPECT_NE(qobject_cast<UnavailablePage *>(other.get()), nullptr) << "only the registered tab has a page";
}

TEST(SidebarPagesViewTest, RegisteringATabAgainReplacesItsPageInPlace)
{
    PageRegistry pages;
    // Makes a builder whose widget carries the given name, which tells the first registration from
    // the second. The name is captured by value, as the builder outlives this call.
    const auto named = [](QString name) {
        return [name](const PageEnvironment &, QWidget *parent) {
            auto *page = new QWidget(parent);
            page->setObjectName(name);
            return page;
        };
    };
    pages.add({pageids::recap, named(QStringLiteral("first"))});
    pages.add({pageids::inbox, named(QStringLiteral("inbox"))});
    pages.add({pageids::recap, named(QStringLiteral("second"))});
    // Three calls leave two entries: the second one for the recap replaces the first at position 0
    // and does not move behind the inbox.
    ASSERT_EQ(pages.entries().size(), 2);
    EXPECT_EQ(pages.entries().at(0).page, pageids::recap);
    std::unique_ptr<QWidget> page(toplevel::createPage(pages, pageids::recap, {}));
    EXPECT_EQ(page->objectName(), QStringLiteral("second"));
}

TEST_F(SidebarViewsTest, RowsAreDrawnAsTheStyleDrawsThem)
{
    // Short names, one too long for the list, one right to left, under the open "Everyone" group:
    // what the sidebar keeps of its rows between frames must not show. Against the style's own
    // drawing, what the rows show is compared (their texts as cut, where each text and icon goes),
    // not pixels: the two paths may rasterise a text a shade apart with some fonts.
    SidebarWorkload workload;
    workload.people = {
        SidebarPersonLoad{Person{QStringLiteral("lee"), QStringLiteral("Lee"), std::nullopt}, 2, 0, 0, 0},
        SidebarPersonLoad{Person{QStringLiteral("ana"),
                                 QStringLiteral("Ana Beatriz Carvalho de Oliveira Santos Featherstonehaugh"), std::nullopt},
                          0, 1, 0, 0},
        SidebarPersonLoad{Person{QStringLiteral("omar"), QStringLiteral("عمر الفاروق"), std::nullopt}, 0, 0, 3, 0},
        SidebarPersonLoad{Person{QStringLiteral("kim"), QStringLiteral("Kim 12 fixes"), std::nullopt}, 1, 1, 1, 1}};
    FakeSources sources;
    const std::unique_ptr<OrgSidebar> made = showSidebar(sources, workload);
    OrgSidebar &sidebar = *made;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));
    QTreeView *list = sidebar.list();
    const QModelIndex everyone = sidebar.indexOf(SidebarItem::forPage(pageids::people));
    ASSERT_TRUE(everyone.isValid());
    list->expand(everyone);
    list->scrollTo(everyone, QAbstractItemView::PositionAtTop);

    // Kept so the sidebar's own drawing can be put back. A view does not take ownership of its
    // delegate, so swapping leaves both alive.
    QAbstractItemDelegate *own = list->itemDelegate();
    QStyledItemDelegate plain;
    // The people's rows: their names run short, long, right to left and with digits.
    const auto peopleRows = [&sidebar, list] {
        // The rows are listed by name, from Ana through Kim and Lee to Omar, so the rectangle from
        // the first to the last covers the four people. It is worked out for each drawing, since a
        // resize moves the rows.
        const QRect first = list->visualRect(sidebar.indexOf(peopleitems::person(QStringLiteral("ana"))));
        const QRect last = list->visualRect(sidebar.indexOf(peopleitems::person(QStringLiteral("omar"))));
        return QRect(0, first.top(), list->viewport()->width(), last.bottom() + 1 - first.top());
    };
    const auto drawnBy = [&peopleRows, list](QAbstractItemDelegate *delegate) {
        list->setItemDelegate(delegate);
        QCoreApplication::processEvents();
        return list->viewport()->grab(peopleRows()).toImage();
    };
    const auto shownBy = [&peopleRows, list](QAbstractItemDelegate *delegate) {
        // Recording what is painted gives texts and positions, while the helper above gives
        // pixels. Both install the delegate and let pending events run before drawing.
        list->setItemDelegate(delegate);
        QCoreApplication::processEvents();
        return PaintRecorder::record(list->viewport(), QRegion(peopleRows()));
    };
    const QStringList names{QStringLiteral("Ana Beatriz Carvalho de Oliveira Santos Featherstonehaugh"),
                            QStringLiteral("Kim 12 fixes"), QStringLiteral("Lee"), QStringLiteral("عمر الفاروق")};
    // Starts at the width already shown, then goes narrower and wider, so what was kept for one
    // width has to be replaced for the next.
    for (const int width : {260, 230, 300}) {
        SCOPED_TRACE(width);
        sidebar.resize(width, 400);
        const PaintRecord styled = shownBy(&plain);
        ASSERT_FALSE(styled.texts.isEmpty());
        QString joined;
        // The texts are joined because one name may be painted in several pieces, which would hide
        // it from a search in the single texts.
        for (const DrawnText &text : styled.texts)
            joined += text.text;
        // The long name is cut at this width, the others are whole.
        EXPECT_TRUE(joined.contains(QChar(0x2026))) << joined.toStdString();
        // Leaves out the long name at the front of the list, which is expected to be cut and is
        // checked on its own.
        for (const QString &name : names.mid(1))
            EXPECT_TRUE(joined.contains(name)) << name.toStdString();
        EXPECT_FALSE(joined.contains(names.first()));
        // Drawn at a new width, then again from what that kept.
        for (const int pass : {1, 2}) {
            SCOPED_TRACE(pass);
            const PaintRecord kept = shownBy(own);
            // The same texts, cut the same way, in the same order, each where the style puts it.
            ASSERT_EQ(kept.texts.size(), styled.texts.size());
            for (qsizetype i = 0; i < styled.texts.size(); ++i) {
                SCOPED_TRACE(styled.texts[i].text.toStdString());
                EXPECT_EQ(kept.texts[i].text, styled.texts[i].text);
                // Half a pixel allows for rounding between two ways of placing the same text, but
                // not for a different alignment or indentation.
                EXPECT_NEAR(kept.texts[i].box.left(), styled.texts[i].box.left(), 0.5);
                EXPECT_NEAR(kept.texts[i].box.width(), styled.texts[i].box.width(), 0.5);
                // A line's leading may be placed a pixel apart, never more.
                EXPECT_NEAR(kept.texts[i].box.center().y(), styled.texts[i].box.center().y(), 1.0);
            }
            // The pictures (symbols, avatars) in the same places.
            ASSERT_EQ(kept.pictures.size(), styled.pictures.size());
            for (qsizetype i = 0; i < styled.pictures.size(); ++i)
                EXPECT_EQ(kept.pictures[i].target, styled.pictures[i].target) << i;
        }

        // Drawn again from what the first time kept: the same pixels, through the same path.
        const QImage drawn = drawnBy(own);
        ASSERT_FALSE(drawn.isNull());
        EXPECT_EQ(drawnBy(own), drawn);
    }
    // A chosen row, drawn again at a new width and back.
    list->setCurrentIndex(sidebar.indexOf(peopleitems::person(QStringLiteral("kim"))));
    sidebar.resize(260, 400);
    // Selected rows are painted in other colours, so the kept drawing is checked once more with a
    // current row, at one width, another and the first again.
    const QImage chosen = drawnBy(own);
    sidebar.resize(230, 400);
    EXPECT_NE(drawnBy(own), chosen);
    sidebar.resize(260, 400);
    EXPECT_EQ(drawnBy(own), chosen);
}

TEST_F(SidebarViewsTest, TheChosenRowIsOneShadeAcrossWhileTheListHasFocus)
{
    FakeSources sources;
    const std::unique_ptr<OrgSidebar> made = showSidebar(sources, SidebarWorkload{});
    OrgSidebar &sidebar = *made;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));
    QTreeView *list = sidebar.list();
    // A widget gets the keyboard focus only in the active window, so the window is activated first
    // and the focus is then waited for.
    sidebar.activateWindow();
    list->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->hasFocus(); }));
    const QModelIndex overview = sidebar.indexOf(SidebarItem::forPage(pageids::dashboard));
    ASSERT_TRUE(overview.isValid());
    list->setCurrentIndex(overview);
    // A precondition: being current is not enough, since the shade examined below belongs to a
    // selected row.
    ASSERT_TRUE(list->selectionModel()->isSelected(overview));
    QCoreApplication::processEvents();
    const QRect row = list->visualRect(overview);
    const QImage drawn = list->viewport()->grab(QRect(0, row.top(), list->viewport()->width(), row.height())).toImage();
    // Above the glyphs, every pixel of the row is the selection's one colour: no focus frame lies
    // over the text.
    QSet<QRgb> shades;
    // Reads one line of pixels just under the upper edge, above the text and the symbol. A focus
    // frame would add its own colour at the sides of that line and make the set larger than one.
    for (int x = 0; x < drawn.width(); ++x)
        shades.insert(drawn.pixel(x, 1));
    EXPECT_EQ(shades.size(), 1) << shades.size() << " shades";
}

TEST_F(SidebarViewsTest, ViewsThatDidNotReadAreSaidUnderViewsUntilTheyAreWrittenOver)
{
    const QString acme = QStringLiteral("acme");
    PendingSidebarSources sources;
    OrgSidebar sidebar(*m_orgs, *m_configs, m_auth, m_activity, m_refresh, sources, m_avatars, m_preferences);
    sidebar.setSelectedOrg(acme);
    // Describes each row beneath the views page as title and tooltip joined by a bar, so one
    // comparison covers both the message and its details.
    const auto viewsRows = [&sidebar] {
        QStringList out;
        const QModelIndex views = sidebar.indexOf(SidebarItem::forPage(pageids::views));
        const QAbstractItemModel *model = sidebar.list()->model();
        for (int row = 0; row < model->rowCount(views); ++row) {
            const QModelIndex index = model->index(row, 0, views);
            out.append(index.data().toString() + u'|' + index.data(Qt::ToolTipRole).toString());
        }
        return out;
    };
    ASSERT_EQ(viewsRows(), QStringList());

    // A teammate's views file that does not read: the views are the defaults (none) meanwhile.
    UnreadableTeamFiles team(acme, {{QStringLiteral(".dovrin/views.json"), QStringLiteral("fieldViews[0].name: expected a string")}});
    m_configs->setTeam(&team);
    // The team files are local to this test while the store belongs to the fixture and lives
    // longer, so the pointer has to be cleared. The guard is declared after the files and
    // therefore runs before they are destroyed, also when an assertion ends the test early.
    const auto unset = qScopeGuard([this] { m_configs->setTeam(nullptr); });
    // Announces the change after the files were put in place; the row is expected right after this
    // call.
    m_configs->teamDataChanged(acme);
    ASSERT_EQ(viewsRows().size(), 1);
    EXPECT_TRUE(viewsRows().at(0).startsWith(QStringLiteral("Couldn't read the views|“.dovrin/views.json” in the harness "
                                                            "could not be read: fieldViews[0].name: expected a string.")))
        << viewsRows().at(0).toStdString();

    m_configs->writeOverUnreadableTeamFiles(acme);
    // Writing over the file is followed by the same announcement, after which the message is gone
    // and no view has taken its place.
    m_configs->teamDataChanged(acme);
    EXPECT_EQ(viewsRows(), QStringList()) << "written over, the views are none until one is saved";
}

// A session's row reads as a sentence from its start: cut to the sidebar's width it keeps its
// role and the start of its title and ends with "…"; other names keep their ends. Cut, a row with
// help of its own shows its whole title above that help on hover.
// The counts column is as wide as the widest count anywhere; a row without a count of its own
// draws its name across it, so a board's name is cut alike whatever other rows count, and one
// that fits the row is whole. A row with a count keeps its text clear of it.
TEST_F(SidebarViewsTest, ARowWithoutACountGivesItsNameTheCountsRoom)
{
    const QString fits = QStringLiteral("Engineering Roadmap");
    const QString cut = QStringLiteral("Engineering Roadmap and Delivery Planning 2025");
    const QString person = QStringLiteral("Leopold Alexander Maximilian Featherstonehaugh-Wright");
    // Builds the same boards and the same person with a count that varies. Any difference in how a
    // board's name is cut can then only come from the width of the counts column.
    const auto shownWith = [&](int count) {
        FakeSources sources;
        sources.boardsValue = {{1, fits}, {2, cut}};
        SidebarWorkload workload;
        workload.people.append(SidebarPersonLoad{Person{QStringLiteral("lee"), person, std::nullopt}, count, 0, 0, 0});
        std::unique_ptr<OrgSidebar> sidebar = showSidebar(sources, workload, QSize(260, 700));
        sidebar->list()->expand(sidebar->indexOf(SidebarItem::forPage(pageids::projects)));
        sidebar->list()->expand(sidebar->indexOf(SidebarItem::forPage(pageids::people)));
        sidebar->list()->viewport()->repaint();
        QCoreApplication::processEvents();
        return sidebar;
    };
    const std::unique_ptr<OrgSidebar> small = shownWith(1);
    const std::unique_ptr<OrgSidebar> wide = shownWith(98765);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wide.get()));
    QHeaderView *header = wide->list()->header();
    // A precondition: unless the large count really widens the column, the equal cuts below would
    // prove nothing.
    ASSERT_GT(header->sectionSize(1), small->list()->header()->sectionSize(1)) << "a wider counts column";
    for (OrgSidebar *sidebar : {small.get(), wide.get()}) {
        const QModelIndex board = sidebar->indexOf(boarditems::item(1));
        ASSERT_TRUE(board.isValid());
        // The short name has to be whole beside the wide column too, which shows that a row
        // without a count draws across both columns.
        EXPECT_EQ(sidebar->drawnText(board), fits) << "whole, the counts column's room taken";
    }
    const QString cutSmall = small->drawnText(small->indexOf(boarditems::item(2)));
    const QString cutWide = wide->drawnText(wide->indexOf(boarditems::item(2)));
    // Makes sure that the long name was cut at all, as two uncut names would be equal for the
    // wrong reason.
    ASSERT_NE(cutWide, cut) << "too long for the row";
    EXPECT_EQ(cutWide, cutSmall) << "cut alike whatever the other rows count";

    const QModelIndex lee = wide->indexOf(peopleitems::person(QStringLiteral("lee")));
    ASSERT_TRUE(lee.isValid());
    const QString drawn = wide->drawnText(lee);
    ASSERT_FALSE(drawn.isEmpty());
    // The person has a count, so the name may not spread into the next column and has to be cut.
    EXPECT_NE(drawn, person);
    const QRect name = wide->list()->visualRect(lee);
    const QRect count = wide->list()->visualRect(lee.siblingAtColumn(1));
    EXPECT_LE(name.right(), count.left()) << "the name's cell stops where its count's begins";
    // The count must have some width and begin inside the viewport, or the comparison of the two
    // edges would also pass for a column that is not visible.
    EXPECT_TRUE(count.width() > 0 && count.left() < wide->list()->viewport()->width());
}

TEST_F(SidebarViewsTest, ASessionsRowIsCutAtItsEndAndShowsWholeOnHover)
{
    FakeSources sources;
    const QString title = QStringLiteral("Review: Fix the pagination of the order history pages");
    SidebarRow group;
    group.title = QStringLiteral("Reviewing");
    group.symbol = QStringLiteral("terminal");
    // The group starts open, so its rows can be scrolled to and drawn without expanding it first.
    group.expanded = true;
    const struct
    {
        // Both rows get the same title and the same help, so the place of the cut is decided by
        // this flag alone.
        bool cutAtEnd;
        const char *action;
    } cases[] = {{true, "session"}, {false, "name"}};
    for (const auto &c : cases) {
        SidebarRow row;
        row.title = title;
        row.cutAtEnd = c.cutAtEnd;
        row.help = QStringLiteral("acme/api#40: Working");
        row.action = QString::fromLatin1(c.action);
        group.children.append(row);
    }
    sources.agents = {group};
    const std::unique_ptr<OrgSidebar> shown = showSidebar(sources, std::nullopt, QSize(220, 700));
    OrgSidebar &sidebar = *shown;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));
    QTreeView *list = sidebar.list();
    const QAbstractItemModel *model = list->model();
    // Asks for up to two matches, one for each case. They come in the order of the rows, which is
    // the order of the cases, so the loop below can use one index for both.
    const QModelIndexList found = model->match(model->index(0, 0), Qt::DisplayRole, title, 2, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 2);
    for (const QModelIndex &row : found)
        list->scrollTo(row);
    list->viewport()->repaint();
    QCoreApplication::processEvents();
    for (qsizetype i = 0; i < found.size(); ++i) {
        const QString drawn = sidebar.drawnText(found[i]);
        ASSERT_FALSE(drawn.isEmpty()) << "drawn";
        // A precondition: a title that fits would be drawn whole in both rows, and the place of
        // the cut could not be seen.
        ASSERT_NE(drawn, title) << "too narrow for the title";
        if (cases[i].cutAtEnd) {
            EXPECT_TRUE(drawn.startsWith(QStringLiteral("Review: Fix"))) << drawn.toStdString();
            EXPECT_TRUE(drawn.endsWith(u'…')) << drawn.toStdString();
        } else {
            // Cut in the middle, the text keeps its last word, which would be lost if this row
            // were cut at its end like the other.
            EXPECT_TRUE(drawn.endsWith(QStringLiteral("pages"))) << "cut in its middle: " << drawn.toStdString();
        }
    }
    QToolTip::hideText();
    // Waits until a tooltip from before has really gone, so the text read below belongs to the
    // event sent here.
    QTest::qWait(400);
    const QPoint at = list->visualRect(found[0]).center();
    QHelpEvent event(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(list->viewport(), &event);
    // The whole title comes first and the row's own help follows on a new line. An uncut row has
    // no need for the title there, but this one was shown above to be cut.
    EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), title + QStringLiteral("\nacme/api#40: Working"));
    QToolTip::hideText();
}
