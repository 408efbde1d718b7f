// The picture cache: a GitHub avatar address from the simulated GitHub loads once and is kept;
// views asking for one address share one load; failures are told, not kept, and rest a while before
// the next ask; label colours.
#include "GitHubSim.h"
#include "PictureServer.h"

#include "platform/Network.h"
#include "ui/AvatarCache.h"
#include "ui/LabelColor.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

[[maybe_unused]] const auto *const g_environment = testing::AddGlobalTestEnvironment(new GitHubSimEnvironment);

bool waitFor(const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, 20000);
}

// The signed-in user's avatar address, as the simulated GitHub reports it.
QUrl viewerAvatarUrl()
{
    GitHubSim &sim = GitHubSim::shared();
    const GitHubSim::Reply reply =
        sim.graphql(QStringLiteral("query { viewer { login avatarUrl } }"), {}, sim.issueToken());
    return QUrl(reply.json()
                    .value(QStringLiteral("data")).toObject()
                    .value(QStringLiteral("viewer")).toObject()
                    .value(QStringLiteral("avatarUrl")).toString());
}

// Replies the process's HTTP client holds now: each request made is one until it is deleted.
qsizetype repliesMade()
{
    return network::shared().findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly).size();
}

} // namespace

TEST(AvatarCache, LoadsAGitHubAvatarAndKeepsIt)
{
    const QUrl url = viewerAvatarUrl();
    ASSERT_TRUE(url.isValid());
    ASSERT_EQ(url.host(), QStringLiteral("127.0.0.1"));
    const GitHubSim::Reply direct = GitHubSim::shared().send("GET", url.path().mid(1) + u'?' + url.query());
    ASSERT_EQ(direct.status, 200);
    const QImage served = QImage::fromData(direct.body);
    ASSERT_FALSE(served.isNull());

    AvatarCache cache;
    EXPECT_EQ(cache.cached(url), std::nullopt);
    QSignalSpy loaded(&cache, &AvatarCache::loaded);
    cache.load(url);
    EXPECT_TRUE(cache.isLoading(url));
    ASSERT_TRUE(waitFor([&] { return loaded.count() == 1; }));
    EXPECT_EQ(loaded.at(0).at(0).toUrl(), url);
    const auto kept = cache.cached(url);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->size(), served.size());
    EXPECT_EQ(kept->pixelColor(0, 0).rgb(), served.pixelColor(0, 0).rgb());
    EXPECT_FALSE(cache.isLoading(url));

    // Kept: asking again loads nothing.
    cache.load(url);
    EXPECT_FALSE(cache.isLoading(url));
    cache.clear();
    EXPECT_EQ(cache.cached(url), std::nullopt);
}

TEST(AvatarCache, OneLoadServesEveryoneAskingForTheSameAddress)
{
    PictureServer server;
    server.hold();
    AvatarCache cache;
    QSignalSpy loaded(&cache, &AvatarCache::loaded);
    const QUrl url = server.url(QStringLiteral("/u/1?s=40"));
    cache.load(url);
    cache.load(url);
    ASSERT_TRUE(waitFor([&] { return server.requests() == 1; }));
    cache.load(url);
    server.release();
    ASSERT_TRUE(waitFor([&] { return loaded.count() == 1; }));
    QTest::qWait(50);
    EXPECT_EQ(server.requests(), 1);
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(cache.cached(url)->pixelColor(5, 5).rgb(), server.color().rgb());

    // Another address is another load.
    cache.load(server.url(QStringLiteral("/u/2")));
    ASSERT_TRUE(waitFor([&] { return loaded.count() == 2; }));
    EXPECT_EQ(server.requests(), 2);
}

TEST(AvatarCache, FailuresAreToldAndNotKept)
{
    PictureServer server;
    AvatarCache cache;
    QSignalSpy failed(&cache, &AvatarCache::failed);
    QSignalSpy loaded(&cache, &AvatarCache::loaded);
    const QUrl cases[] = {server.url(QStringLiteral("/missing")), server.url(QStringLiteral("/broken")),
                          QUrl(QStringLiteral("file:///etc/hostname")), QUrl(QStringLiteral("ftp://127.0.0.1/a.png"))};
    for (const QUrl &url : cases)
        cache.load(url);
    ASSERT_TRUE(waitFor([&] { return failed.count() == 4; }));
    EXPECT_EQ(loaded.count(), 0);
    // Only the two web addresses reached the server; the others were refused before any request.
    EXPECT_EQ(server.requests(), 2);
    for (const QUrl &url : cases) {
        EXPECT_EQ(cache.cached(url), std::nullopt) << url.toString().toStdString();
        EXPECT_FALSE(cache.isLoading(url));
    }
}

TEST(AvatarCache, AFailedAddressRestsBeforeItIsAskedForAgain)
{
    PictureServer server;
    AvatarCache cache;
    auto now = std::chrono::steady_clock::now();
    cache.setClock([&now] { return now; });
    QSignalSpy failed(&cache, &AvatarCache::failed);
    const QUrl missing = server.url(QStringLiteral("/missing"));
    const QUrl local(QStringLiteral("file:///etc/hostname"));
    cache.load(missing);
    cache.load(local);
    ASSERT_TRUE(waitFor([&] { return failed.count() == 2; }));
    EXPECT_EQ(server.requests(), 1);
    EXPECT_TRUE(cache.isResting(missing));
    EXPECT_TRUE(cache.isResting(local));

    // The next paints ask again at once and a little before the wait is over: nothing is sent and
    // nothing more is told, and the placeholder stays (no picture kept).
    for (const auto later : {std::chrono::steady_clock::duration::zero(),
                             std::chrono::steady_clock::duration(AvatarCache::kRetryWait) - std::chrono::seconds(1)}) {
        now += later;
        cache.load(missing);
        cache.load(local);
        EXPECT_FALSE(cache.isLoading(missing));
        QTest::qWait(50);
        EXPECT_EQ(server.requests(), 1);
        EXPECT_EQ(failed.count(), 2);
        EXPECT_EQ(cache.cached(missing), std::nullopt);
    }

    // Once the wait is over the next ask goes out again.
    now += std::chrono::seconds(1);
    EXPECT_FALSE(cache.isResting(missing));
    cache.load(missing);
    cache.load(missing);
    cache.load(local);
    ASSERT_TRUE(waitFor([&] { return failed.count() == 4; }));
    EXPECT_EQ(server.requests(), 2);

    // Another address is not held back by one that failed; clearing forgets the failures.
    const QUrl good = server.url(QStringLiteral("/u/3"));
    QSignalSpy loaded(&cache, &AvatarCache::loaded);
    cache.load(good);
    ASSERT_TRUE(waitFor([&] { return loaded.count() == 1; }));
    cache.clear();
    EXPECT_FALSE(cache.isResting(missing));
    cache.load(missing);
    ASSERT_TRUE(waitFor([&] { return failed.count() == 5; }));
    EXPECT_EQ(server.requests(), 4);
}

// Paints and key presses ask for pictures; making a request costs the main thread about a
// millisecond each, so the asking turn makes none and later turns send them, every one.
TEST(AvatarCache, AsksAreSentInLaterTurnsAndAllArrive)
{
    PictureServer server;
    AvatarCache cache;
    QSignalSpy loaded(&cache, &AvatarCache::loaded);
    QSignalSpy failed(&cache, &AvatarCache::failed);
    constexpr int people = 3 * AvatarCache::kStartsPerTurn + 5;
    QList<QUrl> urls;
    for (int i = 0; i < people; ++i)
        urls.append(server.url(QStringLiteral("/u/%1?s=40").arg(i)));
    const QUrl refused[] = {QUrl(QStringLiteral("file:///etc/hostname")), QUrl(QStringLiteral("ftp://127.0.0.1/a.png")),
                            QUrl(QStringLiteral("not an address"))};

    const qsizetype before = repliesMade();
    for (int pass = 0; pass < 2; ++pass) { // a second paint in the same turn asks again
        for (const QUrl &url : urls)
            cache.load(url);
        for (const QUrl &url : refused)
            cache.load(url);
    }
    EXPECT_EQ(repliesMade(), before);
    for (const QUrl &url : urls)
        EXPECT_TRUE(cache.isLoading(url)) << url.toString().toStdString();
    for (const QUrl &url : refused)
        EXPECT_FALSE(cache.isLoading(url)) << url.toString().toStdString();

    ASSERT_TRUE(waitFor([&] { return loaded.count() == people && failed.count() == int(std::size(refused)); }));
    QTest::qWait(50);
    EXPECT_EQ(loaded.count(), people);
    EXPECT_EQ(server.requests(), people);
    QSet<QUrl> arrived;
    for (const QList<QVariant> &signal : std::as_const(loaded))
        arrived.insert(signal.at(0).toUrl());
    EXPECT_EQ(arrived, QSet<QUrl>(urls.cbegin(), urls.cend()));
    for (const QUrl &url : urls) {
        EXPECT_FALSE(cache.isLoading(url));
        ASSERT_TRUE(cache.cached(url).has_value()) << url.toString().toStdString();
        EXPECT_EQ(cache.cached(url)->pixelColor(5, 5).rgb(), server.color().rgb());
    }
    QSet<QUrl> refusals;
    for (const QList<QVariant> &signal : std::as_const(failed))
        refusals.insert(signal.at(0).toUrl());
    EXPECT_EQ(refusals, QSet<QUrl>(std::cbegin(refused), std::cend(refused)));

    // Asked for once more, arrived pictures are kept: nothing waits and nothing is sent.
    for (const QUrl &url : urls)
        cache.load(url);
    QTest::qWait(50);
    EXPECT_EQ(server.requests(), people);
}

// A view closing takes its cache with it before the asks went out: none of them is sent.
TEST(AvatarCache, ACacheGoneBeforeItsAsksWentOutSendsNone)
{
    PictureServer server;
    const qsizetype before = repliesMade();
    {
        AvatarCache cache;
        for (int i = 0; i < 12; ++i)
            cache.load(server.url(QStringLiteral("/u/%1").arg(i)));
        EXPECT_TRUE(cache.isLoading(server.url(QStringLiteral("/u/0"))));
    }
    EXPECT_EQ(repliesMade(), before);
    QTest::qWait(200);
    EXPECT_EQ(server.requests(), 0);
}

TEST(AvatarCache, BigPicturesAreScaledDown)
{
    PictureServer server(QColor(200, 40, 40), 1200);
    AvatarCache cache;
    QSignalSpy loaded(&cache, &AvatarCache::loaded);
    cache.load(server.url(QStringLiteral("/big")));
    ASSERT_TRUE(waitFor([&] { return loaded.count() == 1; }));
    EXPECT_EQ(cache.cached(server.url(QStringLiteral("/big")))->size(),
              QSize(AvatarCache::kMaxEdge, AvatarCache::kMaxEdge));
}

TEST(LabelColor, HexColorTable)
{
    const struct
    {
        const char *text;
        std::optional<QColor> expected;
    } cases[] = {
        {"d73a4a", QColor(215, 58, 74)},
        {"D73A4A", QColor(215, 58, 74)},
        {"000000", QColor(0, 0, 0)},
        {"ffffff", QColor(255, 255, 255)},
        {"#d73a4a", std::nullopt}, // seven characters
        {"fff", std::nullopt},
        {"", std::nullopt},
        {"d73a4g", std::nullopt}, // not all digits
        {"+d73a4", std::nullopt},
        {" d73a4", std::nullopt},
        {"0xd73a", std::nullopt},
    };
    for (const auto &c : cases) {
        const auto color = hexColor(QString::fromLatin1(c.text));
        EXPECT_EQ(color, c.expected) << c.text;
        if (color) {
            EXPECT_EQ(color->alpha(), 255);
        }
    }
}
