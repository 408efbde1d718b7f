#include "sessions/views/PromptPickerSections.h"
#include "sessions/views/SessionLaunchSheet.h"
#include "sessions/views/SessionComposer.h"

#include "claude/ClaudeSettings.h"
#include "foundation/Files.h"
#include "github/AuthStore.h"
#include "harness/HarnessParsing.h"
#include "harness/HarnessStore.h"
#include "platform/Preferences.h"
#include "platform/Theme.h"
#include "sessions/SessionPaths.h"
#include "sessions/SessionStore.h"
#include "sessions/views/SessionViewSettings.h"
#include "support/QtPrinters.h"
#include "ui/ScreenFit.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString acme = QStringLiteral("acme");

// The path decides the kind of document, and the looked-up kind is dereferenced unchecked, so a
// path must be one that kindForPath knows, such as those under prompts/ and skills/.
HarnessDocument document(const QString &path, const QString &text)
{
    return harnessparse::parseDocument(path, QStringLiteral("sha"), *harnessparse::kindForPath(path), text);
}

// The front text goes unchanged between the type line and the closing dashes, so it must end with
// a newline; without one the dashes would join its last line and the front matter would not close.
QString promptText(const char *title, const char *front, const char *body = "Body of the prompt.")
{
    return QStringLiteral("---\ntype: prompt\n") + QString::fromUtf8(front) + QStringLiteral("---\n\n# ")
           + QString::fromUtf8(title) + QStringLiteral("\n\n") + QString::fromUtf8(body) + u'\n';
}

QString skillText(const QString &summary)
{
    return QStringLiteral("---\nsummary: ") + summary + QStringLiteral("\n---\n# Skill\n");
}

// The title also becomes the file name. The result of fromDocument is dereferenced unchecked, so
// the front text must leave a document that reads as a prompt.
HarnessPrompt prompt(const char *title, const char *front)
{
    return *HarnessPrompt::fromDocument(document(QStringLiteral("prompts/") + QString::fromUtf8(title) + QStringLiteral(".md"),
                                                 promptText(title, front)));
}

TEST(PromptPickerRules, DetailLines)
{
    // What a prompt is used for adds nothing to its detail line, so this one has an empty line.
    EXPECT_EQ(promptpickers::detailLine(prompt("plain", "use: [work]\n")), QString());
    EXPECT_EQ(promptpickers::detailLine(prompt("general", "default: true\n")), QStringLiteral("Default"));
    // Named repositories narrow the plain "Default" to "Default for" and list them as written,
    // with or without an owner.
    EXPECT_EQ(promptpickers::detailLine(prompt("two", "default: true\nrepos: [api, acme/web]\n")),
              QStringLiteral("Default for api, acme/web"));
    // The parts come in a fixed order of summary, default and skills, whatever their order in the
    // front matter, and "yes" counts like "true".
    EXPECT_EQ(promptpickers::detailLine(prompt("all", "summary: Careful\ndefault: yes\nskills: [tdd, lint]\n")),
              QStringLiteral("Careful · Default · Skills: tdd, lint"));
}

// Makes an index of three prompts and the given number of skills. The prompts name tdd and shared
// even when the count is too low to include those skills. The second argument is a front matter
// line for the first prompt: by default it makes that prompt the default for api alone, and an
// empty text makes it a general default. Tests reach the prompts by position, so their order
// matters.
HarnessIndex sampleIndex(int skills, const char *workDefaultRepos = "repos: [api]\n")
{
    HarnessIndex index;
    index.parserVersion = HarnessIndex::currentParserVersion;
    index.repo = QStringLiteral("acme/harness");
    index.branch = QStringLiteral("main");
    index.commit = QStringLiteral("c1");
    index.fetchedAt = QDateTime::currentDateTimeUtc();
    // The first prompt's front text is joined in a temporary byte array, which lives until this
    // whole assignment ends, so the pointer taken from it is still good while promptText reads it.
    index.documents = {
        document(QStringLiteral("prompts/a.md"),
                 promptText("Api work", (QByteArray("use: [work]\ndefault: true\nskills: [tdd, shared]\n") + workDefaultRepos).constData(),
                            "Work on {{issue}} in {{branch}} ({{nothing}}).")),
        document(QStringLiteral("prompts/b.md"), promptText("Broad work", "use: [work]\ndefault: true\nskills: [shared]\n")),
        document(QStringLiteral("prompts/r.md"), promptText("Review only", "use: [review]\n")),
    };
    // A count of 2 gives tdd and shared; a count of 9 adds extra2 to extra8. Just the second skill
    // has the summary "Common ground", which the search test relies on to find a single match.
    for (int i = 0; i < skills; ++i) {
        const QString name = i == 0 ? QStringLiteral("tdd") : i == 1 ? QStringLiteral("shared") : QStringLiteral("extra%1").arg(i);
        index.documents.append(document(QStringLiteral("skills/") + name + QStringLiteral(".md"),
                                        skillText(i == 1 ? QStringLiteral("Common ground") : QStringLiteral("About ") + name)));
    }
    return index;
}

TEST(PromptPickerRules, TickingAndUntickingKeepSharedSkills)
{
    const HarnessIndex index = sampleIndex(2);
    const HarnessPromptLibrary library = HarnessPromptLibrary::fromIndex(&index);
    const HarnessPrompt &api = library.prompts.at(0);
    const HarnessPrompt &broad = library.prompts.at(1);
    PromptChoice choice;
    // The first prompt brings tdd and shared, the second brings shared again. The set holds shared
    // once, so unticking has to look at the prompts still ticked to know whether a skill may go.
    promptpickers::tickPrompt(choice, api, library);
    promptpickers::tickPrompt(choice, broad, library);
    EXPECT_EQ(choice.skills, (QSet<QString>{QStringLiteral("skills/tdd.md"), QStringLiteral("skills/shared.md")}));
    // tdd goes, as no other ticked prompt names it.
    promptpickers::untickPrompt(choice, api, library);
    EXPECT_EQ(choice.skills, QSet<QString>{QStringLiteral("skills/shared.md")}) << "the other prompt still brings it";
    promptpickers::untickPrompt(choice, broad, library);
    EXPECT_TRUE(choice.skills.isEmpty());
    EXPECT_TRUE(choice.prompts.isEmpty());
}

TEST(PromptPickerRules, SkillSearchAndPreview)
{
    const HarnessIndex index = sampleIndex(9);
    const HarnessPromptLibrary library = HarnessPromptLibrary::fromIndex(&index);
    // A search of nothing but white space counts as no search and shows all nine skills.
    EXPECT_EQ(promptpickers::shownSkills(library, QStringLiteral(" \t")).size(), 9);
    // The search is trimmed and ignores case. It matches the summary here, since the path
    // skills/shared.md doesn't contain the word.
    const QList<HarnessSkill> found = promptpickers::shownSkills(library, QStringLiteral("  COMMON "));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].path, QStringLiteral("skills/shared.md"));
    EXPECT_TRUE(promptpickers::shownSkills(library, QStringLiteral("zzz")).isEmpty());
    // A note of white space alone counts as empty, so with no prompts or skills either there is
    // nothing to preview.
    EXPECT_EQ(promptpickers::preview(library, PromptChoice{{}, {}, QStringLiteral(" \n ")}, {}), QStringLiteral("Nothing more."));
}

class SessionLaunchSheetTest : public ::testing::Test
{
protected:
    // The cache files must be written before the harness store is made, or it would start without
    // these indexes.
    void SetUp() override
    {
        // The harness store reads its cache on start: the indexes the sheet offers.
        const auto write = [](const QString &repo, const HarnessIndex &index) {
            // The repository is set on a copy, so that the index's own name agrees with the name
            // its cache file is made from.
            HarnessIndex stored = index;
            stored.repo = repo;
            files::writeAtomically(HarnessStore::cacheFolder() + u'/' + HarnessStore::cacheFileName(acme, repo),
                                   json::encode(stored));
        };
        write(QStringLiteral("acme/harness"), sampleIndex(2));
        // Taking out the first prompt leaves the general default and the review prompt, with no
        // skills. This harness therefore differs from the first one in both its default prompt and
        // its sections.
        HarnessIndex other = sampleIndex(0, "");
        other.documents.removeAt(0);
        write(QStringLiteral("acme/other"), other);
        harness = std::make_unique<HarnessStore>(auth);
        sessions = std::make_unique<SessionStore>(preferences, harness.get());
    }

    // The first harness in the list becomes the initial one, so the list must not be empty and its
    // order matters to the tests. The start callback writes to the fixture, which outlives the
    // sheet that a test holds.
    std::unique_ptr<SessionLaunchSheet> make(QList<HarnessConfig> harnesses, QStringList repos = {QStringLiteral("acme/api")})
    {
        SessionLaunchSheet::Setup setup{
            .title = QStringLiteral("Work on acme/api#7"),
            .org = acme,
            .harnesses = harnesses,
            .initial = harnesses.first(),
            .use = PromptUse::work,
            .repos = repos,
            .values = {{QStringLiteral("issue"), QStringLiteral("acme/api#7")}, {QStringLiteral("branch"), QStringLiteral("7-fix")}},
            .startTitle = QStringLiteral("Work on This"),
            .start = [this](const PromptChoice &choice, const HarnessConfig &harness) { started.append({choice, harness}); },
        };
        auto sheet = std::make_unique<SessionLaunchSheet>(*sessions, std::move(setup));
        sheet->show();
        return sheet;
    }

    Preferences preferences;
    AuthStore auth{preferences};
    // Both stores are pointers because they can be made only after SetUp has filled the cache. The
    // session store is given the harness store's address; declared after it, it is also destroyed
    // first.
    std::unique_ptr<HarnessStore> harness;
    std::unique_ptr<SessionStore> sessions;
    QList<std::pair<PromptChoice, HarnessConfig>> started;
    const HarnessConfig main{QStringLiteral("acme/harness"), std::nullopt, std::nullopt, {}};
    const HarnessConfig other{QStringLiteral("acme/other"), std::nullopt, std::nullopt, {}};
};

} // namespace

TEST_F(SessionLaunchSheetTest, TheTeamsLibraryOfAHarnessComesFromItsIndex)
{
    // All three prompts are counted, the one for reviews included: the library isn't narrowed by
    // use, which is left to the pickers.
    EXPECT_EQ(sessions->teamPromptsAndSkills(acme, QStringLiteral("acme/harness")).prompts.size(), 3);
    EXPECT_TRUE(sessions->teamPromptsAndSkills(acme, QStringLiteral("acme/unknown")).isEmpty());
    // The organization has to match as well as the repository, so a known repository under another
    // one finds nothing.
    EXPECT_TRUE(sessions->teamPromptsAndSkills(QStringLiteral("other-org"), QStringLiteral("acme/harness")).isEmpty());
}

TEST_F(SessionLaunchSheetTest, OneHarnessHasNoPickerAndStartsWithTheRepositorysDefaults)
{
    const auto sheet = make({main});
    EXPECT_EQ(sheet->harnessPicker(), nullptr);
    EXPECT_EQ(sheet->harnessFooter(), nullptr);
    // The default for the api takes the place of the general one.
    EXPECT_EQ(sheet->choice().prompts, QSet<QString>{QStringLiteral("prompts/a.md")});
    // Ticking the default prompt also ticked the skills it names.
    EXPECT_EQ(sheet->choice().skills, (QSet<QString>{QStringLiteral("skills/tdd.md"), QStringLiteral("skills/shared.md")}));
    PromptPickerSections *pickers = sheet->pickers();
    ASSERT_NE(pickers->promptsSection(), nullptr);
    EXPECT_EQ(pickers->promptBoxes().size(), 2) << "only the prompts for work";
    EXPECT_TRUE(pickers->promptBoxes()[0]->isChecked());
    EXPECT_FALSE(pickers->promptBoxes()[1]->isChecked());
    EXPECT_EQ(pickers->skillSearch(), nullptr) << "fewer than nine skills";
    // The issue and branch are filled in from the setup's values. No value is given for "nothing",
    // so that placeholder stays as written instead of turning blank.
    EXPECT_TRUE(pickers->previewText()->text().contains(QStringLiteral("Work on acme/api#7 in 7-fix ({{nothing}}).")));
    // Set as code, in the callout size.
    EXPECT_EQ(pickers->previewText()->font().family(), theme::monospacedFamily());
    EXPECT_EQ(pickers->previewText()->font().pixelSize(), theme::textSize(TextStyle::Callout));

    pickers->instructions()->setPlainText(QStringLiteral("Be brief"));
    pickers->promptBoxes()[1]->click();
    EXPECT_TRUE(sheet->choice().prompts.contains(QStringLiteral("prompts/b.md")));
    // Starting hands over the choice as it stands at the click, with the typed instructions as its
    // note and the second prompt added to the default one, and then closes the sheet.
    sheet->startButton()->click();
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0].first.note, QStringLiteral("Be brief"));
    EXPECT_EQ(started[0].first.prompts.size(), 2);
    EXPECT_EQ(started[0].second, main);
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(SessionLaunchSheetTest, ARowsTitleAndDetailTurnItsTickAsTheBoxDoes)
{
    const auto sheet = make({main});
    PromptPickerSections *pickers = sheet->pickers();
    ASSERT_EQ(pickers->promptBoxes().size(), 2);
    // The second box is the general default, which starts unticked because the prompt for api
    // takes its place.
    QCheckBox *second = pickers->promptBoxes()[1];
    ASSERT_FALSE(second->isChecked());
    // The title is looked up within the box's own row, as other rows can have a label of the same
    // name.
    auto *title = second->parentWidget()->findChild<QLabel *>(QStringLiteral("rowTitle"));
    ASSERT_NE(title, nullptr);
    QTest::mouseClick(title, Qt::LeftButton);
    EXPECT_TRUE(second->isChecked());
    EXPECT_TRUE(sheet->choice().prompts.contains(QStringLiteral("prompts/b.md")));
    QTest::mouseClick(title, Qt::LeftButton);
    EXPECT_FALSE(second->isChecked());
    EXPECT_FALSE(sheet->choice().prompts.contains(QStringLiteral("prompts/b.md")));
    // Another mouse button leaves it as it was.
    QTest::mouseClick(title, Qt::RightButton);
    EXPECT_FALSE(second->isChecked());

    // A skill row's name too; its help is the skill's path.
    ASSERT_FALSE(pickers->skillBoxes().isEmpty());
    QCheckBox *skill = pickers->skillBoxes()[0];
    // The skill may start ticked through a default prompt, so the test compares with this first
    // state instead of expecting a fixed one.
    const bool was = skill->isChecked();
    QWidget *row = skill->parentWidget();
    EXPECT_EQ(row->toolTip(), skill->objectName());
    QLabel *label = row->findChild<QLabel *>(QStringLiteral("rowTitle"));
    ASSERT_NE(label, nullptr);
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_NE(skill->isChecked(), was);
    // The box's object name is the skill's path, the same key that the choice keeps its skills by.
    EXPECT_EQ(sheet->choice().skills.contains(skill->objectName()), !was);
}

TEST_F(SessionLaunchSheetTest, PickingAnotherHarnessSwitchesTheFooterAndTheDefaults)
{
    // The last two entries share a repository and differ in their second field, which makes
    // picking by repository name ambiguous.
    const auto sheet = make({main, other, HarnessConfig{QStringLiteral("acme/other"), QStringLiteral("dev"), std::nullopt, {}}});
    ASSERT_NE(sheet->harnessPicker(), nullptr);
    EXPECT_EQ(sheet->harnessPicker()->count(), 3);
    EXPECT_EQ(sheet->harnessFooter()->text(), QStringLiteral("The harness for acme/api."));
    sheet->pickers()->instructions()->setPlainText(QStringLiteral("typed"));
    sheet->pickHarness(QStringLiteral("acme/other"));
    EXPECT_EQ(sheet->currentHarness(), other) << "the first of two with the same repository";
    // The footer compares the pick with the initial harness, here the first in the list, and names
    // that one when they differ.
    EXPECT_EQ(sheet->harnessFooter()->text(), QStringLiteral("Not the harness its repos point to, which is acme/harness."));
    // This harness has no default of its own for acme/api, so its general default is ticked.
    EXPECT_EQ(sheet->choice().prompts, QSet<QString>{QStringLiteral("prompts/b.md")});
    EXPECT_TRUE(sheet->choice().note.isEmpty()) << "the instructions are cleared";
    EXPECT_TRUE(sheet->pickers()->instructions()->toPlainText().isEmpty());
    EXPECT_EQ(sheet->pickers()->skillsSection(), nullptr) << "that harness has no skills";
    sheet->pickHarness(QStringLiteral("acme/harness"));
    EXPECT_EQ(sheet->harnessFooter()->text(), QStringLiteral("The harness for acme/api."));
    // Going back applies the first harness's defaults afresh.
    EXPECT_EQ(sheet->choice().prompts, QSet<QString>{QStringLiteral("prompts/a.md")});

    // With no repositories to name, the footer falls back to a general wording.
    const auto empty = make({main, other}, {});
    EXPECT_EQ(empty->harnessFooter()->text(), QStringLiteral("The harness for its repo."));
}

// A harness whose library has fewer sections gives their room back, and the first one's takes it
// again: the sheet follows the content of the harness picked, not that of the last one.
TEST_F(SessionLaunchSheetTest, PickingAHarnessFitsTheSheetToItsLibrary)
{
    // No cache file is written for this repository, so its library is empty.
    const HarnessConfig unindexed{QStringLiteral("acme/unknown"), std::nullopt, std::nullopt, {}};
    const auto sheet = make({main, unindexed});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    // Layout changes and resizes can wait in the event queue, so it is emptied before a height is
    // measured, here and after each pick.
    QCoreApplication::processEvents();
    const int withLibrary = sheet->height();
    ASSERT_NE(sheet->pickers()->promptsSection(), nullptr);

    sheet->pickHarness(unindexed.repo);
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet->pickers()->promptsSection(), nullptr) << "no index, no prompts";
    EXPECT_LT(sheet->height(), withLibrary) << "the prompts' and skills' room is given back";
    // However little the library holds, the sheet keeps at least this height.
    EXPECT_GE(sheet->height(), 360);

    sheet->pickHarness(main.repo);
    QCoreApplication::processEvents();
    // The height must come back exactly; a sheet that only ever grew or shrank would fail one of
    // the two comparisons.
    EXPECT_EQ(sheet->height(), withLibrary);
}

// As the other sheets' cancel buttons: the word alone, whatever icons the style gives its own.
TEST_F(SessionLaunchSheetTest, CancelIsTheWordAlone)
{
    const auto sheet = make({main});
    EXPECT_EQ(sheet->cancelButton()->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(sheet->cancelButton()->icon().isNull());
}

TEST_F(SessionLaunchSheetTest, OnAServerTheHarnessNeedsItsCheckoutPathThere)
{
    const auto sheet = make({main, other});
    EXPECT_TRUE(sheet->startButton()->isEnabled()) << "without a connect command";
    // The command is set while the sheet is open. The checks that follow use the same sheet, so
    // the button has to go by the current preferences and not by those at its creation.
    claude::connectCommandSetting.set(QStringLiteral("ssh box"), preferences);
    // The path is kept per organization and repository. This one serves acme/harness alone, which
    // is why picking acme/other below disables the start.
    preferences.setValue(sessionsettings::remoteHarnessPathKey(acme, QStringLiteral("acme/harness")), QStringLiteral("~/h"));
    EXPECT_TRUE(sheet->startButton()->isEnabled());
    EXPECT_TRUE(sheet->startButton()->toolTip().isEmpty());
    sheet->pickHarness(QStringLiteral("acme/other"));
    EXPECT_FALSE(sheet->startButton()->isEnabled());
    EXPECT_EQ(sheet->startButton()->toolTip(), QStringLiteral("Sessions run on your server. Set where acme/other is checked "
                                                              "out there in the org's Settings, under Harness."));
    // Qt ignores a click on a disabled button, so this must leave the list of starts empty.
    sheet->startButton()->click();
    sheet->cancelButton()->click();
    EXPECT_TRUE(started.isEmpty()) << "neither a disabled start nor Cancel starts";
}

TEST_F(SessionLaunchSheetTest, TheComposerOffersTheTeamsSessionPromptsWithTheSessionsValues)
{
    // The harness's one prompt for a running session.
    HarnessIndex index = sampleIndex(0, "");
    // A repository name of its own keeps this index apart from the two that SetUp cached.
    index.repo = QStringLiteral("acme/session-harness");
    index.documents = {document(QStringLiteral("prompts/s.md"),
                                promptText("Rebase now", "use: [session]\n", "Rebase {{branch}} for {{issue}}; keep {{nothing}}."))};
    // The fixture's stores were built before this file existed, so the test writes it first and
    // then makes its own pair of stores.
    files::writeAtomically(HarnessStore::cacheFolder() + u'/' + HarnessStore::cacheFileName(acme, index.repo), json::encode(index));
    HarnessStore harnesses(auth);
    SessionStore store(preferences, &harnesses);
    QStringList typed;
    // Stands in for a terminal without running a process: starting and ending only turn a flag,
    // sent text goes to the log, and sent keys are dropped. The log is a reference to the test's
    // own list, because the store holds the handle and the test has no other view of what was
    // typed.
    struct Typing final : sessions::SessionTerminalHandle
    {
        explicit Typing(QStringList &log) : log(log) {}
        void start(const QString &, const QStringList &, const QStringList &, const QString &, const QString &) override
        {
            running = true;
        }
        bool isRunning() const override { return running; }
        // Claude is what runs in it, unless a test says otherwise.
        std::optional<bool> runsClaude() const override { return claude; }
        std::optional<bool> claude = true;
        void sendText(const QString &text) override { log.append(text); }
        void sendKeys(const QString &) override {}
        void terminate() override { running = false; }
        QStringList &log;
        bool running = false;
    };
    // The factory must be set before ensureTerminal asks for a terminal, so that the session gets
    // the recording one.
    store.setTerminalFactory([&typed] { return std::make_unique<Typing>(typed); });
    CodeSession session;
    session.id = QUuid::createUuid();
    session.issue = IssueReference{acme, QStringLiteral("I_7"), 7, QStringLiteral("Fix it"), QStringLiteral("acme/api"),
                                   QUrl(QStringLiteral("https://github.com/acme/api/issues/7"))};
    // The session's repository differs from the issue's on purpose of the check below: the
    // filled-in issue reads acme/api#7, which comes from the issue reference and not from this
    // field.
    session.repo = QStringLiteral("acme/session-harness");
    session.branch = QStringLiteral("7-fix-it");
    session.harnessRepo = QStringLiteral("acme/session-harness");
    session.createdAt = QDateTime::currentDateTimeUtc();
    store.addSession(session);
    store.ensureTerminal(session);
    // Saving an empty list clears the user's own prompts, which would otherwise appear in the menu
    // beside the team's.
    PromptSnippet::save({}, preferences);

    SessionComposer bar(SessionsEnvironment{store, preferences}, session);
    bar.show();
    QStringList items;
    QAction *team = nullptr;
    for (QAction *action : bar.promptsMenu()->actions()) {
        // Qt shows a separator with text as a section heading. Headings are recorded by their text
        // and plain separators as a dash, so the comparison covers the menu's full order.
        items.append(action->isSeparator() ? (action->text().isEmpty() ? QStringLiteral("—") : action->text()) : action->text());
        if (action->text() == u"Rebase now")
            team = action;
    }
    EXPECT_EQ(items, (QStringList{QStringLiteral("The team's prompts"), QStringLiteral("Rebase now"), QStringLiteral("—"),
                                  QStringLiteral("Edit Prompts")}));
    ASSERT_NE(team, nullptr);
    team->trigger();
    ASSERT_EQ(typed.size(), 1);
    // The typed text opens with the prompt's title and its path in the harness. Then comes the
    // body with the session's branch and issue filled in, while the placeholder without a value
    // stays.
    EXPECT_EQ(typed[0], QStringLiteral("From the team's prompt \"Rebase now\" (`prompts/s.md` in the harness):\n\n"
                                       "Rebase 7-fix-it for acme/api#7; keep {{nothing}}."));
}

// The sheet takes the height its prompts, skills and extra rows need where the screen has room,
// instead of a scroll area's few hundred points; only what the screen cannot hold scrolls.
TEST_F(SessionLaunchSheetTest, TheSheetIsAsTallAsItsContentUpToItsCeilingAndTheScreen)
{
    const QRect area = screenfit::availableArea(nullptr);
    ASSERT_TRUE(area.isValid());
    // The first height is meant to fit without scrolling; the second is twice the usable screen
    // and can't fit on any.
    for (const int extraHeight : {100, area.height() * 2}) {
        auto *extra = new QWidget;
        // A fixed height keeps the layout from squeezing the widget, so what doesn't fit has to be
        // scrolled.
        extra->setFixedHeight(extraHeight);
        SessionLaunchSheet::Setup setup{
            .title = QStringLiteral("Work on acme/api#7"),
            .org = acme,
            .harnesses = {main},
            .initial = main,
            .use = PromptUse::work,
            .repos = {QStringLiteral("acme/api")},
            .values = {},
            .startTitle = QStringLiteral("Work on This"),
            .start = {},
            .extra = extra,
        };
        SessionLaunchSheet sheet(*sessions, std::move(setup));
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        QCoreApplication::processEvents();
        // Only direct children are searched, so this is the sheet's own scroll area and not one
        // nested deeper in its content.
        auto *body = sheet.findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(body, nullptr);
        // The frame counts here, as the title bar has to fit on the screen too. The limits of 360
        // and 680 below are for the sheet without its frame.
        EXPECT_LE(sheet.frameGeometry().height(), area.height()) << extraHeight;
        EXPECT_GE(sheet.height(), 360) << extraHeight;
        EXPECT_LE(sheet.height(), 680) << extraHeight;
        if (extraHeight == 100) {
            // A scroll bar maximum of 0 means the content fits the visible area.
            EXPECT_EQ(body->verticalScrollBar()->maximum(), 0) << "all of it shows";
            EXPECT_GT(sheet.height(), extraHeight);
            // Opening what Claude is told grows the sheet where the screen has room; closing it
            // gives the room back.
            auto *disclosure = sheet.findChild<QToolButton *>(QStringLiteral("previewDisclosure"));
            ASSERT_NE(disclosure, nullptr);
            const int closed = sheet.height();
            disclosure->click();
            QCoreApplication::processEvents();
            EXPECT_GT(sheet.height(), closed) << "it grew with the preview";
            const int frame = sheet.frameGeometry().height() - sheet.height();
            // Either everything still fits, or the sheet has already reached the largest height it
            // may have.
            EXPECT_TRUE(body->verticalScrollBar()->maximum() == 0 || sheet.height() == std::min(680, area.height() - frame))
                << "it scrolls only past its ceiling or the screen";
            disclosure->click();
            QCoreApplication::processEvents();
            EXPECT_EQ(sheet.height(), closed) << "closing it gives the room back";
        } else {
            // The frame is taken off the screen's height before comparing. With 800 usable and a
            // frame of 30, the smaller of 680 and 770 is the ceiling, 680; with 600 usable, the
            // screen's 570 wins.
            const int frame = sheet.frameGeometry().height() - sheet.height();
            EXPECT_EQ(sheet.height(), std::min(680, area.height() - frame)) << "the ceiling, or the screen where it is lower";
            EXPECT_GT(body->verticalScrollBar()->maximum(), 0) << "the rest scrolls";
        }
    }
}
