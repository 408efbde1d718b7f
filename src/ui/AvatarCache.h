#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkReply;
class QTimer;

//! People's pictures, loaded over HTTP(S) through the process's HTTP client and kept in memory.
//! Views showing the same address share one load and one image. A failed load is remembered for
//! `kRetryWait`: until then asking for that address again loads nothing (the views keep showing
//! their placeholder), so a list that repaints does not ask the network at every paint. Main
//! thread only.
//!
//! `load` only notes the address: the requests go out in later turns, a few per turn, in the
//! order they were asked for (a paint asks top to bottom, nearest first). Making a request costs
//! the main thread about a millisecond, and the asks come from paints and key presses.
class AvatarCache final : public QObject
{
    Q_OBJECT
public:
    //! Largest edge an image is kept at; bigger pictures are scaled down on arrival.
    static constexpr int kMaxEdge = 512;
    //! Largest response accepted; anything bigger is dropped as a failed load.
    static constexpr qint64 kMaxBytes = 8 * 1024 * 1024;
    //! How long a failed address rests before it is asked for again. Long enough that a page of
    //! 200 people repainting while offline costs one request per picture every few minutes rather
    //! than one per paint; short enough that pictures come back soon after the network does.
    static constexpr std::chrono::minutes kRetryWait{2};

    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit AvatarCache(QObject *parent = nullptr);
    ~AvatarCache() override;

    //! The picture of `url` when it has been loaded and is still kept.
    std::optional<QImage> cached(const QUrl &url) const;

    //! Time a turn spends starting requests before it leaves the rest to the next turn.
    static constexpr std::chrono::microseconds kStartBudget{2000};
    //! Most requests one turn starts, however cheap they come.
    static constexpr int kStartsPerTurn = 8;

    //! Asks for `url` unless it is kept already, on its way (asked or sent), or failed less than
    //! `kRetryWait` ago; the request goes out in a later turn. An address that is not http or
    //! https fails at once (with `failed` queued, as a load would).
    void load(const QUrl &url);

    //! Whether `url` is asked for and not yet arrived or failed (sent or still waiting its turn).
    bool isLoading(const QUrl &url) const { return m_loading.contains(url); }
    //! Whether `url` failed less than `kRetryWait` ago, so that `load` will not ask for it yet.
    bool isResting(const QUrl &url) const;

    //! Forgets every kept picture and every failure (loads on their way still finish and are kept).
    void clear();

    //! The clock the waits after failures are read from (tests move it on by hand).
    void setClock(Clock clock) { m_clock = std::move(clock); }

Q_SIGNALS:
    void loaded(const QUrl &url, const QImage &image);
    void failed(const QUrl &url);

private:
    void startWanted();
    void start(const QUrl &url);
    void finish(QNetworkReply *reply, const QUrl &url);

    QCache<QUrl, QImage> m_images; // cost in kilobytes
    // Guarded: the replies belong to the shared HTTP client, which may go first at exit.
    // A null reply is one asked for and not sent yet; `m_wanted` holds those in the order asked.
    QHash<QUrl, QPointer<QNetworkReply>> m_loading;
    QList<QUrl> m_wanted;
    qsizetype m_wantedHead = 0;
    QTimer *m_starter = nullptr;
    QHash<QUrl, std::chrono::steady_clock::time_point> m_failedAt;
    Clock m_clock = [] { return std::chrono::steady_clock::now(); };
};
