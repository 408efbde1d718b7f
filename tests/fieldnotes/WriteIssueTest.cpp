/*
 * Checks the text work behind the write-issue sheet with no widget and no call to Claude. Small
 * builders make issues and a history, from which the prompt and the list of repositories are
 * derived; the other tests go the opposite way, from a reply or typed text to a draft, labels or a
 * title. The prompt tests find their parts by fixed phrases such as "Labels in use: ", so
 * rewording the prompt means changing them too.
 */
#include "fieldnotes/WriteIssue.h"

#include "foundation/TrimBlanks.h"
#include "org/OrgConfig.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace {

using namespace fieldnotes;

// The number sets the id, the title and the age: issue n is created n days after 1 January 2026,
// so a higher number is newer. A closed issue gets a closing date one day later; an open one has
// none.
IssueRecord issue(int n, const QString &repo, QStringList labels = {}, bool open = true)
{
    IssueRecord record;
    record.id = QStringLiteral("I") + QString::number(n);
    record.number = n;
    record.title = QStringLiteral("Issue ") + QString::number(n);
    record.repo = repo;
    record.labels = std::move(labels);
    record.createdAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc()).addDays(n);
    if (!open)
        record.closedAt = record.createdAt.addDays(1);
    return record;
}

// The history is keyed by id, so the issues passed in need different numbers to stay apart.
IssueHistory historyOf(const QList<IssueRecord> &records)
{
    IssueHistory history;
    for (const IssueRecord &record : records)
        history.issues.insert(record.id, record);
    return history;
}

// Cuts out the first line after the prompt's first blank line, which is where the heard line
// stands.
QString heardLine(const QString &prompt)
{
    const qsizetype start = prompt.indexOf(QStringLiteral("\n\n")) + 2;
    return prompt.mid(start, prompt.indexOf(u'\n', start) - start);
}

TEST(WriteIssuePrompt, TheHeardLineNamesWhatTheNoteSays)
{
    // All four details, none, one and a mix: an absent detail must leave no stray comma or word
    // behind.
    const struct
    {
        std::optional<QString> from;
        std::optional<QString> customer;
        std::optional<FieldNote::Kind> kind;
        std::optional<FieldNote::Urgency> urgency;
        const char *line;
    } cases[] = {
        {QStringLiteral("Support desk"), QStringLiteral("Harbour Foods"), FieldNote::Kind::Request, FieldNote::Urgency::Whenever,
         "Heard from Support desk, about the customer Harbour Foods, a request, urgency whenever:"},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, "Heard:"},
        {std::nullopt, QStringLiteral("Globex"), std::nullopt, std::nullopt, "Heard, about the customer Globex:"},
        {QStringLiteral("Dana"), std::nullopt, FieldNote::Kind::Bug, FieldNote::Urgency::Urgent, "Heard from Dana, a bug, urgency urgent:"},
    };
    for (const auto &c : cases) {
        FieldNote note;
        note.text = QStringLiteral("Export times out");
        note.from = c.from;
        note.customer = c.customer;
        note.kind = c.kind;
        note.urgency = c.urgency;
        const QString prompt = writeIssuePrompt(note, nullptr, OrgConfig{});
        EXPECT_EQ(heardLine(prompt), QString::fromUtf8(c.line));
        // Also pins the layout: the note's text follows on its own line and ends with a blank
        // line.
        EXPECT_TRUE(prompt.contains(QString::fromUtf8(c.line) + QStringLiteral("\nExport times out\n\n")));
    }
}

TEST(WriteIssuePrompt, WithoutAHistoryThePartsEndAfterTheirFixedTexts)
{
    FieldNote note;
    note.text = QStringLiteral("x");
    const QString prompt = writeIssuePrompt(note, nullptr, OrgConfig{});
    // The fixed labels stay even when there is nothing to list after them. The leading colon is
    // the end of the bare "Heard:".
    EXPECT_TRUE(prompt.endsWith(QStringLiteral(
        ":\nx\n\nPick the repo from these (the first ones hold most issues): \nLabels in use: \nRecent issues, for the house "
        "style:\n\n\nReply with only JSON: {\"repo\": \"owner/name\", \"title\": \"...\", \"body\": \"<Markdown>\", \"labels\": [\"...\"]}")));
}

TEST(WriteIssuePrompt, NamesFifteenReposFortyLabelsAndEightOpenIssues)
{
    QList<IssueRecord> records;
    // Shared by all the loops, so ids stay unique and issues added later are newer.
    int n = 0;
    // Repository r<k> holds k+1 issues, so r16 holds most; acme/old is left out.
    for (int k = 0; k < 17; ++k)
        for (int i = 0; i <= k; ++i)
            records.append(issue(++n, QStringLiteral("acme/r") + QString::number(k), {}, false));
    // Label l<k> is used k+1 times, so l44 leads with 45 uses. All 1035 of these issues go to r0,
    // which lifts it from 1 issue to 1036, far above r16 with 17.
    for (int l = 0; l < 45; ++l)
        for (int i = 0; i <= l; ++i)
            records.append(issue(++n, QStringLiteral("acme/r0"), {QStringLiteral("l") + QString::number(l)}, false));
    // Fifty open issues would rank this repository second if the exclusion did not keep it out.
    for (int i = 0; i < 50; ++i)
        records.append(issue(++n, QStringLiteral("acme/old")));
    // These are the newest issues and the only open ones outside the excluded repository; ten of
    // them are enough to show the cut at eight.
    for (int i = 0; i < 10; ++i)
        records.append(issue(++n, QStringLiteral("acme/r1")));
    const IssueHistory history = historyOf(records);
    OrgConfig config;
    config.excludedRepos.insert(QStringLiteral("acme/old"));

    const QStringList repos = writeIssueRepositories(&history, config);
    // The list itself is not cut; only the prompt stops at fifteen.
    EXPECT_EQ(repos.size(), 17);
    EXPECT_EQ(repos.first(), QStringLiteral("acme/r0")) << "it holds the labelled issues too";
    EXPECT_FALSE(repos.contains(QStringLiteral("acme/old")));

    FieldNote note;
    note.text = QStringLiteral("x");
    const QString prompt = writeIssuePrompt(note, &history, config);
    const QString repoLine = prompt.section(QStringLiteral("(the first ones hold most issues): "), 1).section(u'\n', 0, 0);
    EXPECT_EQ(repoLine.split(QStringLiteral(", ")), repos.mid(0, 15));
    const QString labelLine = prompt.section(QStringLiteral("Labels in use: "), 1).section(u'\n', 0, 0);
    const QStringList labels = labelLine.split(QStringLiteral(", "));
    ASSERT_EQ(labels.size(), 40);
    EXPECT_EQ(labels.first(), QStringLiteral("l44"));
    const QString recent = prompt.section(QStringLiteral("for the house style:\n"), 1).section(QStringLiteral("\n\n"), 0, 0);
    const QStringList lines = recent.split(u'\n');
    ASSERT_EQ(lines.size(), 8);
    // The count has reached the last issue added, so it names the newest one.
    EXPECT_EQ(lines.first(), QStringLiteral("- acme/r1: Issue ") + QString::number(n)) << "newest open first";
}

TEST(IssueDrafts, DecodeFencedOrInProseAndRefuseWrongTypes)
{
    // Unknown keys are ignored, and a missing repo or labels is left unset. A missing title, or a
    // known field of the wrong type, refuses the whole draft: labels given as a plain string are
    // not merely dropped.
    const struct
    {
        const char *reply;
        std::optional<IssueDraft> draft;
    } cases[] = {
        {"```json\n{\"repo\":\"acme/api\",\"title\":\"T\",\"body\":\"B\",\"labels\":[\"bug\"]}\n```",
         IssueDraft{QStringLiteral("acme/api"), QStringLiteral("T"), QStringLiteral("B"), QStringList{QStringLiteral("bug")}}},
        {"Here it is: {\"title\":\"T\",\"body\":\"B\",\"extra\":1} Hope that helps.",
         IssueDraft{std::nullopt, QStringLiteral("T"), QStringLiteral("B"), std::nullopt}},
        {"{\"body\":\"B\"}", std::nullopt},
        {"{\"title\":3,\"body\":\"B\"}", std::nullopt},
        {"{\"title\":\"T\",\"body\":\"B\",\"labels\":\"bug\"}", std::nullopt},
        {"no json at all", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decodeDraft(QString::fromUtf8(c.reply)), c.draft) << c.reply;
}

TEST(IssueDrafts, TypedLabelsAndPrefilledTitles)
{
    EXPECT_EQ(namesAtCommas(QStringLiteral(" bug,, customer ,\tUI ,")), (QStringList{"bug", "customer", "UI"}));
    EXPECT_TRUE(namesAtCommas(QStringLiteral(" , ")).isEmpty());
    // The e and its combining accent are two code units, at positions 80 and 81 of 90. A plain cut
    // at 80 would keep the letter and lose the accent, so the title stops at 79.
    const QString long90 = QString(79, u'a') + QStringLiteral("e\u0301") + QString(9, u'b');
    EXPECT_EQ(prefilledTitle(long90), QString(79, u'a')) << "an accent is not cut from its letter";
    EXPECT_EQ(prefilledTitle(QStringLiteral("first\nsecond")), QStringLiteral("first\nsecond"));
    // With no such pair at the limit, the full 80 are kept.
    EXPECT_EQ(prefilledTitle(QString(100, u'x')).size(), 80);
}

} // namespace
