#pragma once

#include "shell/Navigation.h"
#include "app/DetailKinds.h"
#include "app/OpenElsewhereItems.h"
#include "workload/WorkloadRoutes.h"

#include <QString>

#include <functional>

class AvatarCache;
class DetailStore;
class Preferences;
class QWidget;
class DetailPageRegistry;
struct IssueViews;
struct PersonViews;
struct OrgSnapshot;
class HiddenStore;
class SnapshotItems;
class Workload;
class TeamChoice;
struct DeliveryTimelines;

//! The page of each kind of opened selection, found in the organisation's snapshot, or a
//! placeholder when the item is not there (yet). Pages owned by parts of the program that come
//! later say they are not available yet.
namespace detailpages {

//! What a page is given: its organisation, the snapshot (null while none is loaded), the action
//! by which it opens further selections, and what the columns draw with: the item details, the
//! pictures and the preferences (without the first two an item's page says it is not available).
struct Context
{
    QString org;
    const OrgSnapshot *snapshot = nullptr;
    std::function<void(const DetailSelection &)> navigate;
    DetailStore *details = nullptr;
    AvatarCache *avatars = nullptr;
    Preferences *preferences = nullptr;
    //! How an issue is shown by its reference; null or unset: a stand-in page.
    const IssueViews *issueViews = nullptr;
    //! The pages of the kinds features registered (a harness document); null: none is.
    const DetailPageRegistry *detailPages = nullptr;
    //! The window's workload, in which a person or repository is looked up; null: the snapshot's
    //! whole workload, nothing left out.
    const Workload *workload = nullptr;
    //! The hidden items the lists of issues and pull requests dim and hide; null: no hiding.
    HiddenStore *hidden = nullptr;
    //! How the rows of its lists open an item in another tab or window; none: they don't offer to.
    std::optional<OpenElsewhereAction> openElsewhere = std::nullopt;
    //! The review item the menus of pull-request rows add; unset: none.
    openelsewhere::ReviewItem review = {};
    //! A person's dates and the items of their menu; null or unset: the person's page has neither.
    const PersonViews *personViews = nullptr;
    //! The window's id and team, handed on to the pages features registered; empty and null: the
    //! user's metrics window and the whole organisation.
    QString windowId = {};
    const TeamChoice *team = nullptr;
    //! A merged pull request's stage timeline from the delivery numbers; null: its column has none.
    const DeliveryTimelines *deliveryTimelines = nullptr;
    //! For a page that carries its own drawer actions, in a drawer: closing the drawer, and showing
    //! a selection as a page instead; unset elsewhere.
    std::function<void()> close = {};
    std::function<void(const DetailSelection &)> openAsPage = {};
    //! The snapshot's items by id, made from it beforehand; null: indexed for the page alone.
    std::function<const SnapshotItems *()> items = {};
    //! The person or repository was chosen in the sidebar rather than opened from a page: a missing
    //! one says why the sidebar's choice has nothing to show.
    bool chosenInSidebar = false;
};

//! The item behind a selection was not found.
inline const QString notFoundTitle = workloadroutes::itemNotInView().title;
inline const QString notFoundDescription = workloadroutes::itemNotInView().description;
//! A page whose part of the program is not there yet.
inline const QString unavailableTitle = QStringLiteral("Not available yet");

//! A centred title, symbol and description. Its object name is "placeholder".
QWidget *placeholder(const QString &title, const QString &symbol, const QString &description, QWidget *parent);
//! The placeholder of what the workload leaves out.
QWidget *placeholder(const NotInView &state, QWidget *parent);

//! The page of `selection`. Its object name is "detailPage" when it shows the item, "placeholder"
//! otherwise; its "selectionTitle" property is what it shows.
QWidget *make(const DetailSelection &selection, const Context &context, QWidget *parent);

} // namespace detailpages
