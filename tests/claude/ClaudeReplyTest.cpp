// Reading JSON out of Claude's replies: the fenced block, the whole reply and the bracket span, tried
// in that order, the first that decodes winning.
#include "claude/ClaudeReply.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Decodes an object with a string "title"; anything else gives none.
std::optional<QString> titleOf(const QJsonDocument &json)
{
    if (!json.isObject() || !json.object().value(QStringLiteral("title")).isString())
        return std::nullopt;
    return json.object().value(QStringLiteral("title")).toString();
}

// Decodes an array of any length.
std::optional<qsizetype> lengthOf(const QJsonDocument &json)
{
    if (!json.isArray())
        return std::nullopt;
    return json.array().size();
}

TEST(ClaudeReplyTest, TheFirstReadingThatDecodesGivesTheValue)
{
    struct Case
    {
        const char *name;
        const char *reply;
        const char *title; // nullptr: nothing decodes
    };
    const Case cases[] = {
        {"bare object", R"({"title": "A"})", "A"},
        {"fenced with prose around", "Here it is:\n```json\n{\"title\": \"B\"}\n```\nThat's all.", "B"},
        {"two fences: the last one", "```json\n{\"title\": \"first\"}\n```\n```json\n{\"title\": \"second\"}\n```", "second"},
        // The last fence is tried first and fails; the span then runs from the first block's brace to
        // the last one's and fails too.
        {"two fences, the last broken", "```json\n{\"title\": \"first\"}\n```\n```json\n{\"title\": 3}\n```", nullptr},
        {"JSON in capitals is no fence", "```JSON\n{\"title\": \"C\"}\n```", "C"},
        {"a fence never closed", "Sure.\n```json\n{\"title\": \"D\"}", "D"},
        {"a stray bracket before the object", "Pick [one]: {\"title\": \"E\"}", nullptr},
        {"prose only", "I couldn't do that.", nullptr},
        {"empty", "", nullptr},
        {"the wrong type in a field", R"({"title": 7})", nullptr},
    };
    for (const Case &c : cases) {
        const std::optional<QString> title = claude::decodeReply(QString::fromUtf8(c.reply), titleOf);
        if (c.title) {
            ASSERT_TRUE(title.has_value()) << c.name;
            EXPECT_EQ(*title, QString::fromUtf8(c.title)) << c.name;
        } else {
            EXPECT_FALSE(title.has_value()) << c.name << ": " << qPrintable(title.value_or(QString()));
        }
    }
}

TEST(ClaudeReplyTest, AListIsReadFromTheWholeReplyOrItsBracketsButNotFromALoneObject)
{
    EXPECT_EQ(claude::decodeReply(QStringLiteral("[1, 2, 3]"), lengthOf), 3);
    EXPECT_EQ(claude::decodeReply(QStringLiteral("These: [1, 2] and no more."), lengthOf), 2);
    EXPECT_EQ(claude::decodeReply(QStringLiteral("{\"title\": \"A\"}"), lengthOf), std::nullopt);
}

TEST(ClaudeReplyTest, CandidatesAreUntrimmedAndInOrder)
{
    const QStringList candidates = claude::replyCandidates(QStringLiteral("x ```json\n{}\n``` y"));
    ASSERT_EQ(candidates.size(), 3);
    EXPECT_EQ(candidates.at(0), QStringLiteral("\n{}\n"));
    EXPECT_EQ(candidates.at(1), QStringLiteral("x ```json\n{}\n``` y"));
    EXPECT_EQ(candidates.at(2), QStringLiteral("{}"));
    // A closing bracket before the first opening one gives no span.
    EXPECT_EQ(claude::replyCandidates(QStringLiteral("] then [")), QStringList{QStringLiteral("] then [")});
}

} // namespace
