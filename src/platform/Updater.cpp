/*
 * Reads a JSON update feed over HTTP and compares the version it names with the running one.
 * updateCanCheck() folds the version, the running check and the feed preference into one flag,
 * which the menu action and check() both obey. check() starts the coroutine checkForUpdates(),
 * which fetches the feed and hands its body to readUpdateFeed(). The updater may be destroyed
 * while the reply is awaited, so its members are touched afterwards only behind a guard.
 */
#include "platform/Updater.h"

#include "foundation/AsyncGuard.h"
#include "foundation/Json.h"
#include "foundation/Logging.h"
#include "foundation/Version.h"
#include "platform/Network.h"
#include "platform/Preferences.h"

#include <QAction>
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QVersionNumber>

#include <QCoro/QCoroNetworkReply>

#include <memory>

namespace {

constexpr int feedTimeoutMs = 30'000;
// 1,048,576 bytes. The reply is read up to one byte beyond this, so a larger body fails the size
// check instead of being cut short unnoticed.
constexpr qint64 largestFeed = 1 << 20;

struct UpdateFeed
{
    QString version;
    std::optional<QUrl> url;
    std::optional<QString> notes;

    static constexpr auto fields = std::tuple{json::field("version", &UpdateFeed::version),
                                              json::optional("url", &UpdateFeed::url),
                                              json::optional("notes", &UpdateFeed::notes)};
};

// Applied both to the feed address and to the link inside the feed, so a file: address or one
// without a host is dropped in either place.
bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"https" || scheme == u"http");
}

UpdateCheck failure(const QString &version, QString message)
{
    UpdateCheck result;
    result.outcome = UpdateCheck::Outcome::Failed;
    result.currentVersion = version;
    result.message = std::move(message);
    return result;
}

} // namespace

// The checks here throw the same DecodeError as the decoder, so a rejected document ends in the
// one catch, which replaces the partly filled result.
UpdateCheck readUpdateFeed(const QByteArray &body, const QString &version)
{
    UpdateCheck result;
    try {
        if (body.size() > largestFeed)
            throw json::DecodeError(QString(), QStringLiteral("the document is too large"));
        const UpdateFeed decoded = json::decode<UpdateFeed>(body);
        // Parsing stops at the first part that is not a number: "1.4.0-beta" counts as 1.4.0,
        // while "v1.4" gives a null number and is rejected.
        const QVersionNumber latest = QVersionNumber::fromString(decoded.version.trimmed());
        if (latest.isNull())
            throw json::DecodeError(QStringLiteral("version"), QStringLiteral("not a version number"));
        result.currentVersion = version;
        result.latestVersion = latest.toString();
        result.notes = decoded.notes.value_or(QString());
        if (decoded.url && isWebAddress(*decoded.url))
            result.downloadUrl = *decoded.url;
        // Compared number by number, so 1.10.0 is newer than 1.9.0.
        if (QVersionNumber::compare(latest, QVersionNumber::fromString(version)) > 0) {
            result.outcome = UpdateCheck::Outcome::Available;
            // Nothing is installed from here: a Linux build comes from its package.
            result.message = QStringLiteral("Dovrin %1 is available; you have %2. This build can't install "
                                            "updates itself")
                                 .arg(result.latestVersion, version);
            result.message += result.downloadUrl.isEmpty()
                ? QStringLiteral(": update it the way you installed it.")
                : QStringLiteral(": download it from %1.").arg(result.downloadUrl.toDisplayString());
        } else {
            result.outcome = UpdateCheck::Outcome::UpToDate;
            result.message = QStringLiteral("Dovrin %1 is the latest version.").arg(version);
        }
    } catch (const json::DecodeError &error) {
        result = failure(version, QStringLiteral("Couldn't read the update feed: %1.").arg(error.message()));
    }
    return result;
}

// m_started is worked out from m_version, so m_version must stay declared before it in the class.
Updater::Updater(QString version, Preferences &preferences, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_version(std::move(version))
    , m_started(m_version != u"0.0.0")
    , m_action(new QAction(QStringLiteral("Check for Updates"), this))
{
    m_action->setMenuRole(QAction::ApplicationSpecificRole);
    m_action->setEnabled(false);
    connect(m_action, &QAction::triggered, this, &Updater::check);
    connect(&m_preferences, &Preferences::changed, this, [this](const QString &key) {
        if (key == feedUrlKey)
            updateCanCheck();
    });
    updateCanCheck();
}

Updater::~Updater() = default;

QUrl Updater::feedUrl() const
{
    const QUrl url(m_preferences.stringValue(feedUrlKey).trimmed(), QUrl::StrictMode);
    return isWebAddress(url) ? url : QUrl();
}

// Must run after each change to m_checking or to the feed preference. The signal is emitted only
// when the answer changes.
void Updater::updateCanCheck()
{
    const bool canCheck = m_started && !m_checking && !feedUrl().isEmpty();
    m_action->setEnabled(canCheck);
    if (canCheck == m_canCheck)
        return;
    m_canCheck = canCheck;
    Q_EMIT canCheckForUpdatesChanged(canCheck);
}

QCoro::Task<UpdateCheck> Updater::checkForUpdates()
{
    // Copied into the coroutine, since the messages built after the wait need it even if the
    // updater is gone.
    const QString version = m_version;
    if (!m_started)
        co_return failure(version, QStringLiteral("Updates aren't checked for in a development build."));
    const QUrl feed = feedUrl();
    if (feed.isEmpty())
        co_return failure(version, QStringLiteral("No update feed is set."));

    const async::Guard guard(this);
    m_checking = true;
    updateCanCheck();

    QNetworkRequest request(feed);
    request.setTransferTimeout(feedTimeoutMs);
    // A redirect from https down to http is refused.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // deleteLater() rather than delete, because the coroutine can resume from within the reply's
    // own finished signal.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(network::shared().get(request),
                                                                    [](QNetworkReply *r) { r->deleteLater(); });
    co_await reply.get();

    UpdateCheck result;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Without an HTTP answer the status attribute is missing and reads as 0. A 404 also sets
    // error(), but its status is not 0, so it is reported by number below.
    if (reply->error() != QNetworkReply::NoError && status == 0) {
        result = failure(version, QStringLiteral("Couldn't reach the update feed: %1.").arg(reply->errorString()));
    } else if (status < 200 || status >= 300) {
        result = failure(version, QStringLiteral("The update feed answered with HTTP status %1.").arg(status));
    } else {
        result = readUpdateFeed(reply->read(largestFeed + 1), version);
    }

    if (result.outcome == UpdateCheck::Outcome::Failed)
        qCWarning(lcPlatform).noquote() << "checking for updates failed:" << result.message;
    if (guard) {
        m_checking = false;
        updateCanCheck();
    }
    co_return result;
}

void Updater::check()
{
    if (!m_canCheck)
        return;
    // The updater is a parameter, not a capture: parameters are kept in the coroutine's frame,
    // while captures would go with the temporary lambda once the coroutine suspends.
    async::detach(
        [](Updater *updater) -> QCoro::Task<> {
            const async::Guard guard(updater);
            auto checking = updater->checkForUpdates();
            const UpdateCheck result = co_await std::move(checking);
            if (guard)
                Q_EMIT updater->checkFinished(result);
        }(this),
        lcPlatform(), QStringLiteral("checking for updates"));
}
