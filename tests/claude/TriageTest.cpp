/*
 * Checks the steps between the board, the prompt and Claude's reply as plain functions, without
 * widgets or a running Claude. Going out, board fields, categories and issue blocks become one
 * prompt, whose wording is pinned by lengths and exact pieces. Coming back, a reply is searched
 * for JSON, its elements are decoded one by one, and the suggestions are matched to issues by
 * repository and number. Decoding forgives a bad element or value, but a reply without one usable
 * element gives no result at all, which callers can tell from a list.
 */
#include "claude/ClaudeReply.h"
#include "claude/Triage.h"

#include "support/QtPrinters.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace triage;

namespace {

IssueRecord issue(QString id, QString repo, qint64 number, QString title = QStringLiteral("Title"))
{
    IssueRecord record;
    record.id = std::move(id);
    record.repo = std::move(repo);
    record.number = number;
    record.title = std::move(title);
    return record;
}

// Runs the search for JSON with the simplest decoder, so the tests see which piece of the reply
// was chosen. An element that is no string would come out as an empty text, as
// QJsonValue::toString() gives for other types.
std::optional<QStringList> decodedList(const QString &reply)
{
    return claude::decodeReply(reply, [](const QJsonDocument &document) -> std::optional<QStringList> {
        if (!document.isArray())
            return std::nullopt;
        QStringList texts;
        for (const QJsonValue &value : document.array())
            texts.append(value.toString());
        return texts;
    });
}

} // namespace

TEST(ClaudeReplyDecoding, TriesTheLastJsonFenceThenTheWholeReplyThenTheOutermostBrackets)
{
    // Both fences hold a valid list, so only the order of the search decides: the last one wins.
    EXPECT_EQ(decodedList(QStringLiteral("```json\n[\"first\"]\n```\nand\n```json\n[\"last\"]\n```")),
              QStringList{QStringLiteral("last")});
    EXPECT_EQ(decodedList(QStringLiteral("[\"whole\"]")), QStringList{QStringLiteral("whole")});
    EXPECT_EQ(decodedList(QStringLiteral("Here you go: [\"inside\"] hope it helps")), QStringList{QStringLiteral("inside")});
    // A last fence that is no JSON falls back to the outermost brackets.
    EXPECT_EQ(decodedList(QStringLiteral("[\"a\"]\n```json\nnot json\n```")), QStringList{QStringLiteral("a")});
    // The fence is opened and not closed, which leaves two pieces to try.
    EXPECT_EQ(claude::replyCandidates(QStringLiteral("```json [1]")).size(), 2);
    // Both brackets are there but the wrong way round, so they enclose nothing.
    EXPECT_EQ(decodedList(QStringLiteral("] nothing [")), std::nullopt);
    EXPECT_EQ(decodedList(QString()), std::nullopt);
}

TEST(TriageNumbers, AreDigitsWithAtMostOneHashAndNothingElse)
{
    EXPECT_EQ(issueNumber(QJsonValue(42)), 42);
    EXPECT_EQ(issueNumber(QJsonValue(QStringLiteral("#42"))), 42);
    EXPECT_EQ(issueNumber(QJsonValue(QStringLiteral("42"))), 42);
    // Spaces around the digits are dropped; anything else beside them makes the text no number.
    EXPECT_EQ(issueNumber(QJsonValue(QStringLiteral(" 42 "))), 42);
    // The digits are not fished out of a longer text: neither 2 nor 15 is taken.
    EXPECT_EQ(issueNumber(QJsonValue(QStringLiteral("repo2#15"))), std::nullopt);
    EXPECT_EQ(issueNumber(QJsonValue(QStringLiteral("##42"))), std::nullopt);
    // These are Arabic-Indic digits. Qt's isDigit() says yes to them, so the check has to ask for
    // 0 to 9.
    EXPECT_EQ(issueNumber(QJsonValue(QStringLiteral("٤٢"))), std::nullopt);
    EXPECT_EQ(issueNumber(QJsonValue(QStringLiteral(""))), std::nullopt);
    // A fraction is refused, not rounded to an issue that was not meant.
    EXPECT_EQ(issueNumber(QJsonValue(42.5)), std::nullopt);
    EXPECT_EQ(issueNumber(QJsonValue(true)), std::nullopt);
    EXPECT_EQ(issueNumber(QJsonValue()), std::nullopt);
}

TEST(TriageSuggestions, DecodeLenientlyElementByElement)
{
    const auto decoded = decodeSuggestions(QStringLiteral(
        "Sure!\n```json\n[{\"number\": \"#7\", \"repo\": \"acme/api\", \"fields\": {\"Size\": \"S\", \"Empty\": \"\", "
        "\"Ready\": true, \"Gone\": null, \"Points\": 3.0, \"Half\": 2.5}, \"category\": \"Bugs\", \"agent\": \"Yes\", "
        "\"why\": \"Small.\"}, {\"repo\": \"acme/api\"}, 5, {\"number\": 8, \"agent\": 1, \"fields\": []}]\n```"));
    ASSERT_TRUE(decoded);
    // Two of the four elements stay: the second has no number and the third is no object. Neither
    // spoils the others.
    ASSERT_EQ(decoded->size(), 2);
    const Suggestion &first = decoded->at(0);
    EXPECT_EQ(first.number, 7);
    EXPECT_EQ(first.repo, QStringLiteral("acme/api"));
    // Values become text: true turns into "Yes", 3.0 into "3", and 2.5 stays "2.5". The empty text
    // and the null leave no entry, so these fields count as not suggested.
    EXPECT_EQ(first.fields, (QMap<QString, QString>{{"Size", "S"}, {"Ready", "Yes"}, {"Points", "3"}, {"Half", "2.5"}}));
    EXPECT_EQ(first.category, QStringLiteral("Bugs"));
    EXPECT_EQ(first.agent, true);
    EXPECT_EQ(first.why, QStringLiteral("Small."));
    const Suggestion &second = decoded->at(1);
    EXPECT_EQ(second.number, 8);
    EXPECT_EQ(second.repo, std::nullopt);
    // A list where an object belongs is read as no fields, and the element itself stays.
    EXPECT_TRUE(second.fields.isEmpty());
    // The 1 is neither a boolean nor a yes or no, so the answer stays open instead of becoming
    // true.
    EXPECT_EQ(second.agent, std::nullopt);

    EXPECT_EQ(decodeSuggestion(QJsonObject{{"number", 1}, {"agent", "no"}})->agent, false);
}

TEST(TriageSuggestions, ARepliesWithoutAUsableElementGiveNone)
{
    // An empty list is valid JSON, yet it gives no result, just like prose.
    EXPECT_EQ(decodeSuggestions(QStringLiteral("[]")), std::nullopt);
    EXPECT_EQ(decodeSuggestions(QStringLiteral("[{\"why\": \"no number\"}]")), std::nullopt);
    // A single suggestion outside a list is not taken, though it has a number.
    EXPECT_EQ(decodeSuggestions(QStringLiteral("{\"number\": 1}")), std::nullopt);
    EXPECT_EQ(decodeSuggestions(QStringLiteral("I could not decide.")), std::nullopt);
}

TEST(TriageMatching, MatchesRepositoryAndNumberAndCountsWhatMatchedNothing)
{
    // A and B share the number 15 in two repositories, so 15 alone does not tell which is meant.
    const QList<IssueRecord> issues{issue("A", "acme/api", 15), issue("B", "acme/web", 15), issue("C", "acme/api", 2)};
    Suggestion named{.number = 15, .repo = QStringLiteral("acme/web")};
    Suggestion ambiguous{.number = 15};
    Suggestion unique{.number = 2, .why = QStringLiteral("earlier")};
    Suggestion later{.number = 2, .repo = QStringLiteral("ACME/api"), .why = QStringLiteral("later")};
    Suggestion absent{.number = 215};
    Suggestion wrongRepo{.number = 2, .repo = QStringLiteral("acme/web")};
    // named goes to B and unique to C, where later then replaces it, as "ACME/api" matches without
    // regard to case. The other three are dropped: 15 fits two issues, 215 fits none, and acme/web
    // has no issue 2.
    const Matched matched = matchSuggestions({named, ambiguous, unique, later, absent, wrongRepo}, issues);
    EXPECT_EQ(matched.byIssue.keys(), (QStringList{"B", "C"}));
    EXPECT_EQ(matched.byIssue.value("C").why, QStringLiteral("later"));
    EXPECT_EQ(matched.dropped, 3);
    EXPECT_EQ(droppedSentence(matched.dropped), u"3 suggestions named no issue of this list and were left out.");
    EXPECT_EQ(droppedSentence(1), u"1 suggestion named no issue of this list and was left out.");
    // With nothing dropped the sentence is empty.
    EXPECT_EQ(droppedSentence(0), u"");
}

TEST(TriagePrompt, OffersSingleSelectFieldsWithOptionsOtherThanStatusAndTheCategoryField)
{
    // Only the exact name "Status" is left out; "status" is a field like any other. "Empty" has no
    // options to choose from and "Estimate" is no single select.
    const QList<BoardField> board{{"Status", "SINGLE_SELECT", {"Todo", "Done"}},
                                  {"status", "SINGLE_SELECT", {"a"}},
                                  {"Size", "SINGLE_SELECT", {"S", "M", "L"}},
                                  {"Empty", "SINGLE_SELECT", {}},
                                  {"Estimate", "NUMBER", {}},
                                  {"Investment", "SINGLE_SELECT", {"Bugs"}}};
    QStringList names;
    for (const BoardField &field : triageFields(board, QStringLiteral("Investment")))
        names.append(field.name);
    EXPECT_EQ(names, (QStringList{"status", "Size"}));
    // Without a category field "Investment" is offered like the rest: status, Size and Investment.
    EXPECT_EQ(triageFields(board, std::nullopt).size(), 3);
    EXPECT_EQ(fieldLine(board[2]), u"- Size: S | M | L");
}

TEST(TriagePrompt, IssueBlocksCutTheBodyAtFifteenHundredCharacters)
{
    IssueRecord record = issue("A", "acme/api", 42, QStringLiteral("Crash on save"));
    // Without a body the block ends after the labels line, which stays even with no label.
    EXPECT_EQ(issueBlock(record, std::nullopt), u"### acme/api#42: Crash on save\nLabels: \n");
    record.labels = {QStringLiteral("bug"), QStringLiteral("p1")};
    const QString family = QStringLiteral("👨‍👩‍👧");
    // The family is one character to a reader but eight UTF-16 units. With the 1499 letters before
    // it, it is the 1500th character, so it must stay whole while "yz" goes. A cut by QString's
    // units would split it.
    const QString body = QString(1499, u'x') + family + QStringLiteral("yz");
    const QString block = issueBlock(record, body);
    EXPECT_TRUE(block.startsWith(QStringLiteral("### acme/api#42: Crash on save\nLabels: bug, p1\n")));
    EXPECT_TRUE(block.endsWith(QString(1499, u'x') + family));
}

TEST(TriagePrompt, PiecesComeInOrderWithTheirLengths)
{
    InvestmentCategory bugs;
    bugs.name = QStringLiteral("Bugs");
    InvestmentCategory features;
    features.name = QStringLiteral("Features");
    features.details = QStringLiteral("New things");
    const QString prompt = triagePrompt({}, {bugs, features}, {QStringLiteral("B1"), QStringLiteral("B2")});
    const qsizetype fields = prompt.indexOf(QStringLiteral("(none)"));
    // The offset pins the length of the fixed text before the fields, so a change of that wording
    // must change both 372s here.
    EXPECT_EQ(fields, 372);
    EXPECT_TRUE(prompt.left(372).endsWith(QStringLiteral("Board fields and their options (use them exactly):\n")));
    EXPECT_TRUE(prompt.contains(QStringLiteral("(none)\n\nInvestment categories:\n- Bugs: \n- Features: New things\n\n"
                                               "Issues:\nB1\n\nB2\n\nReply with only a JSON list: ")));
    // The reply contract with the two line feeds before it.
    const QString contract = prompt.mid(prompt.indexOf(QStringLiteral("\n\nReply with only")));
    // The 150 characters run to the end of the prompt, so nothing may follow the contract.
    EXPECT_EQ(contract.size(), 150);
    EXPECT_TRUE(contract.endsWith(QStringLiteral("\"why\": \"...\"}]")));

    const QString empty = triagePrompt({{"Size", "SINGLE_SELECT", {"S"}}}, {}, {QStringLiteral("B1")});
    // No categories leave an empty line under their heading, whereas missing fields are written as
    // "(none)".
    EXPECT_TRUE(empty.contains(QStringLiteral("- Size: S\n\nInvestment categories:\n\n\nIssues:\nB1")));
}
