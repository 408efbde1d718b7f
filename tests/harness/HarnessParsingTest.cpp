// Harness document parsing: which paths are documents, the front matter grammar with its quirks,
// titles, dates, statuses, task counts and the references a document is about.
#include "harness/HarnessParsing.h"

#include <gtest/gtest.h>

namespace {

using namespace harnessparse;

// The kind argument is only a fallback: a known type word in the front matter replaces it. Tests
// that leave it out get plans whatever folder the path names.
HarnessDocument parse(const QString &path, const QString &text, HarnessKind kind = HarnessKind::plans)
{
    return parseDocument(path, u"sha"_qs, kind, text);
}

QString frontMatterText(const FrontMatter &map, const QString &key)
{
    return asText(map.value(key)).value_or(u"<none>"_qs);
}

TEST(HarnessParsing, KindsFollowTheTopFolder)
{
    struct Case
    {
        const char *path;
        std::optional<HarnessKind> kind;
    };
    // README.md, a name starting with an underscore, an upper-case extension and a file at the top
    // level are not documents. A plans folder inside a requirements module wins over the top
    // folder, so requirements/billing/plans/2024-05-01-x.md is a plan while billing/spec.md is a
    // requirement.
    const Case cases[] = {
        {"plans/README.md", std::nullopt},
        {"plans/_template.md", std::nullopt},
        {"plans/x.MD", std::nullopt},
        {"notes.md", std::nullopt},
        {".dovrin/views.json", std::nullopt},
        {"requirements/billing/plans/2024-05-01-x.md", HarnessKind::plans},
        {"requirements/billing/spec.md", HarnessKind::requirements},
        {"findings/a.md", HarnessKind::findings},
        {"skills/review/SKILL.md", HarnessKind::skills},
        {"prompts/p.md", HarnessKind::prompts},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kindForPath(QString::fromUtf8(c.path)), c.kind) << c.path;
    // The module is the folder below requirements and comes from the path, even though the helper
    // passes the plans kind here. A spec.md directly under requirements has no such folder, so no
    // module.
    EXPECT_EQ(parse(u"requirements/billing/spec.md"_qs, {}).module, u"billing"_qs);
    EXPECT_FALSE(parse(u"requirements/spec.md"_qs, {}).module.has_value());
    // Type words are singular and may be capitalised; the plural folder name is not one.
    EXPECT_EQ(kindFromTypeWord(u"Plan"_qs), HarnessKind::plans);
    EXPECT_FALSE(kindFromTypeWord(u"plans"_qs));
}

TEST(HarnessParsing, DataFilesAreJsonUnderTheDovrinFolder)
{
    EXPECT_TRUE(isDataFilePath(u".dovrin/people/ann.json"_qs));
    EXPECT_FALSE(isDataFilePath(u".dovrin/Goals.JSON"_qs));
    EXPECT_FALSE(isDataFilePath(u"team/.dovrin/goals.json"_qs));
    EXPECT_FALSE(isDataFilePath(u".dovrin/notes.md"_qs));
}

TEST(HarnessParsing, AnUnclosedFrontMatterIsNone)
{
    // Without a closing --- line the whole text is body, so status and summary must not be picked
    // up from it.
    const HarnessDocument doc = parse(u"plans/a.md"_qs, u"---\nstatus: done\nsummary: x\n# A"_qs);
    EXPECT_EQ(doc.hasFrontMatter, false);
    EXPECT_FALSE(doc.status);
    EXPECT_FALSE(doc.summary);
    EXPECT_FALSE(doc.frontMatter);
    EXPECT_TRUE(parseFrontMatter({u"---   "_qs, u"a: b"_qs, u"---"_qs}).has_value()) << "the first line is trimmed";
}

TEST(HarnessParsing, FrontMatterListsBlocksAndKeys)
{
    const QStringList lines = QStringLiteral(
        "---\n"
        "empty: []\n"
        "spaced: [ ]\n"
        "items:\n"
        "  - a\n"
        "  - 'b'\n"
        "none:\n"
        "summary: >\n"
        "  line one\n"
        "  line two\n"
        "\n"
        "literal: |\n"
        "  line one\n"
        "  line two\n"
        "Status: Shouted\n"
        "bad key: x\n"
        "  indented: x\n"
        "\tdeep: tab\n"
        "url: https://x.example:8080/a\n"
        "inline: [\"a, b\", c]\n"
        "quoted: ' x '\n"
        "# a comment\n"
        "---\n").split(u'\n');
    const std::optional<FrontMatter> map = parseFrontMatter(lines);
    ASSERT_TRUE(map.has_value());
    // Brackets with or without a blank inside, and a key with nothing after it, all read as an
    // empty list. The summary key on the line after "none:" ends that value.
    EXPECT_EQ(asList(map->value(u"empty"_qs)), QStringList());
    EXPECT_EQ(asList(map->value(u"spaced"_qs)), QStringList());
    EXPECT_EQ(asList(map->value(u"items"_qs)), (QStringList{u"a"_qs, u"b"_qs}));
    EXPECT_EQ(asList(map->value(u"none"_qs)), QStringList());
    // Both block styles fold into one line: the | form joins its lines with a blank just as >
    // does.
    EXPECT_EQ(frontMatterText(*map, u"summary"_qs), u"line one line two"_qs);
    EXPECT_EQ(frontMatterText(*map, u"literal"_qs), u"line one line two"_qs);
    EXPECT_EQ(frontMatterText(*map, u"Status"_qs), u"Shouted"_qs);
    // A key containing a blank is dropped, and so is one indented by spaces, yet the tab-indented
    // "deep" is kept.
    EXPECT_FALSE(map->contains(u"bad key"_qs));
    EXPECT_FALSE(map->contains(u"indented"_qs));
    EXPECT_EQ(frontMatterText(*map, u"deep"_qs), u"tab"_qs);
    // Only the first colon separates key from value, so the ones in the scheme and port survive.
    EXPECT_EQ(frontMatterText(*map, u"url"_qs), u"https://x.example:8080/a"_qs);
    // Inline lists are cut at commas without regard to quotes: ["a, b", c] gives three items, and
    // the two halves keep their unpaired quote marks.
    EXPECT_EQ(asList(map->value(u"inline"_qs)), (QStringList{u"\"a"_qs, u"b\""_qs, u"c"_qs}));
    EXPECT_EQ(frontMatterText(*map, u"quoted"_qs), u" x "_qs);
}

TEST(HarnessParsing, StatusSummaryAndKindFromTheFrontMatter)
{
    // An empty summary falls through to description, and "type: plan" overrides the findings kind
    // passed in.
    const HarnessDocument shouted = parse(u"findings/a.md"_qs,
                                          u"---\nStatus: Shouted\ntype: plan\nsummary:\ndescription: Why\n---\n| Status | Blocked |"_qs,
                                          HarnessKind::findings);
    EXPECT_EQ(shouted.status, u"Blocked"_qs) << "keys are case-sensitive: the table row decides";
    EXPECT_EQ(shouted.kind, HarnessKind::plans);
    EXPECT_EQ(shouted.summary, u"Why"_qs);
    // A lower-case status key beats the table row. The unknown type word "epic" leaves the kind as
    // passed but stays readable in the front matter map.
    const HarnessDocument written = parse(u"findings/b.md"_qs, u"---\nstatus: done\ntype: epic\n---\n| Status | Blocked |"_qs,
                                          HarnessKind::findings);
    EXPECT_EQ(written.status, u"done"_qs);
    EXPECT_EQ(written.kind, HarnessKind::findings);
    EXPECT_EQ(written.frontMatter->value(u"type"_qs), QStringList{u"epic"_qs});
}

TEST(HarnessParsing, TitlesAndDates)
{
    EXPECT_EQ(titleFromFileName(u"2024-05-01-rollout_plan.md"_qs), u"Rollout plan"_qs);
    EXPECT_EQ(titleFromFileName(u"fix-login.md"_qs), u"Fix login"_qs);
    // Removing the date from this file name leaves nothing, so with no heading the title is empty.
    EXPECT_EQ(parse(u"plans/2024-05-01.md"_qs, u"no heading"_qs).title, QString());
    // The heading search also covers the front matter, where a comment looks like a heading and
    // comes first. The title key plays no part.
    EXPECT_EQ(parse(u"plans/x.md"_qs, u"---\ntitle: Ignored\n# Comment title\n---\n# Heading"_qs).title, u"Comment title"_qs);
    // Deeper headings and a # without a blank after it are passed over; indentation and trailing
    // blanks are trimmed.
    EXPECT_EQ(parse(u"plans/x.md"_qs, u"## Sub\n#NoBlank\n  # Real  \n"_qs).title, u"Real"_qs);
    // A date in a folder name counts too, and becomes midnight UTC.
    const HarnessDocument dated = parse(u"findings/2024-05-01/notes.md"_qs, {});
    ASSERT_TRUE(dated.date.has_value());
    EXPECT_EQ(dated.date->toString(Qt::ISODate), u"2024-05-01T00:00:00Z"_qs);
    // The first has the right shape but no such day exists; the second has a one-digit month.
    EXPECT_FALSE(leadingDate(u"2024-02-30-x"));
    EXPECT_FALSE(leadingDate(u"2024-5-01-xx"));
}

TEST(HarnessParsing, TaskCounting)
{
    // Items a to d count, indented or not, and b and c are done because x matches in either case.
    // A missing bullet, empty brackets and any other mark, as in e, f and g, are not tasks.
    const HarnessDocument doc = parse(u"plans/t.md"_qs, u"- [ ] a\n* [x] b\n- [X] c\n    - [ ] d\n[ ] e\n- [] f\n- [-] g"_qs);
    EXPECT_EQ(doc.tasks, 4);
    EXPECT_EQ(doc.tasksDone, 2);
}

TEST(HarnessParsing, SubjectReferences)
{
    // The same issue in plain text and in the table row is merged into one entry, and the row's
    // true flag wins.
    const HarnessDocument table = parse(u"plans/a.md"_qs, u"acme/app#12\n| Issue | acme/app#12 |"_qs);
    EXPECT_EQ(table.references, (QList<HarnessReference>{{u"acme/app"_qs, 12, true}}));

    // Both issue and issues contribute with the flag set, while the mention in the body gets
    // false. PRD-2 has a number but no repository and sorts first; the bare #5 yields nothing.
    const HarnessDocument front = parse(u"plans/b.md"_qs, u"---\nissue: acme/app#7\nissues:\n  - acme/app#1\n  - PRD-2\n  - #5\n---\nissue: acme/app#8"_qs);
    EXPECT_EQ(front.references, (QList<HarnessReference>{{std::nullopt, 2, true},
                                                         {u"acme/app"_qs, 1, true},
                                                         {u"acme/app"_qs, 7, true},
                                                         {u"acme/app"_qs, 8, false}}));

    // The file name alone is enough for a flagged reference.
    const HarnessDocument named = parse(u"plans/PRD-12-checkout.md"_qs, u"Nothing here."_qs);
    EXPECT_EQ(named.references, (QList<HarnessReference>{{std::nullopt, 12, true}}));
    const HarnessDocument fenced = parse(u"plans/c.md"_qs, u"```\nacme/app#3\n```\n[x](acme/app#4)"_qs);
    EXPECT_EQ(fenced.references.size(), 2) << "code and link targets count for the document";
}

} // namespace
