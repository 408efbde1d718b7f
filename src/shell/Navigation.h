#pragma once

#include "shell/DetailSelection.h"
#include "shell/Id.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

//! The page a window shows before anything is chosen, and when a stored page is no longer known.
inline const PageId homePage{QStringLiteral("Dashboard")};

//! What a main window's sidebar selects: the root page of its page stack. A page row selects the
//! page itself; a row beneath one (a person, a board, a harness kind) names the page, its kind of
//! item and the item's value as text (a login, a board number). Compared and hashed by all three.
struct SidebarItem
{
    //! The top-level page the item belongs to.
    PageId page = homePage;
    //! Invalid for the page itself.
    SidebarItemKind kind;
    //! The item's payload; empty for the page itself.
    QString value;

    static SidebarItem forPage(PageId page) { return SidebarItem{std::move(page), {}, {}}; }
    static SidebarItem of(PageId page, SidebarItemKind kind, QString value = {})
    {
        return SidebarItem{std::move(page), std::move(kind), std::move(value)};
    }
    bool isPage() const { return !kind.isValid(); }
    bool is(const SidebarItemKind &itemKind) const { return kind == itemKind; }

    friend bool operator==(const SidebarItem &, const SidebarItem &) = default;
};
size_t qHash(const SidebarItem &item, size_t seed = 0);

//! A place to show in a new main window: the organisation, its sidebar selection and the detail
//! pages stacked on it (first at the bottom). Lives only between the call that opens a window and
//! that window's first appearance.
struct NavigationRequest
{
    QString org;
    SidebarItem sidebar;
    QList<DetailSelection> path;

    friend bool operator==(const NavigationRequest &, const NavigationRequest &) = default;
};

enum class OpenPlacement : quint8 {
    Tab,    //!< joins the current window's tab group
    Window, //!< stands alone
};

//! The actions a window hands to its pages. Each is optional: a page whose action is absent does
//! nothing.
struct NavigateAction
{
    std::function<void(const DetailSelection &)> perform;
};
struct ShowSidebarAction
{
    std::function<void(const SidebarItem &)> perform;
};
struct OpenElsewhereAction
{
    std::function<void(const DetailSelection &, OpenPlacement)> open;
    std::function<void(const SidebarItem &, OpenPlacement)> openSidebar;
};

//! Where a page's "open" lands and how a new main window finds its place.
namespace navigation {

//! "Pull request abc", "Repository org/app", … for placeholders and logs.
QString describe(const DetailSelection &selection);
//! "Page Dashboard", "Board 3", "Person lin": the item's kind (or "Page") and its value (or the
//! page's title).
QString describe(const SidebarItem &item);
QString describe(const NavigationRequest &request);

//! Where `navigate` shows a selection inside the current window.
enum class InPlace : quint8 {
    Drawer, //!< beside the pages: pull requests, issues, references to either, harness documents
    Page,   //!< pushed onto the page stack
};
InPlace inPlaceFor(const DetailSelection &selection);

//! The window a page is in, as the open-elsewhere action sees it.
struct WindowPlace
{
    QString org;
    //! The current sidebar item (for the window-level action: the tab of its top-level page).
    SidebarItem sidebar;
    //! The page stack's path; empty for the window-level action.
    QList<DetailSelection> path;
};

//! What an open-elsewhere call asks for.
struct OpenTarget
{
    enum class Kind : quint8 { MainWindow, PullRequestWindow, IssueWindow };

    Kind kind = Kind::MainWindow;
    //! For a main window.
    NavigationRequest request;
    OpenPlacement placement = OpenPlacement::Window;
    //! For a pull-request or issue window: the reference's key ("owner/repo#number").
    QString key;
    //! For a pull-request or issue window: what was asked to open (an issue's reference tells
    //! its window what to show).
    DetailSelection selection = {};

    friend bool operator==(const OpenTarget &, const OpenTarget &) = default;
};

//! Finds the reference key of a pull request or issue given by node id (from the page's
//! workload or delivery numbers); none when it cannot.
using ReferenceResolver = std::function<std::optional<QString>(const DetailSelection &)>;

//! Opening `destination` elsewhere from `place`: a main window (tab or window) at the window's
//! organisation and sidebar item with the path plus the destination; as a window, a pull request
//! or issue that resolves to a reference opens in its own window instead.
OpenTarget openElsewhere(const WindowPlace &place, const DetailSelection &destination, OpenPlacement placement,
                         const ReferenceResolver &resolve = {});
//! Opening a sidebar item elsewhere: the organisation, the item and an empty path.
OpenTarget openSidebarElsewhere(const WindowPlace &place, const SidebarItem &item, OpenPlacement placement);

} // namespace navigation

//! How a new main window finds its place: the request it takes when it first appears, and the
//! window it joins as a tab. One per application (the application context keeps it); main thread
//! only.
class PendingNavigation final
{
public:
    //! Leaves `request` for the next main window (replacing one still waiting); for a tab, names
    //! `keyWindow` (possibly null) as the tab parent; then calls `openMainWindow`.
    void openMainWindow(const NavigationRequest &request, OpenPlacement placement, QObject *keyWindow,
                        const std::function<void()> &openMainWindow);
    //! The waiting request, leaving the slot empty.
    std::optional<NavigationRequest> takeRequest() { return std::exchange(m_request, std::nullopt); }
    bool hasRequest() const { return m_request.has_value(); }

    //! New Tab: the next main window joins `keyWindow` (null: it stands alone).
    void setTabParent(QObject *keyWindow) { m_tabParent = keyWindow; }
    QObject *tabParent() const { return m_tabParent; }
    //! A main window `window` has just attached: the parent it joins as a tab (emptying the slot),
    //! or null when none is pending or the pending parent is `window` itself (which then stays
    //! pending).
    QObject *joinTab(QObject *window);

private:
    std::optional<NavigationRequest> m_request;
    QPointer<QObject> m_tabParent;
};

//! A main window's place and the request it keeps while it switches organisation.
class WindowNavigation final
{
public:
    //! A window remembering `org` as its selected organisation.
    explicit WindowNavigation(QString org = {}) : m_org(std::move(org)) {}

    const QString &org() const { return m_org; }
    const SidebarItem &sidebar() const { return m_sidebar; }
    const QList<DetailSelection> &path() const { return m_path; }
    const std::optional<NavigationRequest> &keptRequest() const { return m_kept; }

    void setSidebar(SidebarItem item) { m_sidebar = std::move(item); }
    void push(const DetailSelection &selection) { m_path.append(selection); }

    //! The window is first shown with `request` taken from the slot: applied at once when it is
    //! for the window's organisation; otherwise kept, and the organisation is switched (which
    //! applies it). Returns whether the organisation changed.
    bool receive(std::optional<NavigationRequest> request);
    //! Another organisation: the per-organisation selection and the path are reset, then a kept
    //! request for that organisation is applied.
    void changeOrg(const QString &org);

private:
    void apply(const NavigationRequest &request);

    QString m_org;
    SidebarItem m_sidebar;
    QList<DetailSelection> m_path;
    std::optional<NavigationRequest> m_kept;
};
