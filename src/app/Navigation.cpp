/*
 * Names, compares and describes the places a window can show, decides where a selection opens and
 * carries requests to the window that takes them. openElsewhere() and openSidebarElsewhere() turn
 * a place into a target; PendingNavigation holds a request and a tab parent while a main window is
 * made; WindowNavigation applies a request to its own organisation, sidebar and path. A
 * SidebarItem's kind says which of its fields counts, and comparison, hashing and description go
 * by that.
 */
#include "app/Navigation.h"

#include <QHashFunctions>

namespace {

//! The window of its own a pull request or issue may open in: which kind, and its key when the
//! selection carries one (a reference); nothing for a selection that has no window of its own.
struct OwnWindow
{
    navigation::OpenTarget::Kind kind;
    std::optional<QString> key;
};

// Visitor over DetailSelection. The four exact overloads win over the template, which takes the
// rest, so a new selection type compiles and gets no window of its own until an overload is added.
struct OwnWindowOf
{
    using Kind = navigation::OpenTarget::Kind;

    std::optional<OwnWindow> operator()(const PullRequestSelection &) const
    {
        return OwnWindow{Kind::PullRequestWindow, std::nullopt};
    }
    std::optional<OwnWindow> operator()(const IssueSelection &) const
    {
        return OwnWindow{Kind::IssueWindow, std::nullopt};
    }
    std::optional<OwnWindow> operator()(const PullRequestReferenceSelection &selection) const
    {
        return OwnWindow{Kind::PullRequestWindow, selection.reference.displayText()};
    }
    std::optional<OwnWindow> operator()(const IssueReferenceSelection &selection) const
    {
        return OwnWindow{Kind::IssueWindow, selection.reference.displayText()};
    }
    template <typename Other>
    std::optional<OwnWindow> operator()(const Other &) const
    {
        return std::nullopt;
    }
};

} // namespace

namespace {

// The names of one tab. `raw` is the stored name and `title` the shown one, so they may differ:
// Dashboard is stored as "Dashboard" and shown as "Overview".
struct TabRow
{
    WorkloadTab tab;
    const char16_t *raw;
    const char16_t *title;
    const char *image;
};

// Raw values are stored in window state: never change them.
constexpr TabRow tabRows[] = {
    {WorkloadTab::Inbox, u"Inbox", u"Inbox", "tray"},
    {WorkloadTab::Dashboard, u"Dashboard", u"Overview", "square.grid.2x2"},
    {WorkloadTab::Issues, u"Issues", u"Issues", "smallcircle.filled.circle"},
    {WorkloadTab::PullRequests, u"Pull Requests", u"Pull Requests", "arrow.triangle.pull"},
    {WorkloadTab::People, u"People", u"People", "person.2"},
    {WorkloadTab::Repositories, u"Repositories", u"Repositories", "folder"},
    {WorkloadTab::Actions, u"Actions", u"CI", "play.circle"},
    {WorkloadTab::Investments, u"Investments", u"Investments", "chart.pie"},
    {WorkloadTab::Projects, u"Projects", u"Boards", "rectangle.split.3x1"},
    {WorkloadTab::Harness, u"Harness", u"Harness", "text.book.closed"},
    {WorkloadTab::Views, u"Views", u"Views", "square.grid.3x3"},
    {WorkloadTab::Prioritisation, u"Prioritisation", u"Prioritisation", "list.number"},
    {WorkloadTab::Recap, u"Recap", u"Recap", "calendar.badge.checkmark"},
    {WorkloadTab::Scorecard, u"Scorecard", u"Scorecard", "target"},
    {WorkloadTab::Agents, u"Agents", u"Waiting on You", "questionmark.bubble"},
    {WorkloadTab::Ask, u"Ask", u"Ask", "sparkle.magnifyingglass"},
    {WorkloadTab::Epics, u"Epics", u"Epics", "square.stack.3d.up"},
    {WorkloadTab::Hygiene, u"Board Hygiene", u"Board Hygiene", "wand.and.sparkles"},
    {WorkloadTab::Delivery, u"PR flow", u"PR flow", "chart.line.uptrend.xyaxis"},
    {WorkloadTab::IssueFlow, u"Issue flow", u"Issue flow", "chart.bar.doc.horizontal"},
    {WorkloadTab::Settings, u"Settings", u"Settings", "gearshape"},
};

// The row is found by position, so the table must list the tabs in the order of the enumerators'
// values, from 0 and without gaps; a misplaced row would give one tab the names of another.
const TabRow &rowOf(WorkloadTab tab)
{
    return tabRows[int(tab)];
}

} // namespace

namespace tabs {

QString rawValue(WorkloadTab tab)
{
    return QString::fromUtf16(rowOf(tab).raw);
}

QString title(WorkloadTab tab)
{
    return QString::fromUtf16(rowOf(tab).title);
}

QString systemImage(WorkloadTab tab)
{
    return QString::fromLatin1(rowOf(tab).image);
}

std::optional<WorkloadTab> fromRawValue(QStringView raw)
{
    // Matches the stored name exactly, case included: "Actions" gives the tab, its title "CI"
    // gives nothing.
    for (const TabRow &row : tabRows)
        if (raw == QStringView(row.raw))
            return row.tab;
    return std::nullopt;
}

const QList<WorkloadTab> &allCases()
{
    // Built at the first call and kept, so the returned reference stays valid; the order is that
    // of the table.
    static const QList<WorkloadTab> cases = [] {
        QList<WorkloadTab> all;
        for (const TabRow &row : tabRows)
            all.append(row.tab);
        return all;
    }();
    return cases;
}

QString rawValue(IssueList list)
{
    return list == IssueList::All ? QStringLiteral("All") : QStringLiteral("Not on a board");
}

std::optional<IssueList> issueListFromRawValue(QStringView raw)
{
    for (IssueList list : allIssueLists())
        if (raw == rawValue(list))
            return list;
    return std::nullopt;
}

const QList<IssueList> &allIssueLists()
{
    static const QList<IssueList> lists{IssueList::All, IssueList::NotOnBoard};
    return lists;
}

QString rawValue(PeopleView view)
{
    switch (view) {
    case PeopleView::Activity: return QStringLiteral("Activity");
    case PeopleView::Standup: return QStringLiteral("Standup");
    case PeopleView::TimeOff: return QStringLiteral("Time off");
    }
    // Reached by a value outside the enumerators; without a default case the compiler can report
    // one left out above.
    return {};
}

QString rawValue(HarnessKind kind)
{
    switch (kind) {
    case HarnessKind::plans: return QStringLiteral("Plans");
    case HarnessKind::requirements: return QStringLiteral("Requirements");
    case HarnessKind::findings: return QStringLiteral("Findings");
    case HarnessKind::skills: return QStringLiteral("Skills");
    case HarnessKind::prompts: return QStringLiteral("Prompts");
    }
    return {};
}

} // namespace tabs

SidebarItem SidebarItem::forTab(WorkloadTab tab)
{
    // Sets the kind and the one field that goes with it, as the makers below do; readers choose
    // the field by kind.
    SidebarItem item = withText(Kind::Tab);
    item.tab = tab;
    return item;
}

SidebarItem SidebarItem::forPeopleView(PeopleView view)
{
    SidebarItem item = withText(Kind::PeopleView);
    item.peopleView = view;
    return item;
}

SidebarItem SidebarItem::forIssueList(IssueList list)
{
    SidebarItem item = withText(Kind::IssueList);
    item.issueList = list;
    return item;
}

SidebarItem SidebarItem::forHarnessKind(HarnessKind kind)
{
    SidebarItem item = withText(Kind::HarnessKind);
    item.harnessKind = kind;
    return item;
}

SidebarItem SidebarItem::forProject(qint64 number)
{
    SidebarItem item = withText(Kind::Project);
    item.project = number;
    return item;
}

SidebarItem SidebarItem::forFieldView(QUuid id)
{
    SidebarItem item = withText(Kind::FieldView);
    item.fieldView = id;
    return item;
}

bool operator==(const SidebarItem &a, const SidebarItem &b)
{
    using Kind = SidebarItem::Kind;
    // Fields of other kinds are ignored. Person and Repository fall to the default and compare by
    // text, so the same text under these two kinds still differs by kind.
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case Kind::Tab: return a.tab == b.tab;
    case Kind::PeopleView: return a.peopleView == b.peopleView;
    case Kind::IssueList: return a.issueList == b.issueList;
    case Kind::HarnessKind: return a.harnessKind == b.harnessKind;
    case Kind::Project: return a.project == b.project;
    case Kind::FieldView: return a.fieldView == b.fieldView;
    default: return a.text == b.text;
    }
}

size_t qHash(const SidebarItem &item, size_t seed)
{
    using Kind = SidebarItem::Kind;
    // Hashes the kind and the same field that == compares, as equal items must hash equally; a
    // field change in one switch belongs in the other.
    seed = qHashMulti(seed, int(item.kind));
    switch (item.kind) {
    case Kind::Tab: return qHashMulti(seed, tabs::rawValue(item.tab));
    case Kind::PeopleView: return qHashMulti(seed, tabs::rawValue(item.peopleView));
    case Kind::IssueList: return qHashMulti(seed, tabs::rawValue(item.issueList));
    case Kind::HarnessKind: return qHashMulti(seed, tabs::rawValue(item.harnessKind));
    case Kind::Project: return qHashMulti(seed, item.project);
    case Kind::FieldView: return qHash(item.fieldView, seed);
    default: return qHashMulti(seed, item.text);
    }
}

namespace navigation {

QString describe(const DetailSelection &selection)
{
    return std::visit([](const auto &value) { return value.describe(); }, selection);
}

QString describe(const SidebarItem &item)
{
    using Kind = SidebarItem::Kind;
    const auto name = [&]() -> QString {
        switch (item.kind) {
        case Kind::Tab: return QStringLiteral("Page");
        case Kind::Person: return QStringLiteral("Person");
        case Kind::PeopleView: return QStringLiteral("People");
        case Kind::Repository: return QStringLiteral("Repository");
        case Kind::IssueList: return QStringLiteral("Issues");
        case Kind::HarnessKind: return QStringLiteral("Harness");
        case Kind::Project: return QStringLiteral("Board");
        case Kind::FieldView: return QStringLiteral("Field view");
        }
        return QString();
    }();
    QString payload;
    // Tabs use the title, not the stored name: Dashboard gives "Page Overview", and project 7
    // gives "Board 7". An empty payload, such as a person without text, gives the name alone.
    switch (item.kind) {
    case Kind::Tab: payload = tabs::title(item.tab); break;
    case Kind::PeopleView: payload = tabs::rawValue(item.peopleView); break;
    case Kind::IssueList: payload = tabs::rawValue(item.issueList); break;
    case Kind::HarnessKind: payload = tabs::rawValue(item.harnessKind); break;
    case Kind::Project: payload = QString::number(item.project); break;
    case Kind::FieldView: payload = item.fieldView.toString(QUuid::WithoutBraces); break;
    default: payload = item.text; break;
    }
    return payload.isEmpty() ? name : name + u' ' + payload;
}

QString describe(const NavigationRequest &request)
{
    // The trail runs from the organisation to the deepest selection: "demo › Board 7" for an empty
    // path.
    QStringList parts{request.org, describe(request.sidebar)};
    for (const DetailSelection &selection : request.path)
        parts.append(describe(selection));
    return parts.join(QStringLiteral(" › "));
}

InPlace inPlaceFor(const DetailSelection &selection)
{
    return opensInDrawer(selection) ? InPlace::Drawer : InPlace::Page;
}

OpenTarget openElsewhere(const WindowPlace &place, const DetailSelection &destination, OpenPlacement placement,
                         const ReferenceResolver &resolve)
{
    // Own windows are considered for window placement alone; a tab holds a main window.
    const std::optional<OwnWindow> own
        = placement == OpenPlacement::Window ? std::visit(OwnWindowOf{}, destination) : std::nullopt;
    if (own) {
        // A reference brings its key; otherwise the resolver is asked. With no resolver or no
        // answer, the code falls through to the main window target below, so the selection still
        // opens somewhere.
        std::optional<QString> key = own->key;
        if (!key && resolve)
            key = resolve(destination);
        if (key) {
            OpenTarget target;
            target.kind = own->kind;
            target.placement = placement;
            target.key = *key;
            if (const auto *reference = std::get_if<IssueReferenceSelection>(&destination))
                target.issue = reference->reference;
            return target;
        }
    }
    // The main window repeats the place and adds the destination: path [A] and destination B give
    // [A, B], so the steps before it are kept.
    OpenTarget target;
    target.request = NavigationRequest{place.org, place.sidebar, place.path};
    target.request.path.append(destination);
    target.placement = placement;
    return target;
}

OpenTarget openSidebarElsewhere(const WindowPlace &place, const SidebarItem &item, OpenPlacement placement)
{
    OpenTarget target;
    // The path starts empty: the current details belong to the sidebar item being left.
    target.request = NavigationRequest{place.org, item, {}};
    target.placement = placement;
    return target;
}

} // namespace navigation

// True means that the request moved the window to another organisation; a missing request, or one
// applied within the same organisation, gives false.
bool WindowNavigation::receive(std::optional<NavigationRequest> request)
{
    if (!request)
        return false;
    if (request->org == m_org) {
        // An older kept request could otherwise come back at a later changeOrg().
        m_kept.reset();
        apply(*request);
        return false;
    }
    // Kept before the change, because changeOrg() takes it from m_kept and applies it after
    // clearing the sidebar and path.
    m_kept = std::move(request);
    changeOrg(m_kept->org);
    return true;
}

void WindowNavigation::changeOrg(const QString &org)
{
    m_org = org;
    m_sidebar = SidebarItem{};
    m_path.clear();
    if (m_kept && m_kept->org == org) {
        // Taken out first, so it applies once. When receive() calls, `org` refers to the string
        // inside m_kept, so it must not be read after this line.
        const NavigationRequest request = *std::exchange(m_kept, std::nullopt);
        apply(request);
    }
}

void WindowNavigation::apply(const NavigationRequest &request)
{
    // m_org is left alone: both callers have matched the request's organisation to it.
    m_sidebar = request.sidebar;
    m_path = request.path;
}

WorkloadTab tabs::of(const SidebarItem &item)
{
    using Kind = SidebarItem::Kind;
    // The tab an item belongs to: a person and a people view both give People. A value outside the
    // listed kinds ends at Dashboard.
    switch (item.kind) {
    case Kind::Tab: return item.tab;
    case Kind::Person:
    case Kind::PeopleView: return WorkloadTab::People;
    case Kind::Repository: return WorkloadTab::Repositories;
    case Kind::IssueList: return WorkloadTab::Issues;
    case Kind::HarnessKind: return WorkloadTab::Harness;
    case Kind::Project: return WorkloadTab::Projects;
    case Kind::FieldView: return WorkloadTab::Views;
    }
    return WorkloadTab::Dashboard;
}

void PendingNavigation::openMainWindow(const NavigationRequest &request, OpenPlacement placement, QObject *keyWindow,
                                       const std::function<void()> &openMainWindow)
{
    // The request and a tab's parent are stored before the callback, since the window made there
    // takes them; MainWindowGroup's callback reaches joinTab() while it runs. Without a callback
    // they stay pending.
    m_request = request;
    if (placement == OpenPlacement::Tab)
        m_tabParent = keyWindow;
    if (openMainWindow)
        openMainWindow();
}

QObject *PendingNavigation::joinTab(QObject *window)
{
    QObject *parent = m_tabParent;
    // A window cannot join itself; in that case the parent stays set for another window.
    if (!parent || parent == window)
        return nullptr;
    // Cleared once handed out, so one setting serves one tab.
    m_tabParent.clear();
    return parent;
}
