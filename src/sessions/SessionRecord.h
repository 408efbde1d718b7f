#pragma once

#include "foundation/Json.h"
#include "issues/IssueReference.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

//! The small record of a session committed to the harness as "session.json", so that the team
//! sees the session and another machine can pick it up. Dates are ISO 8601 text to the second.
struct SessionRecord
{
    //! "owner/name#42".
    QString issue;
    QString title;
    QUrl url;
    //! The session's repository; empty for a session inside the harness checkout.
    QStringList repos;
    QString branch;
    //! The login of who started it, when known.
    std::optional<QString> startedBy;
    QDateTime startedAt;
    //! The connect command of a server session, else this computer's name.
    QString box;
    QList<QUrl> pullRequests;
    std::optional<QDateTime> finishedAt;

    friend bool operator==(const SessionRecord &, const SessionRecord &) = default;

    static constexpr auto fields = std::tuple{json::field("issue", &SessionRecord::issue),
                                              json::field("title", &SessionRecord::title),
                                              json::field("url", &SessionRecord::url),
                                              json::field("repos", &SessionRecord::repos),
                                              json::field("branch", &SessionRecord::branch),
                                              json::optional("startedBy", &SessionRecord::startedBy),
                                              json::field("startedAt", &SessionRecord::startedAt),
                                              json::field("box", &SessionRecord::box),
                                              json::field("pullRequests", &SessionRecord::pullRequests),
                                              json::optional("finishedAt", &SessionRecord::finishedAt)};

    //! The exact text of a "session.json": indented, keys sorted, "/" not escaped, one line feed
    //! after the closing brace.
    QByteArray jsonText() const;
    //! A "session.json" read back; none when it does not decode (a missing key, a date that is not
    //! whole-second ISO 8601 text).
    static std::optional<SessionRecord> fromJsonText(const QByteArray &text);

    //! The record's folder in the harness: "sessions/<repository name>-<number>", the name being
    //! the last non-empty "/" part of the issue's repository (the whole text when it has none).
    static QString folderPath(const IssueReference &issue);
};
