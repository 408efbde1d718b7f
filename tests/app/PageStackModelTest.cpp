/*
 * Drives PageStackModel directly, without widgets, and checks the two lists it keeps: a path of
 * pages above the root page and a stack of drawers over them. A depth counts the path entries up
 * to the page that acts, so 0 is the root, while a drawer index counts from the bottom drawer.
 * Steps within a test build on the state left by the ones before, so their order matters. The
 * drawer geometry is checked separately through static functions that need no model.
 */
#include "app/PageStackModel.h"

#include <gtest/gtest.h>

namespace {

const DetailSelection A = PersonSelection{QStringLiteral("a")};
const DetailSelection B = RepositorySelection{QStringLiteral("acme/b")};
const DetailSelection C = PersonSelection{QStringLiteral("c")};
// Issues and pull requests open in drawers when navigated to, whereas the people and repositories
// above go on the path; the navigation tests depend on this split.
const DetailSelection issue1 = IssueSelection{QStringLiteral("I_1")};
const DetailSelection issue2 = IssueSelection{QStringLiteral("I_2")};
const DetailSelection pull = PullRequestSelection{QStringLiteral("PR_1")};

using Path = QList<DetailSelection>;

// Drawers are listed bottom to top, each opened from the one on top at that moment. The first is
// opened from index -1, since no drawer exists yet.
PageStackModel withPath(const Path &path, const Path &drawers = {})
{
    PageStackModel model;
    model.setPath(path);
    for (const DetailSelection &drawer : drawers)
        model.drawerNavigate(int(model.drawers().size()) - 1, drawer);
    return model;
}

} // namespace

TEST(PageStack, PushCutsBackToAKnownPageOrAppends)
{
    const struct
    {
        const char *name;
        Path path;
        DetailSelection pushed;
        // Entries beyond this depth are dropped before the pushed one is added: C at depth 0 on
        // {A, B} leaves {C}. If the kept part already holds the pushed entry, the path ends there
        // instead, so A at depth 2 gives {A}.
        int depth;
        Path expected;
    } cases[] = {
        {"the last page opens its first entry again: cut", {A, B}, A, 2, {A}},
        {"the last page opens itself: unchanged", {A, B}, B, 2, {A, B}},
        {"a new page goes on top", {A, B}, C, 2, {A, B, C}},
        {"the root page replaces the path", {A, B}, C, 0, {C}},
        {"a depth past the end counts as the end", {A}, C, 5, {A, C}},
        {"an empty path", {}, A, 0, {A}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PageStackModel model = withPath(c.path);
        model.push(c.pushed, c.depth);
        EXPECT_EQ(model.path(), c.expected);
    }
}

TEST(PageStack, NavigationOpensItemsInOneDrawerAndPagesOnTheStack)
{
    PageStackModel model = withPath({A});
    int changes = 0;
    // Only checked to be above zero at the end, so the number of notifications per operation is
    // left open.
    model.setOnChange([&] { ++changes; });

    model.navigate(1, issue1);
    EXPECT_EQ(model.drawers(), Path{issue1});
    EXPECT_EQ(model.path(), Path{A}) << "a drawer leaves the path alone";
    model.navigate(1, issue2);
    EXPECT_EQ(model.drawers(), Path{issue2}) << "a second issue from the page replaces the drawer";

    model.drawerNavigate(0, pull);
    // The extra parentheses keep the macro from splitting the braced list at its comma.
    EXPECT_EQ(model.drawers(), (Path{issue2, pull})) << "from inside a drawer it stacks";
    model.drawerNavigate(1, issue2);
    EXPECT_EQ(model.drawers(), Path{issue2}) << "an issue already below brings that drawer back to the top";

    model.drawerOpenAsPage(issue2);
    EXPECT_TRUE(model.drawers().isEmpty());
    EXPECT_EQ(model.path(), (Path{A, issue2})) << "open as page pushes even an item";

    model.navigate(2, pull);
    // C joins the end of the whole path, although the call names only a drawer.
    model.drawerNavigate(0, C);
    EXPECT_TRUE(model.drawers().isEmpty()) << "a page from a drawer closes the drawers";
    EXPECT_EQ(model.path(), (Path{A, issue2, C}));
    EXPECT_GT(changes, 0);

    // Depth 0 drops all three pages, and the pull request becomes a page where navigate would have
    // opened a drawer.
    model.openAsPage(0, pull);
    EXPECT_EQ(model.path(), Path{pull});
}

TEST(PageStack, TheSelectionBindingReadsAndWritesAtItsDepth)
{
    PageStackModel model = withPath({A, B});
    EXPECT_EQ(model.selectionAt(0), A);
    EXPECT_EQ(model.selectionAt(1), B);
    EXPECT_EQ(model.selectionAt(2), std::nullopt) << "the last page's own binding reads nothing";

    model.writeSelection(2, std::nullopt);
    EXPECT_EQ(model.path(), (Path{A, B})) << "writing nothing at the end changes nothing";
    // Clearing at depth 1 keeps the first entry and drops what was opened from it.
    model.writeSelection(1, std::nullopt);
    EXPECT_EQ(model.path(), Path{A});
    // Writing an item acts like navigating to it: a drawer opens and A stays on the path.
    model.writeSelection(0, issue1);
    EXPECT_EQ(model.drawers(), Path{issue1});
    EXPECT_EQ(model.path(), Path{A});
    model.writeSelection(0, std::nullopt);
    EXPECT_TRUE(model.path().isEmpty());
    EXPECT_TRUE(model.drawers().isEmpty()) << "a change of path closes the drawers";
}

TEST(PageStack, EscapeClosesDrawersFirstThenPages)
{
    PageStackModel model = withPath({A, B, C});
    model.navigate(3, issue1);
    model.drawerNavigate(0, pull);
    ASSERT_EQ(model.drawers().size(), 2);

    EXPECT_TRUE(model.escape());
    EXPECT_EQ(model.drawers(), Path{issue1});
    EXPECT_TRUE(model.escape());
    EXPECT_TRUE(model.drawers().isEmpty());
    EXPECT_EQ(model.path().size(), 3);
    EXPECT_TRUE(model.escape());
    EXPECT_EQ(model.path(), (Path{A, B}));
    model.back();
    model.back();
    EXPECT_TRUE(model.path().isEmpty());
    EXPECT_FALSE(model.escape()) << "nothing open";
    model.back();
    EXPECT_TRUE(model.path().isEmpty());

    PageStackModel crumbs = withPath({A, B, C});
    // The argument is how many entries stay, counted from the root end.
    crumbs.keepPath(1);
    EXPECT_EQ(crumbs.path(), Path{A});
    crumbs.keepPath(0);
    EXPECT_TRUE(crumbs.path().isEmpty());
}

TEST(PageStack, DrawerWidthAndOffsets)
{
    // The rows fit min(area - 80 - 28 * (n - 1), max(700, 0.7 * area)), never below 480, with n
    // capped at 4. For 1000 and 4 drawers that is min(1000 - 80 - 84, 700) = 700.
    const struct
    {
        double area;
        int drawers;
        double width;
    } cases[] = {
        {800, 1, 700},   // min(720, 700)
        {1400, 1, 980},  // min(1320, 980)
        {500, 1, 480},   // the floor
        {1400, 2, 980},  // min(1292, 980)
        {1000, 2, 700},  // min(892, 700)
        {1000, 4, 700},  // min(836, 700)
        {2000, 4, 1400}, // min(1836, 1400)
        {2000, 5, 1400}, // five count as four
        {1100, 4, 770},  // min(936, 770)
        {1100, 5, 770},
        {900, 4, 700},   // min(736, 700)
        {700, 4, 536},   // max(536, 480) vs max(700, 490)
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.area) + " / " + std::to_string(c.drawers));
        EXPECT_DOUBLE_EQ(PageStackModel::drawerWidth(c.area, c.drawers), c.width);
    }
    EXPECT_LT(PageStackModel::drawerWidth(800, 1), PageStackModel::wideDrawerWidth);
    EXPECT_GE(PageStackModel::drawerWidth(1400, 1), PageStackModel::wideDrawerWidth);

    // Five drawers: the bottom one is not drawn, the others step 28 points to the leading edge.
    EXPECT_EQ(PageStackModel::drawerOffset(0, 5), std::nullopt);
    // Three drawers lie above index 1, so it shifts by 3 * 28 = 84; the top one stays at 0.
    EXPECT_EQ(PageStackModel::drawerOffset(1, 5), -84.0);
    EXPECT_EQ(PageStackModel::drawerOffset(2, 5), -56.0);
    EXPECT_EQ(PageStackModel::drawerOffset(3, 5), -28.0);
    EXPECT_EQ(PageStackModel::drawerOffset(4, 5), 0.0);
}
