#include "sessions/SessionQuickReplies.h"

#include "foundation/Async.h"
#include "sessions/SessionLogging.h"
#include "sessions/SessionStore.h"

#include <QPointer>
#include <QTimer>

namespace quickreplies {

namespace {

const QString escape = QStringLiteral("\x1b");
const QString carriageReturn = QStringLiteral("\r");
constexpr qsizetype subjectLength = 180;

std::optional<SessionTranscript> transcriptOf(const SessionStore &store, const QUuid &id)
{
    const auto found = store.transcripts().constFind(id);
    if (found == store.transcripts().cend())
        return std::nullopt;
    return *found;
}

} // namespace

QString answerText(const Answers &answers)
{
    if (answers.size() == 1)
        return QStringLiteral("My answer to \"") + answers.first().first + QStringLiteral("\": ") + answers.first().second;
    QStringList lines{QStringLiteral("My answers to your questions:"), QString()};
    int number = 0;
    for (const auto &[question, answer] : answers)
        lines.append(QString::number(++number) + QStringLiteral(". ") + question + QStringLiteral("\n   ") + answer);
    return lines.join(u'\n');
}

void sendAnswers(SessionStore &store, const Answers &answers, const QUuid &id)
{
    // The Esc and the answer are for Claude's question, never for a shell left behind.
    if (!store.isClaudeRunning(id))
        return;
    store.sendKeys(escape, id);
    const QString text = answerText(answers);
    // The answer arrives as an ordinary prompt once Claude Code has closed its question; a
    // terminal that ends meanwhile takes nothing (sendText finds it not running).
    QTimer::singleShot(answerDelayMs, &store, [store = QPointer<SessionStore>(&store), text, id] {
        if (store && !store->sendText(text, id))
            qCInfo(lcSessions) << "an answer was not typed: Claude no longer runs in the session";
    });
}

QCoro::Task<> pressReturnAfterPause(SessionStore &store, QUuid id)
{
    QPointer<SessionStore> alive(&store);
    auto pausing = async::sleepFor(std::chrono::milliseconds(returnPauseMs));
    co_await std::move(pausing);
    if (alive)
        alive->sendKeys(carriageReturn, id);
}

std::optional<SessionTranscript::Event> currentPermission(const SessionStore &store, const QUuid &id)
{
    const std::optional<SessionTranscript> transcript = transcriptOf(store, id);
    if (!transcript)
        return std::nullopt;
    return transcript->pendingToolEvent();
}

QString permissionSubject(const SessionTranscript::Event &event)
{
    QString subject = event.kind.toolName;
    if (!event.text.isEmpty())
        subject += QStringLiteral(": ") + event.text;
    if (subject.size() > subjectLength)
        subject = subject.left(subjectLength - 1) + QChar(0x2026);
    return subject;
}

QList<QuickReply> notificationActions(const SessionStore &store, const QUuid &id)
{
    const std::optional<SessionTranscript> transcript = transcriptOf(store, id);
    if (transcript && transcript->question) {
        const SessionTranscript::Question &question = *transcript->question;
        if (question.items.size() != 1 || question.items.first().multiSelect || question.items.first().options.isEmpty())
            return {};
        QList<QuickReply> replies;
        const auto &options = question.items.first().options;
        for (qsizetype i = 0; i < options.size(); ++i)
            replies.append({options[i].label, answerPrefix + QString::number(i), false});
        return replies;
    }
    if (store.state(id) != SessionState::needsYou)
        return {};
    const std::optional<SessionTranscript::Event> permission = currentPermission(store, id);
    return {{QStringLiteral("Allow"), allowPrefix + (permission ? permission->id : QString()), false},
            {QStringLiteral("Deny"), escape, true}};
}

ReplyOutcome sendQuickReply(SessionStore &store, const QString &keys, const QUuid &id)
{
    if (keys.startsWith(answerPrefix)) {
        bool parsed = false;
        const int n = keys.mid(answerPrefix.size()).toInt(&parsed, 10);
        const std::optional<SessionTranscript> transcript = transcriptOf(store, id);
        if (!parsed || !transcript || !transcript->question || transcript->question->items.isEmpty())
            return ReplyOutcome::Ignored;
        const SessionTranscript::Question::Item &item = transcript->question->items.first();
        if (n < 0 || n >= item.options.size())
            return ReplyOutcome::Ignored;
        QString label = item.options[n].label;
        label.remove(QStringLiteral(" (Recommended)"));
        sendAnswers(store, {{item.question, label}}, id);
        return ReplyOutcome::Sent;
    }
    if (keys.startsWith(allowPrefix)) {
        const QString announced = keys.mid(allowPrefix.size());
        const std::optional<SessionTranscript::Event> permission = currentPermission(store, id);
        const bool current = !announced.isEmpty() && permission && permission->id == announced
                             && store.state(id) == SessionState::needsYou;
        if (!current)
            return store.session(id) ? ReplyOutcome::OpenSession : ReplyOutcome::Ignored;
        store.sendKeys(carriageReturn, id);
        return ReplyOutcome::Sent;
    }
    store.sendKeys(keys, id);
    return ReplyOutcome::Sent;
}

} // namespace quickreplies
