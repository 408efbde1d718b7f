/*
 * Checks where a selected detail opens and how a request travels from one window to another. Pure
 * functions choose between drawer and page, and between a main window and a dedicated pull request
 * or issue window. PendingNavigation holds what a newly opened window should pick up: one request
 * and one tab parent, each handed over once. WindowNavigation then applies a received request to
 * its own organisation, sidebar item and path. Pages are described during static initialisation,
 * ahead of the sidebar item that the tests share.
 */
#include "shell/Navigation.h"
#include "app/DetailKinds.h"
#include "app/PageTable.h"
#include "workload/PeopleItems.h"

#include <gtest/gtest.h>

#include <QObject>

namespace {

// The pages are described as the program describes them at start-up, before any test reads them.
const bool pagesDescribed = (pageids::describeAll(), true);

} // namespace

namespace {

// One selection of any kind from a short text: references are "owner/repo#N", runs a number.
template <typename Selection>
DetailSelection detail(const char *value)
{
    const QString text = QString::fromUtf8(value);
    // The branches are chosen at compile time, so each selection type only has to compile with the
    // one that fits its fields.
    if constexpr (std::is_same_v<Selection, PullRequestReferenceSelection>
                  || std::is_same_v<Selection, IssueReferenceSelection>) {
        // Takes the type from the selection's own member, so one branch serves pull request and
        // issue references alike.
        decltype(Selection::reference) reference;
        // "acme/app#3" gives org "acme", repo "acme/app" (everything before the '#', owner
        // included), number 3 and id "ID_acme/app#3". Text without a '#' would leave the number at
        // 0.
        reference.org = text.section(u'/', 0, 0);
        reference.repo = text.section(u'#', 0, 0);
        reference.number = text.section(u'#', 1).toLongLong();
        reference.id = QStringLiteral("ID_") + text;
        return Selection{reference};
    } else if constexpr (std::is_same_v<Selection, MetricDrillSelection>) {
        // The text always becomes a repository drill, so "cycle" in the tests below is a
        // repository of that name and not the cycle time metric.
        return Selection{MetricDrill::repo(text)};
    } else if constexpr (std::is_same_v<Selection, WorkflowRunSelection>) {
        // Text that isn't a number turns into run 0 without any error.
        return Selection{text.toLongLong()};
    } else {
        return Selection{text};
    }
}

// Must stay below pagesDescribed: variables in one source file are initialised in the order they
// are written, so the pages are described before this item is made.
const SidebarItem workload = SidebarItem::forPage(pageids::dashboard);

// GoogleTest builds a new fixture object for each test, so a request or tab parent left pending by
// one test can't reach the next.
class NavigationSlots : public testing::Test
{
protected:
    PendingNavigation pending;
};

TEST(Navigation, InPlaceShowsItemsInTheDrawerAndEverythingElseAsAPage)
{
    // Pull requests and issues appear both by id and by reference, since the two forms are
    // separate kinds and each must lead to the drawer.
    const struct
    {
        DetailSelection selection;
        navigation::InPlace expected;
    } cases[] = {
        {detail<PullRequestSelection>("PR_1"), navigation::InPlace::Drawer},
        {detail<IssueSelection>("I_1"), navigation::InPlace::Drawer},
        {detail<PullRequestReferenceSelection>("acme/app#3"), navigation::InPlace::Drawer},
        {detail<IssueReferenceSelection>("acme/app#4"), navigation::InPlace::Drawer},
        {detail<HarnessDocumentSelection>("docs/plan.md"), navigation::InPlace::Drawer},
        {detail<PersonSelection>("mara"), navigation::InPlace::Page},
        {detail<RepositorySelection>("acme/app"), navigation::InPlace::Page},
        {detail<MetricDrillSelection>("cycle"), navigation::InPlace::Page},
        {detail<WorkflowRunSelection>("42"), navigation::InPlace::Page},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(navigation::describe(c.selection).toStdString());
        EXPECT_EQ(navigation::inPlaceFor(c.selection), c.expected);
    }
}

TEST(Navigation, OpeningElsewhereFromAPageStack)
{
    // Three pages deep, so the expected results can show whether the whole stack is carried over
    // or only its top.
    const navigation::WindowPlace place{
        QStringLiteral("acme"), workload,
        {detail<PersonSelection>("mara"), detail<RepositorySelection>("acme/app"),
         detail<MetricDrillSelection>("cycle")}};
    // Stands in for a page that knows some issues: it turns the id "I_known" into "acme/app#9" and
    // has no answer for anything else. That separates an issue that can have its own window from
    // one that can't.
    const auto resolver = [](const DetailSelection &selection) -> std::optional<QString> {
        if (selection == detail<IssueSelection>("I_known"))
            return QStringLiteral("acme/app#9");
        return std::nullopt;
    };
    // Builds the request a main window should get: the same organisation and sidebar item, with
    // the new detail as the fourth page. The append works on the request's own path, so place
    // stays unchanged for the next row.
    const auto stacked = [&](const DetailSelection &top) {
        NavigationRequest request{place.org, place.sidebar, place.path};
        request.path.append(top);
        return request;
    };
    using Target = navigation::OpenTarget;
    // Placement and destination decide together. The reference "acme/app#3" goes to a main window
    // as a tab but to a pull request window as a window. Dedicated windows expect an empty
    // request, with the reference text and the selection given instead; main windows expect the
    // stacked request and an empty text.
    const struct
    {
        const char *name;
        DetailSelection destination;
        OpenPlacement placement;
        Target expected;
    } cases[] = {
        {"a tab keeps the three pages and puts the detail on top", detail<PersonSelection>("lin"), OpenPlacement::Tab,
         Target{Target::Kind::MainWindow, stacked(detail<PersonSelection>("lin")), OpenPlacement::Tab, {}}},
        {"a pull request in a tab stays a main window", detail<PullRequestReferenceSelection>("acme/app#3"),
         OpenPlacement::Tab,
         Target{Target::Kind::MainWindow, stacked(detail<PullRequestReferenceSelection>("acme/app#3")),
                OpenPlacement::Tab, {}}},
        {"a pull-request reference as a window gets its own window",
         detail<PullRequestReferenceSelection>("acme/app#3"), OpenPlacement::Window,
         Target{Target::Kind::PullRequestWindow, {}, OpenPlacement::Window, QStringLiteral("acme/app#3"),
                detail<PullRequestReferenceSelection>("acme/app#3")}},
        {"an issue the page can resolve as a window gets its own window", detail<IssueSelection>("I_known"),
         OpenPlacement::Window,
         Target{Target::Kind::IssueWindow, {}, OpenPlacement::Window, QStringLiteral("acme/app#9"),
                detail<IssueSelection>("I_known")}},
        {"an issue reference as a window gets its own window showing that issue",
         detail<IssueReferenceSelection>("acme/app#4"), OpenPlacement::Window,
         Target{Target::Kind::IssueWindow, {}, OpenPlacement::Window, QStringLiteral("acme/app#4"),
                detail<IssueReferenceSelection>("acme/app#4")}},
        {"an issue nothing resolves opens a main window", detail<IssueSelection>("I_unknown"), OpenPlacement::Window,
         Target{Target::Kind::MainWindow, stacked(detail<IssueSelection>("I_unknown")), OpenPlacement::Window, {}}},
        {"a repository as a window opens a main window", detail<RepositorySelection>("acme/web"),
         OpenPlacement::Window,
         Target{Target::Kind::MainWindow, stacked(detail<RepositorySelection>("acme/web")), OpenPlacement::Window,
                {}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(navigation::openElsewhere(place, c.destination, c.placement, resolver), c.expected);
    }

    // Choosing a sidebar item starts afresh: the organisation is kept, but the three pages of
    // place are not carried along.
    const SidebarItem person = peopleitems::person(QStringLiteral("lin"));
    EXPECT_EQ(navigation::openSidebarElsewhere(place, person, OpenPlacement::Tab),
              (Target{Target::Kind::MainWindow, NavigationRequest{QStringLiteral("acme"), person, {}},
                      OpenPlacement::Tab, {}}))
        << "a sidebar item opens with an empty path";
}

TEST_F(NavigationSlots, TheLaterOfTwoRequestsWaitsAndIsTakenOnce)
{
    // Counts calls to the opener, to show that each request opens a window even though only one
    // request can wait.
    int opened = 0;
    const NavigationRequest first{QStringLiteral("acme"), workload, {}};
    const NavigationRequest second{QStringLiteral("globex"), workload, {detail<PersonSelection>("lin")}};
    pending.openMainWindow(first, OpenPlacement::Window, nullptr, [&] { ++opened; });
    pending.openMainWindow(second, OpenPlacement::Window, nullptr, [&] { ++opened; });
    EXPECT_EQ(opened, 2);
    // The second request has replaced the first, and taking it empties the slot. Without that, the
    // next window to ask would show the same place again.
    EXPECT_EQ(pending.takeRequest(), second);
    EXPECT_EQ(pending.takeRequest(), std::nullopt) << "the other window opens without a request";
}

TEST_F(NavigationSlots, ATabNamesTheKeyWindowAndAWindowLeavesTheParentAlone)
{
    QObject key;
    QObject other;
    QObject newWindow;
    const NavigationRequest request{QStringLiteral("acme"), workload, {}};

    // An empty opener is passed because only the remembered tab parent matters from here on.
    pending.openMainWindow(request, OpenPlacement::Tab, &key, {});
    EXPECT_EQ(pending.tabParent(), &key);
    pending.openMainWindow(request, OpenPlacement::Window, &other, {});
    EXPECT_EQ(pending.tabParent(), &key) << "a window request leaves the earlier tab parent";

    // The order of these joins matters. The parent asks first and must not use up the slot; the
    // new window then takes it; a third window finds it empty.
    EXPECT_EQ(pending.joinTab(&key), nullptr) << "the parent itself does not join itself";
    EXPECT_EQ(pending.tabParent(), &key) << "and it stays pending";
    EXPECT_EQ(pending.joinTab(&newWindow), &key);
    EXPECT_EQ(pending.tabParent(), nullptr);
    EXPECT_EQ(pending.joinTab(&other), nullptr) << "nothing pending: the window stands alone";

    // A tab request without a key window has nothing to attach to, so the window that asks gets no
    // parent.
    pending.openMainWindow(request, OpenPlacement::Tab, nullptr, {});
    EXPECT_EQ(pending.joinTab(&newWindow), nullptr) << "no key window: a window of its own";
}

TEST_F(NavigationSlots, AGoneParentIsNotJoined)
{
    auto parent = std::make_unique<QObject>();
    pending.setTabParent(parent.get());
    // The parent is destroyed while still pending. A bare stored address would now dangle and be
    // handed to the new window, so the slot has to notice the deletion.
    parent.reset();
    QObject newWindow;
    EXPECT_EQ(pending.joinTab(&newWindow), nullptr);
}

TEST(WindowNavigation, ARequestForTheWindowsOrganisationAppliesAtOnce)
{
    WindowNavigation window(QStringLiteral("acme"));
    // Puts a page on the path first, so the check below shows that a request replaces the path and
    // does not add to it.
    window.push(detail<PersonSelection>("old"));
    const NavigationRequest request{QStringLiteral("acme"), peopleitems::repository(QStringLiteral("acme/app")),
                                    {detail<MetricDrillSelection>("cycle")}};
    // False says the organisation did not change; the sidebar item and path are taken over all the
    // same.
    EXPECT_FALSE(window.receive(request));
    EXPECT_EQ(window.org(), QStringLiteral("acme"));
    EXPECT_EQ(window.sidebar(), request.sidebar);
    EXPECT_EQ(window.path(), request.path);
    EXPECT_FALSE(window.keptRequest());
}

TEST(WindowNavigation, ARequestForAnotherOrganisationSwitchesAndThenShowsTheRequestedPlace)
{
    WindowNavigation window(QStringLiteral("acme"));
    // Gives the window a sidebar item and a page of its own, both of which the request must
    // displace.
    window.setSidebar(peopleitems::person(QStringLiteral("mara")));
    window.push(detail<PersonSelection>("mara"));
    const NavigationRequest request{QStringLiteral("globex"), workload, {detail<RepositorySelection>("globex/api")}};
    // True reports the switch to another organisation. By the time receive returns, the requested
    // place is already showing and no request is kept back.
    EXPECT_TRUE(window.receive(request));
    EXPECT_EQ(window.org(), QStringLiteral("globex"));
    EXPECT_EQ(window.sidebar(), workload);
    EXPECT_EQ(window.path(), request.path) << "not the window's previous pages";
    EXPECT_FALSE(window.keptRequest());

    // A plain change of organisation brings no destination, so the path left by the request is
    // cleared.
    window.changeOrg(QStringLiteral("initech"));
    EXPECT_EQ(window.path(), QList<DetailSelection>{}) << "a change of organisation resets the path";
    EXPECT_FALSE(window.receive(std::nullopt)) << "no request leaves the window as it is";
}

} // namespace
