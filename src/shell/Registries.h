#pragma once

#include "foundation/Registry.h"
#include "shell/Navigation.h"

#include <QString>

#include <functional>
#include <optional>

class QMenu;
class QWidget;
class TeamChoice;

//! What a top-level page is built with: the window's organisation, the way to open a detail page on
//! top of it and the window's own stored values. Nothing here belongs to one feature: what a page
//! needs of the sidebar (a board, a kind of harness document) travels in `item`.
struct PageEnvironment
{
    QString org;
    std::function<void(const DetailSelection &)> navigate;
    //! The window's id for its window-scoped values (WindowState); empty where the window keeps
    //! none.
    QString windowId = {};
    //! The sidebar item the page is built for: the page itself or an item beneath it.
    SidebarItem item = {};
    //! Selects another sidebar item of the window (a section's "Open …" link); unset where the
    //! window offers none.
    std::function<void(const SidebarItem &)> showSidebarItem = {};
    //! The team the window narrows the organisation to; it outlives the window's pages. Null where
    //! the window offers no choice of team (the whole organisation).
    const TeamChoice *team = nullptr;
    //! Puts the items that open `destination` in a new tab or window into a row's context menu;
    //! unset where the window offers none.
    std::function<void(QMenu &menu, const DetailSelection &destination)> addOpenElsewhere = {};
    //! How the page's rows open their detail in another tab or window; none: they don't offer to.
    std::optional<OpenElsewhereAction> openElsewhere = std::nullopt;
    //! Pushes a detail as a page of its own, where `navigate` would open it beside the page (an
    //! issue in a drawer); unset where the window has no page stack.
    std::function<void(const DetailSelection &)> openAsPage = {};
    //! What the window's page stack shows beside the page (the first page opened on it; none at
    //! the page itself). Calls `follow` with it now and after every change, while `context`
    //! lives, whatever opened it (the page's own row, a link elsewhere, the back button, a
    //! restored window). Unset where the window has no page stack.
    using SelectionFeed = std::function<void(QObject *context,
                                             std::function<void(const std::optional<DetailSelection> &)> follow)>;
    SelectionFeed followSelection = {};
};

//! A top-level page a feature contributes: the page it is shown for, the factory that builds its
//! view (parented to `parent`), and the kinds of sidebar items beneath it that it shows too (a
//! board, a kind of harness document), handed to it in `PageEnvironment::item`. A page nobody
//! registered shows the "not available yet" page.
struct TopLevelPage
{
    PageId page;
    std::function<QWidget *(const PageEnvironment &, QWidget *parent)> make;
    QList<SidebarItemKind> items = {};

    bool shows(const SidebarItem &item) const { return item.page == page && (item.isPage() || items.contains(item.kind)); }
};
using PageRegistry = Registry<TopLevelPage, &TopLevelPage::page>;

//! The page of one of the sidebar's issue lists besides "All issues" (the issues page itself), by
//! the list's stored value: a list nobody registered shows the "cannot be shown" page.
struct IssueListPage
{
    QString list;
    std::function<QWidget *(const PageEnvironment &, QWidget *parent)> make;
};
using IssueListRegistry = Registry<IssueListPage, &IssueListPage::list>;

//! What a detail page is built with: the window's organisation, the way to open further pages, the
//! open-elsewhere action its lists may offer, and the window's scope (its metrics window and team),
//! so that a list behind a number counts what the number counted.
struct DetailEnvironment
{
    QString org;
    std::function<void(const DetailSelection &)> navigate;
    std::optional<OpenElsewhereAction> openElsewhere = std::nullopt;
    //! The window's id for its window-scoped values (its metrics window); empty: the user's.
    QString windowId = {};
    //! The team the window narrows the organisation to, as for its pages; null: none.
    const TeamChoice *team = nullptr;
    //! Puts the items that open `destination` in a new tab or window into a row's context menu;
    //! unset where the window offers none.
    std::function<void(QMenu &menu, const DetailSelection &destination)> addOpenElsewhere = {};
    //! Closes the page, where its host can (a drawer beside the pages of a page that carries its
    //! own actions); unset elsewhere.
    std::function<void()> close = {};
    //! Shows a selection as a page of the window's stack, closing the host first; set with `close`.
    std::function<void(const DetailSelection &)> openAsPage = {};
};

//! The page of one kind of detail selection, from the feature that shows it; a kind nobody
//! registered shows a "not available yet" page. `make` may give null for a stand-in.
struct DetailPage
{
    //! Whether a drawer shows its own "Open as Page", "Open in Window" and "Done" above the page, or
    //! leaves them to the page, which is then given `close` and `openAsPage`.
    enum class Actions : quint8 { HostActions, OwnActions };

    const detailselection::Kind *kind = nullptr;
    std::function<QWidget *(const DetailSelection &, const DetailEnvironment &, QWidget *parent)> make;
    Actions actions = Actions::HostActions;
};

class DetailPageRegistry final
{
public:
    //! Registers the page of the kind `T`; registering `T` again replaces it.
    template<detailselection::Value T>
    void add(std::function<QWidget *(const T &, const DetailEnvironment &, QWidget *parent)> make,
             DetailPage::Actions actions = DetailPage::Actions::HostActions)
    {
        m_pages.add({&detailselection::kindOf<T>,
                     [make = std::move(make)](const DetailSelection &selection, const DetailEnvironment &environment,
                                              QWidget *parent) { return make(*selection.as<T>(), environment, parent); },
                     actions});
    }
    //! The page of `selection` from its kind's feature; null when none is registered or it gives
    //! none.
    QWidget *make(const DetailSelection &selection, const DetailEnvironment &environment, QWidget *parent) const;
    bool has(const DetailSelection &selection) const;
    //! Whether the page of `selection` carries its own drawer actions.
    bool carriesOwnActions(const DetailSelection &selection) const;

private:
    Registry<DetailPage, &DetailPage::kind> m_pages;
};

//! A page of the settings window: its tab title and symbol, and the factory of its view.
struct SettingsSection
{
    QString title;
    QString symbol;
    std::function<QWidget *()> make;
};
using SettingsSectionRegistry = Registry<SettingsSection, &SettingsSection::title>;
