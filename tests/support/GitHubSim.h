#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

class QNetworkAccessManager;
class QProcess;
class QTemporaryDir;

//! The simulated GitHub (tools/github-sim) on loopback, started as a child process on a free
//! port. Tests talk to it through the URLs it hands out, issue tokens, switch faults on and
//! read the request log. Calls block on a local event loop; use them from the main thread.
class GitHubSim final
{
public:
    struct Options
    {
        QString preset = QStringLiteral("demo");
        quint32 seed = 1;
        QStringList extraArguments; //!< more flags for the simulator, e.g. {"--approve-after", "3"}
    };

    //! One HTTP exchange with the simulator.
    struct Reply
    {
        int status = 0; //!< 0 when no HTTP reply came
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray header(const QByteArray &name) const; //!< case-insensitive; empty when absent
        QJsonObject json() const; //!< the body as a JSON object; empty when it is none
    };

    GitHubSim();
    explicit GitHubSim(Options options);
    ~GitHubSim();
    Q_DISABLE_COPY_MOVE(GitHubSim)

    //! The server shared by every test of this executable, started on first use and stopped
    //! when the application object goes away.
    static GitHubSim &shared();

    //! A simulator of its own with the world of `preset` (the "large" one, say), started for one
    //! test suite; null, with a failure of the running test, when it cannot start.
    static std::unique_ptr<GitHubSim> startWithPreset(const QString &preset);

    //! Starts the simulator and waits for its port. False, with a reason, when it cannot.
    bool start(QString *error = nullptr);
    void stop();
    bool isRunning() const;

    quint16 port() const { return m_port; }
    QUrl apiUrl() const;     //!< "http://127.0.0.1:PORT/", the REST root
    QUrl webUrl() const;     //!< "http://127.0.0.1:PORT", the sign-in host
    QUrl graphqlUrl() const; //!< "http://127.0.0.1:PORT/graphql"
    QUrl holidaysUrl() const; //!< "http://127.0.0.1:PORT/holidays/", the public-holidays service
    static QString clientId(); //!< the OAuth client id the simulator accepts
    QString logPath() const;   //!< the JSON-lines request log
    QString viewerLogin() const; //!< who the tokens of issueToken() belong to by default

    //! Points the application at this server: its API host, web host, client id and the
    //! public-holidays service.
    void useForApplication() const;

    //! A fresh token (the viewer's when `login` is empty), with the default scopes unless given.
    QString issueToken(const QString &login = {}, const QStringList &scopes = {});
    //! Adds a fault as POST /_sim/faults takes it, e.g. {"status": 503, "count": 2, "token": t}.
    bool addFault(const QJsonObject &fault);
    bool clearFaults();
    //! Restores the world, clears faults, device-flow settings and budgets; tokens stay valid.
    bool reset();
    //! Device-flow switches: approveAfter, outcome ("approve", "deny", "expire"), slowDown, ...
    bool configureDeviceFlow(const QJsonObject &settings);
    QJsonObject info();
    //! Every request the simulator has logged so far, oldest first.
    QList<QJsonObject> requestLog() const;
    //! The entries from index `from` on whose `key` is `value`: what one test sent to one path,
    //! or with one token.
    QList<QJsonObject> requestLog(qsizetype from, const QString &key, const QString &value) const;

    //! A raw request to the simulator; `path` is relative to its root ("graphql", "user").
    Reply send(const QByteArray &method, const QString &path, const QByteArray &body = {},
               const QString &token = {}, const QByteArray &contentType = "application/json");
    //! A GraphQL request, sent as the application sends it: query and variables as JSON.
    Reply graphql(const QString &query, const QJsonObject &variables, const QString &token);
    //! POST or GET of a control endpoint under /_sim/.
    Reply control(const QByteArray &method, const QString &name, const QJsonObject &body = {});

private:
    Options m_options;
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QNetworkAccessManager> m_network;
    quint16 m_port = 0;
};

//! One simulator per test executable: register with
//! `testing::AddGlobalTestEnvironment(new GitHubSimEnvironment)`; tests use GitHubSim::shared().
class GitHubSimEnvironment final : public testing::Environment
{
public:
    void SetUp() override;
    void TearDown() override;
};
