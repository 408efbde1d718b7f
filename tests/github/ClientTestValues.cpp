// The client's plain values: the sentences of APIError, budgets from headers and JSON, the
// connection shapes, the rate-limit block, scopes, and where GitHub is.
#include "ClientTestSupport.h"

#include "foundation/Json.h"
#include "github/DeviceFlow.h"
#include "github/GitHubAPI.h"
#include "github/GitHubHosts.h"
#include "github/ReplyText.h"
#include "platform/Preferences.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace {

// The smallest element type that can fill the connection templates. The defaulted equality lets
// the tests compare whole QList<Node> values in one expectation.
struct Node
{
    int id = 0;
    friend bool operator==(const Node &, const Node &) = default;
};

// The json templates can reach this overload only through argument-dependent lookup, so it has to
// stay in the same namespace as Node.
void fromJson(const json::Value &v, Node &out)
{
    out.id = v.required<int>("id");
}

// Takes whole seconds only. The header row with a reset of "1.5" therefore builds its expected
// time from 1500 milliseconds instead.
QDateTime utc(qint64 secondsSinceEpoch)
{
    return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch, Qt::UTC);
}

} // namespace

TEST(APIErrorText, EveryCaseReadsAsTheUserSeesIt)
{
    // The kind is listed beside the text because the sentence alone does not settle it: a 504 and
    // APIError::timedOut() both speak of time running out, yet the first is of kind Http and the
    // second of kind TimedOut.
    struct Case
    {
        APIError error;
        APIError::Kind kind;
        QString text;
    };
    // Shared by 502, 503 and 504, whose bodies are dropped whether they are JSON, a web page or
    // empty. The rows for 501 and 505 mark the edges of that range: both go back to showing the
    // status with the body's text.
    const QString timedOut = QStringLiteral("GitHub timed out. Try again in a moment.");
    // A body counts as a web page when its content type is text/html, in any letter case, or when
    // it opens with a doctype or html tag after optional white space. The three "<p>Unicorn!</p>"
    // rows share one body and differ in content type alone, so only the text/plain one shows it.
    // The row with "<html> is not a label" shows that a message taken out of JSON is displayed
    // even when it starts like a page.
    const Case cases[] = {
        {APIError::http(502, QStringLiteral("{\"message\":\"Bad Gateway\"}")), APIError::Kind::Http, timedOut},
        {APIError::http(503, QStringLiteral("<html>busy</html>")), APIError::Kind::Http, timedOut},
        {APIError::http(504, {}), APIError::Kind::Http, timedOut},
        {APIError::http(501, QStringLiteral("{\"message\":\"Not Implemented\"}")), APIError::Kind::Http,
         QStringLiteral("GitHub returned HTTP 501: Not Implemented")},
        {APIError::http(505, QStringLiteral("plain")), APIError::Kind::Http,
         QStringLiteral("GitHub returned HTTP 505: plain")},
        {APIError::http(404, QStringLiteral("{\"message\":\"Not Found\",\"documentation_url\":\"x\"}")),
         APIError::Kind::Http, QStringLiteral("GitHub returned HTTP 404: Not Found")},
        // Not a text message, not an object, not JSON: the whole body, untouched.
        {APIError::http(422, QStringLiteral("{\"message\":42}")), APIError::Kind::Http,
         QStringLiteral("GitHub returned HTTP 422: {\"message\":42}")},
        {APIError::http(400, QStringLiteral("[{\"message\":\"x\"}]")), APIError::Kind::Http,
         QStringLiteral("GitHub returned HTTP 400: [{\"message\":\"x\"}]")},
        {APIError::http(403, QStringLiteral("  Forbidden \n")), APIError::Kind::Http,
         QStringLiteral("GitHub returned HTTP 403: Forbidden")},
        {APIError::http(418, {}), APIError::Kind::Http, QStringLiteral("GitHub returned HTTP 418")},
        {APIError::http(418, QStringLiteral(" \n\t")), APIError::Kind::Http, QStringLiteral("GitHub returned HTTP 418")},
        // A web page is never shown, only its status.
        {APIError::http(500, QStringLiteral("<!DOCTYPE html><html><body>Unicorn!</body></html>")), APIError::Kind::Http,
         QStringLiteral("GitHub returned HTTP 500")},
        {APIError::http(500, QStringLiteral("\n  <HTML><head></head></HTML>")), APIError::Kind::Http,
         QStringLiteral("GitHub returned HTTP 500")},
        {APIError::http(501, QStringLiteral("<!doctype html>")), APIError::Kind::Http,
         QStringLiteral("GitHub returned HTTP 501")},
        {APIError::http(500, QStringLiteral("<p>Unicorn!</p>"), "text/html; charset=utf-8"), APIError::Kind::Http,
         QStringLiteral("GitHub returned HTTP 500")},
        {APIError::http(500, QStringLiteral("<p>Unicorn!</p>"), "Text/HTML"), APIError::Kind::Http,
         QStringLiteral("GitHub returned HTTP 500")},
        {APIError::http(500, QStringLiteral("<p>Unicorn!</p>"), "text/plain"), APIError::Kind::Http,
         QStringLiteral("GitHub returned HTTP 500: <p>Unicorn!</p>")},
        {APIError::http(422, QStringLiteral("{\"message\":\"<html> is not a label\"}")), APIError::Kind::Http,
         QStringLiteral("GitHub returned HTTP 422: <html> is not a label")},
        {APIError::http(0, QStringLiteral("odd")), APIError::Kind::Http, QStringLiteral("GitHub returned HTTP 0: odd")},
        {APIError::network(QStringLiteral("Connection refused")), APIError::Kind::Network,
         QStringLiteral("Network error: Connection refused")},
        {APIError::graphQL({QStringLiteral("first"), QStringLiteral("second")}), APIError::Kind::GraphQL,
         QStringLiteral("first\nsecond")},
        {APIError::graphQL({}), APIError::Kind::GraphQL,
         QStringLiteral("GitHub answered without data and without saying why.")},
        {APIError::timedOut(), APIError::Kind::TimedOut, QStringLiteral("GitHub did not answer within 60 seconds.")},
        {APIError::decoding(QStringLiteral("data.viewer.login: missing")), APIError::Kind::Decoding,
         QStringLiteral("Could not read GitHub's response: data.viewer.login: missing")},
        {APIError::unauthorized(), APIError::Kind::Unauthorized,
         QStringLiteral("Your GitHub session has expired. Sign in again.")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.error.kind(), c.kind) << c.text.toStdString();
        EXPECT_EQ(c.error.errorDescription(), c.text);
        EXPECT_EQ(c.error.message(), c.text);
        // what() is a C string, so it needs EXPECT_STREQ; EXPECT_EQ would compare the two
        // pointers. The temporary from toUtf8() lives until the comparison has returned.
        EXPECT_STREQ(c.error.what(), c.text.toUtf8().constData());
    }
}

TEST(APIErrorText, ALongBodyShowsItsFirstThreeHundredCharacters)
{
    // 299 times "a" and one "b" make exactly 300 characters. The closing "b" proves that the 300th
    // character survives the cut: a limit that was one too short would lose it.
    const QString head = QString(299, u'a') + u'b';
    // One character that comes on top of the limit, so a body cut at full length is shown as 301
    // characters.
    const QString ellipsis(QChar(0x2026));
    // Trimming comes before measuring: three blanks, 300 characters and three more blanks still
    // fit without an ellipsis. White space left at the cut goes too: 299 letters and two blanks
    // are cut to 300, which ends in a blank, and 299 remain. The emoji takes two UTF-16 units, the
    // 300th and 301st, so a plain cut would leave half a surrogate pair; the whole emoji is
    // dropped and again 299 letters remain.
    const struct
    {
        const char *why;
        QString body;
        QString shown;
    } cases[] = {
        {"exactly 300", head, head},
        {"one more", head + u'c', head + ellipsis},
        {"far more", head + QString(5000, u'z'), head + ellipsis},
        {"trimmed before it is measured", QStringLiteral("   ") + head + QStringLiteral("  \n"), head},
        {"no white space before the ellipsis", QString(299, u'a') + QStringLiteral("  tail"), QString(299, u'a') + ellipsis},
        {"a JSON message is cut too",
         QStringLiteral("{\"message\":\"") + head + QStringLiteral("ccc\"}"), head + ellipsis},
        {"never half a character", QString(299, u'a') + QStringLiteral("\U0001F984 more"),
         QString(299, u'a') + ellipsis},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(replytext::shownBody(c.body), c.shown);
        // Both clients say it alike.
        const APIError error = APIError::http(404, c.body);
        // The prefix with the status does not count towards the 300 characters; the limit holds
        // for the body's part alone.
        EXPECT_EQ(error.message(), QStringLiteral("GitHub returned HTTP 404: ") + c.shown);
        EXPECT_EQ(error.body(), c.body) << "the payload keeps the whole body";
        const AuthError authError = AuthError::http(404, c.body);
        EXPECT_EQ(authError.message(), error.message());
        EXPECT_EQ(authError.payload(), c.body);
    }
}

TEST(APIErrorText, KeepsItsPayload)
{
    const APIError http = APIError::http(504, QStringLiteral("gateway"));
    EXPECT_EQ(http.status(), 504);
    EXPECT_EQ(http.body(), QStringLiteral("gateway"));
    EXPECT_TRUE(http.isGatewayFailure());
    // 500 and 505 are server errors as well, so the predicate cannot be a plain test for the 5xx
    // range.
    EXPECT_FALSE(APIError::http(500, {}).isGatewayFailure());
    EXPECT_FALSE(APIError::http(505, {}).isGatewayFailure());
    EXPECT_FALSE(APIError::unauthorized().isGatewayFailure());

    // The extra parentheses around the braced list keep its commas from splitting the macro's
    // arguments. The same is done for braced values in the tests below.
    EXPECT_EQ(APIError::graphQL({QStringLiteral("a"), QStringLiteral("b")}).messages(),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(APIError::network(QStringLiteral("reset")).detail(), QStringLiteral("reset"));
    EXPECT_EQ(APIError::decoding(QStringLiteral("why")).detail(), QStringLiteral("why"));

    // Cancellation is never an APIError.
    const bool cancellationIsApiError = std::is_base_of_v<APIError, CancelledError>;
    // The trait is stored in a variable first because the comma between its template arguments
    // would split the macro's argument. The rule matters to callers: if CancelledError derived
    // from APIError, a handler for APIError would swallow a cancellation.
    EXPECT_FALSE(cancellationIsApiError);
}

TEST(RateLimitReading, FromHeaders)
{
    struct Case
    {
        // An empty optional stands for a header that was not sent, while "" is a header that was
        // sent without a value. Both must lead to no reading at all, never to a zero.
        std::optional<QByteArray> remaining, limit, reset;
        std::optional<RateLimit> expected;
    };
    const std::optional<QByteArray> none;
    // The columns are remaining, limit and reset, but RateLimit starts with the cost, which is 1
    // for a reading from headers. The two counts are strict 64-bit integers: a sign is accepted,
    // while blanks, a decimal point, a thousands comma or 9223372036854775808, one above the
    // maximum, are refused. The reset is read as a decimal number of seconds, so "1.5" gives 1500
    // ms and "1.7e9" gives 1700000000 s, but "nan", "inf" and hexadecimal are refused. One bad
    // header discards the whole reading.
    const Case cases[] = {
        {"4999", "5000", "1712345678", RateLimit{1, 4999, 5000, utc(1712345678)}},
        {"+12", "-3", "0", RateLimit{1, 12, -3, utc(0)}},
        {"0", "60", "1712345678", RateLimit{1, 0, 60, utc(1712345678)}},
        {"9223372036854775807", "-9223372036854775808", "1.5",
         RateLimit{1, std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min(),
                   QDateTime::fromMSecsSinceEpoch(1500, Qt::UTC)}},
        {"1", "2", "1.7e9", RateLimit{1, 1, 2, utc(1700000000)}},
        // A header that is missing...
        {none, "5000", "1712345678", std::nullopt},
        {"1", none, "1712345678", std::nullopt},
        {"1", "5000", none, std::nullopt},
        // ...or that does not parse.
        {"abc", "5000", "1712345678", std::nullopt},
        {"", "5000", "1712345678", std::nullopt},
        {" 1", "5000", "1712345678", std::nullopt},
        {"1 ", "5000", "1712345678", std::nullopt},
        {"1.0", "5000", "1712345678", std::nullopt},
        {"+", "5000", "1712345678", std::nullopt},
        {"9223372036854775808", "5000", "1712345678", std::nullopt},
        {"1", "5,000", "1712345678", std::nullopt},
        {"1", "5000", " 1712345678", std::nullopt},
        {"1", "5000", "soon", std::nullopt},
        {"1", "5000", "1712345678s", std::nullopt},
        {"1", "5000", "nan", std::nullopt},
        {"1", "5000", "inf", std::nullopt},
        {"1", "5000", "0x10", std::nullopt},
        {"1", "5000", "Wed, 21 Oct 2015 07:28:00 GMT", std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<RateLimit> reading = RateLimit::fromHeaders(c.remaining, c.limit, c.reset);
        EXPECT_EQ(reading, c.expected) << c.remaining.value_or("<none>").toStdString() << " / "
                                       << c.limit.value_or("<none>").toStdString() << " / "
                                       << c.reset.value_or("<none>").toStdString();
    }
}

TEST(RateLimitReading, FromJsonNeedsAllFourKeys)
{
    // Here the cost comes from the reply, 3 in this text, and is not the fixed 1 of a reading from
    // headers.
    const RateLimit reading = json::decode<RateLimit>(
        R"({"cost":3,"remaining":4990,"limit":5000,"resetAt":"2024-03-01T10:00:00Z"})");
    EXPECT_EQ(reading, (RateLimit{3, 4990, 5000, QDateTime(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC)}));
    // This text lacks resetAt and the next one lacks limit; neither is filled with a default.
    EXPECT_THROW(json::decode<RateLimit>(R"({"cost":3,"remaining":4990,"limit":5000})"), json::DecodeError);
    EXPECT_THROW(json::decode<RateLimit>(R"({"cost":3,"remaining":4990,"resetAt":"2024-03-01T10:00:00Z"})"),
                 json::DecodeError);
    // Dates are whole seconds: a fraction is another form.
    EXPECT_THROW(json::decode<RateLimit>(
                     R"({"cost":3,"remaining":4990,"limit":5000,"resetAt":"2024-03-01T10:00:00.5Z"})"),
                 json::DecodeError);

    // Readings that differ only in when they reset differ.
    RateLimit later = reading;
    // Only resetAt changes, by the smallest step the JSON form can express. If equality skipped
    // that field, the comparisons of whole readings in these tests would pass with a wrong reset
    // time.
    later.resetAt = later.resetAt.addSecs(1);
    EXPECT_NE(reading, later);
}

TEST(ConnectionShapes, DecodeWithTheirRules)
{
    // hasNextPage is the one key that must be there. An endCursor that is null and one that is
    // absent both decode to no cursor, even when hasNextPage is true.
    EXPECT_EQ(json::decode<PageInfo>(R"({"hasNextPage":true,"endCursor":null})"), (PageInfo{true, std::nullopt}));
    EXPECT_EQ(json::decode<PageInfo>(R"({"hasNextPage":false,"endCursor":"Y3Vy"})"),
              (PageInfo{false, QStringLiteral("Y3Vy")}));
    EXPECT_EQ(json::decode<PageInfo>(R"({"hasNextPage":true})"), (PageInfo{true, std::nullopt}));
    // EXPECT_THROW would not give access to the message, which has to name the key and what is
    // wrong with it. ADD_FAILURE covers the path on which nothing is thrown; without it the test
    // would pass silently there.
    try {
        json::decode<PageInfo>(R"({"endCursor":"x"})");
        ADD_FAILURE() << "a page info without hasNextPage decoded";
    } catch (const json::DecodeError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("hasNextPage: missing"));
    }

    // The edges key is unknown to the type and is ignored. Counts that the reply leaves out stay
    // empty instead of becoming 0, so "not asked for" can be told from "none found".
    const auto plain = json::decode<PagedConnection<Node>>(
        R"({"pageInfo":{"hasNextPage":false,"endCursor":null},"nodes":[{"id":1},{"id":2}],"edges":[]})");
    EXPECT_EQ(plain.nodes, (QList<Node>{{1}, {2}}));
    EXPECT_EQ(plain.totalCount, std::nullopt);
    EXPECT_EQ(plain.issueCount, std::nullopt);

    // The counts are taken as sent and are not derived from the page: this one has no nodes and
    // still reports 2500.
    const auto counted = json::decode<PagedConnection<Node>>(
        R"({"pageInfo":{"hasNextPage":true,"endCursor":"c"},"nodes":[],"totalCount":2500,"issueCount":7})");
    EXPECT_EQ(counted.totalCount, 2500);
    EXPECT_EQ(counted.issueCount, 7);

    // A paged connection needs both keys: the first text has no nodes, the second no pageInfo.
    EXPECT_THROW(json::decode<PagedConnection<Node>>(R"({"pageInfo":{"hasNextPage":false}})"), json::DecodeError);
    EXPECT_THROW(json::decode<PagedConnection<Node>>(R"({"nodes":[]})"), json::DecodeError);

    // The unpaged shape requires nodes only, so it decodes without a pageInfo; a totalCount alone
    // is not enough.
    EXPECT_EQ(json::decode<Connection<Node>>(R"({"nodes":[{"id":5}],"totalCount":1})").nodes, (QList<Node>{{5}}));
    EXPECT_THROW(json::decode<Connection<Node>>(R"({"totalCount":1})"), json::DecodeError);
}

TEST(RateLimitBlock, GoesAfterTheFirstBraceOfQueriesOnly)
{
    const QString block = QStringLiteral(" rateLimit { cost remaining limit resetAt } ");
    // Pins the text with the blank at each end, which an edit could easily drop. As the query's
    // own blank after the brace is kept too, the result has two blanks between the block and
    // "viewer".
    ASSERT_EQ(block.size(), 44);
    struct Case
    {
        QString query;
        QString sent;
    };
    // In the second row the variables stand in parentheses, so the first brace is still the one
    // that opens the selection. A text without a brace, such as "query" or an empty one, comes
    // back unchanged. The word "mutation" inside a selection does not make the text a mutation.
    const Case cases[] = {
        {QStringLiteral("query { viewer { login } }"), QStringLiteral("query {") + block + QStringLiteral(" viewer { login } }")},
        {QStringLiteral("query($login: String!) { organization(login: $login) { name } }"),
         QStringLiteral("query($login: String!) {") + block + QStringLiteral(" organization(login: $login) { name } }")},
        {QStringLiteral("{ viewer { login } }"), QStringLiteral("{") + block + QStringLiteral(" viewer { login } }")},
        // Only a lower-case "mutation" at the start, after any blanks and line breaks, is one.
        {QStringLiteral("mutation { addStar(input: {starrableId: \"1\"}) { clientMutationId } }"),
         QStringLiteral("mutation { addStar(input: {starrableId: \"1\"}) { clientMutationId } }")},
        {QStringLiteral(" \n\t mutation M { a }\n"), QStringLiteral(" \n\t mutation M { a }\n")},
        {QStringLiteral("Mutation { a }"), QStringLiteral("Mutation {") + block + QStringLiteral(" a }")},
        {QStringLiteral("query { mutation }"), QStringLiteral("query {") + block + QStringLiteral(" mutation }")},
        {QStringLiteral("query"), QStringLiteral("query")},
        {QString(), QString()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(GitHubAPI::addingRateLimit(c.query), c.sent);
    }
    // No blank is needed between the word and its brace. The next line shows that a comment at the
    // start is not skipped: the text then begins with "#", so it is no mutation.
    EXPECT_TRUE(GitHubAPI::isMutation(QStringLiteral("\r\n  mutation{a}")));
    EXPECT_FALSE(GitHubAPI::isMutation(QStringLiteral("# mutation\nquery { a }")));
}

TEST(GrantedScopes, ReadFromTheHeader)
{
    struct Case
    {
        QByteArray header;
        QSet<QString> scopes;
    };
    // The header is split at commas, each piece is trimmed of blanks and tabs, and empty pieces
    // are dropped: "repo,,read:user" gives two scopes. An empty header gives an empty set, not a
    // set with one empty name.
    const Case cases[] = {
        {"repo, read:org", {QStringLiteral("repo"), QStringLiteral("read:org")}},
        {"", {}},
        {"repo, repo,repo", {QStringLiteral("repo")}},
        {"\trepo\t ,  project ", {QStringLiteral("repo"), QStringLiteral("project")}},
        {"repo,,read:user", {QStringLiteral("repo"), QStringLiteral("read:user")}},
        {"read:user", {QStringLiteral("read:user")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GitHubAPI::parseScopes(c.header), c.scopes) << c.header.toStdString();
}

TEST(GatewayRetry, WaitsTwoThenFourSeconds)
{
    // The argument counts from 0, so 0 stands for the first wait and 1 for the second, which is
    // twice as long.
    EXPECT_EQ(GitHubAPI::gatewayRetryWait(0), std::chrono::seconds(2));
    EXPECT_EQ(GitHubAPI::gatewayRetryWait(1), std::chrono::seconds(4));
}

TEST(GitHubHosts, DefaultsSettingsAndEnvironment)
{
    // These guards keep the environment of the machine that runs the tests out of the
    // expectations. They need names: an unnamed temporary would be destroyed at once and put the
    // old value back before the first check.
    const ScopedEnvironment noApi("DOVRIN_GITHUB_API_URL", QByteArray());
    const ScopedEnvironment noWeb("DOVRIN_GITHUB_WEB_URL", QByteArray());
    const ScopedEnvironment noClient("DOVRIN_GITHUB_CLIENT_ID", QByteArray());
    Preferences preferences;

    EXPECT_EQ(github::apiUrl(preferences), QUrl(QStringLiteral("https://api.github.com/")));
    EXPECT_EQ(github::graphQLEndpoint(github::apiUrl(preferences).value()), QUrl(QStringLiteral("https://api.github.com/graphql")));
    EXPECT_EQ(github::webUrl(preferences), QUrl(QStringLiteral("https://github.com")));
    EXPECT_EQ(github::webUrl(preferences, QStringLiteral("login/device/code")), QUrl(QStringLiteral("https://github.com/login/device/code")));
    // The client id has no built-in default; it stays empty until a setting or the environment
    // names one.
    EXPECT_EQ(github::clientId(preferences), QString());

    // An Enterprise server, from the settings; its GraphQL lives beside its REST root.
    preferences.setValue(github::apiUrlSetting, QStringLiteral("https://ghe.example.com/api/v3"));
    preferences.setValue(github::webUrlSetting, QStringLiteral("https://ghe.example.com/"));
    preferences.setValue(github::clientIdSetting, QStringLiteral(" Iv1.settings "));
    EXPECT_EQ(github::apiUrl(preferences), QUrl(QStringLiteral("https://ghe.example.com/api/v3/")));
    // "/api/v3/" turns into "/api/graphql", while the bare root of api.github.com turns into
    // "/graphql".
    EXPECT_EQ(github::graphQLEndpoint(github::apiUrl(preferences).value()), QUrl(QStringLiteral("https://ghe.example.com/api/graphql")));
    EXPECT_EQ(github::webUrl(preferences), QUrl(QStringLiteral("https://ghe.example.com")));
    // A path may come with or without its leading slash; the result has exactly one slash after
    // the host either way.
    EXPECT_EQ(github::webUrl(preferences, QStringLiteral("/login/device")), QUrl(QStringLiteral("https://ghe.example.com/login/device")));
    EXPECT_EQ(github::clientId(preferences), QStringLiteral("Iv1.settings"));
    EXPECT_EQ(github::apiUrlWithoutSettings(), QUrl(QStringLiteral("https://api.github.com/")))
        << "a client made without the settings does not see them";

    {
        // The environment wins, and is read on every call.
        const ScopedEnvironment api("DOVRIN_GITHUB_API_URL", "http://127.0.0.1:4000");
        const ScopedEnvironment web("DOVRIN_GITHUB_WEB_URL", "http://127.0.0.1:4000/");
        const ScopedEnvironment client("DOVRIN_GITHUB_CLIENT_ID", "Iv1.environment");
        // The Enterprise addresses are still stored in the preferences at this point, so these
        // results can only come from the environment.
        EXPECT_EQ(github::apiUrl(preferences), QUrl(QStringLiteral("http://127.0.0.1:4000/")));
        EXPECT_EQ(github::graphQLEndpoint(github::apiUrl(preferences).value()), QUrl(QStringLiteral("http://127.0.0.1:4000/graphql")));
        EXPECT_EQ(github::webUrl(preferences), QUrl(QStringLiteral("http://127.0.0.1:4000")));
        EXPECT_EQ(github::clientId(preferences), QStringLiteral("Iv1.environment"));
        EXPECT_EQ(github::apiUrlWithoutSettings(), QUrl(QStringLiteral("http://127.0.0.1:4000/")));
    }
    {
        // Something that is no web address is never used. For the API nothing stands in for it:
        // the token was meant for the address named, and goes nowhere else. Links fall back.
        const ScopedEnvironment api("DOVRIN_GITHUB_API_URL", "ftp://example.com/");
        const ScopedEnvironment web("DOVRIN_GITHUB_WEB_URL", "not a url");
        EXPECT_EQ(github::apiUrl(preferences), std::nullopt);
        EXPECT_EQ(github::apiUrlWithoutSettings(), std::nullopt);
        // The fallback goes to the next source, the stored setting, and not straight to
        // github.com.
        EXPECT_EQ(github::webUrl(preferences), QUrl(QStringLiteral("https://ghe.example.com")));
        const std::optional<github::RefusedApiAddress> refused = github::refusedApiAddress(preferences);
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->address, QStringLiteral("ftp://example.com/"));
        EXPECT_TRUE(refused->reason.contains(QStringLiteral("DOVRIN_GITHUB_API_URL"))) << refused->reason.toStdString();
        EXPECT_TRUE(github::refusedAddressMessage(preferences).has_value()) << "nor is signing in through it";
    }
    preferences.setValue(github::apiUrlSetting, QStringLiteral("javascript:alert(1)"));
    EXPECT_EQ(github::apiUrl(preferences), std::nullopt);
    ASSERT_TRUE(github::refusedApiAddress(preferences).has_value());
    // The reason names the place where the address was set, so that the user knows what to change:
    // the settings page here, the variable's name in the block above.
    EXPECT_TRUE(github::refusedApiAddress(preferences)->reason.contains(QStringLiteral("Settings › Server")));
    preferences.remove(github::apiUrlSetting);
    EXPECT_EQ(github::apiUrl(preferences), QUrl(QStringLiteral("https://api.github.com/")))
        << "only an address left empty means github.com";
    EXPECT_EQ(github::refusedApiAddress(preferences), std::nullopt);
}

TEST(GitHubHosts, ATokensServerIsItsSchemeHostAndPort)
{
    struct Case
    {
        const char *root;
        const char *host;
        const char *shown;
    };
    // The middle column is the normal form: lower-case host, port spelled out even when it is the
    // scheme's default (443 or 80), no path. The display form drops the scheme and a default port
    // but keeps 8443 or 4000, and keeps the brackets that separate an IPv6 address from its port.
    const Case cases[] = {
        {"https://api.github.com/", "https://api.github.com:443", "api.github.com"},
        {"https://GHE.example.com/api/v3/", "https://ghe.example.com:443", "ghe.example.com"},
        {"https://ghe.example.com:8443/api/v3/", "https://ghe.example.com:8443", "ghe.example.com:8443"},
        {"http://127.0.0.1:4000/", "http://127.0.0.1:4000", "127.0.0.1:4000"},
        {"http://localhost/", "http://localhost:80", "localhost"},
        {"http://[::1]:4000/", "http://[::1]:4000", "[::1]:4000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.root);
        const QString host = github::tokenHost(QUrl(QString::fromLatin1(c.root)));
        EXPECT_EQ(host, QString::fromLatin1(c.host));
        EXPECT_EQ(github::tokenHostForDisplay(host), QString::fromLatin1(c.shown));
    }
    EXPECT_EQ(github::tokenHost(QUrl(QStringLiteral("https://ghe.example.com/api/v3/"))),
              github::tokenHost(QUrl(QStringLiteral("https://ghe.example.com/api/graphql"))))
        << "one server, whatever the path";
}

TEST(GitHubHosts, ALoginsPictureAsksForItsSizeInTheQueryNotThePath)
{
    // The environment wins over the settings, so a variable left set would override the address
    // that each row stores.
    const ScopedEnvironment noWeb("DOVRIN_GITHUB_WEB_URL", QByteArray());
    Preferences preferences;
    struct Case
    {
        const char *web;
        QString login;
        std::optional<QString> picture;
    };
    // A null web address means that nothing is stored, which leads to github.com. A path in the
    // web root is kept, as in "/gh/cy.png". A login that is empty or contains slashes gives no
    // address, so it cannot lead to another path on the server.
    const Case cases[] = {
        {nullptr, QStringLiteral("ana"), QStringLiteral("https://github.com/ana.png?size=64")},
        {"https://ghe.example.com/", QStringLiteral("Bo-K"), QStringLiteral("https://ghe.example.com/Bo-K.png?size=64")},
        {"http://127.0.0.1:4000/gh", QStringLiteral("cy"), QStringLiteral("http://127.0.0.1:4000/gh/cy.png?size=64")},
        {nullptr, QString(), std::nullopt},
        {nullptr, QStringLiteral("a/../b"), std::nullopt},
    };
    for (const Case &c : cases) {
        // The preferences outlive each pass, so a row without an address has to remove the one
        // stored by the row before.
        if (c.web)
            preferences.setValue(github::webUrlSetting, QString::fromUtf8(c.web));
        else
            preferences.remove(github::webUrlSetting);
        const std::optional<QUrl> url = github::loginAvatarUrl(preferences, c.login);
        // Presence is compared first, with an assertion that ends the test. Past the check below,
        // both optionals are known to hold a value and can be dereferenced.
        ASSERT_EQ(url.has_value(), c.picture.has_value()) << c.login.toStdString();
        if (!url)
            continue;
        EXPECT_EQ(url->toString(QUrl::FullyEncoded), *c.picture);
        // If "?size=64" were appended to the path, QUrl would encode the question mark as %3F and
        // the query would be empty. Checking query and path separately tells the two apart.
        EXPECT_EQ(url->query(), QStringLiteral("size=64"));
        EXPECT_TRUE(url->path().endsWith(c.login + QStringLiteral(".png"))) << url->path().toStdString();
    }
}

TEST(GitHubHosts, PlainHttpIsUsedOnlyForThisComputer)
{
    const ScopedEnvironment noApi("DOVRIN_GITHUB_API_URL", QByteArray());
    const ScopedEnvironment noWeb("DOVRIN_GITHUB_WEB_URL", QByteArray());
    Preferences preferences;
    struct Case
    {
        const char *address;
        bool carriesToken;
    };
    const Case cases[] = {
        {"https://ghe.example.com/api/v3/", true},
        {"http://127.0.0.1:4000/", true},
        {"http://localhost:4000/", true},
        {"http://LOCALHOST/", true},
        {"http://[::1]:4000/", true},
        {"http://ghe.example.com/api/v3/", false},
        {"http://10.0.0.7/", false},
        {"http://127.0.0.2:4000/", false},
        {"http://localhost.example.com/", false},
        {"http://[::2]/", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        const QUrl url(QString::fromLatin1(c.address));
        EXPECT_EQ(github::carriesTokenSafely(url), c.carriesToken);
        for (const char *variable : {"DOVRIN_GITHUB_API_URL", "DOVRIN_GITHUB_WEB_URL"}) {
            SCOPED_TRACE(variable);
            // The guard lasts for one pass, so only one of the two variables is set at a time and
            // the other address keeps its default.
            const ScopedEnvironment configured(variable, QByteArray(c.address));
            // An address that would carry the token in clear is never used, and nothing stands in
            // for it as the API address; signing in is refused with a sentence naming it.
            if (c.carriesToken) {
                // This message covers the API and the web address alike, while refusedApiAddress()
                // reports on the API address only.
                EXPECT_EQ(github::refusedAddressMessage(preferences), std::nullopt);
                EXPECT_EQ(github::refusedApiAddress(preferences), std::nullopt);
            } else {
                // The conversion to QByteArray makes this a comparison of text; two const char
                // pointers would be compared by address.
                if (QByteArray(variable) == "DOVRIN_GITHUB_API_URL") {
                    EXPECT_EQ(github::apiUrl(preferences), std::nullopt);
                    ASSERT_TRUE(github::refusedApiAddress(preferences).has_value());
                    EXPECT_EQ(github::refusedApiAddress(preferences)->address, url.toString());
                } else {
                    // A refused web address does not touch the API address, which stays at its
                    // default.
                    EXPECT_EQ(github::apiUrl(preferences), QUrl(QStringLiteral("https://api.github.com/")));
                }
                EXPECT_EQ(github::webUrl(preferences), QUrl(QStringLiteral("https://github.com")));
                const std::optional<QString> refusal = github::refusedAddressMessage(preferences);
                ASSERT_TRUE(refusal.has_value());
                EXPECT_TRUE(refusal->contains(url.toString())) << refusal->toStdString();
                // The refused addresses all start with "http:" and contain no "https" themselves,
                // so the word must come from the sentence around them.
                EXPECT_TRUE(refusal->contains(QStringLiteral("https"))) << refusal->toStdString();
            }
        }
    }

    // The same goes for a stored setting; the environment's https address wins over it.
    preferences.setValue(github::apiUrlSetting, QStringLiteral("http://ghe.example.com/api/v3/"));
    EXPECT_TRUE(github::refusedAddressMessage(preferences).has_value());
    EXPECT_EQ(github::apiUrl(preferences), std::nullopt);
    {
        const ScopedEnvironment api("DOVRIN_GITHUB_API_URL", "https://ghe.example.com/api/v3/");
        // The refused setting is still stored here. Only the address that would be used is judged,
        // so a good one in the environment silences the complaint.
        EXPECT_EQ(github::refusedAddressMessage(preferences), std::nullopt);
    }
    preferences.remove(github::apiUrlSetting);
    EXPECT_EQ(github::refusedAddressMessage(preferences), std::nullopt);
}

TEST(SyncRunCost, GoesToTheFirstStepWithTheIdOrToTheOverhead)
{
    SyncRun run(SyncRun::Kind::Workload);
    run.addStep(QStringLiteral("members"), QStringLiteral("Members"));
    run.addStep(QStringLiteral("repos"), QStringLiteral("Repositories"), QStringLiteral("last 30 days"));
    // Repeats the id of the first step on purpose, to show which of the two receives a cost.
    run.addStep(QStringLiteral("members"), QStringLiteral("Members again"));
    int stepSignals = 0;
    int overheadSignals = 0;
    // Connected after the steps were added, so that the counters see nothing but the effect of
    // addCost().
    QObject::connect(&run, &SyncRun::stepsChanged, [&] { ++stepSignals; });
    QObject::connect(&run, &SyncRun::overheadCostChanged, [&] { ++overheadSignals; });

    run.addCost(5, QStringLiteral("members"));
    run.addCost(2, QStringLiteral("repos"));
    // No step has this id, so the 3 goes to the overhead, as does the 4 with the empty id: 3 + 4 =
    // 7. With 5 and 2 on the steps the total is 14. The cost of 0 changes nothing and sends no
    // signal, which leaves two signals of each sort.
    run.addCost(3, QStringLiteral("nobody"));
    run.addCost(4, QString());
    run.addCost(0, QString());

    EXPECT_EQ(run.steps().at(0).cost, 5);
    EXPECT_EQ(run.steps().at(1).cost, 2);
    EXPECT_EQ(run.steps().at(2).cost, 0);
    EXPECT_EQ(run.overheadCost(), 7);
    EXPECT_EQ(run.totalCost(), 14);
    EXPECT_EQ(stepSignals, 2);
    EXPECT_EQ(overheadSignals, 2);

    EXPECT_EQ(run.steps().at(1).detail, QStringLiteral("last 30 days"));
    EXPECT_EQ(run.steps().at(1).state, SyncStep::State::pending());
    EXPECT_EQ(run.kind(), SyncRun::Kind::Workload);
    EXPECT_FALSE(run.id().isNull());
    // Two runs of the same kind still get different ids, so an id identifies one run and not its
    // kind.
    EXPECT_NE(run.id(), SyncRun(SyncRun::Kind::Workload).id());
}

TEST(SyncRunKind, TitlesInDisplayOrder)
{
    QStringList titles;
    for (const SyncRun::Kind kind : SyncRun::allKinds())
        titles.push_back(SyncRun::title(kind));
    // The order is part of what is checked, because both sides are lists. A new kind has to be
    // added here at the place where it is displayed.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Workload"), QStringLiteral("Metrics"), QStringLiteral("Work log"),
                                   QStringLiteral("Issues"), QStringLiteral("Issue text"), QStringLiteral("Project"),
                                   QStringLiteral("Actions")}));
    // The way back from a title needs the exact text, letter case included; anything else gives no
    // kind instead of a default one.
    EXPECT_EQ(SyncRun::kindFromTitle(QStringLiteral("Work log")), SyncRun::Kind::WorkLog);
    EXPECT_EQ(SyncRun::kindFromTitle(QStringLiteral("work log")), std::nullopt);
}
