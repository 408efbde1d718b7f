#pragma once

// Helpers of the GitHub client's tests: a guard that points the client at a host for one test,
// and a fixture with a fresh token on the simulated GitHub.

#include "GitHubSim.h"
#include "QtPrinters.h"
#include "ScopedEnvironment.h"
#include "StubServer.h"
#include "TaskOutcome.h"
#include "github/APIError.h"
#include "support/CapturedLog.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <algorithm>

#include <gtest/gtest.h>

//! Points the client's API host at `url` for the life of the guard.
class ScopedApiHost final
{
public:
    explicit ScopedApiHost(const QUrl &url)
        : m_host("DOVRIN_GITHUB_API_URL", url.toString().toUtf8())
    {
    }

private:
    ScopedEnvironment m_host;
};

//! A fresh token on the simulator (with m_scopes, when a subclass sets them before SetUp), its
//! faults, and the requests it has made since it was issued.
class SimTokenTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_sim.isRunning());
        m_sim.useForApplication();
        m_token = m_sim.issueToken({}, m_scopes);
        ASSERT_FALSE(m_token.isEmpty());
        // The log names tokens by a reference of their own: learn this one's from a request marked
        // as ours, since a late request of an earlier test may be logged after it.
        const QString probe = QUuid::createUuid().toString(QUuid::WithoutBraces);
        ASSERT_EQ(m_sim.send("GET", QStringLiteral("rate_limit?probe=") + probe, {}, m_token).status, 200);
        const QList<QJsonObject> log = m_sim.requestLog();
        const auto mine = std::find_if(log.rbegin(), log.rend(), [&probe](const QJsonObject &entry) {
            return entry.value(QStringLiteral("params")).toObject().value(QStringLiteral("probe")).toString() == probe;
        });
        ASSERT_NE(mine, log.rend());
        m_tokenRef = mine->value(QStringLiteral("token")).toString();
        ASSERT_FALSE(m_tokenRef.isEmpty());
        m_logStart = log.size();
    }

    //! A fault that hits this test's token only.
    void addFault(QJsonObject fault)
    {
        fault.insert(QStringLiteral("token"), m_token);
        ASSERT_TRUE(m_sim.addFault(fault));
    }

    //! This token's logged requests since SetUp.
    QList<QJsonObject> requests() const { return m_sim.requestLog(m_logStart, QStringLiteral("token"), m_tokenRef); }

    GitHubSim &m_sim = GitHubSim::shared();
    QStringList m_scopes; //!< empty: the default scopes
    QString m_token;
    QString m_tokenRef;
    qsizetype m_logStart = 0;
};

//! What the client logged under dovrin.github, at any level.
inline QStringList clientLog(const CapturedLog &log)
{
    return log.texts(QStringLiteral("dovrin.github"));
}

//! Fails for a logged line that gives away the token, an Authorization header, or `sent` (a
//! piece of what the request carried).
inline void expectNothingSecretIn(const QStringList &lines, const QString &token, const QString &sent)
{
    ASSERT_FALSE(token.isEmpty());
    for (const QString &line : lines) {
        EXPECT_FALSE(line.contains(token)) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("Bearer"), Qt::CaseInsensitive)) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("Authorization"), Qt::CaseInsensitive)) << line.toStdString();
        EXPECT_FALSE(line.contains(sent)) << line.toStdString();
    }
}
