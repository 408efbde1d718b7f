#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <optional>

class QNetworkReply;

//! People's pictures, loaded over HTTP(S) through the process's HTTP client and kept in memory.
//! Views showing the same address share one load and one image. A failed load is not remembered:
//! the next view that asks tries again. Main thread only.
class AvatarCache final : public QObject
{
    Q_OBJECT
public:
    //! Largest edge an image is kept at; bigger pictures are scaled down on arrival.
    static constexpr int kMaxEdge = 512;
    //! Largest response accepted; anything bigger is dropped as a failed load.
    static constexpr qint64 kMaxBytes = 8 * 1024 * 1024;

    explicit AvatarCache(QObject *parent = nullptr);
    ~AvatarCache() override;

    //! The picture of `url` when it has been loaded and is still kept.
    std::optional<QImage> cached(const QUrl &url) const;

    //! Starts loading `url` unless it is kept already or on its way. An address that is not http
    //! or https fails at once (with `failed` queued, as a load would).
    void load(const QUrl &url);

    bool isLoading(const QUrl &url) const { return m_loading.contains(url); }

    //! Forgets every kept picture (loads on their way still finish and are kept).
    void clear();

Q_SIGNALS:
    void loaded(const QUrl &url, const QImage &image);
    void failed(const QUrl &url);

private:
    void finish(QNetworkReply *reply, const QUrl &url);

    QCache<QUrl, QImage> m_images; // cost in kilobytes
    // Guarded: the replies belong to the shared HTTP client, which may go first at exit.
    QHash<QUrl, QPointer<QNetworkReply>> m_loading;
};
