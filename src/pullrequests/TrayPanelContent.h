#pragma once

#include "pullrequests/ReviewWatcher.h"

#include <QColor>
#include <QFont>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

struct CodeSession;
enum class SessionState;

// What the tray panel "Your work" lists, as values: the status line, the sessions waiting on the
// user, the reviews asked of them, their pull requests needing them and the others, their issues.

//! A session waiting on the user, as the panel shows it.
struct WaitingSession
{
    QUuid id;
    QString title;
    std::optional<SessionState> state;
    QDateTime since;
};

struct TrayRow
{
    enum class Kind : quint8 { Session, Review, PullRequest, Issue };
    Kind kind = Kind::Issue;
    QString symbol;
    QColor tint;
    QString title;
    QString detail;
    QUrl url;
    //! The session (a session row) or the pull request's node id (a review row).
    QString id;
    //! A review row: its pull request.
    std::optional<WatchPullRequest> pull;
};

struct TraySection
{
    QString title;
    QString symbol;
    QColor tint;
    //! All of them, where the rows show only the first few.
    int count = 0;
    QList<TrayRow> rows;
};

struct TrayPanelContent
{
    QString status;
    bool allClear = false;
    QList<TraySection> sections;
    std::optional<QString> error;
    //! Waiting sessions plus the watcher's attention count: the tray icon's number.
    int attentionCount = 0;
};

namespace traypanel {

//! "Checking GitHub", "3 things waiting · checked 2 minutes ago", "Not checked yet" or "Checks are
//! off in Settings".
QString statusLine(bool checking, const std::optional<QDateTime> &checkedAt, int attentionCount, int checkMinutes,
                   const QDateTime &now);
//! "Nothing", "1 thing", "2 things".
QString countText(int count);

//! The panel from the watcher and the sessions waiting on the user (longest waiting first).
TrayPanelContent build(const ReviewWatcher &watcher, QList<WaitingSession> waiting, const QDateTime &now);

//! A row's title as it is shown in `width` pixels of `font`: wrapped at word boundaries over at
//! most `maxLines` lines, the last cut with "…" when more follows. The whole title on one line
//! while there is no width yet (before the row is laid out).
QStringList titleLines(const QString &title, const QFont &font, int width, int maxLines = 2);

//! The sessions of `sessions` with an attention time, longest waiting first.
QList<WaitingSession> waitingSessions(const QHash<QUuid, CodeSession> &sessions, const QHash<QUuid, QDateTime> &attention,
                                      const QHash<QUuid, SessionState> &states);

} // namespace traypanel
