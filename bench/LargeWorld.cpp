/*
 * Runs the simulated GitHub as a child process for as long as a world object lives, and points the
 * program at it through environment variables. The constructor returns only once the simulator has
 * told its port, so a token can be requested straight after. Data and configuration folders are
 * redirected through the environment too. Setup failures end the program with a message, so
 * callers need not check for them.
 */
#include "LargeWorld.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

namespace {

constexpr int startTimeoutMs = 120'000; // the large world takes a few seconds to build

QString simulatorDir()
{
    const QString fromEnv = qEnvironmentVariable("DOVRIN_GITHUB_SIM");
    return fromEnv.isEmpty() ? QStringLiteral(DOVRIN_GITHUB_SIM_DIR) : fromEnv;
}

QString nodeProgram()
{
    const QString fromEnv = qEnvironmentVariable("DOVRIN_NODE");
    return fromEnv.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("node")) : fromEnv;
}

} // namespace

// Exits without unwinding the stack, so a world held as a local variable is not destroyed. On
// Linux the simulator still stops, through the signal it gets when this process ends.
void benchFail(const QString &why)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, qPrintable(why));
    std::exit(1);
}

int runBenchmarks(int argc, char **argv, const std::function<void()> &prepare, const std::function<void()> &finish)
{
    return runBenchmarksIn<QCoreApplication>(argc, argv, prepare, finish);
}

BenchFolders::BenchFolders()
{
    if (!m_root.isValid())
        benchFail(QStringLiteral("no temporary folder"));
    qputenv("DOVRIN_DATA_DIR", QDir(m_root.path()).filePath(QStringLiteral("data")).toUtf8());
    qputenv("DOVRIN_CONFIG_DIR", QDir(m_root.path()).filePath(QStringLiteral("config")).toUtf8());
}

LargeWorld::LargeWorld()
{
    const QString node = nodeProgram();
    if (node.isEmpty())
        benchFail(QStringLiteral("node is not installed"));
    m_process.setProgram(node);
    // Port 0 leaves the choice of a free port to the system, so parallel runs don't collide. The
    // simulator prints the port it got as its first line.
    m_process.setArguments({simulatorDir(), QStringLiteral("--port"), QStringLiteral("0"),
                            QStringLiteral("--preset"), QStringLiteral("large")});
    // Sends the simulator's errors to this program's own, which leaves standard output for the
    // port line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
#ifdef Q_OS_LINUX
    // The simulator leaves with this process, even when it crashes.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
    m_process.start();
    if (!m_process.waitForStarted(startTimeoutMs))
        benchFail(QStringLiteral("could not run %1: %2").arg(node, m_process.errorString()));
    QElapsedTimer clock;
    clock.start();
    // Output may arrive in pieces, so the loop goes on until a whole line is there. All waits
    // share one limit: after 45,000 ms, the next may last 75,000. A simulator that has stopped
    // ends the loop early.
    while (!m_process.canReadLine()) {
        const int left = startTimeoutMs - int(clock.elapsed());
        if (left <= 0 || m_process.state() != QProcess::Running)
            benchFail(QStringLiteral("the simulated GitHub gave no port"));
        m_process.waitForReadyRead(left);
    }
    bool ok = false;
    const uint port = m_process.readLine().trimmed().toUInt(&ok);
    if (!ok || port == 0 || port > 65535)
        benchFail(QStringLiteral("the simulated GitHub printed no port"));
    m_root = QStringLiteral("http://127.0.0.1:%1").arg(port);
    // The API address carries a closing slash and the web address does not. Both must be set
    // before code that reads them runs.
    qputenv("DOVRIN_GITHUB_API_URL", (m_root + QLatin1Char('/')).toUtf8());
    qputenv("DOVRIN_GITHUB_WEB_URL", m_root.toUtf8());
}

LargeWorld::~LargeWorld()
{
    // Asks the simulator to stop and gives it five seconds before killing it. The second wait lets
    // the killed process be collected before its object goes.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

// Blocks in a local event loop until the reply has finished, so it needs a running application
// object. A failed request isn't told apart from a bad answer: both leave the token empty and end
// the program.
QString LargeWorld::issueToken()
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(m_root + QStringLiteral("/_sim/token")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = network.post(request, QByteArrayLiteral("{}"));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QString token = QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("token")).toString();
    reply->deleteLater();
    if (token.isEmpty())
        benchFail(QStringLiteral("the simulated GitHub issued no token"));
    return token;
}
