/*
 * Fills a menu the caller owns with entries that act on one place, given as a detail or a sidebar
 * item. Each overload binds its place into a callback that takes only a placement, so both kinds
 * share addBoth. The detail overloads meet in the one taking a ReviewItem, where an empty
 * ReviewItem adds nothing. The menu is the context of each connection, so none outlives it.
 */
#include "app/OpenElsewhereItems.h"

#include "org/OrgStore.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QPointer>

namespace openelsewhere {

namespace {

void addBoth(QMenu &menu, const std::function<void(OpenPlacement)> &open)
{
    QObject::connect(menu.addAction(QStringLiteral("Open in New Tab")), &QAction::triggered, &menu,
                     [open] { open(OpenPlacement::Tab); });
    QObject::connect(menu.addAction(QStringLiteral("Open in New Window")), &QAction::triggered, &menu,
                     [open] { open(OpenPlacement::Window); });
    menu.addSeparator();
}

//! The review button's text, state and help as a menu item; choosing it presses the button.
void addReview(QMenu &menu, const ReviewItem &review, const DetailSelection &destination)
{
    if (!review.reference || !review.makeButton)
        return;
    const std::optional<PullRequestReference> reference = review.reference(destination);
    if (!reference)
        return;
    // The menu is passed as parent so that an unchosen button can go with it. A null or a widget
    // that is no button fails the cast and adds no item.
    auto *button = qobject_cast<QAbstractButton *>(review.makeButton(*reference, &menu));
    if (!button)
        return;
    // A child not hidden explicitly would show inside the menu when it pops up.
    button->hide();
    // Text, icon, state and help are read once; later changes to the button don't reach the item.
    QAction *item = menu.addAction(button->icon(), button->text());
    item->setObjectName(QStringLiteral("reviewWithClaude"));
    item->setEnabled(button->isEnabled());
    item->setToolTip(button->toolTip());
    const QPointer<QAbstractButton> held(button);
    QObject::connect(item, &QAction::triggered, &menu, [held, &menu] {
        if (!held)
            return;
        // The menu closes with the click: the button, and the launch sheet it may open, move to
        // the window the menu was opened from and stay as long as it does.
        QWidget *window = menu.parentWidget() ? menu.parentWidget()->window() : nullptr;
        if (window)
            held->setParent(window);
        held->hide();
        held->click();
    });
}

} // namespace

std::optional<PullRequestReference> pullRequestOf(const DetailSelection &destination, const OrgStore &orgs)
{
    if (const auto *byReference = destination.as<PullRequestReferenceSelection>())
        return byReference->reference;
    const auto *byId = destination.as<PullRequestSelection>();
    if (!byId)
        return std::nullopt;
    // Each snapshot is searched whole before the next: an id merged in the first and open in the
    // second gives the merged one.
    for (auto it = orgs.snapshots().cbegin(); it != orgs.snapshots().cend(); ++it) {
        for (const auto *list : {&it->openPullRequests, &it->mergedPullRequests}) {
            for (const PullRequest &pull : *list) {
                if (pull.id == byId->id)
                    return PullRequestReference{it.key(), pull.id, pull.number, pull.title, pull.repo, pull.url.toUrl()};
            }
        }
    }
    return std::nullopt;
}

void addItems(QMenu &menu, const std::optional<OpenElsewhereAction> &action, const DetailSelection &destination,
              const ReviewItem &review, bool supportsMultipleWindows)
{
    // An empty open would throw when called, so it is checked here, before any item exists.
    if (action && action->open && supportsMultipleWindows)
        addBoth(menu, [open = action->open, destination](OpenPlacement placement) { open(destination, placement); });
    addReview(menu, review, destination);
}

void addItems(QMenu &menu, const std::optional<OpenElsewhereAction> &action, const DetailSelection &destination,
              bool supportsMultipleWindows)
{
    addItems(menu, action, destination, ReviewItem{}, supportsMultipleWindows);
}

void addItems(QMenu &menu, const std::optional<OpenElsewhereAction> &action, const SidebarItem &item,
              bool supportsMultipleWindows)
{
    if (!action || !action->openSidebar || !supportsMultipleWindows)
        return;
    // Copied, not referenced: a sidebar reload can replace the row holding `item` while the menu
    // is still open.
    addBoth(menu, [openSidebar = action->openSidebar, item](OpenPlacement placement) { openSidebar(item, placement); });
}

} // namespace openelsewhere
