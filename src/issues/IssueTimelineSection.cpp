/*
 * Turns one issue's synced record, cached comments and linked pull requests into day groups, and
 * draws each group as a day label above a list of entries. Store signals, the pull request watcher
 * and the setters that change what is read lead to refresh(), which gathers the sources, asks the
 * loader for pull requests the lookup lacks and compares the new groups with m_shown. Only a
 * difference reaches rebuild(), which updates the lists in place when the days match and otherwise
 * remakes the widgets. Resetting m_shown before refresh() forces the full remake.
 */
#include "issues/IssueTimelineSection.h"

#include "details/DetailStore.h"
#include "details/DetailViews.h"
#include "issues/IssueStore.h"
#include "issues/StandupTimelineList.h"
#include "org/OrgStore.h"
#include "platform/Theme.h"
#include "ui/Kit.h"

#include <QLocale>
#include <QVBoxLayout>

IssueTimelineSection::IssueTimelineSection(IssueStore &issues, DetailStore &details, OrgStore &orgs,
                                           AvatarCache &avatars, IssueReference reference, QWidget *parent)
    : IssueTimelineSection(issues, details, orgs, avatars, std::move(reference), Setup{}, parent)
{ }

IssueTimelineSection::IssueTimelineSection(IssueStore &issues, DetailStore &details, OrgStore &orgs,
                                           AvatarCache &avatars, IssueReference reference, Setup setup,
                                           QWidget *parent)
    : QWidget(parent)
    , m_issues(issues)
    , m_details(details)
    , m_orgs(orgs)
    , m_avatars(avatars)
    , m_reference(std::move(reference))
    , m_cachedPullRequest(std::move(setup.cachedPullRequest))
    , m_loadPullRequests(std::move(setup.loadPullRequests))
    , m_zone(setup.zone)
    , m_navigate(std::move(setup.navigate))
    , m_open(std::move(setup.open))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("issueTimeline"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(theme::spacing::standard);
    connect(&m_issues, &IssueStore::historyChanged, this, [this](const QString &login) {
        // An empty login stands for a change to every organisation, so it redraws whatever the
        // reference is.
        if (login.isEmpty() || login == m_reference.org)
            refresh();
    });
    connect(&m_details, &DetailStore::itemChanged, this, [this](const QString &id) {
        if (id.isEmpty() || id == m_reference.id)
            refresh();
    });
    connect(&m_orgs, &OrgStore::snapshotChanged, this, [this](const QString &login) {
        if (login.isEmpty() || login == m_reference.org)
            refresh();
    });
    // Only other members of setup were moved from above, so this callback is still whole here.
    if (setup.watchPullRequests)
        setup.watchPullRequests(this, [this] {
            m_shown.reset();
            refresh();
        });
    refresh();
}

void IssueTimelineSection::setReference(IssueReference reference)
{
    if (reference == m_reference)
        return;
    m_reference = std::move(reference);
    // m_shown is kept, so when the new issue has the same days in the same organisation, rebuild()
    // can reuse the lists.
    refresh();
}

void IssueTimelineSection::setCachedPullRequest(CachedPullRequest lookup)
{
    m_cachedPullRequest = std::move(lookup);
    m_shown.reset();
    refresh();
}

void IssueTimelineSection::setPullRequestLoader(
    std::function<void(const QString &org, const QList<QUrl> &urls)> load,
    const std::function<void(QObject *receiver, std::function<void()> changed)> &watch)
{
    m_loadPullRequests = std::move(load);
    if (watch)
        watch(this, [this] {
            m_shown.reset();
            refresh();
        });
    refresh();
}

void IssueTimelineSection::setTimeZone(const QTimeZone &zone)
{
    m_zone = zone;
    m_shown.reset();
    refresh();
}

void IssueTimelineSection::setNavigate(std::function<void(const DetailSelection &)> navigate)
{
    m_navigate = std::move(navigate);
    // Lists already drawn were handed the callback when they were made, so they need the new one;
    // later lists take it from m_navigate in rebuild().
    for (StandupTimelineList *list : std::as_const(m_lists))
        list->setNavigate(m_navigate);
}

void IssueTimelineSection::setUrlOpener(std::function<void(const QUrl &)> open)
{
    m_open = std::move(open);
    // An empty opener is not passed on: lists already drawn go on with the one they have.
    for (StandupTimelineList *list : std::as_const(m_lists))
        if (m_open)
            list->setUrlOpener(m_open);
}

QString IssueTimelineSection::dayText(const QDate &day, const QLocale &locale)
{
    return locale.toString(day, QStringLiteral("ddd d MMM yyyy"));
}

void IssueTimelineSection::refresh()
{
    const IssueHistory *history = m_issues.history(m_reference.org);
    // The default iterator only gives both branches one type; the test of history below comes
    // first, so it is not compared.
    const auto record = history ? history->issues.constFind(m_reference.id) : QMap<QString, IssueRecord>::const_iterator();
    if (!history || record == history->issues.cend()) {
        if (m_shown)
            clear();
        m_shown.reset();
        hide();
        return;
    }
    issuetimeline::Sources sources;
    sources.org = m_reference.org;
    sources.snapshot = m_orgs.snapshot(m_reference.org);
    sources.detail = m_details.detail(m_reference.id);
    sources.cachedPullRequest = m_cachedPullRequest;
    if (m_loadPullRequests && m_cachedPullRequest) {
        QList<QUrl> missing;
        for (const IssueLinkedPullRequest &linked : record->linkedPullRequests) {
            const QUrl url = linked.url.toUrl();
            // An address is asked for once in the section's life, even across issues and when the
            // load brings nothing.
            if (!m_askedPullRequests.contains(url) && !m_cachedPullRequest(m_reference.org, url)) {
                // Marked before the loader runs, so a refresh set off during the load does not ask
                // again.
                m_askedPullRequests.insert(url);
                missing.append(url);
            }
        }
        if (!missing.isEmpty())
            m_loadPullRequests(m_reference.org, missing);
    }
    const auto groups = issuetimeline::dayGroups(issuetimeline::timelineItems(*record, sources), m_zone);
    // An empty m_shown equals no list, not even an empty one, so a reset leads on to rebuild().
    if (m_shown == groups)
        return;
    rebuild(groups);
    // Stored only now because rebuild() compares the old days with the new ones.
    m_shown = groups;
    show();
}

void IssueTimelineSection::clear()
{
    delete m_header;
    m_header = nullptr;
    qDeleteAll(m_dayLabels);
    m_dayLabels.clear();
    qDeleteAll(m_lists);
    m_lists.clear();
}

void IssueTimelineSection::rebuild(const QList<issuetimeline::DayGroup> &groups)
{
    qsizetype count = 0;
    for (const issuetimeline::DayGroup &group : groups)
        count += group.items.size();
    // The same days: each day's list takes its entries in place and tells its view only what changed.
    bool sameDays = m_shown && m_header && m_shown->size() == groups.size();
    // Both lists have the same length when the loop runs, and m_lists has one list for each shown
    // day, so i is valid in all three. A list made for another organisation cannot be reused,
    // since it got its organisation when it was made.
    for (qsizetype i = 0; sameDays && i < groups.size(); ++i)
        sameDays = m_shown->at(i).day == groups.at(i).day && m_lists.at(i)->org() == m_reference.org;
    if (sameDays) {
        m_header->setCount(count);
        for (qsizetype i = 0; i < groups.size(); ++i)
            m_lists.at(i)->model()->setItems(groups.at(i).items);
        return;
    }
    // Also removes widgets left from before a reset of m_shown.
    clear();
    m_header = new SectionHeader(QStringLiteral("Timeline"), count, this);
    m_layout->addWidget(m_header);
    const QLocale locale;
    for (const issuetimeline::DayGroup &group : groups) {
        auto *day = kit::label(dayText(group.day, locale), TextStyle::Caption, ThemeColor::TextSecondary, this);
        day->setFont(theme::font(TextStyle::Caption, QFont::DemiBold));
        day->setObjectName(QStringLiteral("timelineDay"));
        m_layout->addWidget(day);
        m_dayLabels.append(day);
        // Every commit of a folded run is listed: the issue's story leaves nothing behind a toggle.
        auto *list = new StandupTimelineList(m_reference.org, group.items, {true, true}, m_avatars, this);
        list->setNavigate(m_navigate);
        if (m_open)
            list->setUrlOpener(m_open);
        m_layout->addWidget(list);
        m_lists.append(list);
    }
}
