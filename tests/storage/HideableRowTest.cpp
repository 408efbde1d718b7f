/*
 * These tests drive a HideableRow through its own menu and check what follows in three places: the
 * row's look, the HiddenStore and the UserDatabase behind it. Each test builds rows through the
 * fixture, which gives them one shared store, so a change made through one row or straight on the
 * store can be seen in the others. The helpers build a menu from the row, read its item texts or
 * trigger an item, without putting it on screen. Only the right-click test opens a real popup, and
 * it has to act from inside the popup's nested event loop.
 */
#include "platform/Preferences.h"
#include "storage/HideableRow.h"

#include "storage/HiddenStore.h"
#include "storage/UserDatabase.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace {

const QString pullRequestKey = QStringLiteral("PR_kwDOAbc123");
const QUrl pullRequestUrl(QStringLiteral("https://github.com/acme/app/pull/7"));

// The texts of the menu's items, separators left out.
QStringList itemTexts(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *action : menu.actions()) {
        if (!action->isSeparator())
            texts.push_back(action->text());
    }
    return texts;
}

// Builds a fresh menu on each call, so the texts reflect the row's state at that moment. A menu
// kept from before a hide would still say "Hide".
QStringList menuOf(HideableRow &row)
{
    QMenu menu;
    row.addMenuItems(menu);
    return itemTexts(menu);
}

// Chooses the item called `text` in the row's menu, as a click would.
bool choose(HideableRow &row, const QString &text)
{
    QMenu menu;
    row.addMenuItems(menu);
    // Returns straight after the trigger, so one item is chosen at most. A false result means the
    // text was not in the menu, which is why callers wrap this in ASSERT_TRUE: the checks after it
    // would otherwise test a row nobody touched.
    for (QAction *action : menu.actions()) {
        if (action->text() == text) {
            action->trigger();
            return true;
        }
    }
    return false;
}

// Stands in for the window's open-elsewhere items.
void addOpenElsewhere(QMenu &menu)
{
    menu.addAction(QStringLiteral("Open in New Tab"));
    menu.addAction(QStringLiteral("Open in New Window"));
    menu.addSeparator();
}

class HideableRowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_database = std::make_unique<UserDatabase>(m_preferences);
        m_hidden = std::make_unique<HiddenStore>(*m_database);
    }

    std::unique_ptr<HideableRow> makeRow(const QString &key)
    {
        // The label is made without a parent and handed to the row, which becomes the parent of
        // its content; the hiding test checks this through content()->parentWidget().
        auto row = std::make_unique<HideableRow>(*m_hidden, key, new QLabel(QStringLiteral("A row")));
        row->resize(320, 40);
        // isVisible() is true only for a widget whose ancestors are shown too, so without this the
        // checks on the hidden mark would fail even for a hidden row.
        row->show();
        return row;
    }

    // The order of these members matters. The database is built on the preferences and the store
    // on the database, and members are destroyed in reverse, so each goes before what it refers
    // to.
    Preferences m_preferences;
    std::unique_ptr<UserDatabase> m_database;
    std::unique_ptr<HiddenStore> m_hidden;
};

} // namespace

TEST_F(HideableRowTest, MenuOffersOnlyTheItemsTheRowHas)
{
    struct Case
    {
        const char *name;
        bool opens;
        bool url;
        bool extra;
        QStringList expected;
    };
    // The cases also fix the order of the items: open-elsewhere items first, then "Hide", then the
    // row's own items, then "Open on GitHub". The trailing separator of addOpenElsewhere does not
    // show here because itemTexts skips separators.
    const Case cases[] = {
        {"neither a page nor an address", false, false, false, {"Hide"}},
        {"an address only", false, true, false, {"Hide", "Open on GitHub"}},
        {"a page only", true, false, false, {"Open in New Tab", "Open in New Window", "Hide"}},
        {"the row's own items only", false, false, true, {"Hide", "Copy Link"}},
        {"everything", true, true, true,
         {"Open in New Tab", "Open in New Window", "Hide", "Copy Link", "Open on GitHub"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new row for each case, so that no setter called for an earlier case carries over.
        auto row = makeRow(pullRequestKey);
        if (c.opens)
            row->setOpenElsewhereItems(addOpenElsewhere);
        if (c.url)
            row->setUrl(pullRequestUrl);
        if (c.extra)
            row->setExtraItems([](QMenu &menu) { menu.addAction(QStringLiteral("Copy Link")); });
        EXPECT_EQ(menuOf(*row), c.expected);
    }
}

TEST_F(HideableRowTest, HidingDimsAndMarksTheRowAndUnhidingRestoresIt)
{
    auto row = makeRow(pullRequestKey);
    EXPECT_FALSE(row->isHidden());
    EXPECT_EQ(row->contentOpacity(), 1.0);
    EXPECT_FALSE(row->hiddenMark()->isVisible());
    EXPECT_EQ(menuOf(*row), QStringList{"Hide"});

    ASSERT_TRUE(choose(*row, QStringLiteral("Hide")));
    EXPECT_TRUE(m_hidden->isHidden(pullRequestKey));
    // Read back from the database rather than the store, so a hide that lived only in memory would
    // fail here.
    EXPECT_TRUE(m_database->loadHiddenKeys().contains(pullRequestKey)) << "the choice is kept";
    EXPECT_TRUE(row->isHidden());
    EXPECT_DOUBLE_EQ(row->contentOpacity(), 0.45);
    EXPECT_TRUE(row->hiddenMark()->isVisible());
    EXPECT_EQ(row->hiddenMark()->toolTip(), QStringLiteral("Hidden"));
    EXPECT_FALSE(row->hiddenMark()->pixmap().isNull()) << "the mark is drawn";
    EXPECT_EQ(menuOf(*row), QStringList{"Unhide"});

    // The mark is the row's, not the content's, so the dimming does not reach it; it sits in the
    // top trailing corner.
    EXPECT_EQ(row->hiddenMark()->parentWidget(), row.get());
    EXPECT_EQ(row->content()->parentWidget(), row.get());
    // QRect::right() is left plus width minus one, so for a row 320 wide both sides of the check
    // below are 319. Comparing with the row's own rect keeps the test right if the width changes.
    const QRect mark = row->hiddenMark()->geometry();
    EXPECT_EQ(mark.top(), 0);
    EXPECT_EQ(mark.right(), row->rect().right());

    ASSERT_TRUE(choose(*row, QStringLiteral("Unhide")));
    EXPECT_FALSE(m_hidden->isHidden(pullRequestKey));
    EXPECT_FALSE(m_database->loadHiddenKeys().contains(pullRequestKey));
    EXPECT_EQ(row->contentOpacity(), 1.0);
    EXPECT_FALSE(row->hiddenMark()->isVisible());
    EXPECT_EQ(menuOf(*row), QStringList{"Hide"});
}

TEST_F(HideableRowTest, EachRowFollowsItsOwnKey)
{
    // personKey puts a prefix before the login, here giving "person:ada", so a person and a pull
    // request cannot be taken for each other in the one set of keys.
    const QString personKey = HiddenStore::personKey(QStringLiteral("ada"));
    auto person = makeRow(personKey);
    auto pullRequest = makeRow(pullRequestKey);

    ASSERT_TRUE(choose(*person, QStringLiteral("Hide")));
    EXPECT_EQ(m_hidden->keys(), QSet<QString>{QStringLiteral("person:ada")});
    EXPECT_TRUE(person->isHidden());
    EXPECT_FALSE(pullRequest->isHidden()) << "hiding a person does not hide their pull requests";
    EXPECT_EQ(pullRequest->contentOpacity(), 1.0);

    ASSERT_TRUE(choose(*pullRequest, QStringLiteral("Hide")));
    EXPECT_EQ(m_hidden->keys(), (QSet<QString>{personKey, pullRequestKey}));

    // A change from elsewhere (a reload, the storage settings deleting the user data) reaches
    // every row; no row is removed.
    m_hidden->setKeys({});
    // Neither row is touched directly here: both have to pick up the emptied set from the store.
    // isVisible() is checked as well because hidden in this sense means dimmed and marked, not
    // taken off the screen.
    for (HideableRow *row : {person.get(), pullRequest.get()}) {
        EXPECT_FALSE(row->isHidden());
        EXPECT_EQ(row->contentOpacity(), 1.0);
        EXPECT_FALSE(row->hiddenMark()->isVisible());
        EXPECT_TRUE(row->isVisible());
    }
    m_hidden->setKeys({pullRequestKey});
    EXPECT_TRUE(pullRequest->hiddenMark()->isVisible());
    EXPECT_FALSE(person->hiddenMark()->isVisible());
}

TEST_F(HideableRowTest, OpenOnGitHubOpensTheItemsAddress)
{
    auto row = makeRow(pullRequestKey);
    row->setUrl(pullRequestUrl);
    QList<QUrl> opened;
    // Replaces the opener, so the test records the address instead of starting a browser. The true
    // result reports the address as opened.
    row->setOpenUrl([&](const QUrl &url) {
        opened.push_back(url);
        return true;
    });
    ASSERT_TRUE(choose(*row, QStringLiteral("Open on GitHub")));
    EXPECT_EQ(opened, QList<QUrl>{pullRequestUrl});
    EXPECT_FALSE(m_hidden->isHidden(pullRequestKey)) << "opening does not hide";
}

TEST_F(HideableRowTest, RightClickShowsTheMenuAndItsChoiceApplies)
{
    auto row = makeRow(pullRequestKey);
    row->setUrl(pullRequestUrl);
    QStringList shown;
    // The menu runs its own loop: read it and choose "Hide" from inside that loop.
    QTimer::singleShot(0, [&] {
        // Null when no popup is open. Leaving early then keeps `shown` empty, and the checks at
        // the end of the test report it.
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        shown = itemTexts(*menu);
        for (QAction *action : menu->actions()) {
            if (action->text() == QStringLiteral("Hide"))
                menu->setActiveAction(action);
        }
        // The action is taken before the menu closes, so the choice does not depend on what
        // close() leaves active. It is triggered while this callback still runs inside the menu's
        // loop, so the menu and its actions have not yet been destroyed.
        QAction *hide = menu->activeAction();
        menu->close();
        if (hide)
            hide->trigger();
    });
    // The event carries the same point twice, in the row's coordinates and in the screen's.
    // sendEvent delivers it synchronously and returns once the menu's loop has ended, so the timer
    // above must be queued first and the checks below see the finished choice.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), row->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(row.get(), &event);
    EXPECT_EQ(shown, (QStringList{"Hide", "Open on GitHub"}));
    EXPECT_TRUE(m_hidden->isHidden(pullRequestKey));
    EXPECT_DOUBLE_EQ(row->contentOpacity(), 0.45);
}
