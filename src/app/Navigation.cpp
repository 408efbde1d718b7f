#include "app/Navigation.h"

namespace {

std::optional<NavigationRequest> &pendingRequestSlot()
{
    static std::optional<NavigationRequest> slot;
    return slot;
}

QPointer<QObject> &pendingTabParentSlot()
{
    static QPointer<QObject> slot;
    return slot;
}

bool isPullRequest(DetailSelection::Kind kind)
{
    return kind == DetailSelection::Kind::PullRequest || kind == DetailSelection::Kind::PullRequestReference;
}

bool isIssue(DetailSelection::Kind kind)
{
    return kind == DetailSelection::Kind::Issue || kind == DetailSelection::Kind::IssueReference;
}

} // namespace

namespace navigation {

QString describe(const DetailSelection &selection)
{
    using Kind = DetailSelection::Kind;
    const auto name = [&]() -> QString {
        switch (selection.kind) {
        case Kind::Person: return QStringLiteral("Person");
        case Kind::PullRequest: return QStringLiteral("Pull request");
        case Kind::Issue: return QStringLiteral("Issue");
        case Kind::Repository: return QStringLiteral("Repository");
        case Kind::Metric: return QStringLiteral("Metric");
        case Kind::PullRequestReference: return QStringLiteral("Pull request");
        case Kind::IssueReference: return QStringLiteral("Issue");
        case Kind::ActionsRepository: return QStringLiteral("Actions of");
        case Kind::Workflow: return QStringLiteral("Workflow");
        case Kind::WorkflowRun: return QStringLiteral("Workflow run");
        case Kind::WorkflowJob: return QStringLiteral("Workflow job");
        case Kind::HarnessDocument: return QStringLiteral("Harness document");
        }
        return QString();
    }();
    return selection.value.isEmpty() ? name : name + u' ' + selection.value;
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
    return item.value.isEmpty() ? name : name + u' ' + item.value;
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
    if (isPullRequest(selection.kind) || isIssue(selection.kind)
        || selection.kind == DetailSelection::Kind::HarnessDocument)
        return InPlace::Drawer;
    return InPlace::Page;
}

OpenTarget openElsewhere(const WindowPlace &place, const DetailSelection &destination, OpenPlacement placement,
                         const ReferenceResolver &resolve)
{
    if (placement == OpenPlacement::Window && (isPullRequest(destination.kind) || isIssue(destination.kind))) {
        std::optional<QString> key;
        if (destination.kind == DetailSelection::Kind::PullRequestReference
            || destination.kind == DetailSelection::Kind::IssueReference)
            key = destination.value;
        else if (resolve)
            key = resolve(destination);
        if (key) {
            OpenTarget target;
            target.kind = isPullRequest(destination.kind) ? OpenTarget::Kind::PullRequestWindow
                                                          : OpenTarget::Kind::IssueWindow;
            target.placement = placement;
            target.key = *key;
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

void openMainWindow(const NavigationRequest &request, OpenPlacement placement, QObject *keyWindow,
                    const std::function<void()> &openMainWindow)
{
    pendingRequestSlot() = request;
    if (placement == OpenPlacement::Tab)
        pendingTabParentSlot() = keyWindow;
    if (openMainWindow)
        openMainWindow();
}

std::optional<NavigationRequest> takePendingRequest()
{
    return std::exchange(pendingRequestSlot(), std::nullopt);
}

bool hasPendingRequest()
{
    return pendingRequestSlot().has_value();
}

void setPendingTabParent(QObject *keyWindow)
{
    pendingTabParentSlot() = keyWindow;
}

QObject *pendingTabParent()
{
    return pendingTabParentSlot();
}

QObject *joinPendingTab(QObject *window)
{
    QObject *parent = pendingTabParentSlot();
    if (!parent || parent == window)
        return nullptr;
    pendingTabParentSlot().clear();
    return parent;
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
