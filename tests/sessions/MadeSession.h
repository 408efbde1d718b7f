#pragma once

#include "sessions/CodeSession.h"

#include <QDateTime>
#include <QUuid>

//! A session of "acme" working on issue `number` of acme/api, as the view tests use them.
inline CodeSession makeSession(qint64 number, const QString &title, const QDateTime &createdAt)
{
    CodeSession session;
    session.id = QUuid::createUuid();
    session.issue.org = QStringLiteral("acme");
    session.issue.id = QStringLiteral("I_%1").arg(number);
    session.issue.number = number;
    session.issue.title = title;
    session.issue.repo = QStringLiteral("acme/api");
    session.issue.url = QUrl(QStringLiteral("https://github.com/acme/api/issues/%1").arg(number));
    session.repo = QStringLiteral("acme/api");
    session.branch = QStringLiteral("%1-branch").arg(number);
    session.createdAt = createdAt;
    return session;
}
