// The skill and prompt editors against the simulated GitHub, with the stand-in claude through the
// real runner: drafted, committed, refused at the head when the file is there already (with no
// index cached), edited in place and deleted.
#include "harness/HarnessCreation.h"
#include "harness/HarnessEditors.h"
#include "harness/HarnessSettings.h"
#include "harness/HarnessStore.h"
#include "harness/HarnessViews.h"

#include "GitHubSim.h"
#include "SimTest.h"
#include "claude/ClaudeRunner.h"
#include "claude/FakeClaude.h"
#include "foundation/Async.h"
#include "github/AuthStore.h"
#include "org/OrgConfigStore.h"
#include "platform/Preferences.h"
#include "storage/UserDatabase.h"
#include "support/FeatureSlices.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUuid>

namespace {

// Drives the editor sheets, the creation sheet and the settings section as widgets, by typing and
// clicking, then checks mostly what the store and settings hold afterwards. The fixture makes a
// new harness for each test and loads its index, so the tests share no documents. Sheets finish on
// the event loop, which is why clicks are followed by bounded waits. After a commit, documentAt
// refreshes the store and returns a pointer into the index kept in m_index; the next call replaces
// that index, so a document needed for longer must be copied.
const QString acme = QStringLiteral("acme");

class HarnessEditorsSimTest : public SimTest
{
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone. Without this check
        // the lines below would run on with a fixture that is half set up.
        if (HasFatalFailure())
            return;
        // The token goes in before m_auth.api() is dereferenced for the creation below.
        m_auth.setToken(m_token);
        // The slices are registered before the settings are first used here; a later test reads
        // HarnessSettings out of the same store.
        m_configs.addSlices(registerFeatureSlices);
        harnesscreation::Request request;
        request.org = acme;
        // Id128 gives 32 hex digits with no braces or hyphens, and the first eight make a name
        // such as h-1f0c9a2b. A random name keeps the tests from meeting each other's
        // repositories.
        request.name = u"h-"_qs + QUuid::createUuid().toString(QUuid::Id128).left(8);
        // The wait handed in returns at once, so a pause during creation costs the test no time.
        m_harness = async::runToCompletion(harnesscreation::create(
            *m_auth.api(), m_store, m_configs, request, {}, [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; }));
        // Gives m_store an index of the new harness before a test opens an editor on it.
        async::runToCompletion(m_store.refresh(acme, m_harness, true));
    }

    //! Waits for the sheet to close or show an error; whether it closed, and the error.
    static std::pair<bool, QString> finished(HarnessEditorSheet &sheet)
    {
        // Either outcome ends the wait. A sheet that reaches neither within 20 seconds fails the
        // expectation, and the pair is then false with an empty error.
        EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.result() == QDialog::Accepted || !sheet.errorText().isEmpty(); }, 20000));
        return {sheet.result() == QDialog::Accepted, sheet.errorText()};
    }

    // Null means either that there is no index or that the index has no document at the path. The
    // pointer is good until the next call.
    const HarnessDocument *documentAt(const QString &path)
    {
        async::runToCompletion(m_store.refresh(acme, m_harness, true));
        const auto index = m_store.index(acme, m_harness);
        // Keeps the index alive after this function returns, since the returned pointer leads into
        // it.
        m_index = index;
        return index ? index->documentAtPath(path) : nullptr;
    }

    FakeClaude m_fake;
    // Both callbacks answer with no value, so the runner gets no connect command and no model from
    // the fixture.
    claude::ClaudeRunner m_runner{{.connectCommand = [] { return std::optional<QString>(); },
                                   .model = [] { return std::optional<QString>(); }}};
    // The order of these members matters: the ones below are built from references to the ones
    // above, and C++ destroys them in reverse, so the store goes before the sign-in it uses.
    Preferences m_preferences;
    AuthStore m_auth{m_preferences};
    UserDatabase m_database{m_preferences};
    OrgConfigStore m_configs{m_database, m_preferences};
    HarnessStore m_store{m_auth};
    HarnessConfig m_harness;
    std::shared_ptr<const HarnessIndex> m_index;
};

TEST_F(HarnessEditorsSimTest, ASkillIsDraftedCommittedEditedAndDeleted)
{
    {
        // No document is passed, which makes this an editor for a new skill; the deletion further
        // down passes one.
        HarnessSkillEditor editor(m_store, &m_runner, acme, m_harness, std::nullopt, u"Write it."_qs);
        editor.show();
        QTest::keyClicks(editor.draftSection()->askField(), u"rotate keys"_qs);
        editor.draftSection()->draftButton()->click();
        // The click only starts the draft. The form may be read once the section has stopped
        // working.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.draftSection()->working(); }, 20000));
        EXPECT_EQ(editor.draftSection()->status(), u"Drafted. Check it over before committing."_qs);
        EXPECT_EQ(editor.form().name, u"rotate-keys"_qs);
        EXPECT_EQ(editor.form().summary, u"Use it to rotate keys."_qs);
        editor.commitButton()->click();
        const auto [closed, error] = finished(editor);
        EXPECT_TRUE(closed) << error.toStdString();
    }
    const HarnessDocument *committed = documentAt(u"skills/rotate-keys.md"_qs);
    ASSERT_NE(committed, nullptr);
    EXPECT_EQ(committed->frontMatter->value(u"description"_qs), QStringList{u"Use it to rotate keys."_qs});
    // A copy, because the documentAt call after the edit replaces the index that `committed`
    // points into, while the path is needed to the end of the test.
    const HarnessDocument skill = *committed;

    {
        // A store with no index cached: the clash is found at the head the commit builds on.
        HarnessStore fresh(m_auth);
        HarnessSkillEditor editor(fresh, nullptr, acme, m_harness, std::nullopt, u"Write it."_qs);
        // Typed with capitals and a blank, the name still comes to skills/rotate-keys.md, so the
        // clash is one of paths and not of the text typed.
        editor.nameField()->setText(u"Rotate Keys"_qs);
        editor.commitButton()->click();
        const auto [closed, error] = finished(editor);
        EXPECT_FALSE(closed);
        EXPECT_EQ(error, u"There's already a skills/rotate-keys.md. Pick another name."_qs);
    }
    {
        QDialog *sheet = harnesseditors::editSheet(m_store, m_configs, nullptr, acme, m_harness, skill, nullptr);
        // The sheet was made without a parent, so the test owns it and deletes it here.
        std::unique_ptr<HarnessSkillEditor> editor(qobject_cast<HarnessSkillEditor *>(sheet));
        ASSERT_NE(editor, nullptr);
        SkillForm form = editor->form();
        // Written into the front matter as it stands, this text would close the block at its
        // dashes or add a key called default. The checks below expect one line under description,
        // with the line break turned into a blank, and no such key.
        form.summary = u"---\ndefault: true"_qs;
        editor->setForm(form);
        editor->commitButton()->click();
        const auto [closed, error] = finished(*editor);
        EXPECT_TRUE(closed) << error.toStdString();
    }
    const HarnessDocument *edited = documentAt(skill.path);
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->frontMatter->value(u"description"_qs), QStringList{u"--- default: true"_qs});
    EXPECT_FALSE(edited->frontMatter->contains(u"default"_qs));
    {
        // `edited` points into m_index, which stays as it is until documentAt is called after this
        // block.
        HarnessSkillEditor editor(m_store, nullptr, acme, m_harness, *edited, u"Write it."_qs);
        // Answers the question about deleting in place of a dialog, which would otherwise wait for
        // a user.
        editor.setConfirm([](const QString &, const QString &) { return true; });
        editor.deleteButton()->click();
        const auto [closed, error] = finished(editor);
        EXPECT_TRUE(closed) << error.toStdString();
    }
    EXPECT_EQ(documentAt(skill.path), nullptr) << "deleted";
}

TEST_F(HarnessEditorsSimTest, APromptIsDraftedCommittedAndEdited)
{
    {
        // The kind decides which sheet comes back, so the cast below also checks that prompts lead
        // to the prompt editor.
        std::unique_ptr<QDialog> sheet(
            harnesseditors::newDocumentSheet(m_store, m_configs, &m_runner, HarnessKind::prompts, acme, m_harness, nullptr));
        auto *editor = qobject_cast<HarnessPromptEditor *>(sheet.get());
        ASSERT_NE(editor, nullptr);
        editor->show();
        // Changed after the sheet opened: the draft still follows the settings.
        harnesssettings::setAuthoringPrompt(m_configs, acme, HarnessKind::prompts, u"Our own rules for prompts."_qs);
        QTest::keyClicks(editor->draftSection()->askField(), u"careful reviews"_qs);
        editor->draftSection()->draftButton()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->draftSection()->working(); }, 20000));
        const QString asked = m_fake.standardInput();
        EXPECT_TRUE(asked.contains(u"Our own rules for prompts."_qs));
        EXPECT_TRUE(asked.contains(u"The harness's guides are in this folder, at the same paths: `CLAUDE.md`, `STANDARDS.md`"_qs))
            << "the new harness's guides go with the request";
        EXPECT_EQ(editor->form().title, u"Careful reviews"_qs);
        EXPECT_EQ(editor->form().uses, QSet<PromptUse>{PromptUse::review});
        editor->defaultBox()->setChecked(true);
        // The field is one line of text; after the commit it has to read back as the two names api
        // and web, without the blank after the comma.
        editor->reposField()->setText(u"api, web"_qs);
        editor->commitButton()->click();
        const auto [closed, error] = finished(*editor);
        EXPECT_TRUE(closed) << error.toStdString();
    }
    const HarnessDocument *committed = documentAt(u"prompts/careful-reviews.md"_qs);
    ASSERT_NE(committed, nullptr);
    // Parsed from the committed text, so the checks that follow cover both the writing and the
    // reading of the prompt.
    const std::optional<HarnessPrompt> prompt = HarnessPrompt::fromDocument(*committed);
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->uses, QList<PromptUse>{PromptUse::review});
    EXPECT_TRUE(prompt->isDefault);
    EXPECT_EQ(prompt->repos, (QStringList{u"api"_qs, u"web"_qs}));
    {
        // The library is built from the index the last documentAt call left in m_index, so that
        // call has to come first.
        HarnessPromptEditor editor(m_store, nullptr, acme, m_harness, HarnessPromptLibrary::fromIndex(m_index.get()), prompt,
                                   u"Write it."_qs);
        // The comma and the quotes have to survive being written to the file and parsed again.
        editor.titleField()->setText(u"Careful, \"kind\" reviews"_qs);
        editor.commitButton()->click();
        const auto [closed, error] = finished(editor);
        EXPECT_TRUE(closed) << error.toStdString();
    }
    const HarnessDocument *edited = documentAt(prompt->path);
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->title, u"Careful, \"kind\" reviews"_qs) << "the path stays; the title changes";
}

TEST_F(HarnessEditorsSimTest, TheCreationSheetRefusesATakenNameAndCreatesAFreeOne)
{
    // The one repository in the last list is what the explanation counts as "listing 1 of the
    // org's repos".
    CreateHarnessSheet sheet(m_store, m_configs, [this] { return m_auth.api(); }, acme, false, QStringList(), {u"acme/api"_qs});
    // Set before the button is clicked, so that creation never really pauses.
    sheet.setWait([](std::chrono::milliseconds) -> QCoro::Task<> { co_return; });
    sheet.show();
    // The sheet can't tell that a name is taken until the org's repositories have been read, and
    // the test takes its name from the same list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_store.repositories(acme).has_value(); }, 20000));
    // Drops the owner and changes the case: acme/h-1f0c9a2b becomes H-1F0C9A2B, which still counts
    // as taken.
    const QString taken = m_store.repositories(acme)->first().section(u'/', 1).toUpper();
    sheet.nameField()->setText(taken);
    EXPECT_TRUE(sheet.nameTaken()) << "letter case aside";
    EXPECT_EQ(sheet.takenText(), u"acme already has a repo called "_qs + taken + u'.');
    EXPECT_FALSE(sheet.createButton()->isEnabled());
    EXPECT_TRUE(sheet.explanation().contains(u" listing 1 of the org's repos, STANDARDS.md"_qs));

    const QString name = u"made-"_qs + QUuid::createUuid().toString(QUuid::Id128).left(8);
    sheet.nameField()->setText(name);
    ASSERT_TRUE(sheet.createButton()->isEnabled());
    sheet.createButton()->click();
    // The state changes within the click itself, before the event loop runs again, so there is no
    // moment in which the name could be edited or the button used twice.
    EXPECT_TRUE(sheet.isCreating());
    EXPECT_FALSE(sheet.nameField()->isEnabled());
    sheet.reject();
    EXPECT_TRUE(sheet.isVisible()) << "it cannot be closed while it creates";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.isCreating(); }, 20000));
    EXPECT_EQ(sheet.result(), QDialog::Accepted) << sheet.errorText().toStdString();
    const QList<HarnessConfig> others = m_configs.config(acme).get<HarnessSettings>().otherHarnesses;
    ASSERT_FALSE(others.isEmpty());
    EXPECT_EQ(others.last().repo, u"acme/"_qs + name);
    // The list is set and empty, which differs from an unset one: an optional without a value
    // would not equal QStringList().
    EXPECT_EQ(others.last().repos, QStringList()) << "joins the others, serving no repository yet";
}

} // namespace

namespace {

// The branch picker of a harness added while the settings are on screen has branches to offer,
// not only the harnesses that were there when the section appeared.
TEST_F(HarnessEditorsSimTest, AHarnessAddedInTheOpenSettingsGetsItsBranches)
{
    HarnessSettingsSection section(m_configs, m_store, acme);
    section.show();
    // Once these branches are there, the reading done on showing has begun, and what arrives for
    // the next harness comes from adding it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_store.branches(m_harness.repo).has_value(); }, 10000));
    const QString added = u"acme/harness"_qs;
    // Were the branches known already, the wait after add would pass without showing anything.
    EXPECT_FALSE(m_store.branches(added).has_value());
    section.add(added);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_store.branches(added).has_value(); }, 10000))
        << "the new harness's branches are read";
    EXPECT_EQ(m_store.branches(added)->defaultBranch, u"main"_qs);

    // Hidden, the section reads nothing for a harness added meanwhile.
    section.hide();
    // A repository GitHub does not know still gets its (empty) entry.
    const QString later = u"acme/missing"_qs;
    harnesssettings::addHarness(m_configs, acme, later);
    // That nothing is read can't be waited for, so the event loop gets 300 ms in which a read
    // would have shown up.
    QTest::qWait(300);
    EXPECT_FALSE(m_store.branches(later).has_value());
    section.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_store.branches(later).has_value(); }, 10000)) << "until it shows again";
    // The entry itself tells "read, and nothing found" from "not read yet", which has no value at
    // all.
    EXPECT_TRUE(m_store.branches(later)->all.isEmpty());
}

} // namespace
