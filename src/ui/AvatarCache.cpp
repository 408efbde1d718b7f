/*
 * Fetches pictures by address and keeps the decoded images in a cache bounded by memory cost. An
 * address accepted by load gets a null entry in m_loading and a place in m_wanted; the
 * zero-interval m_starter then drains that queue in small batches through startWanted and start. A
 * reply ends in finish, which either stores the image and emits loaded, or records the time in
 * m_failedAt and emits failed.
 */
#include "ui/AvatarCache.h"

#include "platform/Network.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace {

constexpr int kCacheKilobytes = 48 * 1024;
constexpr int kTransferTimeoutMs = 30'000;

QImage decode(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Asked before decoding, so that the reader hands back the reduced picture: 2000 by 1000 comes
    // out as 512 by 256.
    if (size.isValid() && (size.width() > AvatarCache::kMaxEdge || size.height() > AvatarCache::kMaxEdge))
        reader.setScaledSize(size.scaled(AvatarCache::kMaxEdge, AvatarCache::kMaxEdge, Qt::KeepAspectRatio));
    return reader.read();
}

} // namespace

AvatarCache::AvatarCache(QObject *parent)
    : QObject(parent)
    , m_images(kCacheKilobytes)
    , m_starter(new QTimer(this))
{
    // A child timer: a cache that goes with requests still waiting sends none of them.
    m_starter->setSingleShot(true);
    m_starter->setInterval(0);
    connect(m_starter, &QTimer::timeout, this, &AvatarCache::startWanted);
}

AvatarCache::~AvatarCache()
{
    for (const QPointer<QNetworkReply> &reply : std::as_const(m_loading)) {
        if (!reply)
            continue;
        // abort emits finished at once, which would run finish and change m_loading in the middle
        // of this loop, so the connections go first.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

std::optional<QImage> AvatarCache::cached(const QUrl &url) const
{
    if (const QImage *image = m_images.object(url))
        return *image;
    return std::nullopt;
}

bool AvatarCache::isResting(const QUrl &url) const
{
    const auto found = m_failedAt.constFind(url);
    return found != m_failedAt.constEnd() && m_clock() - *found < kRetryWait;
}

void AvatarCache::load(const QUrl &url)
{
    if (m_images.contains(url) || m_loading.contains(url) || isResting(url))
        return;
    m_failedAt.remove(url);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https")) {
        // Only web addresses are fetched: a picture address never reads a local file.
        m_failedAt.insert(url, m_clock());
        QTimer::singleShot(0, this, [this, url] { Q_EMIT failed(url); });
        return;
    }
    m_loading.insert(url, nullptr);
    m_wanted.append(url);
    if (!m_starter->isActive())
        m_starter->start();
}

void AvatarCache::startWanted()
{
    QElapsedTimer spent;
    spent.start();
    int started = 0;
    // The first request goes out whatever the clock says, so a turn with work waiting makes
    // progress; after that the count or the time spent ends it. With 20 quick requests waiting,
    // the turns start 8, 8 and 4.
    while (m_wantedHead < m_wanted.size() && started < kStartsPerTurn
           && (started == 0 || spent.nsecsElapsed() < std::chrono::nanoseconds(kStartBudget).count())) {
        const QUrl url = m_wanted.at(m_wantedHead++);
        start(url);
        ++started;
    }
    if (m_wantedHead < m_wanted.size()) {
        m_starter->start();
        return;
    }
    m_wanted.clear();
    m_wantedHead = 0;
}

void AvatarCache::start(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = network::shared().get(request);
    m_loading.insert(url, reply);
    // The total is -1 while the length is unknown, so the bytes received are checked too. Aborting
    // leads to finish with an error, and the address then rests like other failures.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64 total) {
        if (received > kMaxBytes || total > kMaxBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] { finish(reply, url); });
}

void AvatarCache::finish(QNetworkReply *reply, const QUrl &url)
{
    reply->deleteLater();
    if (m_loading.value(url) == reply)
        m_loading.remove(url);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QImage image;
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300)
        image = decode(reply->readAll());
    if (image.isNull()) {
        // Recorded before the signal, so a slot that asks for the address again straight away is
        // turned down by load.
        m_failedAt.insert(url, m_clock());
        Q_EMIT failed(url);
        return;
    }
    // The added one keeps a tiny image from costing nothing. At four bytes a pixel, 512 by 512
    // costs 1025, and 47 of those fit.
    const qsizetype kilobytes = image.sizeInBytes() / 1024 + 1;
    m_images.insert(url, new QImage(image), static_cast<int>(kilobytes));
    Q_EMIT loaded(url, image);
}

void AvatarCache::clear()
{
    m_images.clear();
    m_failedAt.clear();
}
