#include "shell/Navigation.h"

#include "shell/Pages.h"

#include <QHashFunctions>
#include <QStringList>

size_t qHash(const SidebarItem &item, size_t seed)
{
    return qHashMulti(seed, item.page, item.kind, item.value);
}

namespace navigation {

QString describe(const DetailSelection &selection)
{
    return selection.describe();
}

QString describe(const SidebarItem &item)
{
    if (item.isPage())
        return QStringLiteral("Page ") + pages::title(item.page);
    return item.value.isEmpty() ? item.kind.name() : item.kind.name() + u' ' + item.value;
}

QString describe(const NavigationRequest &request)
{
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
    const std::optional<OwnWindow> own = placement == OpenPlacement::Window ? destination.ownWindow() : std::nullopt;
    if (own) {
        std::optional<QString> key = own->key;
        if (!key && resolve)
            key = resolve(destination);
        if (key) {
            OpenTarget target;
            target.kind = own->kind == OwnWindow::Kind::Issue ? OpenTarget::Kind::IssueWindow
                                                               : OpenTarget::Kind::PullRequestWindow;
            target.placement = placement;
            target.key = *key;
            target.selection = destination;
            return target;
        }
    }
    OpenTarget target;
    target.request = NavigationRequest{place.org, place.sidebar, place.path};
    target.request.path.append(destination);
    target.placement = placement;
    return target;
}

OpenTarget openSidebarElsewhere(const WindowPlace &place, const SidebarItem &item, OpenPlacement placement)
{
    OpenTarget target;
    target.request = NavigationRequest{place.org, item, {}};
    target.placement = placement;
    return target;
}

} // namespace navigation

bool WindowNavigation::receive(std::optional<NavigationRequest> request)
{
    if (!request)
        return false;
    if (request->org == m_org) {
        m_kept.reset();
        apply(*request);
        return false;
    }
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
        const NavigationRequest request = *std::exchange(m_kept, std::nullopt);
        apply(request);
    }
}

void WindowNavigation::apply(const NavigationRequest &request)
{
    m_sidebar = request.sidebar;
    m_path = request.path;
}

void PendingNavigation::openMainWindow(const NavigationRequest &request, OpenPlacement placement, QObject *keyWindow,
                                       const std::function<void()> &openMainWindow)
{
    m_request = request;
    if (placement == OpenPlacement::Tab)
        m_tabParent = keyWindow;
    if (openMainWindow)
        openMainWindow();
}

QObject *PendingNavigation::joinTab(QObject *window)
{
    QObject *parent = m_tabParent;
    if (!parent || parent == window)
        return nullptr;
    m_tabParent.clear();
    return parent;
}
