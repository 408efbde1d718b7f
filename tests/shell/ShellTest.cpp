// The shell as a feature sees it: a kind of detail page, a page description, a count and a store of
// its own, none of which the shell names.
#include "foundation/Describe.h"
#include "shell/DetailSelection.h"
#include "shell/Navigation.h"
#include "shell/PageTitles.h"
#include "shell/Pages.h"
#include "shell/Shell.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QSignalSpy>

#include <vector>

namespace {

// A kind of page no feature of the program has: the shell must take it as it takes theirs.
struct WeekSelection
{
    // The only field, so it alone decides the text, the title, the equality and the hash of this
    // kind.
    int week = 0;

    // Read through DetailSelection: false makes navigation::inPlaceFor answer Page, where
    // NoteSelection's true makes it answer Drawer.
    static constexpr bool opensInDrawer = false;
    QString describe() const { return describeAs(QStringLiteral("Week"), QString::number(week)); }
    // The week number as text is the key into personNames, with a fixed title when there is no
    // entry: with "12" mapped to "Twelve", week 12 is titled "Twelve" and week 13 "Week of the
    // year".
    QString title(const PageTitles &titles) const
    {
        return titles.personNames.value(QString::number(week), QStringLiteral("Week of the year"));
    }

    friend bool operator==(const WeekSelection &, const WeekSelection &) = default;
    // Hashes the same field that equality compares. A field added to one must reach the other, or
    // equal selections could land in different places in a QSet.
    friend size_t qHash(const WeekSelection &selection, size_t seed = 0) { return qHashMulti(seed, selection.week); }
};

// A second kind with the same fields, opening beside the pages in a window of its own.
struct NoteSelection
{
    int week = 0;

    static constexpr bool opensInDrawer = true;
    QString describe() const { return describeAs(QStringLiteral("Note"), QString::number(week)); }
    // The key is the week in decimal, so week 7 gives "7". WeekSelection has no such method, and a
    // DetailSelection holding one answers nullopt instead.
    std::optional<OwnWindow> ownWindow() const { return OwnWindow{OwnWindow::Kind::Issue, QString::number(week)}; }

    friend bool operator==(const NoteSelection &, const NoteSelection &) = default;
    // Gives the same number as WeekSelection's hash for the same week and seed, so telling the two
    // kinds apart is left to DetailSelection.
    friend size_t qHash(const NoteSelection &selection, size_t seed = 0) { return qHashMulti(seed, selection.week); }
};

} // namespace

TEST(Shell, IdsAreEqualByNameAndHashAlike)
{
    // One id is built from a QString and the other from a u"" literal; both ways must lead to the
    // same id.
    EXPECT_EQ(PageId(QStringLiteral("Recap")), PageId(u"Recap"));
    EXPECT_NE(PageId(QStringLiteral("Recap")), PageId(QStringLiteral("recap"))) << "names match exactly";
    EXPECT_EQ(qHash(PageId(QStringLiteral("Recap"))), qHash(PageId(u"Recap")));
    EXPECT_FALSE(SidebarItemKind().isValid());
    EXPECT_TRUE(SidebarItemKind(QStringLiteral("Board")).isValid());
}

TEST(Shell, ASelectionOfAnyKindComparesHashesDescribesAndTitlesItself)
{
    // Each row pairs a selection with the answers expected through the type-erased
    // DetailSelection, not from the struct itself.
    const struct
    {
        DetailSelection selection;
        const char *described;
        const char *title;
        bool drawer;
        std::optional<QString> ownWindow;
    } cases[] = {
        {WeekSelection{12}, "Week 12", "Twelve", false, std::nullopt},
        {WeekSelection{13}, "Week 13", "Week of the year", false, std::nullopt},
        // No title of its own: what it describes itself as.
        {NoteSelection{12}, "Note 12", "Note 12", true, QStringLiteral("12")},
    };
    PageTitles titles;
    // Only week 12 has an entry, so week 13 shows the fallback title. Note 12 shares the key but
    // must not pick up "Twelve", since its kind never looks it up.
    titles.personNames.insert(QStringLiteral("12"), QStringLiteral("Twelve"));
    QSet<DetailSelection> set;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.described);
        EXPECT_EQ(c.selection.describe(), QString::fromUtf8(c.described));
        EXPECT_EQ(navigation::describe(c.selection), QString::fromUtf8(c.described));
        EXPECT_EQ(titles.title(c.selection), QString::fromUtf8(c.title));
        EXPECT_EQ(navigation::inPlaceFor(c.selection), c.drawer ? navigation::InPlace::Drawer : navigation::InPlace::Page);
        const std::optional<OwnWindow> own = c.selection.ownWindow();
        EXPECT_EQ(own.has_value(), c.ownWindow.has_value());
        // The check above reports a mismatch without stopping the test, so the key is read only
        // when there is one. A key where none was expected fails here too, as a string never
        // equals an empty optional.
        if (own) {
            EXPECT_EQ(own->key, c.ownWindow);
        }
        set.insert(c.selection);
    }
    // Two of the three selections hold week 12; a set that looked at the fields alone would end
    // with 2.
    EXPECT_EQ(set.size(), 3) << "the same fields in another kind are another selection";
    EXPECT_EQ(DetailSelection(WeekSelection{12}), DetailSelection(WeekSelection{12}));
    // The seed is not the default one, so it has to be handled alike for equal selections as well.
    EXPECT_EQ(qHash(DetailSelection(WeekSelection{12}), 5), qHash(DetailSelection(WeekSelection{12}), 5));
    EXPECT_NE(DetailSelection(WeekSelection{12}), DetailSelection(NoteSelection{12}));

    // A plain WeekSelection converts implicitly, which is what lets callers pass their own kinds
    // straight to the shell. as() then gives a pointer to the held value, or null when another
    // kind is asked for.
    const DetailSelection week = WeekSelection{12};
    ASSERT_NE(week.as<WeekSelection>(), nullptr);
    EXPECT_EQ(week.as<WeekSelection>()->week, 12);
    EXPECT_EQ(week.as<NoteSelection>(), nullptr);
    EXPECT_TRUE(week.is<WeekSelection>());
    // Only the kind counts here: weeks 12 and 40 match, while a note with the same week does not.
    EXPECT_TRUE(week.sameKind(WeekSelection{40}));
    EXPECT_FALSE(week.sameKind(NoteSelection{12}));

    // An empty selection holds no kind, yet it can be compared and asked for its text and drawer
    // flag without a check beforehand.
    const DetailSelection empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty, DetailSelection());
    EXPECT_NE(empty, week);
    EXPECT_EQ(empty.describe(), QString());
    EXPECT_FALSE(empty.opensInDrawer());
}

TEST(Shell, OpeningElsewhereTakesTheKindsOwnWindowOnlyAsAWindow)
{
    const navigation::WindowPlace place{QStringLiteral("acme"), SidebarItem::forPage(PageId(u"Recap")), {}};
    // The note's own window has Kind::Issue and the key of its week, which become an IssueWindow
    // with key "7".
    const navigation::OpenTarget window = navigation::openElsewhere(place, NoteSelection{7}, OpenPlacement::Window);
    EXPECT_EQ(window.kind, navigation::OpenTarget::Kind::IssueWindow);
    EXPECT_EQ(window.key, QStringLiteral("7"));
    EXPECT_EQ(window.selection, DetailSelection(NoteSelection{7})) << "the window is told what it shows";

    // Asked for as a tab, the same note ignores its own window and becomes the single step of a
    // main window's path.
    const navigation::OpenTarget tab = navigation::openElsewhere(place, NoteSelection{7}, OpenPlacement::Tab);
    EXPECT_EQ(tab.kind, navigation::OpenTarget::Kind::MainWindow);
    EXPECT_EQ(tab.request.path, (QList<DetailSelection>{NoteSelection{7}}));

    // A week offers no window of its own, so even OpenPlacement::Window gives a main window, which
    // keeps the sidebar item of the place it was opened from.
    const navigation::OpenTarget page = navigation::openElsewhere(place, WeekSelection{7}, OpenPlacement::Window);
    EXPECT_EQ(page.kind, navigation::OpenTarget::Kind::MainWindow);
    EXPECT_EQ(page.request.sidebar, place.sidebar);
}

TEST(Shell, SidebarItemsAreComparedByPageKindAndValue)
{
    const PageId boards(u"Projects");
    const SidebarItemKind board(u"Board");
    // Entry 1 is the one to compare with: the others differ from it in value (entry 2), page
    // (entry 3) or kind (entry 4), and entry 0 is the bare page.
    const std::vector<SidebarItem> distinct{
        SidebarItem::forPage(boards),
        SidebarItem::of(boards, board, QStringLiteral("3")),
        SidebarItem::of(boards, board, QStringLiteral("4")),
        SidebarItem::of(PageId(u"Harness"), board, QStringLiteral("3")),
        SidebarItem::of(boards, SidebarItemKind(u"Field view"), QStringLiteral("3")),
    };
    // Runs through all 25 ordered pairs, so it also checks that each item equals itself and that
    // the order of the operands does not matter.
    for (size_t i = 0; i < distinct.size(); ++i)
        for (size_t j = 0; j < distinct.size(); ++j)
            EXPECT_EQ(distinct[i] == distinct[j], i == j) << i << " vs " << j;
    EXPECT_EQ(qHash(SidebarItem::of(boards, board, QStringLiteral("3"))), qHash(distinct[1]));
    EXPECT_TRUE(distinct[0].isPage());
    EXPECT_TRUE(distinct[1].is(board));
    EXPECT_EQ(SidebarItem().page, homePage) << "a window starts at its home page";
    EXPECT_EQ(navigation::describe(distinct[1]), QStringLiteral("Board 3"));
}

TEST(Shell, PagesAreDescribedOnceInOrderAndReplacedInPlace)
{
    // Pages are described through free functions, not on an object made here, so the ids are
    // peculiar to this test and the checks below look at membership and relative order, not at the
    // whole list.
    const PageId first(u"Shell test first");
    const PageId second(u"Shell test second");
    pages::describe({first, QStringLiteral("First"), QStringLiteral("tray")});
    pages::describe({second, QStringLiteral("Second"), QStringLiteral("folder"), QStringLiteral("Work"), 3});
    pages::describe({first, QStringLiteral("First again"), QStringLiteral("tray")});

    const QList<PageId> all = pages::all();
    ASSERT_TRUE(all.contains(first));
    EXPECT_LT(all.indexOf(first), all.indexOf(second)) << "describing again keeps the place";
    EXPECT_EQ(pages::title(first), QStringLiteral("First again"));
    EXPECT_EQ(pages::symbol(second), QStringLiteral("folder"));
    EXPECT_EQ(pages::find(second)->section, QStringLiteral("Work"));
    EXPECT_EQ(pages::find(second)->order, 3);
    EXPECT_EQ(pages::fromRawValue(u"Shell test second"), second);
    EXPECT_EQ(pages::fromRawValue(u"shell test second"), std::nullopt);
    // An undescribed page falls back to its own name as title and to no symbol, so callers need
    // not look it up first.
    EXPECT_EQ(pages::title(PageId(u"Nobody described me")), QStringLiteral("Nobody described me"));
    EXPECT_EQ(pages::symbol(PageId(u"Nobody described me")), QString());
    EXPECT_EQ(navigation::describe(SidebarItem::forPage(first)), QStringLiteral("Page First again"));
}

TEST(Shell, DetailPagesAreFoundByKindAndReplaced)
{
    DetailPageRegistry registry;
    QString madeFor;
    // The builder returns null, just as make() does for an unknown kind, so the result cannot tell
    // whether it ran. What it writes to madeFor does.
    registry.add<WeekSelection>([&madeFor](const WeekSelection &selection, const DetailEnvironment &environment,
                                           QWidget *) -> QWidget * {
        madeFor = environment.org + u' ' + QString::number(selection.week);
        return nullptr;
    });
    EXPECT_TRUE(registry.has(WeekSelection{1}));
    EXPECT_FALSE(registry.has(NoteSelection{1}));
    EXPECT_EQ(registry.make(WeekSelection{9}, DetailEnvironment{QStringLiteral("acme"), {}}, nullptr), nullptr);
    EXPECT_EQ(madeFor, QStringLiteral("acme 9"));

    // Cleared so that text left by the call above cannot pass for a builder having run.
    madeFor.clear();
    EXPECT_EQ(registry.make(NoteSelection{9}, {}, nullptr), nullptr);
    EXPECT_TRUE(madeFor.isEmpty()) << "a kind nobody registered builds nothing";

    registry.add<WeekSelection>([&madeFor](const WeekSelection &, const DetailEnvironment &, QWidget *) -> QWidget * {
        madeFor = QStringLiteral("replaced");
        return nullptr;
    });
    registry.make(WeekSelection{9}, {}, nullptr);
    EXPECT_EQ(madeFor, QStringLiteral("replaced"));
}

namespace {

// Writes its name to a list when destroyed, which makes the order of destruction visible. Copying
// is deleted because a copy would add the name a second time.
struct Store
{
    Store(QString name, QStringList *gone) : name(std::move(name)), gone(gone) {}
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;
    QString name;
    // Not owned: the list must outlive the store, whose destructor writes to it.
    QStringList *gone = nullptr;
    ~Store()
    {
        if (gone)
            gone->append(name);
    }
};
struct OtherStore
{
    int value = 0;
};

} // namespace

TEST(Shell, ObjectsAreFoundByTypeAndAdoptedOnesGoLastMadeFirst)
{
    // Declared outside the block so that it is still there when the shell, at the end of the
    // block, destroys its stores.
    QStringList gone;
    {
        Shell shell;
        EXPECT_EQ(shell.find<OtherStore>(), nullptr);
        OtherStore other{4};
        // Provided by reference: the shell hands back this very object, as the equal addresses
        // show.
        shell.provide(other);
        EXPECT_EQ(&shell.get<OtherStore>(), &other);

        Store &first = shell.adopt(std::make_unique<Store>(QStringLiteral("first"), &gone));
        EXPECT_EQ(&shell.get<Store>(), &first);
        EXPECT_EQ(shell.find<Store>()->name, QStringLiteral("first"));
        // Another object of the same type takes the type's place; both are kept.
        shell.adopt(std::make_unique<Store>(QStringLiteral("second"), &gone));
        EXPECT_EQ(shell.get<Store>().name, QStringLiteral("second"));
        // Nothing is destroyed yet: "first" can no longer be found by type, but the reference
        // adopt() returned for it still holds.
        EXPECT_TRUE(gone.isEmpty());
    }
    EXPECT_EQ(gone, (QStringList{QStringLiteral("second"), QStringLiteral("first")}));
}

TEST(Shell, SidebarCountsAreReadByPageAndSayWhenTheyChange)
{
    SidebarCounts counts;
    const PageId recap(u"Recap");
    EXPECT_EQ(counts.count(recap, QStringLiteral("acme")), std::nullopt);
    // The count is worked out per organisation when asked for. Zero is a real count, unlike the
    // nullopt of a page with no function registered.
    counts.add(recap, [](const QString &org) { return org == u"acme" ? 3 : 0; });
    EXPECT_EQ(counts.count(recap, QStringLiteral("acme")), 3);
    EXPECT_EQ(counts.count(recap, QStringLiteral("other")), 0);
    EXPECT_EQ(counts.count(PageId(u"Inbox"), QStringLiteral("acme")), std::nullopt);
    counts.add(recap, [](const QString &) { return 7; });
    EXPECT_EQ(counts.count(recap, QStringLiteral("acme")), 7) << "registered again, replaced";

    // The spy records only what is emitted after it is attached, so it has to come before
    // notify().
    QSignalSpy changed(&counts, &SidebarCounts::changed);
    counts.notify(QStringLiteral("acme"));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.first().first().toString(), QStringLiteral("acme"));
}
