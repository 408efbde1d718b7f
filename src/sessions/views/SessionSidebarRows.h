#pragma once

#include "shell/SidebarRow.h"
#include "sessions/CodeSession.h"

#include <functional>

class Preferences;
class SessionStore;

//! An organisation's sessions in the main window's sidebar: three groups (working on issues,
//! reviews, planning), each open or closed by its own preference, a row per session with its state,
//! and a click that brings the session forward in the sessions window.
namespace sessionsidebar {

inline const QString issuesExpandedKey = QStringLiteral("sidebarSessionsIssues");
inline const QString reviewsExpandedKey = QStringLiteral("sidebarSessionsReviews");
inline const QString planningExpandedKey = QStringLiteral("sidebarSessionsPlanning");

//! "Approved", "Changes requested", "Commented" or "Posted" for the session's posted review (the
//! store's draft first, else the record's); "Posted" without a draft or an event.
QString postedText(const SessionStore &store, const CodeSession &session);
//! The row's trailing text: "Done" or the posted text for an archived session; otherwise the
//! state word, unless a posted review's reviewer is no longer at work.
QString badgeText(const SessionStore &store, const CodeSession &session);
//! "acme/api#12: Your turn" for a numbered issue, else the state word alone.
QString helpText(const CodeSession &session, std::optional<SessionState> state);
//! The group rows for `org`, in order, empty groups left out; each row carries the session's id
//! text as its action.
QList<SidebarRow> rows(const SessionStore &store, const Preferences &preferences, const QString &org);

} // namespace sessionsidebar

//! The session rows as the sidebar reads them: they follow the store and the three preferences.
class SessionSidebarSource final : public SidebarRowSource
{
    Q_OBJECT

public:
    //! `openWindow` brings the sessions window forward; `openUrl` opens a page in the browser.
    SessionSidebarSource(SessionStore &store, Preferences &preferences, std::function<void()> openWindow,
                         std::function<void(const QUrl &)> openUrl, QObject *parent = nullptr);

    QList<SidebarRow> rows(const QString &org) const override;
    //! Opens the session's tab, then the window.
    void activate(const QString &action) override;
    //! An archived session: "Resume Review" and "Remove from History"; a review: "Open on GitHub".
    void addMenuItems(QMenu &menu, const QString &action) override;

private:
    SessionStore &m_store;
    Preferences &m_preferences;
    std::function<void()> m_openWindow;
    std::function<void(const QUrl &)> m_openUrl;
};
