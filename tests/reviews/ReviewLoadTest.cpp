// A pull request read for review over REST: its fields, its files 100 a page up to 30 pages, a
// failure anywhere failing the whole load.

#include "reviews/ReviewPost.h"
#include "reviews/ReviewedPullRequest.h"

#include "StubServer.h"
#include "TaskOutcome.h"
#include "foundation/Async.h"
#include "github/APIError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// A complete, well-formed answer by default, so a test names only what it wants different.
// `changes` replaces or adds keys and `removed` takes keys out, which lets a test tell a key that
// is null from one that is missing.
QByteArray pullJson(const QJsonObject &changes = {}, const QStringList &removed = {})
{
    QJsonObject pull{{QStringLiteral("title"), QStringLiteral("Fix login")},
                     {QStringLiteral("body"), QStringLiteral("Body")},
                     {QStringLiteral("user"), QJsonObject{{QStringLiteral("login"), QStringLiteral("niko")}}},
                     {QStringLiteral("head"), QJsonObject{{QStringLiteral("sha"), QStringLiteral("abc123")}, {QStringLiteral("ref"), QStringLiteral("x")}}},
                     {QStringLiteral("additions"), 5},
                     {QStringLiteral("deletions"), 2},
                     {QStringLiteral("state"), QStringLiteral("open")},
                     {QStringLiteral("merged"), false},
                     {QStringLiteral("node_id"), QStringLiteral("PR_1")}};
    // Changes go in before removals, so a key named in both ends up missing.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        pull.insert(it.key(), it.value());
    for (const QString &key : removed)
        pull.remove(key);
    return QJsonDocument(pull).toJson(QJsonDocument::Compact);
}

// The address is taken from the running stub, so the stub has to live as long as the API is used.
GitHubAPI apiAt(const StubServer &stub)
{
    GitHubAPI api(QStringLiteral("token"));
    api.apiRoot = stub.url();
    return api;
}

// A server that answers the pull request and `files` changed files, GitHub's way.
class FilesServer
{
public:
    explicit FilesServer(int files, QByteArray pull = pullJson())
    {
        // Both values are captured by copy, because the responder is called long after the
        // constructor's parameters are gone.
        m_stub.setResponder([files, pull](const StubServer::Request &request) {
            // The target is a path with its query. Taking it apart first lets the check for
            // "/files" see the path alone, without the page numbers behind it.
            const QUrl url(QString::fromUtf8(request.target));
            if (!url.path().endsWith(u"/files"))
                return StubServer::Reply::json(200, pull);
            const QUrlQuery query(url);
            // No more than 100 a page whatever is asked for. A missing per_page reads as 0 and
            // gives an empty page.
            const int perPage = std::min(100, query.queryItemValue(QStringLiteral("per_page")).toInt());
            const int page = query.queryItemValue(QStringLiteral("page")).toInt();
            QJsonArray out;
            // Pages count from 1 and files from 0. With 101 files, page 2 runs from 100 up to
            // min(101, 200) and holds just f100.c; a page beyond the last file starts past the end
            // and is an empty array.
            for (int i = (page - 1) * perPage; i < std::min(files, page * perPage); ++i)
                out.append(QJsonObject{{QStringLiteral("filename"), QStringLiteral("f%1.c").arg(i)},
                                       {QStringLiteral("status"), QStringLiteral("modified")},
                                       {QStringLiteral("additions"), 1},
                                       {QStringLiteral("deletions"), 0},
                                       {QStringLiteral("sha"), QStringLiteral("x")},
                                       {QStringLiteral("patch"), QStringLiteral("@@ -1,0 +1,1 @@\n+new")}});
            return StubServer::Reply::json(200, QJsonDocument(out).toJson(QJsonDocument::Compact));
        });
    }

    GitHubAPI api() const
    {
        GitHubAPI api(QStringLiteral("token"));
        api.apiRoot = m_stub.url();
        return api;
    }

    //! The pages of files asked for, in order.
    QList<int> pages() const
    {
        // Read from the requests the stub has recorded, so it still works when a test puts another
        // responder in place.
        QList<int> out;
        for (const StubServer::Request &request : m_stub.requests()) {
            const QUrl url(QString::fromUtf8(request.target));
            if (url.path().endsWith(u"/files"))
                out.append(QUrlQuery(url).queryItemValue(QStringLiteral("page")).toInt());
        }
        return out;
    }

    // Open to the tests, which look at its requests and may replace its responder.
    StubServer m_stub;
};

TEST(ReviewLoad, AsksForPagesUntilAShortOneOrPageThirty)
{
    struct Case
    {
        // `pages` is how many pages of files must be asked for, `read` how many files the load
        // must end up with.
        int files;
        int pages;
        int read;
    };
    // A full page doesn't tell whether it was the last, so 100 files cost a second, empty page,
    // while 99 stop after one. No files still take one request. With 3500 the load ends at 30
    // pages of 100, giving 3000 files and no failure.
    for (const Case &c : {Case{99, 1, 99}, Case{100, 2, 100}, Case{101, 2, 101}, Case{0, 1, 0}, Case{3500, 30, 3000}}) {
        FilesServer server(c.files);
        const ReviewedPullRequest pull
            = async::runToCompletion(reviews::fetchPullRequestForReview(server.api(), QStringLiteral("acme/api"), 42));
        EXPECT_EQ(pull.files.size(), c.read) << c.files;
        QList<int> expected;
        for (int page = 1; page <= c.pages; ++page)
            expected.append(page);
        // The list is compared, not its length, so a page skipped, repeated or asked out of order
        // fails as well.
        EXPECT_EQ(server.pages(), expected) << c.files;
        ASSERT_FALSE(server.m_stub.requests().isEmpty());
        EXPECT_EQ(server.m_stub.requests().first().target, QByteArray("/repos/acme/api/pulls/42"));
        if (c.read > 0) {
            EXPECT_EQ(pull.files.first().path, QStringLiteral("f0.c"));
            ASSERT_EQ(pull.files.first().lines.size(), 2);
            EXPECT_EQ(pull.files.first().lines[1].newLine, 1);
        }
    }
}

TEST(ReviewLoad, ReadsTheStateAuthorAndBodyAsGitHubSendsThem)
{
    struct Case
    {
        QJsonObject changes;
        QStringList removed;
        QString state;
        std::optional<QString> author;
        QString body;
    };
    // GitHub reports a merged pull request as closed, so `merged` decides between the two. Null or
    // missing, it counts as not merged and the state stays as sent. A null user gives no author,
    // and a null or missing body an empty text.
    const QList<Case> cases{
        {{}, {}, QStringLiteral("open"), QStringLiteral("niko"), QStringLiteral("Body")},
        {{{QStringLiteral("state"), QStringLiteral("closed")}, {QStringLiteral("merged"), true}}, {}, QStringLiteral("merged"),
         QStringLiteral("niko"), QStringLiteral("Body")},
        {{{QStringLiteral("state"), QStringLiteral("closed")}}, {}, QStringLiteral("closed"), QStringLiteral("niko"), QStringLiteral("Body")},
        {{{QStringLiteral("merged"), QJsonValue::Null}, {QStringLiteral("body"), QJsonValue::Null}, {QStringLiteral("user"), QJsonValue::Null}},
         {}, QStringLiteral("open"), std::nullopt, QString()},
        {{}, {QStringLiteral("merged"), QStringLiteral("body")}, QStringLiteral("open"), QStringLiteral("niko"), QString()},
    };
    for (const Case &c : cases) {
        // One file keeps the list of files to a single short page, as only the pull request's own
        // fields matter here.
        FilesServer server(1, pullJson(c.changes, c.removed));
        const ReviewedPullRequest pull
            = async::runToCompletion(reviews::fetchPullRequestForReview(server.api(), QStringLiteral("acme/api"), 42));
        EXPECT_EQ(pull.state, c.state);
        EXPECT_EQ(pull.author, c.author);
        EXPECT_EQ(pull.body, c.body);
        EXPECT_EQ(pull.headSHA, QStringLiteral("abc123"));
        EXPECT_EQ(pull.additions, 5);
    }
}

TEST(ReviewLoad, AFileWithoutAPatchHasNoRowsAndAMissingRequiredKeyFails)
{
    // The queued answers are given out in order, so this relies on the pull request being asked
    // for before its files. The single file makes a short page, and no third answer is needed.
    StubServer stub;
    stub.addJson(200, pullJson());
    stub.addJson(200, R"([{"filename":"logo.png","status":"added","additions":0,"deletions":0}])");
    GitHubAPI api(QStringLiteral("token"));
    api.apiRoot = stub.url();
    const ReviewedPullRequest pull = async::runToCompletion(reviews::fetchPullRequestForReview(api, QStringLiteral("acme/api"), 1));
    ASSERT_EQ(pull.files.size(), 1);
    // The file is still listed with its status; only its rows are empty.
    EXPECT_TRUE(pull.files.first().lines.isEmpty());
    EXPECT_EQ(pull.files.first().status, QStringLiteral("added"));

    // The first answer has a head without its sha, the second no title at all. One answer is
    // queued for each, since the load must already fail at the pull request.
    for (const QByteArray &broken : {pullJson({{QStringLiteral("head"), QJsonObject{}}}), pullJson({}, {QStringLiteral("title")})}) {
        StubServer bad;
        bad.addJson(200, broken);
        // The same API is pointed at a new server on each turn; the one before is gone by then.
        api.apiRoot = bad.url();
        const std::optional<APIError> error = failureOf<APIError>(reviews::fetchPullRequestForReview(api, QStringLiteral("acme/api"), 1));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), APIError::Kind::Decoding);
    }
    // Here the pull request is whole and the file's entry lacks its status. Unlike the patch, that
    // key is required, so the load fails.
    StubServer noStatus;
    noStatus.addJson(200, pullJson());
    noStatus.addJson(200, R"([{"filename":"a","additions":0,"deletions":0}])");
    api.apiRoot = noStatus.url();
    EXPECT_TRUE(failureOf<APIError>(reviews::fetchPullRequestForReview(api, QStringLiteral("acme/api"), 1)));
}

// GitHub's answer to a posted review gives the review's page; without one the pull request's own
// page is kept, and an address that is not one fails the post as an answer that doesn't decode.
TEST(ReviewLoad, APostedReviewsAnswerGivesItsPageOrThePullRequests)
{
    const QUrl pullPage(QStringLiteral("https://github.com/acme/api/pull/42"));
    const QUrl reviewPage(QStringLiteral("https://github.com/acme/api/pull/42#pullrequestreview-9"));
    // Each answer comes with the page the post must return.
    const struct
    {
        const char *what;
        QByteArray answer;
        std::optional<QUrl> page; // none: the post fails
    } cases[] = {
        {"its page", R"({"id":9,"html_url":"https://github.com/acme/api/pull/42#pullrequestreview-9","state":"COMMENTED"})", reviewPage},
        {"no html_url", R"({"id":9})", pullPage},
        {"a null one", R"({"id":9,"html_url":null})", pullPage},
        {"not an address", R"({"id":9,"html_url":"http://exa mple.com/x"})", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        StubServer stub;
        stub.addJson(200, c.answer);
        const GitHubAPI api = apiAt(stub);
        reviews::PostRequest request;
        // The last field is the pull request's own page, the one that must come back when the
        // answer names none.
        request.reference = {QStringLiteral("acme"), QStringLiteral("PR_42"), 42, QStringLiteral("Fix login"), QStringLiteral("acme/api"), pullPage};
        request.headSHA = QStringLiteral("abc123");
        request.event = QStringLiteral("COMMENT");
        if (c.page) {
            EXPECT_EQ(async::runToCompletion(reviews::postReview(api, request)), *c.page);
            // The post has been made and the stub's one answer used, so the failing path below
            // must not run for this case.
            continue;
        }
        // The status is 200 in this case too: the post fails because of the space in the address,
        // not because the server refused it.
        const std::optional<APIError> error = failureOf<APIError>(reviews::postReview(api, request));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), APIError::Kind::Decoding);
    }
}

TEST(ReviewLoad, AFailedSecondPageFailsTheWholeLoad)
{
    FilesServer server(250);
    int files = 0;
    // Replaces the responder that FilesServer set up, so the answers come from here, while
    // server.pages() goes on reading the recorded requests.
    server.m_stub.setResponder([&files](const StubServer::Request &request) {
        const QUrl url(QString::fromUtf8(request.target));
        if (!url.path().endsWith(u"/files"))
            return StubServer::Reply::json(200, pullJson());
        // Counts requests for files only, as the pull request has been answered above. The first
        // page is good and the second fails.
        if (++files == 2)
            return StubServer::Reply::json(404, R"({"message":"Not Found"})");
        QJsonArray page;
        // Exactly 100 entries, a full page. With fewer the load would take the first page for the
        // last and never meet the failure.
        for (int i = 0; i < 100; ++i)
            page.append(QJsonObject{{QStringLiteral("filename"), QStringLiteral("f%1").arg(i)}, {QStringLiteral("status"), QStringLiteral("added")},
                                    {QStringLiteral("additions"), 1}, {QStringLiteral("deletions"), 0}});
        return StubServer::Reply::json(200, QJsonDocument(page).toJson(QJsonDocument::Compact));
    });
    const std::optional<APIError> error
        = failureOf<APIError>(reviews::fetchPullRequestForReview(server.api(), QStringLiteral("acme/api"), 42));
    // An error must come out although the pull request and 100 files had been read: nothing
    // partial is returned.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status(), 404);
    // The failing page is asked for once, and no page after it.
    EXPECT_EQ(server.pages(), (QList<int>{1, 2}));
}

} // namespace
