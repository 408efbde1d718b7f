// The editors' rules: where a skill or prompt is saved and what its commit says, the skill file
// with hostile values read back exactly, loading an existing skill, Claude's replies laid onto the
// forms, the prompts' summary lines and the drafting instructions' help texts.
#include "harness/HarnessEditing.h"
#include "harness/HarnessParsing.h"
#include "harness/HarnessCreation.h"
#include "harness/HarnessSettings.h"
#include "org/OrgRecords.h"
#include "org/SettingsHistory.h"

#include <gtest/gtest.h>

namespace {

// Parses text as a skill under a fixed sha, which no test here looks at.
HarnessDocument skillDocument(const QString &path, const QString &text)
{
    return harnessparse::parseDocument(path, u"sha"_qs, HarnessKind::skills, text);
}

TEST(HarnessEditing, NewDocumentTitles)
{
    // Plans are the exception: the other four kinds are titled "New" and the kind in the singular.
    const QList<std::pair<HarnessKind, QString>> cases{
        {HarnessKind::plans, u"Plan with Claude"_qs},
        {HarnessKind::requirements, u"New Requirement"_qs},
        {HarnessKind::findings, u"New Finding"_qs},
        {HarnessKind::skills, u"New Skill"_qs},
        {HarnessKind::prompts, u"New Prompt"_qs},
    };
    for (const auto &[kind, title] : cases)
        EXPECT_EQ(harnessauthoring::newDocumentTitle(kind), title);
}

TEST(HarnessEditing, SkillPathsNamesAndMessages)
{
    // One typed name drives three results that need not agree: the file's path, the name line in
    // its front matter and whether it may be committed.
    struct Case
    {
        QString name;
        QString path;
        QString nameLine;
        bool commits;
    };
    // Names become small ASCII letters with hyphens. Other characters separate words and hyphens
    // at the ends go, so "Über Café" gives ber-caf. An empty name saves as skill.md, while one
    // that reduces to nothing, such as "!!!", saves as prompt.md. Blank names cannot be committed,
    // but "!!!" is not blank and can.
    const QList<Case> cases{
        {u"Add Feature Flag"_qs, u"skills/add-feature-flag.md"_qs, u"name: add-feature-flag"_qs, true},
        {QString(), u"skills/skill.md"_qs, u"name: prompt"_qs, false},
        {u"   "_qs, u"skills/prompt.md"_qs, u"name: prompt"_qs, false},
        {u"!!!"_qs, u"skills/prompt.md"_qs, u"name: prompt"_qs, true},
        {u"Über Café"_qs, u"skills/ber-caf.md"_qs, u"name: ber-caf"_qs, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // The text stays at the form's default, which therefore must not be blank: the named cases
        // can be committed, and blank instructions are refused further down.
        SkillForm form;
        form.name = c.name;
        EXPECT_EQ(harnessskill::filePath(nullptr, c.name), c.path);
        EXPECT_TRUE(harnessskill::documentText(form, nullptr).split(u'\n').contains(c.nameLine));
        EXPECT_EQ(harnessskill::canCommit(form), c.commits);
    }
    // Adding and updating put the hyphenated name in the message, so deploy_check turns into
    // deploy-check. Removal quotes the name as it is given.
    EXPECT_EQ(harnessskill::commitMessage(true, u"Add Feature Flag"_qs), u"Dovrin: add the add-feature-flag skill"_qs);
    EXPECT_EQ(harnessskill::commitMessage(false, u"deploy_check"_qs), u"Dovrin: update the deploy-check skill"_qs);
    EXPECT_EQ(harnessskill::removalMessage(u"Foo Bar"_qs), u"Dovrin: remove the Foo Bar skill"_qs);
    SkillForm blank;
    blank.name = u"x"_qs;
    blank.text = u"\n  \n"_qs;
    EXPECT_FALSE(harnessskill::canCommit(blank)) << "blank instructions";
    // Pins the template's length in UTF-16 units, so any edit that makes it longer or shorter has
    // to change this number.
    EXPECT_EQ(SkillForm::templateText().size(), 95);
}

TEST(HarnessEditing, SkillRepos)
{
    // "all" is recognised in any letter case. Beside real names it is dropped, as in "api, ALL,
    // web", and when no name is left after empty entries go, the skill applies to all.
    const QList<std::pair<QString, QString>> cases{
        {u"All"_qs, u"repos: all"_qs},
        {u"api, ALL, web"_qs, u"repos:\n  - \"api\"\n  - \"web\""_qs},
        {u" , ,, "_qs, u"repos: all"_qs},
        {QString(), u"repos: all"_qs},
    };
    for (const auto &[typed, lines] : cases) {
        SkillForm form;
        form.name = u"s"_qs;
        form.repos = typed;
        // The newlines on both sides make the match cover whole lines, so a longer line that
        // merely contains the expected text does not count.
        EXPECT_TRUE(harnessskill::documentText(form, nullptr).contains(u'\n' + lines + u'\n')) << typed.toStdString();
    }
}

TEST(HarnessEditing, ANewSkillsFileAndItsDescription)
{
    SkillForm form;
    form.name = u"Rotate Keys"_qs;
    // The description has to fit on one quoted line, so each run of line breaks, \r\n included,
    // becomes a single space.
    form.summary = u"Rotates keys\n\nwhen asked\r\nby ops"_qs;
    // Blank lines around the instructions are dropped. The file then has one blank line after the
    // front matter and a single newline at its end.
    form.text = u"\n\n# Rotate\n\nDo it.\n\n\n"_qs;
    EXPECT_EQ(harnessskill::documentText(form, nullptr),
              u"---\ntype: skill\nname: rotate-keys\ndescription: \"Rotates keys when asked by ops\"\nrepos: all\n---\n\n# Rotate\n\nDo it.\n"_qs);
    form.summary = u" \n "_qs;
    EXPECT_FALSE(harnessskill::documentText(form, nullptr).contains(u"description"_qs)) << "a blank description writes nothing";
}

// Whatever is typed or drafted, the skill reads back as written and no key is added.
TEST(HarnessEditing, HostileSkillValuesReadBackExactly)
{
    // Each value would change the front matter if written bare: "---" would close it, a line break
    // would start a default key, brackets would make a list, and a colon or # could be read as
    // syntax. The repository is always written as a list entry, so it gets the same treatment.
    const QList<std::pair<QString, QString>> cases{
        {u"---"_qs, u"api"_qs},
        {u"x\ndefault: true"_qs, u"a]b"_qs},
        {u"[one, two]"_qs, u"\"quoted\""_qs},
        {u"\"starts and ends\""_qs, u"x: y"_qs},
        {u"ends with a colon:"_qs, u"#comment"_qs},
    };
    // The edited document brings a key that the form does not know. Its quoted comma checks that
    // "a, b" is carried over as one value and not split into two.
    const HarnessDocument edited = skillDocument(u"skills/x/SKILL.md"_qs, u"---\nowner: \"a, b\"\n---\nText\n"_qs);
    for (const auto &[description, repo] : cases) {
        SCOPED_TRACE(description.toStdString());
        SkillForm form;
        form.name = u"hostile"_qs;
        form.summary = description;
        form.repos = repo;
        form.text = u"Body"_qs;
        const HarnessDocument read = skillDocument(u"skills/x/SKILL.md"_qs, harnessskill::documentText(form, &edited));
        ASSERT_TRUE(read.frontMatter);
        // The keys come back in sorted order. The exact list proves that the "default: true" line
        // in one description did not become a key.
        EXPECT_EQ(read.frontMatter->keys(), (QStringList{u"description"_qs, u"name"_qs, u"owner"_qs, u"repos"_qs, u"type"_qs}));
        // The comparison is with the one-line form, not the typed text: "x\ndefault: true" is
        // stored and read as "x default: true".
        EXPECT_EQ(read.frontMatter->value(u"description"_qs), QStringList{harnessskill::description(description)});
        EXPECT_EQ(read.frontMatter->value(u"repos"_qs), QStringList{repo});
        EXPECT_EQ(read.frontMatter->value(u"owner"_qs), QStringList{u"a, b"_qs});
        const std::optional<SkillForm> loaded = harnessskill::load(read);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->summary, harnessskill::description(description));
        EXPECT_EQ(loaded->repos, repo);
        EXPECT_EQ(loaded->text, u"Body"_qs);
    }
}

TEST(HarnessEditing, AnEditedSkillKeepsItsPathAndOtherKeys)
{
    // This file has a summary but no description, and two keys, owner and domains, that the form
    // has no field for.
    const HarnessDocument document = skillDocument(
        u"skills/x/SKILL.md"_qs, u"---\nname: Deploy Check\nsummary: Checks a deploy\nowner: sam\ndomains: [a, b]\nrepos: [api]\n---\n# Deploy\n"_qs);
    std::optional<SkillForm> form = harnessskill::load(document);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->name, u"Deploy Check"_qs);
    EXPECT_EQ(form->summary, u"Checks a deploy"_qs) << "the summary when there is no description";
    EXPECT_EQ(form->repos, u"api"_qs);
    form->name = u"Renamed"_qs;
    // When a document is passed, its own path wins over the new name. Renaming a skill therefore
    // changes the name line and leaves the file where it is.
    EXPECT_EQ(harnessskill::filePath(&document, form->name), u"skills/x/SKILL.md"_qs);
    const QString text = harnessskill::documentText(*form, &document);
    // The skill's own keys come first in a fixed order, then the kept ones by name, so domains
    // moves ahead of owner. Kept values are written again in the quoted form, with [a, b] spread
    // over lines. The summary has become the description, so its old key is not kept.
    EXPECT_EQ(text,
              u"---\ntype: skill\nname: renamed\ndescription: \"Checks a deploy\"\nrepos:\n  - \"api\"\ndomains:\n  - \"a\"\n  - \"b\"\n"
              "owner: \"sam\"\n---\n\n# Deploy\n"_qs);
    EXPECT_FALSE(text.contains(u"summary"_qs));
    EXPECT_EQ(harnessskill::commitMessage(false, form->name), u"Dovrin: update the renamed skill"_qs);
}

TEST(HarnessEditing, LoadingASkillsInstructions)
{
    // Front matter is cut off when it holds a key and a line break follows its closing line. In
    // the second and third cases one of these is lacking, so the whole text counts as
    // instructions. The result is trimmed at both ends, leading spaces included.
    const QList<std::pair<QString, QString>> cases{
        {u"# No front matter\n\nText\n"_qs, u"# No front matter\n\nText"_qs},
        {u"---\nname: x\n---"_qs, u"---\nname: x\n---"_qs},
        {u"---\n---\nBody\n"_qs, u"---\n---\nBody"_qs},
        {u"---\nname: x\n---\n\n  Body\n\n"_qs, u"Body"_qs},
    };
    for (const auto &[text, instructions] : cases) {
        SCOPED_TRACE(text.toStdString());
        // load must give a form for any document of kind skills, with or without front matter, as
        // the result is used here unchecked.
        EXPECT_EQ(harnessskill::load(skillDocument(u"skills/a.md"_qs, text))->text, instructions);
    }
    const HarnessDocument plan = harnessparse::parseDocument(u"plans/a.md"_qs, u"sha"_qs, HarnessKind::plans, u"# A\n"_qs);
    EXPECT_FALSE(harnessskill::load(plan)) << "not a skill";
}

TEST(HarnessEditing, ClaudesReplyOnASkill)
{
    // A draft exists once the name or description is filled in; edited instructions alone do not
    // make one.
    SkillForm form;
    form.text = u"changed"_qs;
    EXPECT_FALSE(harnessskill::currentDraft(form, nullptr)) << "name and description empty, whatever the instructions";
    // The reply's fields are optional, and those left unset do not touch the form. When both are
    // present, the description is taken over the summary, and the title plays no part for a skill.
    AuthoringReply reply;
    reply.name = u"Rotate Keys"_qs;
    reply.description = u"From the description"_qs;
    reply.summary = u"From the summary"_qs;
    // A list that is set but empty is an answer and clears the field, unlike a list that is
    // missing.
    reply.repos = QStringList();
    reply.title = u"ignored"_qs;
    form.repos = u"api"_qs;
    harnessskill::apply(form, reply);
    EXPECT_EQ(form.name, u"rotate-keys"_qs);
    EXPECT_EQ(form.summary, u"From the description"_qs);
    EXPECT_EQ(form.repos, QString()) << "an empty list empties Repos";
    EXPECT_EQ(form.text, u"changed"_qs) << "no body: the instructions stay";
    // The form has a name by now, so there is a draft, and the emptied Repos field is written as
    // all.
    EXPECT_TRUE(harnessskill::currentDraft(form, nullptr)->contains(u"repos: all"_qs));
}

TEST(HarnessEditing, PromptPaths)
{
    struct Case
    {
        QString title;
        QString fileName;
        QString path;
    };
    // A blank file name falls back to the title. A typed one is reduced like a title, extension
    // included, so review.md becomes review-md.md. A ü inside a word separates it: "Überprüfung"
    // gives berpr-fung.
    const QList<Case> cases{
        {u"Security review"_qs, QString(), u"prompts/security-review.md"_qs},
        {u"Security review"_qs, u"   "_qs, u"prompts/security-review.md"_qs},
        {u"Security review"_qs, u"review.md"_qs, u"prompts/review-md.md"_qs},
        {u"!!"_qs, QString(), u"prompts/prompt.md"_qs},
        {u"Überprüfung"_qs, QString(), u"prompts/berpr-fung.md"_qs},
    };
    for (const Case &c : cases) {
        PromptForm form;
        form.title = c.title;
        form.fileName = c.fileName;
        EXPECT_EQ(harnessprompteditor::filePath(nullptr, form), c.path) << c.title.toStdString();
    }
    // The stored path keeps its capital letter, since it is used as it is and not built again from
    // the title.
    HarnessPrompt stored;
    stored.path = u"prompts/Old.md"_qs;
    PromptForm renamed;
    renamed.title = u"New title"_qs;
    EXPECT_EQ(harnessprompteditor::filePath(&stored, renamed), u"prompts/Old.md"_qs) << "editing never moves the file";
    // Prompt messages quote the title as typed, unlike those for adding or updating a skill, which
    // use the hyphenated name.
    EXPECT_EQ(harnessprompteditor::commitMessage(true, u"Security review"_qs), u"Dovrin: add the Security review prompt"_qs);
    EXPECT_EQ(harnessprompteditor::commitMessage(false, u"X"_qs), u"Dovrin: update the X prompt"_qs);
    EXPECT_EQ(harnessprompteditor::removalMessage(u"X"_qs), u"Dovrin: remove the X prompt"_qs);
}

TEST(HarnessEditing, WhenAPromptCanBeCommitted)
{
    // The uses are not set here, so the form must start with at least one ticked: clearing them
    // below is enough to have it refused.
    PromptForm ready;
    ready.title = u"T"_qs;
    ready.text = u"Body"_qs;
    EXPECT_TRUE(harnessprompteditor::canCommit(ready));
    PromptForm noUses = ready;
    noUses.uses.clear();
    PromptForm blankTitle = ready;
    blankTitle.title = u" \t"_qs;
    PromptForm blankBody = ready;
    blankBody.text = u"\n\n"_qs;
    // Each copy spoils a single field of a form that passes, so each refusal has one possible
    // cause.
    for (const PromptForm &form : {noUses, blankTitle, blankBody})
        EXPECT_FALSE(harnessprompteditor::canCommit(form));
}

// Builds a library holding just skills, in the order given. That order matters, because
// editedPrompt sorts a prompt's skills by it.
HarnessPromptLibrary librarySkills(const QStringList &names)
{
    HarnessPromptLibrary library;
    for (const QString &name : names)
        library.skills.append(HarnessSkill{u"skills/"_qs + name + u".md"_qs, name, std::nullopt});
    return library;
}

TEST(HarnessEditing, ThePromptAFormStandsForReadsBackExactly)
{
    const HarnessPromptLibrary library = librarySkills({u"triage"_qs, u"deploy"_qs});
    PromptForm form;
    // The line break tries to slip a default key into the file through the title. In the path, the
    // break, the colon and the spaces all shrink to single hyphens.
    form.title = u"  Security review\ndefault: true  "_qs;
    form.summary = u"\nOne line, with ] and \"quotes\"\n"_qs;
    form.uses = {PromptUse::planning, PromptUse::review};
    form.isDefault = true;
    form.repos = u" api , , web "_qs;
    // Skills are held in a set, which has no order of its own. Those the library knows are written
    // first in library order, triage then deploy, and unknown ones follow by name, alpha then
    // zeta, so saving again gives the same file.
    form.skills = {u"zeta"_qs, u"deploy"_qs, u"alpha"_qs, u"triage"_qs};
    form.text = u"Check {{issue}}."_qs;
    HarnessPrompt built = harnessprompteditor::editedPrompt(form, nullptr, library);
    EXPECT_EQ(built.path, u"prompts/security-review-default-true.md"_qs);
    EXPECT_EQ(built.name, u"security-review-default-true"_qs);
    // Uses are a set as well and come out in a fixed order, review before planning, whichever was
    // ticked first.
    EXPECT_EQ(built.uses, (QList<PromptUse>{PromptUse::review, PromptUse::planning}));
    EXPECT_EQ(built.repos, (QStringList{u"api"_qs, u"web"_qs}));
    EXPECT_EQ(built.skills, (QStringList{u"triage"_qs, u"deploy"_qs, u"alpha"_qs, u"zeta"_qs}));
    // Writes the prompt out and parses it again, so what is compared below is what a reader of the
    // committed file would get.
    const HarnessDocument read = harnessparse::parseDocument(built.path, u"sha"_qs, HarnessKind::prompts, built.documentText());
    const std::optional<HarnessPrompt> back = HarnessPrompt::fromDocument(read);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->summary, u"One line, with ] and \"quotes\""_qs);
    EXPECT_EQ(back->uses, built.uses);
    EXPECT_TRUE(back->isDefault);
    EXPECT_EQ(back->repos, built.repos);
    EXPECT_EQ(back->skills, built.skills);
    // Compared as sets: loading gives back the same skills, unknown ones included, whatever their
    // order in the file.
    EXPECT_EQ(harnessprompteditor::load(*back).skills, form.skills);

    form.isDefault = false;
    EXPECT_TRUE(harnessprompteditor::editedPrompt(form, nullptr, library).repos.isEmpty()) << "no default: no repos, whatever the field";
}

TEST(HarnessEditing, ClaudesReplyOnAPrompt)
{
    const HarnessPromptLibrary library = librarySkills({u"triage"_qs});
    PromptForm form;
    EXPECT_FALSE(harnessprompteditor::currentDraft(form, nullptr, library)) << "title and text empty";
    form.skills = {u"triage"_qs};
    AuthoringReply reply;
    // Uses are matched without regard to letter case and unknown ones are skipped, so this reply
    // leaves Review ticked alone.
    reply.uses = QStringList{u"Review"_qs, u"ops"_qs};
    reply.description = u"From the description"_qs;
    harnessprompteditor::apply(form, reply, library);
    EXPECT_EQ(form.uses, QSet<PromptUse>{PromptUse::review});
    EXPECT_EQ(form.summary, u"From the description"_qs);
    EXPECT_EQ(form.skills, QSet<QString>{u"triage"_qs}) << "no skills in the reply: they stay";

    // Unknown entries are handled differently in the two fields. Uses with no known name leave the
    // boxes as they were, because a prompt without uses cannot be committed. A skills list
    // replaces the selection even when nothing in it matches, and "Triage" is not "triage".
    AuthoringReply onlyUnknown;
    onlyUnknown.uses = QStringList{u"ops"_qs};
    onlyUnknown.skills = QStringList{u"Triage"_qs, u"missing"_qs};
    harnessprompteditor::apply(form, onlyUnknown, library);
    EXPECT_EQ(form.uses, QSet<PromptUse>{PromptUse::review}) << "no known use: the boxes stay";
    EXPECT_TRUE(form.skills.isEmpty()) << "names are matched exactly";
}

TEST(HarnessEditing, PromptSummaryLines)
{
    struct Case
    {
        QList<PromptUse> uses;
        bool isDefault;
        QStringList repos;
        QStringList skills;
        QString line;
    };
    // "Everywhere" stands for all four uses in any order. Duplicates do not count: the third case
    // lists five entries but four different uses, while the last lacks planning and is spelled
    // out. A default without repositories says just "default".
    const QList<Case> cases{
        {{PromptUse::review, PromptUse::planning}, true, {u"api"_qs, u"web"_qs}, {u"triage"_qs},
         u"Reviews, Planning; default for api, web; skills: triage"_qs},
        {{PromptUse::session, PromptUse::work, PromptUse::planning, PromptUse::review}, true, {}, {}, u"Everywhere; default"_qs},
        {{PromptUse::work, PromptUse::work, PromptUse::review, PromptUse::planning, PromptUse::session}, false, {}, {}, u"Everywhere"_qs},
        {{PromptUse::session, PromptUse::work, PromptUse::review}, false, {}, {}, u"In a session, Work on an issue, Reviews"_qs},
    };
    for (const Case &c : cases) {
        HarnessPrompt prompt;
        prompt.uses = c.uses;
        prompt.isDefault = c.isDefault;
        prompt.repos = c.repos;
        prompt.skills = c.skills;
        EXPECT_EQ(harnessprompteditor::promptSummary(prompt), c.line);
    }
}

TEST(HarnessEditing, DraftingInstructionsTexts)
{
    EXPECT_EQ(authoringsection::footerText(HarnessKind::findings),
              u"What Claude is told when it drafts a new finding from the Harness page. Dovrin adds what you asked for, what's "
              "written so far, the harness's CLAUDE.md, STANDARDS.md and the folder's README and template, the findings already "
              "there, and the JSON reply it reads, so leave the format out. {{org}}, {{harness}}, {{today}} are filled in."_qs);
    // The list of names that are filled in depends on the kind: plans have more than findings do,
    // and also a closing sentence about prompts picked from the library.
    EXPECT_TRUE(authoringsection::footerText(HarnessKind::plans)
                    .endsWith(u"{{assets}}, {{starting_point}} are filled in. Prompts picked from the library are added after it."_qs));
    // With nothing stored for the kind, the built-in prompt is what is shown.
    AuthoringSettings settings;
    EXPECT_EQ(authoringsection::effectiveInstruction(HarnessKind::skills, settings),
              harnessauthoring::defaultAuthoringPrompt(HarnessKind::skills));
    // Stored instructions are keyed by the singular "skill", not by the kind's plural name. A
    // value of mere spaces still counts as stored and does not bring the built-in prompt back.
    settings.authoring = QMap<QString, QString>{{u"skill"_qs, u"  "_qs}};
    EXPECT_EQ(authoringsection::effectiveInstruction(HarnessKind::skills, settings), u"  "_qs) << "shown as stored";
    EXPECT_EQ(harnessauthoring::draftFooter(HarnessKind::findings),
              u"Claude reads the harness's guides and the findings already there, and follows the org's guidance for findings, set "
              "in Settings under Harness. Drafting again improves on what's below. Nothing's committed until you do."_qs);
    // Entries are trimmed and empty ones dropped, so a doubled or trailing comma does no harm.
    EXPECT_EQ(harnessauthoring::parseList(u"billing,, data-capture ,"_qs), (QStringList{u"billing"_qs, u"data-capture"_qs}));
}

TEST(HarnessEditing, WhatTheHarnessSettingsOffer)
{
    const QList<HarnessConfig> harnesses{{u"acme/harness"_qs, std::nullopt, std::nullopt, {}},
                                         {u"acme/Ops"_qs, u"gone"_qs, QStringList(), {}}};
    EXPECT_EQ(harnesssettings::repositoryChoices(std::nullopt, harnesses), (QStringList{u"acme/harness"_qs, u"acme/Ops"_qs}))
        << "not loaded: the harnesses' own";
    // The loaded repositories and the harnesses' own are merged. acme/harness is in both and
    // appears once, and acme/Ops sorts after acme/harness because case is ignored; by character
    // code it would come first.
    EXPECT_EQ(harnesssettings::repositoryChoices(QStringList{u"acme/web"_qs, u"acme/api"_qs, u"acme/harness"_qs}, harnesses),
              (QStringList{u"acme/api"_qs, u"acme/harness"_qs, u"acme/Ops"_qs, u"acme/web"_qs}))
        << "once each, letter case aside";
    // main is left out as the default. "gone" is no longer among the branches but is added because
    // it is the one chosen, so the current choice can still be shown.
    EXPECT_EQ(harnesssettings::offeredBranches({u"main"_qs, u"b"_qs, u"A"_qs}, u"main"_qs, u"gone"_qs),
              (QStringList{u"A"_qs, u"b"_qs, u"gone"_qs}))
        << "its own branch stays offered; the default is the default choice only";
    EXPECT_EQ(harnesssettings::offeredBranches({}, std::nullopt, std::nullopt), QStringList());
    // acme/web is in both lists and is kept once, and the result is sorted whatever the order of
    // the input.
    EXPECT_EQ(harnesssettings::withProject({u"acme/web"_qs, u"acme/api"_qs}, {u"acme/db"_qs, u"acme/web"_qs}),
              (QStringList{u"acme/api"_qs, u"acme/db"_qs, u"acme/web"_qs}));
}

TEST(HarnessEditing, ATypedRepositoryIsMadeOwnerSlashNameOrRefused)
{
    // The typed text is split at slashes, each part is trimmed and empty parts are dropped;
    // exactly two must remain. "acme/ / /handbook" leaves two and passes, "acme/handbook/tools"
    // leaves three and is refused, as is a space inside a part. Letter case is kept.
    const struct
    {
        QString typed;
        std::optional<QString> stored;
    } cases[] = {
        {u"acme/handbook"_qs, u"acme/handbook"_qs},
        {u" /acme/handbook/ "_qs, u"acme/handbook"_qs},
        {u"acme//handbook"_qs, u"acme/handbook"_qs},
        {u"//acme/handbook//"_qs, u"acme/handbook"_qs},
        {u"\tacme / handbook\n"_qs, u"acme/handbook"_qs},
        {u"Acme/Hand.book_2"_qs, u"Acme/Hand.book_2"_qs},
        {u"acme"_qs, std::nullopt},
        {u"/acme/"_qs, std::nullopt},
        {u"acme/handbook/tools"_qs, std::nullopt},
        {u"acme/ / /handbook"_qs, u"acme/handbook"_qs},
        {u"ac me/handbook"_qs, std::nullopt},
        {u" / "_qs, std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(harnesssettings::typedRepository(c.typed), c.stored) << c.typed.toStdString();
}

TEST(HarnessEditing, TheRepositoriesANewHarnessLists)
{
    QList<RepositoryOption> options;
    // The numbers are open pull requests, open issues and merged pull requests. The name is padded
    // to two digits so that name order equals number order: r02 comes before r11.
    for (int i = 0; i < 20; ++i)
        options.append(RepositoryOption{u"acme/r%1"_qs.arg(i, 2, 10, QChar(u'0')), i % 3, 5, i % 2});
    options.append(RepositoryOption{u"acme/issues-only"_qs, 0, 40, 0});
    options.append(RepositoryOption{u"acme/left-out"_qs, 9, 0, 9});
    OrgConfig config;
    config.excludedRepos = NameSet{u"acme/left-out"_qs};
    const QStringList listed = harnesscreation::layoutRepos(options, config);
    // Twelve is the limit, not the number that qualify. Of the twenty, r00, r06, r12 and r18 have
    // no pull request, which leaves sixteen to choose from.
    ASSERT_EQ(listed.size(), 12);
    EXPECT_FALSE(listed.contains(u"acme/issues-only"_qs)) << "open issues alone do not count";
    EXPECT_FALSE(listed.contains(u"acme/left-out"_qs)) << "excluded, however busy";
    EXPECT_EQ(listed.first(), u"acme/r05"_qs) << "the busiest first: 2 open and 1 merged";
    // r05, r11 and r17 each score 2 + 1 = 3. Next come those with 2, led by r01 with one open and
    // one merged.
    EXPECT_EQ(listed.mid(0, 4), (QStringList{u"acme/r05"_qs, u"acme/r11"_qs, u"acme/r17"_qs, u"acme/r01"_qs}))
        << "ties keep the name order";
    // The focus narrows the list but does not lift the other rule: a repository in it still needs
    // a pull request to be listed.
    config.focusRepos = NameSet{u"acme/r00"_qs, u"acme/r01"_qs};
    EXPECT_EQ(harnesscreation::layoutRepos(options, config), QStringList{u"acme/r01"_qs})
        << "outside the focus: not listed; r00 has no pull request";
}

// The sheet's list counts the merged pull requests of the delivery history beside the snapshot's
// open ones: a repository whose work has all been merged is among the busiest too.
TEST(HarnessEditing, TheListedRepositoriesCountMergedPullRequestsFromTheHistory)
{
    OrgSnapshot snapshot;
    snapshot.orgLogin = u"acme"_qs;
    PullRequest open;
    open.repo = u"acme/open-only"_qs;
    snapshot.openPullRequests = {open};
    Issue issue;
    issue.repo = u"acme/issues-only"_qs;
    // Two issues against one open pull request: if issues counted, this repository would be
    // listed, and ahead of acme/open-only.
    snapshot.issues = {issue, issue};
    const MergedHistory merged{{u"m1"_qs, u"acme/merged-only"_qs, std::nullopt, false, {}},
                               {u"m2"_qs, u"acme/merged-only"_qs, std::nullopt, false, {}}};
    SettingsHistorySource history;
    // The reader holds merged by reference, so merged has to be declared before the history and
    // outlive it. It returns nothing for organisations other than acme, which is how an unknown
    // history looks to layoutRepos.
    history.setRead([&merged](const QString &org) -> std::optional<MergedHistory> {
        return org == u"acme" ? std::optional(merged) : std::nullopt;
    });
    const OrgConfig config;
    EXPECT_EQ(harnesscreation::layoutRepos(&snapshot, &history, u"acme"_qs, config),
              (QStringList{u"acme/merged-only"_qs, u"acme/open-only"_qs}))
        << "two merged before one open; open issues alone do not count";
    EXPECT_EQ(harnesscreation::layoutRepos(&snapshot, &history, u"other"_qs, config), QStringList{u"acme/open-only"_qs})
        << "no history for that organisation: the snapshot alone";
    // A null history counts as no merged work, and with the snapshot null as well the result is an
    // empty list, not an error.
    EXPECT_EQ(harnesscreation::layoutRepos(&snapshot, nullptr, u"acme"_qs, config), QStringList{u"acme/open-only"_qs});
    EXPECT_EQ(harnesscreation::layoutRepos(nullptr, nullptr, u"acme"_qs, config), QStringList()) << "nothing known: none listed";
}

} // namespace
