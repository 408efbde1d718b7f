// Planning sessions: the slug and the names made from it, the prompt and the brief, the payload's
// stored form, making a session in the store, and sharing documents: the script and the message as
// bash runs them (here and through the loopback sshd), the converters, and the failures.
#include "sessions/PlanningInfo.h"

#include "foundation/Async.h"
#include "foundation/Json.h"
#include "harness/HarnessConfig.h"
#include "harness/HarnessParsing.h"
#include "harness/HarnessStore.h"
#include "github/AuthStore.h"
#include "platform/Preferences.h"
#include "foundation/Files.h"
#include "sessions/SessionActions.h"
#include "sessions/SessionPaths.h"
#include "sessions/SessionStore.h"
#include "support/LoopbackSshd.h"
#include "support/QtPrinters.h"
#include "support/ScopedEnvironment.h"
#include "HarnessIndexFixture.h"
#include "SessionFixtures.h"
#include "TypingTerminal.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

const QString acme = QStringLiteral("acme");

struct SlugCase
{
    const char *topic;
    const char *slug;
};

class MakeSlug : public ::testing::TestWithParam<SlugCase>
{
};

// A slug is made of lower-case ASCII letters and digits, with each run of other characters turned
// into one hyphen and none left at either end. Words are added while the whole stays within forty
// characters, and the first that doesn't fit ends the slug. So forty letters followed by "tail"
// stay alone, as the tail would make 45. A first word that is too long gives "plan", even with
// short words after it, and so does a topic with nothing usable in it.
TEST_P(MakeSlug, KeepsWholeASCIIWordsWithinFortyCharacters)
{
    EXPECT_EQ(PlanningInfo::makeSlug(QString::fromUtf8(GetParam().topic)), QString::fromUtf8(GetParam().slug))
        << GetParam().topic;
}

INSTANTIATE_TEST_SUITE_P(
    Topics, MakeSlug,
    ::testing::Values(SlugCase{"", "plan"}, SlugCase{"?!", "plan"}, SlugCase{"   \n\t ", "plan"},
                      SlugCase{"Q3 Billing: move to the new provider?", "q3-billing-move-to-the-new-provider"},
                      SlugCase{"Café menu", "caf-menu"},
                      // An "e" with a combining accent is one character, and not ASCII.
                      SlugCase{"Cafe\xcc\x81 menu", "caf-menu"}, SlugCase{"Straße ٣ plans", "stra-e-plans"},
                      SlugCase{"API Keys", "api-keys"}, SlugCase{"line\r\nbreak\nhere", "line-break-here"},
                      SlugCase{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa tail", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
                      SlugCase{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa short words", "plan"},
                      // Twenty words of two letters: thirteen make 38 characters, a fourteenth 41.
                      SlugCase{"ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab",
                               "ab-ab-ab-ab-ab-ab-ab-ab-ab-ab-ab-ab-ab"},
                      SlugCase{"--Release  2.0--notes", "release-2-0-notes"}));

TEST(PlanningInfo, PromptValuesAndTheFilledPrompt)
{
    // The topic fills both `title` and `topic`, so a template may use either name.
    const QHash<QString, QString> values = PlanningInfo::promptValues(u"Pricing"_qs, u"acme/harness"_qs, u"plan-pricing"_qs);
    EXPECT_EQ(values, (QHash<QString, QString>{{u"title"_qs, u"Pricing"_qs},
                                                {u"topic"_qs, u"Pricing"_qs},
                                                {u"repo"_qs, u"acme/harness"_qs},
                                                {u"branch"_qs, u"plan-pricing"_qs}}));

    // `{{org}}` is a name that `fillPrompt` has no value for. It has to come out as it went in,
    // while `{{starting_point}}` is known but empty here and leaves nothing between the space and
    // the bar.
    const QString templateText = u"Plan {{topic}}. {{starting_point}}|{{plan}}|{{docs}}|{{assets}}|{{org}}"_qs;
    const QDate day(2026, 3, 4);
    PlanningInfo fresh{u"Pricing"_qs, std::nullopt, {}, u"pricing"_qs};
    // The branch names the worktree folder, the slug names the plan file and the assets folder,
    // and the day passed in dates the file: 4 March 2026 and "pricing" give
    // `plans/2026-03-04-pricing.md`.
    EXPECT_EQ(fresh.fillPrompt(u"plan-pricing"_qs, templateText, day),
              u"Plan Pricing. |plans/2026-03-04-pricing.md|.worktrees/plan-pricing/docs/|plans/assets/pricing/|{{org}}"_qs);
    EXPECT_EQ(fresh.brief(), u"# Planning: Pricing\n\n"_qs);

    PlanningInfo started = fresh;
    // Dated differently from `day`, so the document started from can't be mistaken for the plan
    // file that `{{plan}}` would name.
    started.documentPath = u"plans/2026-01-02-pricing.md"_qs;
    EXPECT_EQ(started.fillPrompt(u"plan-pricing"_qs, u"{{starting_point}}"_qs, day),
              u"Then read plans/2026-01-02-pricing.md, which we're starting from."_qs);
    EXPECT_EQ(started.brief(), u"# Planning: Pricing\n\nStarting from `plans/2026-01-02-pricing.md` in the harness.\n"_qs);
}

TEST(PlanningInfo, TheStoredForm)
{
    // The stored time is counted from 978307200 in Unix seconds, so a document shared 100 seconds
    // after that is written as 100. The id is written in upper case, and an absent `documentPath`
    // leaves its key out rather than writing null. Sessions already saved depend on this form.
    const PlanningInfo payload{u"Pricing"_qs,
                               std::nullopt,
                               {{QUuid::fromString(u"12345678-1234-1234-1234-1234567890AB"_qs), u"brief.docx"_qs, true,
                                 QDateTime::fromSecsSinceEpoch(978'307'200 + 100, Qt::UTC)}},
                               u"pricing"_qs};
    const QByteArray text = json::encode(payload);
    EXPECT_EQ(text, QByteArray(R"({"topic":"Pricing","documents":[{"id":"12345678-1234-1234-1234-1234567890AB",)"
                               R"("name":"brief.docx","commit":true,"sharedAt":100}],"slug":"pricing"})"));
    EXPECT_EQ(json::decode<PlanningInfo>(text), payload);

    struct Broken
    {
        const char *text;
        const char *why;
    };
    // Each text lacks one required key and must be refused as a whole, not filled with a default.
    // An empty `documents` list is fine, as the first case lacks only the slug; a missing list is
    // not.
    for (const Broken broken : {Broken{R"({"topic":"T","documents":[]})", "no slug"},
                                Broken{R"({"topic":"T","slug":"t"})", "no documents"},
                                Broken{R"({"topic":"T","slug":"t","documents":[{"name":"a","commit":true,"sharedAt":1}]})", "no id"},
                                Broken{R"({"topic":"T","slug":"t","documents":[{"id":"12345678-1234-1234-1234-1234567890AB","commit":true,"sharedAt":1}]})",
                                       "no name"},
                                Broken{R"({"topic":"T","slug":"t","documents":[{"id":"12345678-1234-1234-1234-1234567890AB","name":"a","sharedAt":1}]})",
                                       "no commit"},
                                Broken{R"({"topic":"T","slug":"t","documents":[{"id":"12345678-1234-1234-1234-1234567890AB","name":"a","commit":true}]})",
                                       "no sharedAt"}})
        EXPECT_THROW(json::decode<PlanningInfo>(QByteArray(broken.text)), json::DecodeError) << broken.why;
    // Null reads the same as a missing key: the session starts from no document.
    const PlanningInfo withNull = json::decode<PlanningInfo>(QByteArray(R"({"topic":"T","documentPath":null,"documents":[],"slug":"t"})"));
    EXPECT_EQ(withNull.documentPath, std::nullopt);
}

// --- The share script and message ------------------------------------------------------------

planning::SharedFile file(const char *name, const QByteArray &bytes, bool commit = false,
                          std::optional<QByteArray> text = std::nullopt)
{
    // The members stand in another order than the parameters: the text copy comes before the
    // commit flag.
    return {QString::fromUtf8(name), bytes, std::move(text), commit};
}

struct MessageCase
{
    // What was shared, in the order the message names it.
    QList<planning::SharedFile> files;
    // Given apart from the files. The first case sets it although neither file carries a text, so
    // the sentence about .txt copies follows this flag alone.
    bool textCopies;
    const char *message;
};

TEST(ShareMessage, SaysWhatWasSharedAndWhatMayBeCommitted)
{
    // Between them the cases cover one document ("a document") and several (a count), and files of
    // both kinds or of just one. The sentence about committing, or the one against it, is left out
    // when no file belongs in it.
    const QList<MessageCase> cases{
        {{file("brief.docx", "x", true), file("prices.pdf", "y")},
         true,
         "I've shared 2 documents in .worktrees/plan-pricing/docs/: brief.docx, prices.pdf. Word and RTF ones have a .txt copy "
         "beside them to read. These may be committed with the plan, in plans/assets/pricing/: brief.docx. These must not be "
         "committed or quoted at length: prices.pdf. Read them and tell me what they change."},
        {{file("prices.pdf", "y")},
         false,
         "I've shared a document in .worktrees/plan-pricing/docs/: prices.pdf. These must not be committed or quoted at length: "
         "prices.pdf. Read them and tell me what they change."},
        {{file("a.md", "a", true), file("b.md", "b", true), file("c.md", "c", true)},
         false,
         "I've shared 3 documents in .worktrees/plan-pricing/docs/: a.md, b.md, c.md. These may be committed with the plan, in "
         "plans/assets/pricing/: a.md, b.md, c.md. Read them and tell me what they change."},
    };
    for (const MessageCase &c : cases)
        EXPECT_EQ(planning::shareMessage(u"plan-pricing"_qs, u"pricing"_qs, c.files, c.textCopies), QString::fromUtf8(c.message));
}

TEST(ShareScript, ItsLines)
{
    // The second file carries a text copy, which the script writes beside it under the full name
    // with ".txt" added.
    const QString script = planning::shareScript(u"~/h/.worktrees/plan-x/docs"_qs,
                                                 {file("it's.txt", "hi"), file("b.docx", "B", false, QByteArray("text"))});
    // "~/" turns into a double-quoted `$HOME`, which bash expands, and the rest of the path is
    // single-quoted, so nothing in it is expanded. An apostrophe closes the quotes, is escaped,
    // and opens them again: `it's.txt` becomes `'it'\''s.txt'`. The contents travel as base64,
    // "hi" as `aGk=`, and so need no quoting. `set -e` stops the script when the folder can't be
    // made or entered, before a file could land elsewhere.
    EXPECT_EQ(script, u"set -e\n"
                      "mkdir -p \"$HOME\"/'h/.worktrees/plan-x/docs'\n"
                      "cd \"$HOME\"/'h/.worktrees/plan-x/docs'\n"
                      "printf %s aGk= | base64 -d > 'it'\\''s.txt'\n"
                      "printf %s Qg== | base64 -d > 'b.docx'\n"
                      "printf %s dGV4dA== | base64 -d > 'b.docx.txt'\n"_qs);
}

TEST(ShareScript, BashWritesEveryNameAsItIs)
{
    QTemporaryDir home;
    // `QDir::homePath()` below reads HOME too, so the test looks for the files in the folder where
    // bash wrote them.
    const ScopedEnvironment homeVariable("HOME", home.path().toUtf8());
    // Unquoted, these names would be split at the spaces, expanded as a variable or a command, or
    // lose their backslash. `twice.md` stands twice to show what happens when two picked files
    // share a name.
    const QList<planning::SharedFile> files{
        file("it's here.txt", "quote and space"), file("$HOME and $(date).md", "dollars"), file("back\\slash \"q\".pdf", "\x00\x01\xff"),
        file("brief.docx", "word", true, QByteArray("plain text\n")), file("twice.md", "first"), file("twice.md", "second")};
    // "~/" is the home folder of the machine that runs the script.
    const BashRun run = runBash({u"-s"_qs}, planning::shareScript(u"~/plans here/docs"_qs, files).toUtf8(), home.path());
    ASSERT_EQ(run.status, 0) << run.output.toStdString();
    const QString docs = QDir::homePath() + u"/plans here/docs"_qs;
    for (const planning::SharedFile &shared : files) {
        // The first of the two was overwritten by the second, so its bytes are no longer there;
        // the name is checked on its own below.
        if (shared.name == u"twice.md")
            continue;
        EXPECT_EQ(files::readFile(docs + u'/' + shared.name), shared.bytes) << shared.name.toStdString();
    }
    EXPECT_EQ(files::readFile(docs + u"/brief.docx.txt"_qs), QByteArray("plain text\n"));
    EXPECT_EQ(files::readFile(docs + u"/twice.md"_qs), QByteArray("second")) << "the later file of one name stays";
}

// --- The converters ---------------------------------------------------------------------------

class Converters : public ::testing::Test
{
protected:
    //! `name` in the folder, written by pandoc from Markdown.
    QString convertedByPandoc(const QString &name, const char *format)
    {
        const QString path = folder.filePath(name);
        QProcess pandoc;
        // `-s` asks for a complete document. Without it pandoc writes RTF as a bare fragment with
        // no header.
        pandoc.start(u"pandoc"_qs, {u"-f"_qs, u"markdown"_qs, u"-t"_qs, QString::fromLatin1(format), u"-s"_qs, u"-o"_qs, path});
        pandoc.write("# Pricing\n\nThe provider costs too much.\n");
        // Pandoc reads its input to the end, so it would wait for more until the timeout if the
        // channel stayed open.
        pandoc.closeWriteChannel();
        // These are expectations, not assertions, as a function returning a value can't use the
        // latter. After a failure the path is still returned, and the caller's own check on the
        // text fails next.
        EXPECT_TRUE(pandoc.waitForFinished(60000));
        EXPECT_EQ(pandoc.exitCode(), 0) << pandoc.readAllStandardError().toStdString();
        return path;
    }

    QTemporaryDir folder;
};

TEST_F(Converters, WordProcessorFilesGiveTheirText)
{
    // The upper-case name shows that the ending is matched whatever its case.
    for (const auto &[name, format] : {std::pair{u"brief.docx"_qs, "docx"}, std::pair{u"REPORT.DOCX"_qs, "docx"},
                                       std::pair{u"notes.odt"_qs, "odt"}, std::pair{u"memo.rtf"_qs, "rtf"}}) {
        const std::optional<QByteArray> text = planning::convertDocumentToText(convertedByPandoc(name, format));
        ASSERT_TRUE(text) << name.toStdString();
        EXPECT_TRUE(text->contains("The provider costs too much.")) << name.toStdString() << ": " << text->toStdString();
    }
    // An rtfd is a folder whose text is its TXT.rtf.
    QDir(folder.path()).mkpath(u"Memo.rtfd"_qs);
    // Pandoc can't write the folder form, so the plain RTF it made is moved into place under the
    // name the converter looks for.
    QFile::rename(convertedByPandoc(u"inner.rtf"_qs, "rtf"), folder.filePath(u"Memo.rtfd/TXT.rtf"_qs));
    const std::optional<QByteArray> rtfd = planning::convertDocumentToText(folder.filePath(u"Memo.rtfd"_qs));
    ASSERT_TRUE(rtfd);
    EXPECT_TRUE(rtfd->contains("The provider costs too much."));
}

TEST_F(Converters, AWordNinetySevenDocumentIsReadByCatdoc)
{
    // The environment must name the source folder, as the document is a stored sample and not made
    // on the spot like the others.
    const QString source = qEnvironmentVariable("DOVRIN_SOURCE_DIR") + u"/tests/sessions/data/pricing.doc"_qs;
    const std::optional<QByteArray> text = planning::convertDocumentToText(source);
    ASSERT_TRUE(text);
    // The "é" shows that the text comes out as UTF-8. It is trimmed so that blank lines around it
    // don't matter.
    EXPECT_EQ(QString::fromUtf8(*text).trimmed(), u"Pricing brief\nThe café provider costs too much."_qs);
}

TEST_F(Converters, OtherFilesAndFailuresGiveNoText)
{
    // The name promises a Word document but the content isn't one, so the converter is tried and
    // fails. That gives no text, just as a file of another kind or a missing one does: the caller
    // sees one outcome and needs no error handling.
    writeFile(folder.filePath(u"broken.docx"_qs), "not a zip at all");
    writeFile(folder.filePath(u"notes.md"_qs), "# Notes");
    writeFile(folder.filePath(u"old.wordml"_qs), "<w:wordDocument/>");
    writeFile(folder.filePath(u"scan.pdf"_qs), "%PDF-1.4");
    for (const QString &name : {u"broken.docx"_qs, u"notes.md"_qs, u"old.wordml"_qs, u"scan.pdf"_qs, u"missing.docx"_qs})
        EXPECT_EQ(planning::convertDocumentToText(folder.filePath(name)), std::nullopt) << name.toStdString();
    // Goes by the name alone, as no such file exists here, and takes any mix of cases.
    EXPECT_TRUE(planning::isConvertible(u"A.RtFd"_qs));
    EXPECT_FALSE(planning::isConvertible(u"a.txt"_qs));
}

// --- Making a planning session and sharing into it -------------------------------------------------

class PlanningStoreTest : public ::testing::Test
{
protected:
    // The index has to be on disk before the harness store is made, as that is when it can be
    // picked up. Two prompts are meant for planning but only `plan.md` is the default, and it
    // alone names a skill, so a test can tell from the instructions which one was used.
    PlanningStoreTest()
    {
        writeHarnessIndex(
            acme, u"acme/harness"_qs,
            {harnessDocument(u"prompts/plan.md"_qs, u"---\ntype: prompt\nuse: [planning]\ndefault: true\nskills: [research]\n---\n\n"
                                                    "# Planning habits\n\nPlan {{topic}} on {{branch}} in {{repo}}.\n"_qs),
             harnessDocument(u"prompts/other.md"_qs, u"---\ntype: prompt\nuse: [planning]\n---\n\n# Other\n\nOther.\n"_qs),
             harnessDocument(u"skills/research.md"_qs, u"---\nsummary: Look things up\n---\n# Research\n"_qs)});
        harness = std::make_unique<HarnessStore>(auth);
        sessions = std::make_unique<SessionStore>(preferences, harness.get());
        sessions->setTerminalFactory([this] { return std::make_unique<TypingTerminal>(typed); });
    }

    // Leaving out `choice` takes the team's default planning prompt for the instructions, while an
    // empty `PromptChoice` asks for none. The template given here fills the session's own prompt
    // and is separate from both.
    CodeSession make(const QString &topic, const std::optional<QString> &documentPath = std::nullopt,
                     const std::optional<PromptChoice> &choice = std::nullopt)
    {
        return sessions->makePlanningSession(acme, topic, documentPath, main, checkout.path(),
                                             u"Plan {{topic}} into {{plan}}. {{starting_point}}"_qs, choice);
    }

    //! Shares and gives the sentence it failed with; none when it succeeded.
    std::optional<QString> share(const QList<std::pair<QString, bool>> &files, const QUuid &id)
    {
        try {
            // Runs the asynchronous share to its end, so the files, the record and the message can
            // be checked right after. An exception other than `SessionError` isn't caught and
            // fails the test.
            async::runToCompletion(sessions->shareDocuments(files, id), std::chrono::minutes(2));
        } catch (const SessionError &error) {
            return error.message();
        }
        return std::nullopt;
    }

    // The order of these members matters: `auth` takes the preferences, the harness store takes
    // `auth`, and the session store holds a bare pointer to the harness store. Being declared
    // later, the session store is destroyed before the harness store it points to.
    Preferences preferences;
    AuthStore auth{preferences};
    std::unique_ptr<HarnessStore> harness;
    std::unique_ptr<SessionStore> sessions;
    QStringList typed;
    // Stands for the harness checkout. It is an empty folder and no git repository, so the
    // worktree folders under it are made by the share script alone.
    QTemporaryDir checkout;
    // Holds the files a user would pick, apart from the checkout they are copied into.
    QTemporaryDir picked;
    const HarnessConfig main{u"acme/harness"_qs, std::nullopt, std::nullopt, {}};
};

} // namespace

TEST_F(PlanningStoreTest, MakesTheSessionWithItsBranchPromptAndBrief)
{
    const CodeSession session = make(u"Q3 Billing: move to the new provider?"_qs, u"plans/2026-01-02-billing.md"_qs);
    ASSERT_NE(sessions->session(session.id), nullptr);
    EXPECT_EQ(*sessions->session(session.id), session);
    // Making a session also selects its tab.
    EXPECT_EQ(sessions->selectedTab(), session.id);
    // The slug has 35 characters, within the forty allowed, so every word of the topic is kept;
    // the branch puts "plan-" before it.
    EXPECT_EQ(session.branch, u"plan-q3-billing-move-to-the-new-provider"_qs);
    EXPECT_EQ(session.role, u"Plan"_qs);
    EXPECT_EQ(session.repo, u"acme/harness"_qs);
    EXPECT_EQ(session.harnessRepo, u"acme/harness"_qs);
    EXPECT_EQ(session.harnessPath, checkout.path());
    EXPECT_EQ(session.harnessFolder, std::nullopt);
    EXPECT_EQ(session.connect, std::nullopt);
    EXPECT_TRUE(session.issue.id.startsWith(u"plan-"_qs));
    // The issue's id has the same prefix but isn't made from the session's id, so neither can be
    // worked out from the other.
    EXPECT_NE(session.issue.id, u"plan-"_qs + session.id.toString(QUuid::WithoutBraces).toUpper());
    // There is no issue behind a planning session: the number is 0 and the link leads to the
    // harness repository.
    EXPECT_EQ(session.issue.number, 0);
    EXPECT_EQ(session.issue.url, QUrl(u"https://github.com/acme/harness"_qs));
    // The plan file is expected to carry the day in UTC, not the local one.
    const QString today = QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate);
    EXPECT_EQ(session.prompt, u"Plan Q3 Billing: move to the new provider? into plans/"_qs + today
                                  + u"-q3-billing-move-to-the-new-provider.md. Then read plans/2026-01-02-billing.md, which we're starting from."_qs);
    // The default planning prompt, filled, with its skill.
    ASSERT_TRUE(session.instructions);
    EXPECT_TRUE(session.instructions->contains(u"Plan Q3 Billing: move to the new provider? on plan-q3-billing-move-to-the-new-provider in acme/harness."_qs))
        << session.instructions->toStdString();
    // The skill appears because the default prompt lists it, and the prompt that isn't the default
    // must leave no trace.
    EXPECT_TRUE(session.instructions->contains(u"research"_qs));
    EXPECT_FALSE(session.instructions->contains(u"Other."_qs));
    EXPECT_EQ(readAll(SessionStore::sessionFolder(session.id) + u"/brief.md"_qs),
              u"# Planning: Q3 Billing: move to the new provider?\n\nStarting from `plans/2026-01-02-billing.md` in the harness.\n"_qs);

    // Read back from the list as stored.
    async::runToCompletion(sessions->saved());
    // A second store on the same preferences sees only what was written, hence the wait for
    // `saved()` first. It needs no harness store to read the list.
    const SessionStore again(preferences, nullptr);
    ASSERT_NE(again.session(session.id), nullptr);
    EXPECT_EQ(again.session(session.id)->planning, session.planning);
}

TEST_F(PlanningStoreTest, AnEmptyChoiceGivesNoInstructionsAndAServerSessionKeepsItsCommand)
{
    // Set before the session is made, as the session takes its own copy of the command then, with
    // the spaces around it trimmed.
    preferences.setValue(sessionpaths::connectKey, u"  ssh box  "_qs);
    const CodeSession session = make(u"?!"_qs, std::nullopt, PromptChoice{});
    // A topic with no usable character has the slug "plan", which the branch prefix doubles.
    EXPECT_EQ(session.branch, u"plan-plan"_qs);
    EXPECT_EQ(session.instructions, std::nullopt);
    EXPECT_EQ(session.connect, u"ssh box"_qs);
    EXPECT_EQ(readAll(SessionStore::sessionFolder(session.id) + u"/brief.md"_qs), u"# Planning: ?!\n\n"_qs);
}

TEST_F(PlanningStoreTest, TwoTopicsWithOneSlugGetTheirOwnBranches)
{
    // All three topics give the slug "pricing". The first keeps it and the next ones get the
    // lowest number still free, -2 and then -3. The number goes into the slug itself, so the plan
    // file and the assets folder stay apart as well as the branches.
    const CodeSession first = make(u"Pricing"_qs);
    const CodeSession second = make(u"pricing!"_qs);
    const CodeSession third = make(u"PRICING"_qs);
    EXPECT_EQ(first.branch, u"plan-pricing"_qs);
    EXPECT_EQ(second.branch, u"plan-pricing-2"_qs);
    EXPECT_EQ(second.planning->slug, u"pricing-2"_qs);
    EXPECT_EQ(third.branch, u"plan-pricing-3"_qs);
    EXPECT_TRUE(second.prompt->contains(u"-pricing-2.md"_qs)) << "the plan file follows the slug";
    sessions->removeSession(first.id);
    // The sessions with -2 and -3 are still there, but "pricing" itself is free, so it is used
    // again rather than -4.
    EXPECT_EQ(make(u"Pricing"_qs).branch, u"plan-pricing"_qs) << "free again once no session has it";
}

TEST_F(PlanningStoreTest, SharesReadableFilesRecordsThemAndTellsClaude)
{
    const CodeSession session = make(u"Pricing"_qs);
    // The message about the documents is typed into the session's terminal, so one has to be
    // running before the share.
    sessions->ensureTerminal(session);
    ASSERT_TRUE(sessions->isTerminalRunning(session.id));
    writeFile(picked.filePath(u"it's a $file.md"_qs), "notes");
    writeFile(picked.filePath(u"prices.pdf"_qs), "%PDF");
    QProcess pandoc;
    // With no output format given, pandoc goes by the ending of the file it writes.
    pandoc.start(u"pandoc"_qs, {u"-f"_qs, u"markdown"_qs, u"-o"_qs, picked.filePath(u"brief.docx"_qs)});
    pandoc.write("The words of the brief.\n");
    pandoc.closeWriteChannel();
    ASSERT_TRUE(pandoc.waitForFinished(60000));

    // One of the four files doesn't exist. It is passed over, and the share succeeds with the
    // three that can be read.
    const std::optional<QString> failure = share({{picked.filePath(u"brief.docx"_qs), true},
                                                  {picked.filePath(u"missing.md"_qs), true},
                                                  {picked.filePath(u"it's a $file.md"_qs), false},
                                                  {picked.filePath(u"prices.pdf"_qs), false}},
                                                 session.id);
    ASSERT_EQ(failure, std::nullopt) << failure->toStdString();
    const QString docs = checkout.path() + u"/.worktrees/plan-pricing/docs/"_qs;
    EXPECT_EQ(files::readFile(docs + u"it's a $file.md"_qs), QByteArray("notes"));
    EXPECT_EQ(files::readFile(docs + u"prices.pdf"_qs), QByteArray("%PDF"));
    EXPECT_TRUE(files::readFile(docs + u"brief.docx.txt"_qs).contains("The words of the brief."));
    // Only a document that gave text gets a copy beside it; a PDF is shared as it is.
    EXPECT_FALSE(QFile::exists(docs + u"prices.pdf.txt"_qs));

    // Looked up again, as `session` is a copy made before the share and its list is still empty.
    const CodeSession *stored = sessions->session(session.id);
    ASSERT_NE(stored, nullptr);
    // The record keeps the order in which the files were picked, with the missing one left out.
    ASSERT_EQ(stored->planning->documents.size(), 3);
    EXPECT_EQ(stored->planning->documents[0].name, u"brief.docx"_qs);
    EXPECT_TRUE(stored->planning->documents[0].commit);
    EXPECT_EQ(stored->planning->documents[1].name, u"it's a $file.md"_qs);
    EXPECT_FALSE(stored->planning->documents[1].commit);
    // One message covers the whole share, however many files it had.
    ASSERT_EQ(typed.size(), 1);
    EXPECT_EQ(typed[0], u"I've shared 3 documents in .worktrees/plan-pricing/docs/: brief.docx, it's a $file.md, prices.pdf. "
                        "Word and RTF ones have a .txt copy beside them to read. These may be committed with the plan, in "
                        "plans/assets/pricing/: brief.docx. These must not be committed or quoted at length: "
                        "it's a $file.md, prices.pdf. Read them and tell me what they change."_qs);

    // The same file again is a second entry and one copy.
    ASSERT_EQ(share({{picked.filePath(u"prices.pdf"_qs), false}}, session.id), std::nullopt);
    // 3 + 1 = 4: the record grows with each share, while the file in the docs folder is
    // overwritten.
    EXPECT_EQ(sessions->session(session.id)->planning->documents.size(), 4);
    EXPECT_TRUE(typed.last().startsWith(u"I've shared a document in"_qs));
}

TEST_F(PlanningStoreTest, WhatCannotBeSharedFailsWithASentence)
{
    const CodeSession session = make(u"Pricing"_qs);
    writeFile(picked.filePath(u"notes.md"_qs), "notes");
    // An id that no session has, as when the session was removed while its user was still picking
    // files.
    EXPECT_EQ(share({{picked.filePath(u"notes.md"_qs), false}}, QUuid::createUuid()),
              u"The session isn't there any more, so nothing was shared."_qs);
    CodeSession issueSession = session;
    issueSession.id = QUuid::createUuid();
    // Without the planning payload there is no slug and no list to record documents in, so the
    // share is refused.
    issueSession.planning.reset();
    sessions->addSession(issueSession);
    EXPECT_EQ(share({{picked.filePath(u"notes.md"_qs), false}}, issueSession.id), u"Only a planning session takes shared documents."_qs);
    EXPECT_EQ(share({{picked.filePath(u"gone.md"_qs), false}}, session.id), u"The document couldn't be read, so nothing was shared."_qs);
    // A folder can't be read as a document either. The share fails here because nothing readable
    // is left, and the sentence depends on whether one file was picked or several.
    EXPECT_EQ(share({{picked.filePath(u"gone.md"_qs), false}, {picked.path(), false}}, session.id),
              u"None of the documents could be read, so nothing was shared."_qs);

    // A file past the limit is refused before anything runs; its size is all that is set.
    QFile large(picked.filePath(u"video.mov"_qs));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    // Sets the length without writing the contents: one byte past the limit is enough.
    ASSERT_TRUE(large.resize(planning::maxSharedBytes + 1));
    large.close();
    // Unlike a missing file, one that is too large isn't passed over: it stops the whole share,
    // even with a readable file beside it, and the sentence names it.
    EXPECT_EQ(share({{picked.filePath(u"notes.md"_qs), false}, {large.fileName(), false}}, session.id),
              u"video.mov is over 50 MB, too large to share. Untick it and share the rest."_qs);

    // A copy that fails says what bash said, and records nothing.
    CodeSession blocked = session;
    blocked.id = QUuid::createUuid();
    // The checkout path is a plain file, so `mkdir -p` can't make a folder under it and `set -e`
    // ends the script there.
    blocked.harnessPath = picked.filePath(u"notes.md"_qs);
    sessions->addSession(blocked);
    const std::optional<QString> failure = share({{picked.filePath(u"notes.md"_qs), false}}, blocked.id);
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->contains(u"mkdir"_qs)) << failure->toStdString();
    // Documents are recorded only after the copy has succeeded, so the list never names a file
    // that isn't in the folder.
    EXPECT_TRUE(sessions->session(blocked.id)->planning->documents.isEmpty());
    EXPECT_TRUE(sessions->session(session.id)->planning->documents.isEmpty());
    EXPECT_TRUE(typed.isEmpty());
}

TEST_F(PlanningStoreTest, SharesIntoASessionOnAServerThroughTheLoopbackSshd)
{
    QTemporaryDir bin;
    QTemporaryDir runtime;
    const LoopbackSshd server(bin.path(), runtime.path());
    ASSERT_EQ(server.failure(), QString()) << server.log().toStdString();
    const ScopedEnvironment runtimeVariable("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    // Set before `make`, so the session is one that runs on the server and its documents go there.
    preferences.setValue(sessionpaths::connectKey, server.connectCommand());
    const CodeSession session = make(u"Pricing"_qs);
    ASSERT_TRUE(session.connect);
    // Claude on the server has started and said so: it takes the message about the documents.
    sessions->ensureTerminal(session);
    sessions->applyState(SessionState::idle, session.id);
    writeFile(picked.filePath(u"a \"quoted\" $name's.md"_qs), "over ssh");
    ASSERT_EQ(share({{picked.filePath(u"a \"quoted\" $name's.md"_qs), true}}, session.id), std::nullopt);
    // The server runs on this computer and shares its disk, so what it wrote can be read here
    // directly. The quotes, the dollar sign and the apostrophe have come through ssh and the shell
    // at the far end unchanged.
    EXPECT_EQ(files::readFile(checkout.path() + u"/.worktrees/plan-pricing/docs/a \"quoted\" $name's.md"_qs), QByteArray("over ssh"));
    EXPECT_EQ(sessions->session(session.id)->planning->documents.size(), 1);

    // A connect command that is no ssh command reaches no server.
    CodeSession unreachable = session;
    unreachable.id = QUuid::createUuid();
    // Changed on a copy added under an id of its own, so the share must go by the command the
    // session carries; the one in the preferences still works.
    unreachable.connect = u"mosh box"_qs;
    sessions->addSession(unreachable);
    EXPECT_EQ(share({{picked.filePath(u"a \"quoted\" $name's.md"_qs), true}}, unreachable.id),
              u"The session's server isn't reached with ssh."_qs);
}
