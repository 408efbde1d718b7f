/*
 * Keeps one of three states in view for an organisation's page: loading, failed, or the page with
 * its status header. update() chooses the state from what the workload cache and the org store
 * hold at that moment, makes the page when there is none, and rebuilds the header from scratch.
 * Changes of the workload, the errors or the team don't call it directly but go through m_follow,
 * whose callback first drops a stale page, if the frame remakes its page, and then updates. That
 * order lets the same pass make the new page.
 */
#include "workload/WorkloadFrame.h"
#include "workload/PeopleItems.h"

#include "details/SnapshotItems.h"
#include "org/OrgStore.h"
#include "platform/Theme.h"
#include "ui/Banner.h"
#include "ui/CountBadge.h"
#include "ui/CentredColumn.h"
#include "ui/Kit.h"
#include "ui/ShownRebuild.h"
#include "ui/Spinner.h"
#include "workload/WorkloadCache.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// The values double as indexes into m_states, both for insertWidget() and setCurrentIndex(), so
// the constructor has to insert the three widgets in this order. A new state needs its widget
// inserted at the matching place.
enum State
{
    LoadingState,
    FailedState,
    ContentState,
};

} // namespace

WorkloadFrame::WorkloadFrame(WorkloadCache &workloads, OrgStore &orgs, QString org, std::optional<QString> teamID,
                             PageId tab, MakePage make, Refresh refresh, QWidget *parent)
    : QWidget(parent)
    , m_workloads(workloads)
    , m_orgs(orgs)
    , m_org(std::move(org))
    , m_teamID(std::move(teamID))
    , m_tab(std::move(tab))
    , m_make(std::move(make))
    , m_refresh(std::move(refresh))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_states = new QStackedWidget(this);
    column->addWidget(m_states);

    auto *loading = new QWidget(m_states);
    auto *loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(new Spinner(24, loading), 0, Qt::AlignHCenter);
    m_title = kit::label(QString(), TextStyle::Headline, ThemeColor::TextSecondary, loading);
    loadingColumn->addWidget(m_title, 0, Qt::AlignHCenter);
    loadingColumn->addStretch(1);
    m_states->insertWidget(LoadingState, loading);

    m_error = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary)->wrapping();
    m_tryAgain = new QPushButton(QStringLiteral("Try Again"));
    m_states->insertWidget(
        FailedState,
        kit::emptyState(m_states, QStringLiteral("exclamationmark.triangle"),
                        {kit::label(QStringLiteral("Couldn't load ") + m_org, TextStyle::Headline, ThemeColor::TextPrimary),
                         m_error, m_tryAgain}));

    m_content = new QWidget(m_states);
    m_contentColumn = new QVBoxLayout(m_content);
    m_contentColumn->setContentsMargins(0, 0, 0, 0);
    m_contentColumn->setSpacing(0);
    m_header = new QWidget(m_content);
    m_headerColumn = new QVBoxLayout(m_header);
    m_headerColumn->setContentsMargins(12, 12, 12, 12);
    m_headerColumn->setSpacing(10);
    m_contentColumn->addWidget(m_header);
    // Sets the header off from the page below; shown and hidden with the header.
    m_headerDivider = kit::divider(Qt::Horizontal, m_content);
    m_contentColumn->addWidget(m_headerDivider);
    m_states->insertWidget(ContentState, m_content);

    connect(m_tryAgain, &QPushButton::clicked, this, [this] {
        if (m_refresh)
            m_refresh(m_org);
    });
    // A frame hidden behind another page reads the workload again only when it is shown: a new
    // snapshot's workload lands on every kept page at once, and remaking or re-counting the ones out
    // of sight held the turn it landed in.
    m_follow = new ShownRebuild(
        this,
        [this] {
            // The flag is cleared even when the frame keeps its page, so an old change can't drop
            // a page later. Dropping has to come before update(), which makes a page only while
            // m_page is null.
            if (std::exchange(m_pageStale, false))
                dropStalePage();
            update();
        },
        ShownRebuild::WhileShown::atOnce);
    connect(&m_workloads, &WorkloadCache::changed, this, [this](const QString &changed) {
        // An empty name stands for a change to every organisation. For a frame of "acme", both ""
        // and "acme" pass and "other" is ignored.
        if (changed.isEmpty() || changed == m_org) {
            // Set before the request, so that a callback run from within request() already sees
            // it.
            m_pageStale = true;
            m_follow->request();
        }
    });
    // An error leaves m_pageStale alone: it changes the state or the banner, not the workload the
    // page was built from.
    connect(&m_orgs, &OrgStore::errorsChanged, m_follow, &ShownRebuild::request);
    // The widgets that update() writes to all exist by now. This first call picks the state
    // without waiting for a signal, and makes the page straight away if the workload is already
    // there.
    update();
}

void WorkloadFrame::setTeamID(std::optional<QString> teamID)
{
    // Choosing the same team again must not mark the page stale, or a frame that remakes its page
    // would throw it away for nothing.
    if (teamID == m_teamID)
        return;
    m_teamID = std::move(teamID);
    m_pageStale = true;
    m_follow->request();
}

void WorkloadFrame::setUnframed()
{
    // The constructor has already run update(), so a header may be showing by now; the second
    // update takes it down.
    m_framed = false;
    update();
}

void WorkloadFrame::dropStalePage()
{
    // A frame that doesn't remake its page leaves it in place, and the page follows the workload
    // itself. m_page is a QPointer, so it is also null when the page was deleted elsewhere.
    if (!m_remakes || !m_page)
        return;
    // Later, not now: the change may have come from inside the page (a row hidden from its menu).
    m_page->hide();
    // The old page lives on until the event loop deletes it. Taking it out of the layout and
    // clearing m_page now lets the update() that follows put the new page in its place.
    m_contentColumn->removeWidget(m_page);
    m_page->deleteLater();
    m_page = nullptr;
}

bool WorkloadFrame::showsBadges(const PageId &tab)
{
    // The pages of numbers over time, and the people page, which counts in its own rows.
    static const QStringList without{QStringLiteral("Dashboard"), QStringLiteral("PR flow"), QStringLiteral("Issue flow"),
                                     peopleitems::peoplePage.name()};
    // A tab missing from the list gets the badges, so a new page of trends has to be added there
    // to go without.
    return !without.contains(tab.name());
}

bool WorkloadFrame::showsWindowPicker(const SidebarItem &item)
{
    // The pages whose numbers cover a window of weeks.
    static const QStringList with{QStringLiteral("Dashboard"),          QStringLiteral("Actions"),
                                  QStringLiteral("PR flow"),            QStringLiteral("Issue flow"),
                                  peopleitems::peoplePage.name(),       peopleitems::repositoriesPage.name()};
    // The page's name is read only when the item is a page. Here the list works the other way
    // round: a page has no picker until it is named.
    return item.isPage() && with.contains(item.page.name());
}

QString WorkloadFrame::stateTitle() const
{
    switch (m_states->currentIndex()) {
    case LoadingState:
        return m_title->text();
    case FailedState:
        // The failure headline isn't kept as a member, unlike m_title, so its text is put together
        // again here and has to match the constructor's.
        return QStringLiteral("Couldn't load ") + m_org;
    default:
        return {};
    }
}

QList<CountBadge *> WorkloadFrame::badges() const
{
    // The search sees just the current badges because rebuildHeader() detaches the old ones from
    // m_header at once, even though they are deleted later.
    return m_header->findChildren<CountBadge *>();
}

QList<Banner *> WorkloadFrame::banners() const
{
    return m_header->findChildren<Banner *>();
}

void WorkloadFrame::update()
{
    const std::optional<Workload> workload = m_workloads.workload(m_org, m_teamID);
    const std::optional<QString> error = m_orgs.error(m_org);
    // Without a workload the error decides between the failed and the loading state. With one, the
    // page stays in view and the error goes to a banner instead. A page built earlier is kept
    // behind these states and comes back with the next workload.
    if (!workload) {
        m_title->setText(QStringLiteral("Loading work in ") + m_org);
        m_error->setText(error.value_or(QString()));
        m_states->setCurrentIndex(error ? FailedState : LoadingState);
        return;
    }
    // True for the first workload and again after dropStalePage(). The stretch of 1 gives the page
    // the height that the header leaves.
    if (!m_page && m_make) {
        m_page = m_make(m_content);
        m_contentColumn->addWidget(m_page, 1);
    }
    rebuildHeader(*workload, error);
    m_states->setCurrentIndex(ContentState);
}

void WorkloadFrame::rebuildHeader(const Workload &workload, const std::optional<QString> &error)
{
    // Out of the header at once, deleted later: a banner's retry may be what brought us here.
    while (QLayoutItem *item = m_headerColumn->takeAt(0)) {
        // Deleting a layout item doesn't delete its widget, so the two are disposed of separately.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            // Without a parent the widget no longer counts among the children of m_header, which
            // badges() and banners() search.
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    // Tested after the header is emptied, so that banners from before setUnframed() go too.
    if (!m_framed) {
        m_header->hide();
        m_headerDivider->hide();
        return;
    }
    bool any = false;
    if (showsBadges(m_tab)) {
        auto *row = new QWidget(m_header);
        auto *badges = new QHBoxLayout(row);
        badges->setContentsMargins(0, 0, 0, 0);
        badges->setSpacing(12);
        // One moment serves the whole count, so that every pull request is measured against the
        // same cutoff.
        const StaleCutoff cutoff(QDateTime::currentDateTimeUtc());
        const int stale = int(std::count_if(workload.openPullRequests().cbegin(), workload.openPullRequests().cend(),
                                            [&cutoff](const PullRequest *pull) { return cutoff.isStale(*pull); }));
        badges->addWidget(new CountBadge(int(workload.openPullRequests().size()), QStringLiteral("arrow.triangle.pull"),
                                         QStringLiteral("Open pull requests"), theme::color(ThemeColor::Blue), row));
        badges->addWidget(new CountBadge(stale, QStringLiteral("clock.badge.exclamationmark"),
                                         QStringLiteral("Open PRs with no activity for 7 days"), theme::color(ThemeColor::Orange), row));
        badges->addWidget(new CountBadge(int(workload.mergedPullRequests().size()), QStringLiteral("checkmark.circle"),
                                         QStringLiteral("Merged in the last %1 days").arg(workload.source().lookbackDays),
                                         theme::color(ThemeColor::Purple), row));
        badges->addWidget(new CountBadge(int(workload.assignedIssues().size()), QStringLiteral("smallcircle.filled.circle"),
                                         QStringLiteral("Open assigned issues"), theme::color(ThemeColor::Green), row));
        // Only the whole organisation gets this fifth badge; with a team the row ends after four.
        if (!workload.team())
            badges->addWidget(new CountBadge(int(workload.unassignedIssues().size()), QStringLiteral("circle.dashed"),
                                             QStringLiteral("Open unassigned issues"), theme::color(ThemeColor::TextSecondary), row));
        badges->addStretch(1);
        m_headerColumn->addWidget(row);
        any = true;
    }
    if (error) {
        m_headerColumn->addWidget(new Banner(QStringLiteral("Refresh failed: ") + *error,
                                             QStringLiteral("exclamationmark.triangle.fill"), theme::color(ThemeColor::Red),
                                             [this] {
                                                 if (m_refresh)
                                                     m_refresh(m_org);
                                             },
                                             m_header));
        any = true;
    }
    // Warnings pass an empty callback where the error banner passes its retry.
    for (const QString &warning : workload.source().warnings) {
        m_headerColumn->addWidget(new Banner(warning, QStringLiteral("info.circle"), theme::color(ThemeColor::TextSecondary), {}, m_header));
        any = true;
    }
    // An empty header would still take up its margins, 12 above and 12 below. A Dashboard with no
    // error and no warnings adds nothing, so the header and its divider are hidden.
    m_header->setVisible(any);
    m_headerDivider->setVisible(any);
}

bool WorkloadFrame::showsHeaderDivider() const
{
    // Asks whether the divider would show if the frame did, so the answer also holds while the
    // frame itself is hidden. In the loading and failed states it is false, since the stack hides
    // m_content.
    return m_headerDivider->isVisibleTo(this);
}
