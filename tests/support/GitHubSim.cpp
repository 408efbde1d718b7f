/*
 * Runs the simulated GitHub as a child Node process and talks HTTP to it over loopback. start()
 * makes the temporary folder, launches the child, reads the port it prints and only then creates
 * the network manager, so requests and usable URLs depend on a successful start. HTTP requests go
 * through send(): graphql() and control() wrap it, and the token, fault, reset and device-flow
 * helpers wrap control(). The request log takes another way: the child is given a file in the
 * temporary folder, and requestLog() reads that file afresh on each call.
 */
#include "GitHubSim.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

namespace {

// Only for the process to start; its world takes a few seconds to build, many more on a busy
// machine, and the port is waited for as long as the simulator runs.
constexpr int kStartTimeoutMs = 60'000;

// The environment variable wins over the folder compiled in; one that is set but empty counts as
// not set.
QString simulatorDir()
{
    const QString fromEnv = qEnvironmentVariable("DOVRIN_GITHUB_SIM");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QStringLiteral(DOVRIN_GITHUB_SIM_DIR);
}

// A path from the environment is returned unchecked, so a wrong one only shows when start() fails
// to run it. Without it PATH is searched, and an empty result means that node was not found.
QString nodeProgram()
{
    const QString fromEnv = qEnvironmentVariable("DOVRIN_NODE");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QStandardPaths::findExecutable(QStringLiteral("node"));
}

// Owned here: shared() creates it and stopShared() deletes it.
GitHubSim *g_shared = nullptr;

// Runs from the test environment's TearDown() and again as a Qt post routine. Setting the pointer
// to null makes the second call harmless, and lets shared() build a new simulator after a stop.
void stopShared()
{
    delete g_shared;
    g_shared = nullptr;
}

} // namespace

QByteArray GitHubSim::Reply::header(const QByteArray &name) const
{
    // The first match wins when a header occurs more than once.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QJsonObject GitHubSim::Reply::json() const
{
    // A body that is not JSON, or is a JSON array, ends up as an empty object, so callers can look
    // up keys without checking first.
    return QJsonDocument::fromJson(body).object();
}

GitHubSim::GitHubSim()
    : GitHubSim(Options{})
{
}

GitHubSim::GitHubSim(Options options)
    : m_options(std::move(options))
{
}

GitHubSim::~GitHubSim()
{
    stop();
}

// Returns a reference even when the start failed, so callers check isRunning(). A child that has
// died is started again on the next call, and its port may then differ: URLs taken earlier may no
// longer fit.
GitHubSim &GitHubSim::shared()
{
    // Kept apart from g_shared, which goes back to null in stopShared(); the post routine must not
    // be registered again for a second instance.
    static bool cleanupRegistered = false;
    if (!g_shared)
        g_shared = new GitHubSim;
    if (!cleanupRegistered) {
        // Stop the child while Qt is still there to stop it, not in static destruction.
        qAddPostRoutine(stopShared);
        cleanupRegistered = true;
    }
    if (!g_shared->isRunning()) {
        QString error;
        if (!g_shared->start(&error))
            ADD_FAILURE() << "The simulated GitHub did not start: " << error.toStdString();
    }
    return *g_shared;
}

std::unique_ptr<GitHubSim> GitHubSim::startWithPreset(const QString &preset)
{
    Options options;
    options.preset = preset;
    auto sim = std::make_unique<GitHubSim>(std::move(options));
    QString error;
    if (!sim->start(&error)) {
        ADD_FAILURE() << "The simulated GitHub with the " << preset.toStdString()
                      << " world did not start: " << error.toStdString();
        return nullptr;
    }
    return sim;
}

// Does nothing when the simulator already runs. Every failure goes through `fail`, which also
// calls stop(), so no half-started child is left behind. The reason is built before `fail` runs,
// while m_process can still be asked for its error.
bool GitHubSim::start(QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        stop();
        return false;
    };
    if (isRunning())
        return true;
    const QString node = nodeProgram();
    if (node.isEmpty())
        return fail(QStringLiteral("node is not installed"));
    const QString dir = simulatorDir();
    if (!QFile::exists(QDir(dir).filePath(QStringLiteral("node_modules"))))
        return fail(QStringLiteral("%1 has no node_modules: run make deps").arg(dir));

    // Must exist before the arguments are put together, because logPath() is empty without it. A
    // restart replaces the folder, and the old log goes with it; stop() leaves it alone, so the
    // log can still be read afterwards.
    m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid())
        return fail(QStringLiteral("no temporary folder for the request log"));

    m_process = std::make_unique<QProcess>();
    m_process->setProgram(node);
    // Port 0 asks for any free port, which is why the real one has to be read back from the
    // child's output.
    QStringList arguments{dir,
                          QStringLiteral("--port"), QStringLiteral("0"),
                          QStringLiteral("--preset"), m_options.preset,
                          QStringLiteral("--seed"), QString::number(m_options.seed),
                          QStringLiteral("--client-id"), clientId(),
                          QStringLiteral("--log"), logPath()};
    arguments += m_options.extraArguments;
    m_process->setArguments(arguments);
    // Standard error goes to the test's output so that a crash of the simulator is visible.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
#ifdef Q_OS_LINUX
    // The simulator also leaves when its parent goes; this makes it certain even on a crash.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
    m_process->start();
    if (!m_process->waitForStarted(kStartTimeoutMs))
        return fail(QStringLiteral("could not run %1: %2").arg(node, m_process->errorString()));

    // The port comes once the world is built, however long that takes; a simulator that cannot
    // build it exits (and a hung one is ended by the test's own time limit).
    QByteArray line;
    // Waits for a complete line, so that a number arriving in pieces is not read as "54" when
    // "54321" was meant. The state is looked at before each wait, since a child that has exited
    // will send nothing more.
    while (!m_process->canReadLine()) {
        if (m_process->state() != QProcess::Running)
            return fail(QStringLiteral("the simulator gave no port"));
        m_process->waitForReadyRead(-1);
    }
    line = m_process->readLine().trimmed();
    bool ok = false;
    const uint port = line.toUInt(&ok);
    // The upper limit guards the cast below: 70000 parses as a uint but would become port 4464 in
    // 16 bits.
    if (!ok || port == 0 || port > 65535)
        return fail(QStringLiteral("the simulator printed %1 instead of a port").arg(QString::fromUtf8(line)));
    m_port = static_cast<quint16>(port);
    m_network = std::make_unique<QNetworkAccessManager>();
    return true;
}

void GitHubSim::stop()
{
    m_network.reset();
    if (m_process) {
        if (m_process->state() != QProcess::NotRunning) {
            // Asks politely first and kills only after five seconds, so a stop can block for about
            // ten seconds at worst.
            m_process->terminate();
            if (!m_process->waitForFinished(5000)) {
                m_process->kill();
                m_process->waitForFinished(5000);
            }
        }
        m_process.reset();
    }
    m_port = 0;
}

bool GitHubSim::isRunning() const
{
    // The port is part of the test because the process runs for a while before it has printed one;
    // until then no request can be sent.
    return m_process && m_process->state() == QProcess::Running && m_port != 0;
}

QUrl GitHubSim::apiUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_port));
}

QUrl GitHubSim::webUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

QUrl GitHubSim::graphqlUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/graphql").arg(m_port));
}

QUrl GitHubSim::holidaysUrl() const
{
    // The closing slash matters to QUrl::resolved(): a relative "x" becomes /holidays/x, while
    // without the slash it would replace "holidays" and become /x.
    return QUrl(QStringLiteral("http://127.0.0.1:%1/holidays/").arg(m_port));
}

QString GitHubSim::clientId()
{
    return QStringLiteral("Ov23liSimulatedGH000");
}

// Empty before the first start; requestLog() then cannot open the file and returns no entries.
QString GitHubSim::logPath() const
{
    return m_dir ? m_dir->filePath(QStringLiteral("requests.jsonl")) : QString();
}

QString GitHubSim::viewerLogin() const
{
    return QStringLiteral("mara");
}

// Call it after a successful start, as the URLs carry port 0 before that. It changes the
// environment of this process, which stays changed after stop().
void GitHubSim::useForApplication() const
{
    qputenv("DOVRIN_GITHUB_API_URL", apiUrl().toString().toUtf8());
    qputenv("DOVRIN_GITHUB_WEB_URL", webUrl().toString().toUtf8());
    qputenv("DOVRIN_GITHUB_CLIENT_ID", clientId().toUtf8());
    qputenv("DOVRIN_HOLIDAYS_URL", holidaysUrl().toString().toUtf8());
}

// Blocks in a local event loop until the reply has finished, so timers and other events of the
// test are still delivered meanwhile. When the simulator is not running it returns at once with
// status 0.
GitHubSim::Reply GitHubSim::send(const QByteArray &method, const QString &path, const QByteArray &body,
                                 const QString &token, const QByteArray &contentType)
{
    Reply result;
    if (!isRunning())
        return result;
    // No time-out: a reset rebuilds the world before it answers, which takes long on a busy
    // machine; the simulator closes the connection if it goes.
    QNetworkRequest request(apiUrl().resolved(QUrl(path)));
    // A POST gets a content type even with an empty body; a GET without a body gets none.
    if (!body.isEmpty() || method == "POST")
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkReply *reply = m_network->sendCustomRequest(request, method, body);
    QEventLoop loop;
    // Connecting after the request was sent is in time, because the reply finishes through the
    // event loop, which only runs below.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Without an HTTP answer the attribute is missing and converts to 0, the status that stands
    // for no reply.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    result.headers = reply->rawHeaderPairs();
    reply->deleteLater();
    return result;
}

GitHubSim::Reply GitHubSim::graphql(const QString &query, const QJsonObject &variables, const QString &token)
{
    const QJsonObject body{{QStringLiteral("query"), query}, {QStringLiteral("variables"), variables}};
    return send("POST", QStringLiteral("graphql"), QJsonDocument(body).toJson(QJsonDocument::Compact), token);
}

GitHubSim::Reply GitHubSim::control(const QByteArray &method, const QString &name, const QJsonObject &body)
{
    // A GET drops `body`. Other methods send it even when it is empty, so clearFaults() sends "{}"
    // with its DELETE.
    const QByteArray payload = method == "GET" ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    return send(method, QStringLiteral("_sim/") + name, payload);
}

// Empty arguments are left out of the request so that the simulator applies its defaults: only the
// scope "read:user" gives {"scopes":["read:user"]}. The result is empty when the request fails.
QString GitHubSim::issueToken(const QString &login, const QStringList &scopes)
{
    QJsonObject body;
    if (!login.isEmpty())
        body.insert(QStringLiteral("login"), login);
    if (!scopes.isEmpty())
        body.insert(QStringLiteral("scopes"), QJsonArray::fromStringList(scopes));
    const Reply reply = control("POST", QStringLiteral("token"), body);
    return reply.status == 200 ? reply.json().value(QStringLiteral("token")).toString() : QString();
}

bool GitHubSim::addFault(const QJsonObject &fault)
{
    return control("POST", QStringLiteral("faults"), fault).status == 200;
}

bool GitHubSim::clearFaults()
{
    return control("DELETE", QStringLiteral("faults")).status == 200;
}

bool GitHubSim::reset()
{
    return control("POST", QStringLiteral("reset")).status == 200;
}

bool GitHubSim::configureDeviceFlow(const QJsonObject &settings)
{
    return control("POST", QStringLiteral("device"), settings).status == 200;
}

QJsonObject GitHubSim::info()
{
    return control("GET", QStringLiteral("info")).json();
}

QList<QJsonObject> GitHubSim::requestLog() const
{
    QList<QJsonObject> entries;
    QFile file(logPath());
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty())
            continue;
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        // Lines that do not parse as an object, such as one still being written, are skipped, so
        // an index counts entries and not lines of the file.
        if (doc.isObject())
            entries.append(doc.object());
    }
    return entries;
}

// `value` is compared as a string, so a numeric field such as status reads as empty and cannot be
// picked by its number. With 10 entries and `from` 8, entries 8 and 9 are looked at; a `from` of
// 10 gives none.
QList<QJsonObject> GitHubSim::requestLog(qsizetype from, const QString &key, const QString &value) const
{
    QList<QJsonObject> matching;
    const QList<QJsonObject> entries = requestLog();
    for (qsizetype i = from; i < entries.size(); ++i) {
        if (entries[i].value(key).toString() == value)
            matching.append(entries[i]);
    }
    return matching;
}

// Starts the simulator before the first test, so that no single test bears the wait for its world.
// shared() has already reported the reason when the assertion fails.
void GitHubSimEnvironment::SetUp()
{
    GitHubSim &sim = GitHubSim::shared();
    ASSERT_TRUE(sim.isRunning()) << "The simulated GitHub is not running";
}

void GitHubSimEnvironment::TearDown()
{
    stopShared();
}
