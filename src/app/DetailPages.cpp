#include "app/DetailPages.h"

#include "app/OpenElsewhereItems.h"
#include "details/PersonViews.h"
#include "details/DeliveryTimelines.h"
#include "shell/TeamChoice.h"

#include "issues/IssueViews.h"
#include "issues/ItemSelections.h"
#include "org/OrgSelections.h"
#include "shell/Registries.h"

#include "details/DetailColumns.h"
#include "details/PersonColumn.h"
#include "details/SnapshotItems.h"
#include "org/OrgRecords.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/CentredColumn.h"
#include "ui/Kit.h"
#include "workload/Workload.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

//! What a feature's detail page is built with: the window's scope and its open-elsewhere items.
DetailEnvironment detailEnvironment(const detailpages::Context &context)
{
    DetailEnvironment environment{context.org, context.navigate, context.openElsewhere, context.windowId, context.team};
    environment.close = context.close;
    environment.openAsPage = context.openAsPage;
    if (context.openElsewhere)
        environment.addOpenElsewhere = [action = context.openElsewhere](QMenu &menu, const DetailSelection &destination) {
            openelsewhere::addItems(menu, action, destination);
        };
    return environment;
}

//! The stores an item column draws from; null when the page was given none.
std::optional<ColumnEnvironment> columnEnvironment(const detailpages::Context &context)
{
    if (!context.details || !context.avatars || !context.preferences)
        return std::nullopt;
    ColumnEnvironment environment{*context.details, *context.avatars, context.navigate, detailviews::systemOpener(),
                                  context.org,      context.preferences, context.hidden};
    if (context.openElsewhere)
        environment.openElsewhere = [action = context.openElsewhere, review = context.review](QMenu &menu,
                                                                                          const DetailSelection &destination) {
            openelsewhere::addItems(menu, action, destination, review);
        };
    if (context.personViews) {
        environment.personDates = context.personViews->makeDates;
        // On the person's own page there is no other page of theirs to open.
        if (const auto add = context.personViews->addMenuItems)
            environment.personMenu = [add](QMenu &menu, const QString &org, const Person &person, QWidget *parent) {
                add(menu, org, person, parent, {});
            };
        environment.personTimeOff = context.personViews->makeTimeOff;
    }
    if (context.deliveryTimelines && context.deliveryTimelines->make) {
        environment.deliveryTimeline = [make = context.deliveryTimelines->make, org = context.org,
                                        windowId = context.windowId, team = QPointer<const TeamChoice>(context.team)](
                                           const QString &id, QWidget *parent) { return make(org, windowId, team, id, parent); };
    }
    return environment;
}

//! The column `make` makes in the column environment; null without a snapshot.
template<typename Make>
QWidget *column(const detailpages::Context &context, QWidget *parent, Make make)
{
    if (!context.snapshot)
        return nullptr;
    const std::optional<ColumnEnvironment> environment = columnEnvironment(context);
    if (!environment)
        return detailpages::placeholder(detailpages::unavailableTitle, QStringLiteral("clock.arrow.circlepath"),
                                        QStringLiteral("Item details cannot be shown here."), parent);
    return make(*environment);
}

//! The column of the item `make` finds in the snapshot, looked up in the page stack's kept index
//! when it has one; null when it is not there.
template<typename Make>
QWidget *itemColumn(const detailpages::Context &context, QWidget *parent, Make make)
{
    return column(context, parent, [&](const ColumnEnvironment &environment) {
        if (const SnapshotItems *kept = context.items ? context.items() : nullptr)
            return make(*kept, environment);
        const SnapshotItems items(*context.snapshot);
        return make(items, environment);
    });
}

QWidget *pullRequestPage(const QString &id, const detailpages::Context &context, QWidget *parent)
{
    return itemColumn(context, parent, [&](const SnapshotItems &items, const ColumnEnvironment &environment) -> QWidget * {
        const PullRequest *pull = items.pullRequest(id);
        return pull ? new PullRequestColumn(*pull, items, environment, parent) : nullptr;
    });
}

QWidget *issuePage(const QString &id, const detailpages::Context &context, QWidget *parent)
{
    return itemColumn(context, parent, [&](const SnapshotItems &items, const ColumnEnvironment &environment) -> QWidget * {
        const Issue *issue = items.issue(id);
        return issue ? new IssueColumn(*issue, items, environment, parent) : nullptr;
    });
}

//! The window's workload, or the snapshot's whole one.
Workload workloadOf(const detailpages::Context &context)
{
    return context.workload ? *context.workload : Workload(*context.snapshot, std::nullopt, WorkloadOptions{});
}

// A person's and a repository's pages read the workload alone: the snapshot's index of every item
// by id (tens of milliseconds on a large organisation) is not made for them.
QWidget *personPage(const QString &login, const detailpages::Context &context, QWidget *parent)
{
    return column(context, parent, [&](const ColumnEnvironment &environment) -> QWidget * {
        const Workload workload = workloadOf(context);
        auto route = workloadroutes::person(workload, login);
        if (auto *state = std::get_if<NotInView>(&route))
            return detailpages::placeholder(context.chosenInSidebar ? *state : workloadroutes::itemNotInView(), parent);
        return new PersonColumn(std::get<PersonLoad>(std::move(route)), workload, environment, parent);
    });
}

QWidget *repositoryPage(const QString &name, const detailpages::Context &context, QWidget *parent)
{
    return column(context, parent, [&](const ColumnEnvironment &environment) -> QWidget * {
        const Workload workload = workloadOf(context);
        const auto route = workloadroutes::repository(workload, name);
        if (const auto *state = std::get_if<NotInView>(&route))
            return detailpages::placeholder(context.chosenInSidebar ? *state : workloadroutes::itemNotInView(), parent);
        return new RepositoryColumn(std::get<RepositoryItems>(route), workload, environment, parent);
    });
}

//! A reference names an item outside the snapshot too: its own window shows it.
QWidget *referencePlaceholder(const QString &label, const QString &title, QWidget *parent)
{
    return detailpages::placeholder(label, QStringLiteral("arrow.up.forward.app"),
                                    title + QStringLiteral("\nOpen it in its own window to see it."),
                                    parent);
}

//! A kind no feature of this build shows.
QWidget *unavailablePage(const DetailSelection &selection, QWidget *parent)
{
    return detailpages::placeholder(detailpages::unavailableTitle, QStringLiteral("clock.arrow.circlepath"),
                                    selection.describe() + QStringLiteral(" cannot be shown in this version."),
                                    parent);
}

//! The page of the kinds the snapshot holds, shown with the item columns; null when its item is not
//! found; none for any other kind.
std::optional<QWidget *> snapshotPage(const DetailSelection &selection, const detailpages::Context &context,
                                      QWidget *parent)
{
    if (const auto *person = selection.as<PersonSelection>())
        return personPage(person->login, context, parent);
    if (const auto *pull = selection.as<PullRequestSelection>())
        return pullRequestPage(pull->id, context, parent);
    if (const auto *issue = selection.as<IssueSelection>())
        return issuePage(issue->id, context, parent);
    if (const auto *repository = selection.as<RepositorySelection>())
        return repositoryPage(repository->name, context, parent);
    if (const auto *pull = selection.as<PullRequestReferenceSelection>()) {
        // The pull-request feature shows a reference as its window does, embedded.
        if (context.detailPages) {
            const DetailEnvironment environment = detailEnvironment(context);
            if (QWidget *page = context.detailPages->make(selection, environment, parent))
                return page;
        }
        if (QWidget *page = pullRequestPage(pull->reference.id, context, parent))
            return page;
        return referencePlaceholder(pull->reference.displayText(), pull->reference.title, parent);
    }
    if (const auto *issue = selection.as<IssueReferenceSelection>()) {
        if (context.issueViews && context.issueViews->make)
            return context.issueViews->make(issue->reference, true, context.navigate, parent);
        if (QWidget *page = issuePage(issue->reference.id, context, parent))
            return page;
        return referencePlaceholder(issue->reference.displayText(), issue->reference.title, parent);
    }
    return std::nullopt;
}

} // namespace

namespace detailpages {

QWidget *placeholder(const QString &title, const QString &symbol, const QString &description, QWidget *parent)
{
    return kit::placeholder(title, symbol, description, parent);
}

QWidget *placeholder(const NotInView &state, QWidget *parent)
{
    return placeholder(state.title, state.symbol, state.description, parent);
}

QWidget *make(const DetailSelection &selection, const Context &context, QWidget *parent)
{
    if (const std::optional<QWidget *> page = snapshotPage(selection, context, parent)) {
        if (*page)
            return *page;
        // A merged pull request the snapshot no longer holds may still be in the delivery numbers,
        // whose feature shows it.
        if (context.detailPages && selection.as<PullRequestSelection>()) {
            const DetailEnvironment environment = detailEnvironment(context);
            if (QWidget *merged = context.detailPages->make(selection, environment, parent))
                return merged;
        }
        return placeholder(workloadroutes::itemNotInView(), parent);
    }
    if (context.detailPages) {
        const DetailEnvironment environment = detailEnvironment(context);
        if (QWidget *page = context.detailPages->make(selection, environment, parent))
            return page;
    }
    return unavailablePage(selection, parent);
}

} // namespace detailpages
