// The picture cache: a GitHub avatar address from the simulated GitHub loads once and is kept;
// views asking for one address share one load; failures are told, not kept, and rest a while before
// the next ask; label colours.
#include "GitHubSim.h"
#include "PictureServer.h"

#include "ui/AvatarCache.h"
#include "ui/LabelColor.h"

#include <QJsonObject>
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
