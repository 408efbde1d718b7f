// The transcript summary as a value: its starting state, the running tool call, the review result
// and findings read from the last reply, and the JSON form a review result is kept in.
#include "sessions/SessionTranscript.h"

#include <gtest/gtest.h>

namespace {

using Event = SessionTranscript::Event;
using EventKind = SessionTranscript::EventKind;
using Finding = SessionTranscript::Finding;
using ReviewResult = SessionTranscript::ReviewResult;

// `failed` has three states: none while the call has no result, false once it ended well, true
// once it ended in an error.
Event tool(const char *id, std::optional<bool> failed)
{
    return Event{QString::fromUtf8(id), EventKind::tool(u"Bash"_qs), std::nullopt, u"npm test"_qs, failed};
}

// A reply has no `failed` value either, just like a running call, so a search for the running call
// has to look at the kind of event too.
Event reply(const char *text)
{
    return Event{u"r-0"_qs, EventKind::reply(), std::nullopt, QString::fromUtf8(text), std::nullopt};
}

SessionTranscript withReply(const QString &text)
{
    // Only the last reply is set and no event is added, since the review result and findings are
    // read from that text alone.
    SessionTranscript summary;
    summary.lastReply = text;
    return summary;
}

TEST(TranscriptSummary, StartsEmpty)
{
    const SessionTranscript summary;
    EXPECT_FALSE(summary.pendingToolEvent());
    EXPECT_FALSE(summary.reviewResultFromReply());
    EXPECT_TRUE(summary.reviewFindings().isEmpty());
    // The limit has a value before any model is known, so a share of the context can be worked out
    // from the start without dividing by zero.
    EXPECT_EQ(summary.contextLimit, 200000);
    EXPECT_EQ(summary.costUSD, 0);
    EXPECT_TRUE(summary.events.isEmpty());
}

TEST(TranscriptSummary, PendingToolIsOnlyTheNewestCall)
{
    SessionTranscript summary;
    // The reply after "B" does not end it: only a result does. The search passes over the reply
    // and finds "B" without one.
    summary.events = {tool("A", false), tool("B", std::nullopt), reply("looking")};
    ASSERT_TRUE(summary.pendingToolEvent());
    EXPECT_EQ(summary.pendingToolEvent()->id, u"B"_qs);

    // "A" has no result, but "B" is newer and has ended, so nothing is pending. The search stops
    // at the newest call and does not go on to older ones.
    summary.events = {tool("A", std::nullopt), tool("B", true)};
    EXPECT_FALSE(summary.pendingToolEvent());

    summary.events = {reply("only words")};
    EXPECT_FALSE(summary.pendingToolEvent());
}

TEST(TranscriptSummary, ReviewResultFromTheLastBlockOfTheReply)
{
    // Words before and after the block do no harm. An empty list of findings still makes a valid
    // result, and a missing verdict is left as none.
    const SessionTranscript summary = withReply(
        u"Looked through it.\n```json\n{\"summary\": \"Fine overall\", \"findings\": []}\n```\nThat's all."_qs);
    const auto result = summary.reviewResultFromReply();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->summary, u"Fine overall"_qs);
    EXPECT_FALSE(result->verdict);
    EXPECT_TRUE(result->findings.isEmpty());
    EXPECT_TRUE(summary.reviewFindings().isEmpty());
}

TEST(TranscriptSummary, OnlyTheLastBlockCounts)
{
    const QString valid = u"```json\n{\"summary\": \"first\", \"findings\": []}\n```\n"_qs;
    // The last block has a number as its summary and no findings, so it does not decode. The valid
    // block before it is not used in its place, as that could show an outdated review as the
    // current one.
    const SessionTranscript lastBroken = withReply(valid + u"```json\n{\"summary\": 3}\n```"_qs);
    EXPECT_FALSE(lastBroken.reviewResultFromReply());
    EXPECT_TRUE(lastBroken.reviewFindings().isEmpty());

    const SessionTranscript lastValid
        = withReply(u"```json\nnot json\n```\n"_qs + valid);
    ASSERT_TRUE(lastValid.reviewResultFromReply());
    EXPECT_EQ(lastValid.reviewResultFromReply()->summary, u"first"_qs);
}

TEST(TranscriptSummary, ABareListGivesFindingsButNoResult)
{
    // A list has no summary, so it cannot be a review result, but its entries are still read as
    // findings. The fields left out, severity and suggestion, become none.
    const SessionTranscript summary
        = withReply(u"Done.\n```json\n[{\"path\": \"repo/src/a.cpp\", \"line\": 12, \"comment\": \"Leaks.\"}]\n```"_qs);
    EXPECT_FALSE(summary.reviewResultFromReply());
    const QList<Finding> findings = summary.reviewFindings();
    ASSERT_EQ(findings.size(), 1);
    EXPECT_EQ(findings[0], (Finding{u"repo/src/a.cpp"_qs, 12, u"Leaks."_qs, std::nullopt, std::nullopt}));
}

TEST(TranscriptSummary, ResultFindingsComeFirst)
{
    // Here the block is an object, and the findings are taken from the result decoded from it. The
    // finding names no line, which is allowed.
    const SessionTranscript summary = withReply(
        u"```json\n{\"summary\": \"s\", \"verdict\": \"request_changes\", \"findings\": [{\"path\": \"a\", \"comment\": \"c\", \"severity\": \"nit\"}]}\n```"_qs);
    ASSERT_TRUE(summary.reviewResultFromReply());
    EXPECT_EQ(summary.reviewResultFromReply()->verdict, u"request_changes"_qs);
    ASSERT_EQ(summary.reviewFindings().size(), 1);
    EXPECT_EQ(summary.reviewFindings()[0].severity, u"nit"_qs);
}

TEST(TranscriptSummary, BlocksThatDoNotCount)
{
    struct Case
    {
        const char *why;
        QString reply;
    };
    // The first two cases fail on their content: a finding needs a comment, and a line must be a
    // number, so "1" in quotes is refused. The others never get that far, because the fence must
    // read "```json" exactly and be closed.
    const Case cases[] = {
        {"finding without a comment", u"```json\n[{\"path\": \"a\", \"line\": 1}]\n```"_qs},
        {"line as a string", u"```json\n[{\"path\": \"a\", \"line\": \"1\", \"comment\": \"c\"}]\n```"_qs},
        {"fence in capitals", u"```JSON\n[{\"path\": \"a\", \"comment\": \"c\"}]\n```"_qs},
        {"blank before json", u"``` json\n[{\"path\": \"a\", \"comment\": \"c\"}]\n```"_qs},
        {"no closing fence", u"```json\n[{\"path\": \"a\", \"comment\": \"c\"}]\n"_qs},
        {"no block", u"Looks good to me."_qs},
    };
    for (const Case &c : cases) {
        const SessionTranscript summary = withReply(c.reply);
        EXPECT_FALSE(summary.reviewResultFromReply()) << c.why;
        EXPECT_TRUE(summary.reviewFindings().isEmpty()) << c.why;
    }
}

TEST(TranscriptSummary, ReviewResultJsonForm)
{
    // One finding has all its fields and the other only those it must have, so both ways of
    // writing an optional field are covered.
    const ReviewResult result{u"Two problems"_qs,
                              u"comment"_qs,
                              {Finding{u"src/a.cpp"_qs, 3, u"Off by one."_qs, u"major"_qs, u"for (i = 0; i < n; ++i)"_qs},
                               Finding{u"README.md"_qs, std::nullopt, u"Typo."_qs, std::nullopt, std::nullopt}}};
    const QByteArray bytes = json::encode(result);
    // Keys come in a fixed order, and fields without a value are left out rather than written as
    // null. The raw strings need the "j" delimiter because the suggestion ends in a bracket
    // followed by a quote, which would close a plain one.
    EXPECT_EQ(bytes,
              R"j({"summary":"Two problems","verdict":"comment","findings":[{"path":"src/a.cpp","line":3,)j"
              R"j("comment":"Off by one.","severity":"major","suggestion":"for (i = 0; i < n; ++i)"},)j"
              R"j({"path":"README.md","comment":"Typo."}]})j");
    EXPECT_EQ(json::decode<ReviewResult>(bytes), result);
    // Values that compare equal must have equal hashes, or a hash container would not find a
    // result that had been stored and read back.
    EXPECT_EQ(qHash(result), qHash(json::decode<ReviewResult>(bytes)));

    // Unknown keys are passed over, null optionals are none, a missing summary or findings fails.
    const auto lenient = json::decode<ReviewResult>(
        R"({"summary":"s","verdict":null,"findings":[{"path":"p","comment":"c","line":null,"extra":1}],"more":true})");
    EXPECT_EQ(lenient, (ReviewResult{u"s"_qs, std::nullopt, {Finding{u"p"_qs, std::nullopt, u"c"_qs, {}, {}}}}));
    EXPECT_THROW(json::decode<ReviewResult>(R"({"findings":[]})"), json::DecodeError);
    EXPECT_THROW(json::decode<ReviewResult>(R"({"summary":"s"})"), json::DecodeError);
    // An optional field may be null or missing, but a value of the wrong type is an error and not
    // read as none.
    EXPECT_THROW(json::decode<ReviewResult>(R"({"summary":"s","findings":[],"verdict":1})"), json::DecodeError);
}

} // namespace
