/*
 * Derives outcomes and durations from GitHub's statuses and times, and converts the history to and
 * from its cache form. Outcomes are not stored but worked out from status and conclusion on each
 * call, and the duration methods ask for them first, so that whatever counts as skipped has no
 * duration. secondsBetween then filters out missing, invalid or reversed times. On reading, any
 * decoding error ends in decode() as no history.
 */
#include "actions/ActionsHistory.h"

#include <QTimeZone>

#include <cmath>

namespace runoutcome {

QString text(RunOutcome outcome)
{
    switch (outcome) {
    case RunOutcome::Success:
        return QStringLiteral("Succeeded");
    case RunOutcome::Failure:
        return QStringLiteral("Failed");
    case RunOutcome::Cancelled:
        return QStringLiteral("Cancelled");
    case RunOutcome::Skipped:
        return QStringLiteral("Skipped");
    case RunOutcome::Running:
        break;
    }
    return QStringLiteral("Running");
}

std::optional<RunOutcome> fromText(QStringView text)
{
    // Compares with what text() writes, so the two directions cannot drift apart. The match is
    // case-sensitive.
    for (RunOutcome outcome : all)
        if (runoutcome::text(outcome) == text)
            return outcome;
    return std::nullopt;
}

RunOutcome of(const QString &status, const std::optional<QString> &conclusion)
{
    // Checked first, so a conclusion is ignored until the status is "completed"; a queued run
    // counts as running too.
    if (status != QLatin1String("completed"))
        return RunOutcome::Running;
    if (!conclusion)
        return RunOutcome::Skipped;
    if (*conclusion == QLatin1String("success"))
        return RunOutcome::Success;
    if (*conclusion == QLatin1String("failure") || *conclusion == QLatin1String("timed_out")
        || *conclusion == QLatin1String("startup_failure"))
        return RunOutcome::Failure;
    if (*conclusion == QLatin1String("cancelled"))
        return RunOutcome::Cancelled;
    // Any conclusion not named above ends here, including ones GitHub may add, and so gets no
    // duration.
    return RunOutcome::Skipped;
}

} // namespace runoutcome

namespace actionsdates {

QDateTime distantPast()
{
    static const QDateTime instant(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    return instant;
}

QDateTime distantFuture()
{
    static const QDateTime instant(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC);
    return instant;
}

std::optional<double> secondsBetween(const std::optional<QDateTime> &from, const std::optional<QDateTime> &to)
{
    if (!from || !to || !from->isValid() || !to->isValid())
        return std::nullopt;
    // Taken in milliseconds to keep fractions: 1500 ms give 1.5. Equal times give 0, which is a
    // value and not a missing one.
    const double seconds = double(to->toMSecsSinceEpoch() - from->toMSecsSinceEpoch()) / 1000.0;
    if (std::isnan(seconds) || seconds < 0)
        return std::nullopt;
    return seconds;
}

} // namespace actionsdates

std::optional<double> WorkflowJob::duration() const
{
    if (outcome() == RunOutcome::Skipped)
        return std::nullopt;
    return actionsdates::secondsBetween(startedAt, completedAt);
}

std::optional<double> WorkflowJob::queueTime() const
{
    if (outcome() == RunOutcome::Skipped)
        return std::nullopt;
    // Needs no completion: a job still running has a queue time as soon as its start is known.
    return actionsdates::secondsBetween(createdAt, startedAt);
}

std::optional<double> WorkflowRun::duration() const
{
    // `updatedAt` is set on unfinished runs as well, so without the completed check a running one
    // would show a duration that changes with each update.
    if (!isCompleted() || outcome() == RunOutcome::Skipped)
        return std::nullopt;
    return actionsdates::secondsBetween(startedAt, updatedAt);
}

namespace actionsjson {

qint64 IdKeyed::idOf(const json::Value &v, const QString &key)
{
    bool ok = false;
    // `ok` also turns false for a number beyond 64 bits, which the digit check alone would let
    // through.
    const qint64 id = key.toLongLong(&ok);
    // Digits only: toLongLong would also take a sign or surrounding blanks.
    const bool digits = !key.isEmpty() && std::all_of(key.cbegin(), key.cend(), [](QChar c) { return c.isDigit() && c.unicode() < 128; });
    if (!ok || !digits)
        v.fail(QStringLiteral("expected run ids as member names, found \"%1\"").arg(key));
    return id;
}

} // namespace actionsjson

namespace actionscache {

QByteArray encode(const ActionsHistory &history)
{
    return json::encode(history);
}

std::optional<ActionsHistory> decode(const QByteArray &bytes)
{
    try {
        ActionsHistory history = json::decode<ActionsHistory>(bytes);
        // Catches a file that decodes well but carries another version number; one whose shape no
        // longer fits has already thrown.
        if (history.version != ActionsHistory::currentVersion)
            return std::nullopt;
        return history;
    } catch (const json::DecodeError &) {
        return std::nullopt;
    }
}

} // namespace actionscache
