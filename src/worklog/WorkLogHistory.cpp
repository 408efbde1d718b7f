/*
 * Converts a work log history to cached JSON bytes and back, and derives from one pull request the
 * dated events that become dots. An event is a plain value that holds its pull request by value,
 * so its summary and its hash need nothing else. No state is kept between calls.
 */
#include "worklog/WorkLogHistory.h"
#include "foundation/Dates.h"

#include <QLocale>
#include <QTimeZone>

QByteArray worklogcache::encode(const WorkLogHistory &history)
{
    return json::encode(history);
}

std::optional<WorkLogHistory> worklogcache::decode(const QByteArray &bytes)
{
    try {
        WorkLogHistory history = json::decode<WorkLogHistory>(bytes);
        // A missing version is an empty optional, which never equals a number, so a file without
        // one is refused as well. Encoding writes the version the history carries and does not set
        // it.
        if (history.version != WorkLogHistory::currentVersion)
            return std::nullopt;
        return history;
    } catch (const json::DecodeError &) {
        return std::nullopt;
    }
}

QString WorkLogEvent::kindText(Kind kind)
{
    switch (kind) {
    case Kind::Commit:
        return QStringLiteral("Commit");
    case Kind::Review:
        return QStringLiteral("Review");
    case Kind::Opened:
        return QStringLiteral("PR opened");
    case Kind::Merged:
        return QStringLiteral("PR merged");
    }
    // Reached only by a value outside the enumeration; the four kinds return above.
    return {};
}

std::optional<WorkLogEvent::Kind> WorkLogEvent::kindFromText(QStringView text)
{
    for (Kind kind : allKinds)
        if (kindText(kind) == text)
            return kind;
    return std::nullopt;
}

QString WorkLogEvent::summary() const
{
    const QString dot = QStringLiteral(" \u00B7 ");
    QString text = kindText(kind) + dot + pullRequest.repo + u'#' + QString::number(pullRequest.number) + u' '
                 + pullRequest.title;
    if (kind == Kind::Commit)
        text += dot + QString::number(lines) + QStringLiteral(" lines");
    return text + dot + dates::shortTime(at.toLocalTime().time());
}

size_t qHash(const WorkLogEvent &event, size_t seed)
{
    // The offset goes in as a value and a presence flag, so an event without an offset and one
    // with an offset of -1 feed different input to the hash.
    return qHashMulti(seed, event.id, int(event.kind), event.at, event.login, event.pullRequest, event.lines,
                      event.utcOffset.value_or(-1), event.utcOffset.has_value());
}

QList<WorkLogEvent> worklog::events(const WorkLogPullRequest &pull)
{
    using Kind = WorkLogEvent::Kind;
    QList<WorkLogEvent> out;
    out.reserve(pull.commits.size() + pull.reviews.size() + 2);
    for (qsizetype i = 0; i < pull.commits.size(); ++i) {
        const WorkLogCommit &commit = pull.commits[i];
        const std::optional<QString> &login = commit.author ? commit.author : pull.author;
        if (!login)
            continue;
        // The index is the commit's place in the pull request, not in the result: if the second of
        // three commits has nobody to credit, the ids end in -c0 and -c2.
        out.append({pull.id + QStringLiteral("-c") + QString::number(i), Kind::Commit, commit.authoredAt, *login, pull,
                    commit.additions + commit.deletions, commit.utcOffset});
    }
    for (qsizetype i = 0; i < pull.reviews.size(); ++i) {
        const WorkLogReview &review = pull.reviews[i];
        if (pull.author && review.author == *pull.author)
            continue;
        out.append({pull.id + QStringLiteral("-r") + QString::number(i), Kind::Review, review.submittedAt, review.author,
                    pull, 0, std::nullopt});
    }
    if (pull.author)
        out.append({pull.id + QStringLiteral("-o"), Kind::Opened, pull.createdAt, *pull.author, pull, 0, std::nullopt});
    // A merge needs both a time and somebody to credit, since one of the two logins is
    // dereferenced below.
    if (pull.mergedAt && (pull.mergedBy || pull.author))
        out.append({pull.id + QStringLiteral("-m"), Kind::Merged, *pull.mergedAt, pull.mergedBy ? *pull.mergedBy : *pull.author,
                    pull, 0, std::nullopt});
    return out;
}
