#pragma once

// Helpers of the snapshot fetch tests: a token of the simulated GitHub for each test, the
// requests it logged, and faults aimed at it.

#include "GitHubSim.h"
#include "foundation/Async.h"
#include "github/GitHubAPI.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

class SimFetchTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_sim->isRunning());
        m_sim->useForApplication();
        m_token = m_sim->issueToken();
        ASSERT_FALSE(m_token.isEmpty());
        ASSERT_EQ(m_sim->send("GET", QStringLiteral("rate_limit"), {}, m_token).status, 200);
        const QList<QJsonObject> log = m_sim->requestLog();
        ASSERT_FALSE(log.isEmpty());
        m_tokenRef = log.last().value(QStringLiteral("token")).toString();
        m_logStart = log.size();
    }

    void TearDown() override
    {
        m_sim->clearFaults();
    }

    GitHubAPI api() const { return GitHubAPI(m_token); }

    //! A fault for this test's token only.
    bool addFault(QJsonObject fault)
    {
        fault.insert(QStringLiteral("token"), m_token);
        return m_sim->addFault(fault);
    }

    //! This token's GraphQL requests since SetUp, oldest first.
    QList<QJsonObject> graphQLRequests() const
    {
        QList<QJsonObject> out;
        const QList<QJsonObject> log = m_sim->requestLog();
        for (qsizetype i = m_logStart; i < log.size(); ++i) {
            if (log[i].value(QStringLiteral("token")).toString() == m_tokenRef
                && log[i].value(QStringLiteral("path")).toString() == QStringLiteral("/graphql"))
                out.push_back(log[i]);
        }
        return out;
    }

    //! The logged requests whose document contains `text`.
    QList<QJsonObject> requestsWith(const QString &text) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject &entry : graphQLRequests()) {
            if (entry.value(QStringLiteral("document")).toString().contains(text))
                out.push_back(entry);
        }
        return out;
    }

    //! Turns the event loop until `done` holds (or 20 s pass): for waiting inside a signal.
    static bool waitFor(const std::function<bool()> &done)
    {
        QDeadlineTimer deadline(20000);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        return true;
    }

    GitHubSim *m_sim = &GitHubSim::shared();
    QString m_token;
    QString m_tokenRef;
    qsizetype m_logStart = 0;
};
