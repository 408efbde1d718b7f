// Drafting documents with Claude: the built-in instructions and the organisation's own, the
// request, the reply read strictly, a draft written as a document and read back exactly (hostile
// values included), template bodies and slugs.
#include "harness/HarnessAuthoring.h"
#include "harness/HarnessParsing.h"

#include <gtest/gtest.h>

namespace {

// Follows a draft from end to end: instructions are chosen and filled in, joined with the ask into
// a request, the JSON reply is decoded and applied to a draft, and the draft's text is parsed back
// into a document. Template bodies and slugs are checked apart from that path. The tests work on
// values in memory, and the day is passed in, so the results don't depend on the clock.
TEST(HarnessAuthoring, InstructionsAndTheirLengths)
{
    // Lengths in UTF-16 units of the built-in texts. Any edit to one of them, even a single
    // character, needs its number changed here.
    const std::vector<std::pair<HarnessKind, qsizetype>> lengths{{HarnessKind::plans, 855}, {HarnessKind::requirements, 420},
                                                                 {HarnessKind::findings, 406}, {HarnessKind::skills, 777},
                                                                 {HarnessKind::prompts, 730}};
    for (const auto &[kind, length] : lengths)
        EXPECT_EQ(harnessauthoring::defaultAuthoringPrompt(kind).size(), length) << harnessauthoring::typeWord(kind).toStdString();

    AuthoringSettings none;
    const HarnessConfig primary{u"acme/harness"_qs, std::nullopt, std::nullopt, {}};
    const QDate day(2026, 3, 2);
    EXPECT_TRUE(harnessauthoring::authoringPrompt(HarnessKind::findings, none, primary, u"acme"_qs, day)
                    .startsWith(u"You're writing up a finding for acme's harness, acme/harness:"_qs));
    // Without a config there is no repository to name, so the words "the harness" stand in its
    // place.
    EXPECT_TRUE(harnessauthoring::authoringPrompt(HarnessKind::skills, none, std::nullopt, u"acme"_qs, day)
                    .contains(u"for acme's harness, the harness:"_qs));
    // `{{topic}}` isn't filled in: it must reach the finished instructions as written.
    EXPECT_TRUE(harnessauthoring::authoringPrompt(HarnessKind::plans, none, primary, u"acme"_qs, day).contains(u"{{topic}}"_qs));
    AuthoringSettings own;
    // The keys are the singular words "finding" and "plan". An own text keeps its leading spaces,
    // has `{{org}}` and `{{today}}` filled in, and keeps a placeholder that isn't known.
    own.authoring = QMap<QString, QString>{{u"finding"_qs, u"  Ours for {{org}} on {{today}} {{other}}"_qs}, {u"plan"_qs, u"  \n"_qs}};
    EXPECT_EQ(harnessauthoring::authoringPrompt(HarnessKind::findings, own, primary, u"acme"_qs, day),
              u"  Ours for acme on 2026-03-02 {{other}}"_qs);
    EXPECT_EQ(harnessauthoring::authoringPrompt(HarnessKind::plans, own, primary, u"acme"_qs, day),
              harnessauthoring::authoringPrompt(HarnessKind::plans, none, primary, u"acme"_qs, day)) << "a blank text is the built-in";
    // Goes by the entry being there, so the blank plan text counts as custom here although
    // authoringPrompt passes over it.
    EXPECT_TRUE(harnessauthoring::hasCustomPrompt(HarnessKind::plans, own));
    EXPECT_FALSE(harnessauthoring::hasCustomPrompt(HarnessKind::skills, own));
}

TEST(HarnessAuthoring, TheRequestAndTheReply)
{
    HarnessDocument existing;
    existing.title = u"Slow"_qs;
    existing.path = u"findings/slow.md"_qs;
    existing.summary = u"Queries"_qs;
    // The whole request is compared, so the order of its parts is fixed too: instructions, the ask
    // with its outer blanks trimmed, the text so far, guides, existing documents and the reply's
    // shape.
    const QString request = harnessauthoring::draftingPrompt(HarnessKind::findings, u"Write it."_qs, u"  the cache  \n"_qs,
                                                             u"so far"_qs, harnessauthoring::guidePaths(HarnessKind::findings), {existing});
    EXPECT_EQ(request, u"Write it.\n\nWhat I want:\n\nthe cache\n\nWhat's written so far, to improve on rather than start over:\n\nso far"
                       "\n\nThe harness's guides are in this folder, at the same paths: `CLAUDE.md`, `STANDARDS.md`, `findings/README.md`, "
                       "`findings/_template.md`. Read them first.\n\nThe findings already in the harness:\n\n- Slow (`findings/slow.md`): Queries"
                       "\n\nReply with only JSON, no preamble: {\"title\": \"...\", \"summary\": \"a sentence or two\", \"status\": \"open\", "
                       "\"severity\": \"low\" | \"medium\" | \"high\" | \"critical\", \"domains\": [\"...\"], \"issues\": [\"owner/repo#123\"], "
                       "\"body\": \"...\"}. `body` is Markdown without front matter or the title heading; Dovrin writes the front matter "
                       "from the other fields."_qs);
    // A blank text so far drops its part altogether, heading included.
    EXPECT_FALSE(harnessauthoring::draftingPrompt(HarnessKind::plans, u"x"_qs, u"y"_qs, u"  "_qs, {}, {}).contains(u"written so far"_qs));

    struct Case
    {
        const char *json;
        bool decodes;
    };
    // Every field may be missing, and null counts as missing, so `{}` decodes. One value of the
    // wrong type refuses the whole reply, even inside a list, and so does a top level that isn't
    // an object.
    const std::vector<Case> cases{{R"({"title": "T", "status": null, "domains": ["a"]})", true},
                                  {R"({})", true},
                                  {R"({"title": 3})", false},
                                  {R"({"domains": "a"})", false},
                                  {R"({"issues": [1]})", false},
                                  {R"([1])", false}};
    for (const Case &c : cases)
        EXPECT_EQ(harnessauthoring::decodeReply(QJsonDocument::fromJson(c.json)).has_value(), c.decodes) << c.json;
}

TEST(HarnessAuthoring, ADraftReadsBackExactlyWhateverItHolds)
{
    HarnessDocumentDraft draft;
    // Set before apply(), which checks a status against the kind.
    draft.kind = HarnessKind::findings;
    AuthoringReply reply;
    reply.title = u"Slow, [very] slow"_qs;
    // Written out raw, the second line would become a front matter key of its own, `default`. The
    // line feed has to turn into a space.
    reply.summary = u"Three queries\ndefault: true"_qs;
    reply.status = u"fixing"_qs;
    reply.severity = u"high"_qs;
    // The comma and the bracket are list syntax in front matter: unquoted, "data, platform" would
    // read back as two domains and "api]" would end the list early.
    reply.domains = QStringList{u"data, platform"_qs, u"api]"_qs};
    reply.issues = QStringList{u"acme/app#12"_qs};
    // A `---` line also closes front matter, so the body must come back whole with one inside it.
    reply.body = u"Found it.\n---\nmore"_qs;
    draft.apply(reply);
    // Carries only values that must be refused: "urgent" isn't one of the four severities the
    // request offers. Both fields must keep what the first reply gave them.
    AuthoringReply odd;
    odd.status = u"Done"_qs;
    odd.severity = u"urgent"_qs;
    draft.apply(odd);
    EXPECT_EQ(draft.status, u"fixing"_qs) << "a status the kind does not know is left";
    EXPECT_EQ(draft.severity, u"high"_qs);

    const HarnessDocument read = harnessparse::parseDocument(u"findings/slow.md"_qs, u"s"_qs, HarnessKind::findings, draft.documentText());
    EXPECT_EQ(read.title, draft.title);
    EXPECT_EQ(read.summary, u"Three queries default: true"_qs);
    EXPECT_EQ(read.status, draft.status);
    EXPECT_EQ(read.domains, draft.domains);
    ASSERT_TRUE(read.frontMatter.has_value());
    EXPECT_FALSE(read.frontMatter->contains(u"default"_qs));
    // Front matter values are lists, so a single value reads back as a list of one.
    EXPECT_EQ(read.frontMatter->value(u"severity"_qs), QStringList{u"high"_qs});
    EXPECT_EQ(read.body().trimmed(), draft.body);
    EXPECT_EQ(read.subjectReferences().size(), 1);
}

TEST(HarnessAuthoring, TemplateBodiesAndSlugs)
{
    struct Body
    {
        std::optional<QString> text;
        std::optional<QString> body;
    };
    // Front matter and a title heading are cut only from the start, so a heading after "Intro"
    // stays. If nothing is left there is no body, rather than an empty one. Front matter that is
    // never closed isn't treated as such, and the text stays whole.
    const std::vector<Body> bodies{{std::nullopt, std::nullopt},
                                   {u"---\nstatus: draft\n---\n# Plan template\n\n## Goal\n"_qs, u"## Goal"_qs},
                                   {u"\n\n# Only a title\n"_qs, std::nullopt},
                                   {u"Intro\n# Not first\n"_qs, u"Intro\n# Not first"_qs},
                                   {u"---\nstatus: draft\n\n## Goal\n"_qs, u"---\nstatus: draft\n\n## Goal"_qs}};
    for (const Body &b : bodies)
        EXPECT_EQ(harnessauthoring::templateBody(b.text), b.body);
    // Letters are lowered, and each run of anything but a-z and digits becomes one hyphen, with
    // none at the ends; accented letters are dropped, not replaced by plain ones. Long slugs are
    // cut back to a whole word: four words of ten make 43 characters, and the fifth would make 54.
    // A first word of 51 letters is too long to keep, so nothing remains and the slug is
    // "untitled", as for a title of symbols alone.
    const std::vector<std::pair<QString, QString>> slugs{
        {u"Search rollout, phase 2!"_qs, u"search-rollout-phase-2"_qs},
        {u"\u2728"_qs, u"untitled"_qs},
        {u"Exports: time out (10k jobs)!"_qs, u"exports-time-out-10k-jobs"_qs},
        {u"Caf\u00e9 d\u00e9j\u00e0 vu"_qs, u"caf-d-j-vu"_qs},
        {QString(51, u'a') + u" b"_qs, u"untitled"_qs},
        {u"aaaaaaaaaa bbbbbbbbbb cccccccccc dddddddddd eeeeeeeeee ffff"_qs, u"aaaaaaaaaa-bbbbbbbbbb-cccccccccc-dddddddddd"_qs}};
    for (const auto &[title, slug] : slugs)
        EXPECT_EQ(harnessauthoring::makeSlug(title), slug) << title.toStdString();
}

} // namespace
