/*
 * Turns small Markdown documents into a prompt library and checks what it reads, which prompts it
 * picks by default and what text it composes. Documents are parsed, gathered in an index and
 * handed to fromIndex; from then on a PromptChoice refers to prompts and skills by document path.
 * The later tests go the other way, writing a prompt with documentText and parsing it back to see
 * that nothing is lost or added. The first tests share one set of sample texts, so changing a
 * title, name or flag there shifts the expected order and choices in several of them.
 */
#include "harness/HarnessParsing.h"
#include "harness/HarnessPromptLibrary.h"

#include <gtest/gtest.h>

namespace {

// The path must be one that kindForPath accepts, since its optional is dereferenced directly.
HarnessDocument document(const QString &path, const QString &text)
{
    return harnessparse::parseDocument(path, QStringLiteral("sha"), *harnessparse::kindForPath(path), text);
}

HarnessIndex indexOf(const QList<HarnessDocument> &documents)
{
    HarnessIndex index;
    index.repo = QStringLiteral("acme/harness");
    index.documents = documents;
    return index;
}

// Holds the awkward input: a capitalised use beside an unknown one, "Yes" for true, a bare
// repository name, a skill in other capitals, a skill that does not exist, and a key (owner) with
// no field of its own.
const QString reviewPrompt = QStringLiteral("---\ntype: prompt\nsummary: Look for holes\nuse: [Review, bogus]\n"
                                            "default: Yes\nrepos: [api]\nskills: [Threat-Model, skills/missing.md]\n"
                                            "owner: sam\n---\n\n# Security review\n\nCheck {{pr}} on {{branch}} for {{topic}}.\n");
// A default without repos, so it is the fallback wherever the security prompt does not apply.
const QString generalReview = QStringLiteral("---\ntype: prompt\nuse: [review]\ndefault: true\n---\n\n# Anything review\n\nBe kind.\n");
// No front matter at all, which exercises the values a prompt gets when nothing is declared.
const QString workPrompt = QStringLiteral("# Careful work\n\nWork on {{issue}}.\n");
const QString skillFolder = QStringLiteral("---\nsummary: STRIDE on the change\n---\n# Threat model\n\nText.\n");

HarnessPromptLibrary sampleLibrary()
{
    // The documents are listed out of title and name order, so the sorting is really tested. The
    // index is local to this function, so the returned library must not depend on it staying
    // alive.
    const HarnessIndex index = indexOf({
        document(QStringLiteral("prompts/security.md"), reviewPrompt),
        document(QStringLiteral("prompts/general.md"), generalReview),
        document(QStringLiteral("prompts/work.md"), workPrompt),
        document(QStringLiteral("skills/threat-model/SKILL.md"), skillFolder),
        document(QStringLiteral("skills/threat-model/notes.md"), QStringLiteral("# Notes\n")),
        document(QStringLiteral("skills/alpha.md"), QStringLiteral("---\nname: Zeta\n---\n# Alpha\n")),
    });
    return HarnessPromptLibrary::fromIndex(&index);
}

TEST(HarnessPromptLibrary, readsPromptsAndSkillsInTitleAndNameOrder)
{
    const HarnessPromptLibrary library = sampleLibrary();
    QStringList titles;
    for (const HarnessPrompt &prompt : library.prompts)
        titles.append(prompt.title);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Anything review"), QStringLiteral("Careful work"),
                                   QStringLiteral("Security review")}));
    QStringList names;
    for (const HarnessSkill &skill : library.skills)
        names.append(skill.name);
    // SKILL.md takes its folder's name, other files their own, and a name key overrides both, so
    // alpha.md is "Zeta". Case is ignored when sorting; by character code "Zeta" would come first.
    EXPECT_EQ(names, (QStringList{QStringLiteral("notes"), QStringLiteral("threat-model"), QStringLiteral("Zeta")}));

    // Position 2 relies on the title order checked above, as does position 1 for the work prompt
    // below.
    const HarnessPrompt &security = library.prompts.at(2);
    EXPECT_EQ(security.name, QStringLiteral("security"));
    // "Review" matches in any case and "bogus" is dropped without discarding the rest of the list.
    EXPECT_EQ(security.uses, QList<PromptUse>{PromptUse::review});
    EXPECT_TRUE(security.isDefault);
    EXPECT_EQ(security.repos, QStringList{QStringLiteral("api")});
    EXPECT_EQ(security.summary, QStringLiteral("Look for holes"));
    // The body starts after the heading and is trimmed; placeholders stay as written until a
    // prompt is composed.
    EXPECT_EQ(security.body, QStringLiteral("Check {{pr}} on {{branch}} for {{topic}}."));
    // Keys without a field of their own are kept as lists, so writing the prompt again need not
    // lose them.
    EXPECT_EQ(security.otherFields.value(QStringLiteral("owner")), QStringList{QStringLiteral("sam")});
    // No front matter: every use, no default.
    const HarnessPrompt &work = library.prompts.at(1);
    EXPECT_EQ(work.uses.size(), 4);
    EXPECT_FALSE(work.isDefault);
    EXPECT_EQ(work.body, QStringLiteral("Work on {{issue}}."));
}

TEST(HarnessPromptLibrary, defaultChoiceForRepositories)
{
    const HarnessPromptLibrary library = sampleLibrary();
    struct Case
    {
        PromptUse use;
        QStringList repos;
        QSet<QString> prompts;
        QSet<QString> skills;
    };
    const Case cases[] = {
        // A bare repository name in the prompt names the full one given.
        {PromptUse::review, {QStringLiteral("acme/api")}, {QStringLiteral("prompts/security.md")},
         {QStringLiteral("skills/threat-model/SKILL.md")}},
        {PromptUse::review, {QStringLiteral("acme/web")}, {QStringLiteral("prompts/general.md")}, {}},
        {PromptUse::review, {}, {QStringLiteral("prompts/general.md")}, {}},
        {PromptUse::work, {QStringLiteral("acme/api")}, {}, {}},
    };
    for (const Case &c : cases) {
        const PromptChoice choice = library.defaultChoice(c.use, c.repos);
        EXPECT_EQ(choice.prompts, c.prompts) << c.repos.join(u',').toStdString();
        EXPECT_EQ(choice.skills, c.skills) << c.repos.join(u',').toStdString();
        EXPECT_TRUE(choice.note.isEmpty());
    }
}

TEST(HarnessPromptLibrary, skillReferencesResolveByNameThenPath)
{
    const HarnessPromptLibrary library = sampleLibrary();
    // Names match in any case. The next line finds a skill by its path although its name is Zeta,
    // and a reference matching neither gives an empty result.
    EXPECT_EQ(library.skillNamed(QStringLiteral("THREAT-model"))->path, QStringLiteral("skills/threat-model/SKILL.md"));
    EXPECT_EQ(library.skillNamed(QStringLiteral("skills/alpha.md"))->name, QStringLiteral("Zeta"));
    EXPECT_FALSE(library.skillNamed(QStringLiteral("skills/missing.md")));
}

TEST(HarnessPromptLibrary, composesBlocksInLibraryOrder)
{
    const HarnessPromptLibrary library = sampleLibrary();
    PromptChoice choice;
    // These are sets and carry no order, so the composed text follows the library: "Anything
    // review" comes before "Security review" although it is listed second here.
    choice.prompts = {QStringLiteral("prompts/security.md"), QStringLiteral("prompts/general.md")};
    choice.skills = {QStringLiteral("skills/threat-model/SKILL.md")};
    choice.note = QStringLiteral("  Keep it short.\n");
    // There is no value for topic, so {{topic}} must stay visible in the result rather than turn
    // into a blank.
    const QHash<QString, QString> values{{QStringLiteral("pr"), QStringLiteral("acme/api#7")},
                                         {QStringLiteral("branch"), QStringLiteral("review-api-7")}};
    // Prompts come first, then the skill list, then the trimmed note, with a blank line between
    // blocks. A skill is listed by path, name and summary, not by its text.
    EXPECT_EQ(library.composePrompt(choice, values),
              QStringLiteral("From the team's prompt \"Anything review\" (`prompts/general.md` in the harness):\n\nBe kind.\n\n"
                             "From the team's prompt \"Security review\" (`prompts/security.md` in the harness):\n\n"
                             "Check acme/api#7 on review-api-7 for {{topic}}.\n\n"
                             "Use these skills from the harness: read each one before you start, and follow it where it "
                             "applies.\n- `skills/threat-model/SKILL.md` (threat-model): STRIDE on the change\n\n"
                             "Keep it short."));
    // A note of nothing but white space counts as no note, and an empty choice gives nullopt
    // rather than an empty string. A note alone, as below, is returned without any introduction.
    EXPECT_EQ(library.composePrompt(PromptChoice{{}, {}, QStringLiteral(" \n ")}, values), std::nullopt);
    EXPECT_EQ(library.composePrompt(PromptChoice{{}, {}, QStringLiteral("Only this")}, values), QStringLiteral("Only this"));
}

TEST(HarnessPromptLibrary, singlePromptOutsideTheLibraryIsItsFilledBody)
{
    const HarnessPromptLibrary library = sampleLibrary();
    // This prompt is not in the library, so its text comes back without the "From the team's
    // prompt" line that the library's own prompt gets below. In both, placeholders without a value
    // are left alone.
    HarnessPrompt stray;
    stray.path = QStringLiteral("prompts/elsewhere.md");
    stray.body = QStringLiteral("Look at {{issue}} and {{nothing}}");
    EXPECT_EQ(library.composeSinglePrompt(stray, {{QStringLiteral("issue"), QStringLiteral("acme/api#1")}}),
              QStringLiteral("Look at acme/api#1 and {{nothing}}"));
    EXPECT_TRUE(library.composeSinglePrompt(library.prompts.at(1), {}).startsWith(
        QStringLiteral("From the team's prompt \"Careful work\" (`prompts/work.md` in the harness):\n\nWork on {{issue}}.")));
}

} // namespace

namespace {

HarnessPrompt readBack(const HarnessPrompt &prompt)
{
    // The title decides the file name here, so readBack also relies on fileSlug giving a usable
    // name.
    const QString path = u"prompts/"_qs + fileSlug(prompt.title) + u".md"_qs;
    const HarnessDocument document = harnessparse::parseDocument(path, u"sha"_qs, HarnessKind::prompts, prompt.documentText());
    // A document that is not accepted as a prompt becomes an empty one, so the caller's
    // comparisons fail instead of an empty optional being dereferenced.
    return HarnessPrompt::fromDocument(document).value_or(HarnessPrompt{});
}

// Values typed by anyone, or written by Claude, read back exactly as they were: none can add a
// key (such as "default: true"), end the front matter or split into two values.
TEST(HarnessPromptText, HostileValuesReadBackExactly)
{
    HarnessPrompt prompt;
    prompt.title = u"Review, [carefully]"_qs;
    prompt.summary = u"One line: with \"quotes\", a comma, ] and [ brackets"_qs;
    prompt.uses = {PromptUse::review, PromptUse::work};
    // Each value would break a plain inline list: a comma splits it and a bracket may open or
    // close it.
    prompt.repos = {u"acme/app, default: true"_qs, u"web]"_qs, u"[api"_qs};
    // The first would add a key on a line of its own, the second would close the front matter, and
    // the third would lose its blanks if written without quotes.
    prompt.skills = {u"review\ndefault: true"_qs, u"---"_qs, u"  padded  "_qs};
    // The owner value tries to end the front matter and start a use list. The last key contains a
    // blank and a line break, so it cannot be written as a key and its value is dropped.
    prompt.otherFields = {{u"owner"_qs, {u"mara\n---\nuse: [session]"_qs}}, {u"tags"_qs, {u"a, b"_qs, u"c"_qs}},
                          {u"bad key\nx"_qs, {u"dropped"_qs}}};
    // A --- line in the body comes after the closing one and has to stay ordinary text.
    prompt.body = u"Look at the diff.\n\n---\n\nThen say so."_qs;
    const HarnessPrompt read = readBack(prompt);
    EXPECT_EQ(read.title, prompt.title);
    EXPECT_EQ(read.summary, prompt.summary);
    EXPECT_EQ(read.uses, prompt.uses);
    // Two of the values above contain "default: true", so this would turn true if either became a
    // key.
    EXPECT_FALSE(read.isDefault);
    EXPECT_EQ(read.repos, prompt.repos);
    EXPECT_EQ(read.skills, (QStringList{u"review default: true"_qs, u"---"_qs, u"  padded  "_qs})) << "line breaks become spaces";
    EXPECT_EQ(read.otherFields.value(u"owner"_qs), QStringList{u"mara --- use: [session]"_qs});
    EXPECT_EQ(read.otherFields.value(u"tags"_qs), (QStringList{u"a, b"_qs, u"c"_qs}));
    EXPECT_FALSE(read.otherFields.contains(u"bad key\nx"_qs));
    // Just owner and tags: no value has produced an extra key.
    EXPECT_EQ(read.otherFields.size(), 2);
    EXPECT_EQ(read.body, prompt.body);

    // A plain prompt keeps the short form: every use, not a default, nothing listed.
    HarnessPrompt plain;
    plain.title = u"Stand-up"_qs;
    // With all four uses the use key is left out, and reading a prompt without that key gives all
    // four again. The title is written only as the heading, which is where the parser takes it
    // from.
    plain.uses = {PromptUse::work, PromptUse::review, PromptUse::planning, PromptUse::session};
    plain.isDefault = true;
    plain.body = u"Summarise."_qs;
    EXPECT_EQ(plain.documentText(), u"---\ntype: prompt\ndefault: true\n---\n\n# Stand-up\n\nSummarise.\n"_qs);
    EXPECT_TRUE(readBack(plain).isDefault);
}

TEST(HarnessPromptText, FileSlugs)
{
    // Letters are lowered and each run of other characters becomes one dash, with none at the
    // ends. The accented letter counts as such a character, giving "caf-bar", and text with
    // nothing usable falls back to "prompt" so that a file name remains.
    const std::vector<std::pair<QString, QString>> cases{{u"Security review"_qs, u"security-review"_qs},
                                                         {u"Caf\u00e9Bar"_qs, u"caf-bar"_qs},
                                                         {u"?!."_qs, u"prompt"_qs},
                                                         {u"  Release 2.0 / notes "_qs, u"release-2-0-notes"_qs}};
    for (const auto &[text, slug] : cases)
        EXPECT_EQ(fileSlug(text), slug) << text.toStdString();
}

TEST(HarnessPromptText, FrontMatterValuesReadLeniently)
{
    struct Case
    {
        const char *name;
        const char *frontMatter;
        qsizetype uses;
        bool isDefault;
        QStringList repos;
    };
    // Lists compare by position, so this is also the order in which the uses must come back.
    const QList<PromptUse> all{PromptUse::work, PromptUse::review, PromptUse::planning, PromptUse::session};
    // A use list that yields no known word means every use, not none. Without brackets a value is
    // a single entry, so "work, review" is unknown as a whole and "api, web" is one repository
    // name. "All" empties the repos list, which stands for no restriction.
    const Case cases[] = {
        {"only an unknown use", "use: [bogus]\n", 4, false, {}},
        {"an empty use list", "use: []\n", 4, false, {}},
        {"a plain use with a comma is one unknown word", "use: work, review\n", 4, false, {}},
        {"default in capitals", "use: [work]\ndefault: TRUE\n", 1, true, {}},
        {"default yes in any case", "default: yES\n", 4, true, {}},
        {"another word is no default", "default: 1\n", 4, false, {}},
        {"All repos means every repository", "default: true\nrepos: [All]\n", 4, true, {}},
        {"a plain repos value with a comma is one name", "repos: api, web\n", 4, false, {QStringLiteral("api, web")}},
    };
    for (const Case &c : cases) {
        // Each case's text must end with a line break, or the closing --- would be joined to its
        // last value.
        const QString text = QStringLiteral("---\ntype: prompt\n") + QString::fromLatin1(c.frontMatter)
                             + QStringLiteral("---\n\n# P\n\nBody.\n");
        const HarnessIndex index = indexOf({document(QStringLiteral("prompts/p.md"), text)});
        const HarnessPromptLibrary library = HarnessPromptLibrary::fromIndex(&index);
        // Stops the test before first() is called on an empty list.
        ASSERT_EQ(library.prompts.size(), 1) << c.name;
        const HarnessPrompt &prompt = library.prompts.first();
        EXPECT_EQ(prompt.uses.size(), c.uses) << c.name;
        // A count of 4 also has its order checked; the one case with a single use is checked by
        // count alone.
        if (c.uses == 4) {
            EXPECT_EQ(prompt.uses, all) << c.name << ": every use, in order";
        }
        EXPECT_EQ(prompt.isDefault, c.isDefault) << c.name;
        EXPECT_EQ(prompt.repos, c.repos) << c.name;
    }
}

} // namespace
