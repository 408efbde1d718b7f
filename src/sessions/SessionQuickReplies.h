#pragma once

#include "sessions/SessionTranscript.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>
#include <utility>

class SessionStore;

//! A canned answer a session's notification offers for a session that waits on the user.
struct QuickReply
{
    //! What the user reads (the notification button's title).
    QString title;
    //! An answer reference ("answer:<n>"), a permission reference ("allow:<tool call id>"), or
    //! keystrokes typed as they are.
    QString keys;
    //! The reply refuses something.
    bool isDestructive = false;

    QString id() const { return keys + title; }
    friend bool operator==(const QuickReply &, const QuickReply &) = default;
};

//! The store's operations that type into the terminal of a session waiting on the user: keys,
//! answers to Claude's multiple-choice questions, a Return after a short pause, and the quick
//! replies of the session's notifications. Nothing is typed when the session's terminal does not
//! run. Main thread only.
namespace quickreplies {

inline const QString answerPrefix = QStringLiteral("answer:");
//! "Allow" from a notification names the permission prompt it was offered for: by the time it is
//! chosen the terminal may show another prompt, and Return would accept that one.
inline const QString allowPrefix = QStringLiteral("allow:");
inline constexpr int answerDelayMs = 400;
inline constexpr int returnPauseMs = 120;

//! One (question, answer) pair per question item.
using Answers = QList<std::pair<QString, QString>>;

//! "My answer to "Q": A" for one pair; otherwise the numbered list under "My answers to your
//! questions:" (no line feed after the last answer).
QString answerText(const Answers &answers);

//! Esc (which closes Claude Code's question), then the answer text typed 0.4 s later.
void sendAnswers(SessionStore &store, const Answers &answers, const QUuid &id);

//! Waits 0.12 s, then presses Return.
QCoro::Task<> pressReturnAfterPause(SessionStore &store, QUuid id);

//! The permission prompt the session shows now: the tool call still waiting for its result, as
//! the transcript tells it. None without a transcript or a waiting call.
std::optional<SessionTranscript::Event> currentPermission(const SessionStore &store, const QUuid &id);
//! "Bash: npm test": the permission prompt's tool and what it wants to do, for a notification.
QString permissionSubject(const SessionTranscript::Event &event);

//! The replies a session's notification offers: one per option of a single single-choice
//! question; "Allow" and "Deny" for a session that needs the user without a question; else none.
QList<QuickReply> notificationActions(const SessionStore &store, const QUuid &id);

enum class ReplyOutcome : quint8 {
    //! Typed into the terminal (or nothing to type into: the terminal does not run).
    Sent,
    //! An answer reference that no longer fits the open question: nothing is typed.
    Ignored,
    //! "Allow" for a permission prompt that is no longer the current one: the caller shows the
    //! session instead, so the user sees what is asked now.
    OpenSession,
};

//! Acts on a chosen notification reply: answers the open question, presses Return on the
//! permission prompt the reply was offered for, or types the keys.
ReplyOutcome sendQuickReply(SessionStore &store, const QString &keys, const QUuid &id);

} // namespace quickreplies
