/*
 * Turns one organisation's sessions into sidebar rows and answers the clicks and menu choices made
 * on them. `rows` sorts the store's sessions into groups and builds a row for each from its
 * archive date, its posted review and its live state. Nothing is cached: SessionSidebarSource only
 * announces that something changed, and each call builds the rows anew from the store and the
 * preferences. A session's id travels as text in its row's action and comes back through
 * `activate` and `addMenuItems`, which look it up again because the session may have gone since
 * the row was built.
 */
#include "sessions/views/SessionSidebarRows.h"

#include "platform/Preferences.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "sessions/SessionStore.h"
#include "sessions/views/SessionViewRules.h"

#include <QMenu>

#include <algorithm>

namespace sessionsidebar {

namespace {

// The result points into the store or into `session` itself, and is null when neither has a draft.
// Callers read it at once and do not keep it, since a change to either could leave it dangling.
const ReviewDraft *draftOf(const SessionStore &store, const CodeSession &session)
{
    const auto found = store.reviewDrafts().constFind(session.id);
    if (found != store.reviewDrafts().cend())
        return &*found;
    return session.reviewDraft ? &*session.reviewDraft : nullptr;
}

// Having a draft is not enough: it counts as posted only once `posted` holds a value.
bool isPosted(const SessionStore &store, const CodeSession &session)
{
    const ReviewDraft *draft = draftOf(store, session);
    return draft && draft->posted.has_value();
}

// A live session is coloured by its state. An archived one is coloured by whether its review was
// posted, not by the verdict, which only the badge spells out.
QColor statusColor(const SessionStore &store, const CodeSession &session)
{
    if (!session.archivedAt)
        return sessionviews::stateColor(store.state(session.id));
    return theme::color(isPosted(store, session) ? ThemeColor::Approved : ThemeColor::TextSecondary);
}

QString statusSymbol(const SessionStore &store, const CodeSession &session)
{
    if (!session.archivedAt)
        return QStringLiteral("circle.fill");
    return isPosted(store, session) ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("archivebox");
}

SidebarRow sessionRow(const SessionStore &store, const CodeSession &session)
{
    SidebarRow row;
    row.kind = SidebarRow::Kind::Page;
    row.title = session.title();
    row.oneLine = true;
    row.cutAtEnd = true;
    row.symbol = statusSymbol(store, session);
    row.symbolColor = statusColor(store, session);
    // A small dot for a live session; the finished ones' symbols need a little more room to read.
    row.symbolSize = session.archivedAt ? 10 : 8;
    row.secondary = session.archivedAt.has_value();
    row.badgeText = badgeText(store, session);
    row.help = helpText(session, store.state(session.id));
    // The id goes out without braces; QUuid::fromString, which reads it back in `activate` and
    // `addMenuItems`, accepts that form.
    row.action = session.id.toString(QUuid::WithoutBraces);
    return row;
}

// `key` names the preference that `expanded` was read from, so the row carries both the current
// state and the place where it is kept.
SidebarRow group(const SessionStore &store, const QString &title, const QString &symbol, const QString &key,
                 bool expanded, const QList<CodeSession> &members)
{
    SidebarRow row;
    row.kind = SidebarRow::Kind::Page;
    row.title = title;
    row.symbol = symbol;
    row.expansionKey = key;
    row.expanded = expanded;
    // The badge prefers what needs the user over the size of the group: with 5 members of which 2
    // want attention it is the waiting label for 2, and with none waiting it is "5".
    int waiting = 0;
    for (const CodeSession &session : members) {
        waiting += store.attention().contains(session.id) ? 1 : 0;
        row.children.append(sessionRow(store, session));
    }
    row.badgeText = waiting > 0 ? sessionviews::waitingLabel(waiting) : QString::number(members.size());
    return row;
}

} // namespace

QString postedText(const SessionStore &store, const CodeSession &session)
{
    const ReviewDraft *draft = draftOf(store, session);
    // The event is read only from a posted draft, and a posted draft may lack one. Both cases give
    // an empty text, which matches none of the verdicts below and ends at "Posted".
    const QString event = draft && draft->posted ? draft->postedEvent.value_or(QString()) : QString();
    if (event == u"APPROVE")
        return QStringLiteral("Approved");
    if (event == u"REQUEST_CHANGES")
        return QStringLiteral("Changes requested");
    if (event == u"COMMENT")
        return QStringLiteral("Commented");
    return QStringLiteral("Posted");
}

QString badgeText(const SessionStore &store, const CodeSession &session)
{
    const bool posted = isPosted(store, session);
    if (session.archivedAt)
        return posted ? postedText(store, session) : QStringLiteral("Done");
    const std::optional<SessionState> state = store.state(session.id);
    // The state alone can lag behind, so a running terminal is required too. With a posted
    // approval, a state of `working` and no terminal running, this is false and the badge reads
    // "Approved" instead of the state word.
    const bool atWork = (state == SessionState::starting || state == SessionState::working)
                        && store.isTerminalRunning(session.id);
    // Reads as (not posted, or at work) ? state word : posted text.
    return !posted || atWork ? sessionStateLabel(state) : postedText(store, session);
}

// A number below 1 means there is no issue to name, so the repository is left out as well.
QString helpText(const CodeSession &session, std::optional<SessionState> state)
{
    const QString word = sessionStateLabel(state);
    if (session.issue.number < 1)
        return word;
    return session.issue.repo + u'#' + QString::number(session.issue.number) + QStringLiteral(": ") + word;
}

// `reviewOf` is tested before `planning`, so a session with both lands among the reviews. Only
// reviews are split by archive date; the other two groups keep the store's order.
QList<SidebarRow> rows(const SessionStore &store, const Preferences &preferences, const QString &org)
{
    QList<CodeSession> issues;
    QList<CodeSession> reviews;
    // Only sessions with an archive date go in here. The sort below relies on that when it
    // dereferences `archivedAt`.
    QList<CodeSession> archivedReviews;
    QList<CodeSession> planning;
    for (const CodeSession &session : store.sessionsInOrg(org)) {
        if (session.reviewOf)
            (session.archivedAt ? archivedReviews : reviews).append(session);
        else if (session.planning)
            planning.append(session);
        else
            issues.append(session);
    }
    // Finished reviews follow the active ones, the one finished last first.
    std::stable_sort(archivedReviews.begin(), archivedReviews.end(),
                     [](const CodeSession &a, const CodeSession &b) { return *a.archivedAt > *b.archivedAt; });
    reviews.append(archivedReviews);

    // A group whose preference was never set starts open.
    QList<SidebarRow> list;
    if (!issues.isEmpty())
        list.append(group(store, QStringLiteral("Working on issues"), QStringLiteral("terminal"), issuesExpandedKey,
                          preferences.boolValue(issuesExpandedKey, true), issues));
    if (!reviews.isEmpty())
        list.append(group(store, QStringLiteral("Reviews"), QStringLiteral("eye"), reviewsExpandedKey,
                          preferences.boolValue(reviewsExpandedKey, true), reviews));
    if (!planning.isEmpty())
        list.append(group(store, QStringLiteral("Planning"), QStringLiteral("list.bullet.clipboard"),
                          planningExpandedKey, preferences.boolValue(planningExpandedKey, true), planning));
    // Sessions the list lost would otherwise just be missing here: the row says so, and where the
    // list as it was is kept.
    if (const std::optional<QString> problem = store.loadProblem()) {
        // Added after the groups whether or not there are any, so a list that yields no sessions
        // still shows this row.
        SidebarRow row;
        row.kind = SidebarRow::Kind::Error;
        row.title = QStringLiteral("Couldn't read the session list");
        row.symbol = QStringLiteral("exclamationmark.triangle");
        row.help = *problem;
        list.append(std::move(row));
    }
    return list;
}

} // namespace sessionsidebar

SessionSidebarSource::SessionSidebarSource(SessionStore &store, Preferences &preferences,
                                           std::function<void()> openWindow, std::function<void(const QUrl &)> openUrl,
                                           QObject *parent)
    : SidebarRowSource(parent)
    , m_store(store)
    , m_preferences(preferences)
    , m_openWindow(std::move(openWindow))
    , m_openUrl(std::move(openUrl))
{
    // Whatever the signal reports is dropped: the same notice goes out each time, not narrowed to
    // the organisation of the session that changed.
    const auto everyOrg = [this] { Q_EMIT changed(QString()); };
    connect(&m_store, &SessionStore::sessionsChanged, this, everyOrg);
    connect(&m_store, &SessionStore::attentionChanged, this, everyOrg);
    connect(&m_store, &SessionStore::reviewDraftsChanged, this, everyOrg);
    connect(&m_store, &SessionStore::statesChanged, this, everyOrg);
    connect(&m_store, &SessionStore::terminalsChanged, this, everyOrg);
    // Other preferences do not affect the rows, so their changes are not passed on.
    connect(&m_preferences, &Preferences::changed, this, [this](const QString &key) {
        if (key == sessionsidebar::issuesExpandedKey || key == sessionsidebar::reviewsExpandedKey
            || key == sessionsidebar::planningExpandedKey)
            Q_EMIT changed(QString());
    });
}

QList<SidebarRow> SessionSidebarSource::rows(const QString &org) const
{
    return sessionsidebar::rows(m_store, m_preferences, org);
}

void SessionSidebarSource::activate(const QString &action)
{
    const QUuid id = QUuid::fromString(action);
    // The row may be older than the store's list; a session that has gone is ignored and the
    // window stays where it is.
    if (!m_store.session(id))
        return;
    m_store.showSession(id);
    if (m_openWindow)
        m_openWindow();
}

// The entries run later, when the user picks one, so their handlers capture the id or the address
// by value and never the `session` pointer. An archived review gets all three entries, an active
// one only the last.
void SessionSidebarSource::addMenuItems(QMenu &menu, const QString &action)
{
    const QUuid id = QUuid::fromString(action);
    const CodeSession *session = m_store.session(id);
    if (!session)
        return;
    if (session->archivedAt) {
        QAction *resume = menu.addAction(QStringLiteral("Resume Review"));
        resume->setObjectName(QStringLiteral("resumeReview"));
        // The archive date is cleared before `activate` runs, so the session is already an active
        // one when it is shown.
        connect(resume, &QAction::triggered, this, [this, id] {
            // Back among the active reviews, and shown.
            m_store.updateSession(id, [](CodeSession &changed) { changed.archivedAt.reset(); });
            activate(id.toString(QUuid::WithoutBraces));
        });
        QAction *remove = menu.addAction(QStringLiteral("Remove from History"));
        remove->setObjectName(QStringLiteral("removeFromHistory"));
        remove->setIcon(Symbols::icon(u"trash", theme::color(ThemeColor::Red)));
        connect(remove, &QAction::triggered, this, [this, id] { m_store.removeSession(id); });
    }
    if (session->reviewOf) {
        QAction *open = menu.addAction(QStringLiteral("Open on GitHub"));
        open->setObjectName(QStringLiteral("openOnGitHub"));
        connect(open, &QAction::triggered, this, [this, url = session->reviewOf->url] {
            // Without a handler, or with an address that is not valid, the entry does nothing.
            if (m_openUrl && url.isValid())
                m_openUrl(url);
        });
    }
}
