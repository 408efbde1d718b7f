/*
 * Words the question asked before quitting, and decides where an answer to a notification leads.
 * The two halves share nothing and act on nothing: each turns its arguments into a plain value,
 * and the caller shows the alert or follows the route. In both, an empty result has a meaning: no
 * alert means there is nothing to ask, and a route of kind None means there is nothing to do.
 */
#include "sessions/QuitGuard.h"

#include "platform/Notifications.h"
#include "ui/OutsideName.h"

#include <QUuid>

namespace quitguard {

QString stateLabel(RunningSession::State state)
{
    switch (state) {
    case RunningSession::State::Starting: return QStringLiteral("Starting");
    case RunningSession::State::Working: return QStringLiteral("Working");
    case RunningSession::State::NeedsYou: return QStringLiteral("Needs you");
    case RunningSession::State::Idle: return QStringLiteral("Your turn");
    case RunningSession::State::Exited: return QStringLiteral("Claude exited");
    case RunningSession::State::Failed: return QStringLiteral("Couldn't start");
    case RunningSession::State::Stopped:
    case RunningSession::State::Unknown: return QStringLiteral("Stopped");
    }
    // Reached only by a value outside the enumeration; the switch has no default, so a compiler
    // can warn when a new state lacks a case.
    return QStringLiteral("Stopped");
}

std::optional<QuitAlert> alertFor(const QList<RunningSession> &sessions)
{
    if (sessions.isEmpty())
        return std::nullopt;
    const qsizetype count = sessions.size();
    constexpr qsizetype listed = 8;

    QStringList lines;
    int working = 0;
    int waiting = 0;
    bool onServer = false;
    // Runs over all sessions, not just the listed ones, so the counts and the server sentence also
    // cover those hidden behind "and more".
    for (qsizetype i = 0; i < count; ++i) {
        const RunningSession &session = sessions[i];
        // A starting session counts as working. Idle, exited, failed and stopped ones enter
        // neither count, so they show in the list but get no sentence.
        if (session.state == RunningSession::State::Starting || session.state == RunningSession::State::Working)
            ++working;
        else if (session.state == RunningSession::State::NeedsYou)
            ++waiting;
        onServer = onServer || session.onServer;
        // An issue number below 1 means no number is shown: "• #12 Fix login: Working" against "•
        // Fix login: Working".
        if (i < listed)
            lines.append(QStringLiteral("• ")
                         + (session.issueNumber >= 1 ? u'#' + QString::number(session.issueNumber) + u' ' : QString())
                         + outside::name(session.issueTitle) + QStringLiteral(": ") + stateLabel(session.state));
    }
    // With ten sessions, eight are listed and this line says "and 2 more"; with exactly eight it
    // is left out.
    if (count > listed)
        lines.append(QStringLiteral("• and %1 more").arg(count - listed));

    QStringList sentences;
    if (working == 1)
        sentences.append(QStringLiteral("One is working now and stops mid-task: whatever it's in the middle of is "
                                        "lost, though finished edits stay in its worktree."));
    else if (working > 1)
        sentences.append(QStringLiteral("%1 are working now and stop mid-task: whatever they're in the middle of is "
                                        "lost, though finished edits stay in their worktrees.")
                             .arg(working));
    if (waiting == 1)
        sentences.append(QStringLiteral("One is waiting on you."));
    else if (waiting > 1)
        sentences.append(QStringLiteral("%1 are waiting on you.").arg(waiting));
    if (onServer)
        sentences.append(QStringLiteral("Sessions on a server end too, as their ssh connection closes."));
    // Added in every case, so the text after the blank line is never empty.
    sentences.append(QStringLiteral("Conversations are kept: opening a session again resumes it where it was."));

    QuitAlert alert;
    alert.message = count == 1 ? QStringLiteral("Quit and end the Claude Code session?")
                               : QStringLiteral("Quit and end %1 Claude Code sessions?").arg(count);
    alert.informativeText = lines.join(u'\n') + QStringLiteral("\n\n") + sentences.join(u' ');
    alert.cancelButton = QStringLiteral("Cancel");
    alert.quitButton = count == 1 ? QStringLiteral("Quit and End Session") : QStringLiteral("Quit and End Sessions");
    return alert;
}

} // namespace quitguard

namespace notificationroute {

namespace {

// A value counts only when it is text.
std::optional<QString> textOf(const QVariantMap &userInfo, const QString &key)
{
    // The type is checked because toString() would also turn a number or a flag into text.
    const auto found = userInfo.constFind(key);
    if (found == userInfo.cend() || found->typeId() != QMetaType::QString)
        return std::nullopt;
    return found->toString();
}

} // namespace

NotificationRoute decide(const QVariantMap &userInfo, const QString &actionId, bool haveSessions)
{
    NotificationRoute route;
    const auto review = textOf(userInfo, QStringLiteral("review"));
    const auto mine = textOf(userInfo, QStringLiteral("mine"));
    // Being there is enough: an empty text under either key still makes this a review, and the
    // session key is then not looked at.
    if (review || mine) {
        route.kind = NotificationRoute::Kind::Review;
        if (review)
            route.reviewKeys.insert(QStringLiteral("review"), *review);
        if (mine)
            route.reviewKeys.insert(QStringLiteral("mine"), *mine);
        // A click on the notification itself becomes "review:open"; a button's action is passed on
        // unchanged.
        route.action = actionId == Notifications::defaultAction ? QStringLiteral("review:open") : actionId;
        route.activate = actionId == u"review:claude";
        return route;
    }

    const auto sessionText = textOf(userInfo, QStringLiteral("session"));
    // This return and the next leave the kind at None.
    if (!sessionText || !haveSessions)
        return route;
    const QUuid id = QUuid::fromString(*sessionText);
    if (id.isNull())
        return route;
    // Writes the id in one form, lower case without braces, however the notification spelled it.
    route.sessionId = id.toString(QUuid::WithoutBraces);
    // The prefix is five characters long, so "keys:yes" replies "yes". A bare "keys:" is still a
    // reply, with empty text.
    if (actionId.startsWith(u"keys:")) {
        route.kind = NotificationRoute::Kind::SessionReply;
        route.reply = actionId.mid(5);
    } else {
        // Any other action, the plain click included, opens the session.
        route.kind = NotificationRoute::Kind::SessionOpen;
        route.activate = true;
    }
    return route;
}

} // namespace notificationroute
