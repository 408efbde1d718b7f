/*
 * Pins how a Viewer travels between JSON and C++. A missing or null optional field decodes to
 * none, a login that is missing, null or a number is refused with an error that carries its path,
 * and encoding writes the fields in a set order, leaving out those without a value. Equality and
 * hashing go by content, so the round trip and the set check can compare whole viewers. The tests
 * share one constant viewer with its three fields filled and copy it before changing anything.
 */
#include "github/Viewer.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

const Viewer fullViewer{ QStringLiteral("octocat"), QStringLiteral("The Octocat"),
                         QUrl(QStringLiteral("https://avatars.example/u/1?v=4")) };

TEST(Viewer, DecodesPresentAbsentAndNullFields)
{
    struct Case
    {
        const char *json;
        Viewer expected;
    };
    const Case cases[] = {
        { R"({"login":"octocat","name":"The Octocat","avatarUrl":"https://avatars.example/u/1?v=4"})",
          fullViewer },
        { R"({"login":"octocat"})", Viewer{ QStringLiteral("octocat"), std::nullopt, std::nullopt } },
        { R"({"login":"octocat","name":null,"avatarUrl":null})",
          Viewer{ QStringLiteral("octocat"), std::nullopt, std::nullopt } },
        { R"({"avatarUrl":"https://avatars.example/u/2","login":"hubot","name":""})",
          Viewer{ QStringLiteral("hubot"), QString(), QUrl(QStringLiteral("https://avatars.example/u/2")) } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(json::decode<Viewer>(c.json), c.expected) << c.json;
}

TEST(Viewer, NeedsALogin)
{
    for (const char *json : { R"({"name":"No Login"})", R"({"login":null})", R"({"login":7})" }) {
        try {
            json::decode<Viewer>(json);
            // Reached only when decode returns without throwing, which would otherwise let the
            // case pass in silence.
            ADD_FAILURE() << "decoded " << json;
        } catch (const json::DecodeError &error) {
            EXPECT_EQ(error.path(), QStringLiteral("login")) << json;
        }
    }
}

TEST(Viewer, EncodesFieldsInOrderLeavingOutNone)
{
    EXPECT_EQ(json::encode(fullViewer),
              QByteArray(R"({"login":"octocat","name":"The Octocat","avatarUrl":"https://avatars.example/u/1?v=4"})"));
    EXPECT_EQ(json::encode(Viewer{ QStringLiteral("hubot"), std::nullopt, std::nullopt }),
              QByteArray(R"({"login":"hubot"})"));
    EXPECT_EQ(json::decode<Viewer>(json::encode(fullViewer)), fullViewer);
}

TEST(Viewer, ComparesAndHashesByValue)
{
    Viewer unnamed = fullViewer;
    // A name of none and an empty name are different values, so of four insertions three remain:
    // the copy of fullViewer collapses into it.
    unnamed.name.reset();
    Viewer emptyName = fullViewer;
    emptyName.name = QString();

    const QSet<Viewer> set{ fullViewer, Viewer(fullViewer), unnamed, emptyName };
    EXPECT_EQ(set.size(), 3);
    EXPECT_NE(unnamed, emptyName);
    EXPECT_EQ(qHash(Viewer(fullViewer)), qHash(fullViewer));
}

TEST(Viewer, ProfileReplyHoldsTheViewer)
{
    const auto reply = json::decode<ViewerReply>(R"({"viewer":{"login":"octocat","name":null}})");
    EXPECT_EQ(reply.viewer, (Viewer{ QStringLiteral("octocat"), std::nullopt, std::nullopt }));
    EXPECT_THROW(json::decode<ViewerReply>(R"({"user":{"login":"octocat"}})"), json::DecodeError);
}

} // namespace
