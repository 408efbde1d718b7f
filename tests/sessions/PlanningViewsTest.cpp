// The planning views offscreen, driven as the user drives them: the new planning sheet over the
// organisation's harnesses and the team's planning prompts, the share sheet's ticks and its share
// through real bash, and the session panel's planning section.
#include "sessions/views/NewPlanningSheet.h"
#include "sessions/views/PlanningSection.h"
#include "sessions/views/SessionPanel.h"
#include "sessions/views/SessionTab.h"
#include "sessions/views/TerminalHost.h"
#include "sessions/views/ShareDocumentsSheet.h"

#include "foundation/Files.h"
#include "github/AuthStore.h"
#include "harness/HarnessParsing.h"
#include "harness/HarnessPlanning.h"
#include "harness/HarnessSettings.h"
#include "harness/HarnessStore.h"
#include "org/OrgConfigStore.h"
#include "platform/Preferences.h"
#include "platform/Theme.h"
#include "sessions/SessionPaths.h"
#include "sessions/SessionStore.h"
#include "ui/Kit.h"
#include "ui/PathLabel.h"
#include "ui/ScreenFit.h"
#include "sessions/views/PromptPickerSections.h"
#include "storage/UserDatabase.h"
#include "support/FeatureSlices.h"
#include "support/QtPrinters.h"
#include "HarnessIndexFixture.h"
#include "SessionFixtures.h"
#include "TypingTerminal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The organisation these tests file everything under. The server test spells the same name inside
// a literal preference key, so a change here has to be made there too.
const QString acme = QStringLiteral("acme");

class PlanningViewsTest : public ::testing::Test
{
protected:
    // The order matters: the workspace preference and both harness indexes are in place before the
    // stores are built on them. The test of the sheet's height keeps the same order when it swaps
    // an index.
    PlanningViewsTest()
    {
        configs.addSlices(registerFeatureSlices);
        // Paths worked out from the workspace land in a temporary folder instead of the user's
        // own.
        preferences.setValue(sessionpaths::workspaceKey, workspace.path());
        // Two default prompts with different uses: a planning sheet has to tick plan.md and leave
        // work.md alone. The branch placeholder lets a test see that the preview and the saved
        // instructions are filled in from the topic.
        writeHarnessIndex(acme, u"acme/harness"_qs,
                   {harnessDocument(u"prompts/plan.md"_qs, u"---\ntype: prompt\nuse: [planning]\ndefault: true\n---\n\n"
                                                    "# Planning habits\n\nPlan on {{branch}}.\n"_qs),
                    harnessDocument(u"prompts/work.md"_qs, u"---\ntype: prompt\nuse: [work]\ndefault: true\n---\n\n# Work\n\nWork.\n"_qs)});
        // This harness has one skill and no prompts, and nothing in it is marked as a default.
        // Picking it must therefore leave both the chosen prompts and the chosen skills empty.
        writeHarnessIndex(acme, u"acme/infra"_qs, {harnessDocument(u"skills/terraform.md"_qs, u"---\nsummary: Infra\n---\n# Terraform\n"_qs)});
        harness = std::make_unique<HarnessStore>(auth);
        sessions = std::make_unique<SessionStore>(preferences, harness.get());
        // Every terminal made here is handed the same list, so a test can count the messages typed
        // across its sessions, whichever session they were meant for.
        sessions->setTerminalFactory([this] { return std::make_unique<TypingTerminal>(typed); });
    }

    // Opens a sheet that is already shown, since several checks ask isVisible(), which is false
    // for anything inside a hidden window. Passing {} as the document gives nullopt, meaning no
    // starting document, and not an empty path.
    std::unique_ptr<NewPlanningSheet> sheet(std::optional<QString> documentPath = std::nullopt, QString topic = {})
    {
        // The callback stands in for opening the sessions window; counting its calls shows that a
        // start opens it once.
        auto made = std::make_unique<NewPlanningSheet>(
            NewPlanningSheet::Inputs{*sessions, configs, acme, std::move(documentPath), std::move(topic), [this] { ++windowsOpened; }});
        made->show();
        return made;
    }

    // Asks the form layout about the row, which covers the picker together with its label. If the
    // picker's parent is not laid out by a QFormLayout, the answer is false.
    bool pickerRowShown(const NewPlanningSheet &sheet) const
    {
        auto *form = qobject_cast<QFormLayout *>(sheet.harnessPicker()->parentWidget()->layout());
        return form && form->isRowVisible(sheet.harnessPicker());
    }

    // Makes a planning session on the topic "Pricing" whose harness is checked out in the checkout
    // folder. The result is a copy: what the store records later has to be read again with
    // sessions->session(id).
    CodeSession planningSession(const QList<PlanningInfo::Document> &documents = {})
    {
        // The topic also decides where shared files end up: "Pricing" gives the branch
        // plan-pricing, and so .worktrees/plan-pricing/docs under the checkout.
        CodeSession made = sessions->makePlanningSession(acme, u"Pricing"_qs, u"plans/old.md"_qs,
                                                         HarnessConfig{u"acme/harness"_qs, {}, {}, {}}, checkout.path(),
                                                         u"Plan."_qs, PromptChoice{});
        // The documents are added through the store because makePlanningSession takes none. The
        // copy in made is out of date after this, so the session is fetched again for the caller.
        sessions->updateSession(made.id, [&documents](CodeSession &session) { session.planning->documents = documents; });
        return *sessions->session(made.id);
    }

    // Declared first because auth, database and configs are constructed from it, and members are
    // built in the order they are declared.
    Preferences preferences;
    QTemporaryDir workspace;
    QTemporaryDir checkout;
    // Holds the files a test picks, drops or shares, apart from the checkout they are copied into.
    QTemporaryDir picked;
    AuthStore auth{preferences};
    UserDatabase database{preferences};
    OrgConfigStore configs{database, preferences};
    // Stays above sessions: the session store is given a raw pointer to this one, and members are
    // destroyed in reverse order, so the session store goes first.
    std::unique_ptr<HarnessStore> harness;
    std::unique_ptr<SessionStore> sessions;
    QStringList typed;
    int windowsOpened = 0;
};

} // namespace

// Both harnesses are indexed by the fixture, yet neither is in the organisation's settings. An
// index alone must not make a harness available.
TEST_F(PlanningViewsTest, WithoutAHarnessNothingCanStart)
{
    const auto shown = sheet({}, u"Roadmap"_qs);
    EXPECT_EQ(shown->footerLabel()->text(),
              u"Planning sessions run in the org's harness. Pick or create it in the org's Settings, under Harness."_qs);
    EXPECT_FALSE(shown->startButton()->isEnabled());
    EXPECT_EQ(shown->startButton()->toolTip(),
              u"Sessions run in the org's harness. Pick or create it in the org's Settings, under Harness."_qs);
    EXPECT_FALSE(shown->pickers()->isVisible());
    EXPECT_FALSE(pickerRowShown(*shown));
    // The sheet is narrow when it has no prompts or skills to offer, and 560 wide when it does.
    EXPECT_EQ(shown->width(), 480);
    // Calls start() directly, past the disabled button, so the method itself has to refuse when
    // there is no harness.
    shown->start();
    EXPECT_TRUE(sessions->sessions().isEmpty());
}

TEST_F(PlanningViewsTest, OneHarnessStartsASessionWithTheTypedTopic)
{
    harnesssettings::addHarness(configs, acme, u"acme/harness"_qs);
    const auto shown = sheet({}, u"Roadmap"_qs);
    // With a single harness there is nothing to choose, so the picker's row stays hidden.
    EXPECT_FALSE(pickerRowShown(*shown));
    EXPECT_EQ(shown->topicField()->toPlainText(), u"Roadmap"_qs);
    EXPECT_TRUE(shown->footerLabel()->text().startsWith(u"Claude asks what it needs, then writes the plan in acme/harness's plans folder."_qs));
    // Whether a document is committed is up to Claude: the footer says it is asked, no more.
    EXPECT_TRUE(shown->footerLabel()->text().endsWith(u"each is confirmed, and Claude is asked to commit only those you mark."_qs));
    EXPECT_TRUE(shown->pickers()->isVisible());
    EXPECT_EQ(shown->width(), 560);
    EXPECT_EQ(shown->choice().prompts, QSet<QString>{u"prompts/plan.md"_qs}) << "the planning default, not the work one";
    ASSERT_EQ(shown->pickers()->promptBoxes().size(), 1);

    // The branch in the preview follows the typing.
    shown->topicField()->setPlainText(u"Q3 billing"_qs);
    EXPECT_TRUE(shown->pickers()->previewText()->text().contains(u"Plan on plan-q3-billing."_qs))
        << shown->pickers()->previewText()->text().toStdString();
    // A topic of nothing but white space counts as empty, so the session can't start. The preview
    // still needs a branch to show and falls back to the word "plan", hence plan-plan.
    shown->topicField()->setPlainText(u" \n  "_qs);
    EXPECT_FALSE(shown->startButton()->isEnabled());
    EXPECT_TRUE(shown->pickers()->previewText()->text().contains(u"Plan on plan-plan."_qs));

    // The spaces and line break around the topic must be gone from both the saved topic and the
    // branch, or the branch would differ from the one previewed for the same words.
    shown->topicField()->setPlainText(u"  Q3 billing\n"_qs);
    // Asserted rather than expected because click() does nothing on a disabled button, and the
    // lines below read the first session without checking again.
    ASSERT_TRUE(shown->startButton()->isEnabled());
    shown->startButton()->click();
    ASSERT_EQ(sessions->sessions().size(), 1);
    const CodeSession made = sessions->sessions().begin().value();
    EXPECT_EQ(made.planning->topic, u"Q3 billing"_qs);
    EXPECT_EQ(made.branch, u"plan-q3-billing"_qs);
    EXPECT_EQ(made.harnessPath, sessionpaths::harnessPath(acme, u"acme/harness"_qs, preferences));
    EXPECT_EQ(made.planning->documentPath, std::nullopt);
    // The saved instructions carry the branch filled in, as the preview showed it, and not the
    // placeholder.
    EXPECT_TRUE(made.instructions && made.instructions->contains(u"Plan on plan-q3-billing."_qs));
    EXPECT_EQ(sessions->selectedTab(), made.id);
    EXPECT_EQ(windowsOpened, 1);
    EXPECT_FALSE(shown->isVisible());
}

// A document deep in the harness: its path is cut to the sheet, which keeps its width.
TEST_F(PlanningViewsTest, ALongStartingPathIsCutToTheSheet)
{
    harnesssettings::addHarness(configs, acme, u"acme/harness"_qs);
    // The path is 6 + 30 + 1 + 120 + 3 = 160 characters, far more than fits in 560. Most of it is
    // one unbroken file name, so cutting at a folder would not be enough.
    const QString path = u"plans/"_qs + QString(30, u'a') + u"/"_qs + QString(120, u'b') + u".md"_qs;
    const auto shown = sheet(path, u"Deep"_qs);
    // Lets the pending layout run first, since the label's text and geometry are read below.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown->width(), 560);
    // path() keeps the whole path while text() holds the shortened one, so code that needs the
    // document must not read the text. The tooltip is where the user can still see all of it.
    EXPECT_EQ(shown->startingFromLabel()->path(), path);
    EXPECT_TRUE(shown->startingFromLabel()->text().contains(u'\u2026'));
    EXPECT_EQ(shown->startingFromLabel()->toolTip(), path);
    EXPECT_LE(shown->startingFromLabel()->geometry().right(), shown->width());
}

TEST_F(PlanningViewsTest, ADocumentOfTheSecondHarnessPicksItUntilAnotherIsChosen)
{
    for (const char *repo : {"acme/harness", "acme/infra", "acme/third"})
        harnesssettings::addHarness(configs, acme, QString::fromUtf8(repo));
    // The part before the colon names the harness and the part after it is the path inside that
    // harness. The sheet picks acme/infra from the first and shows only the second.
    const auto shown = sheet(u"acme/infra:plans/network.md"_qs, u"Network"_qs);
    ASSERT_TRUE(pickerRowShown(*shown));
    QStringList entries;
    for (int i = 0; i < shown->harnessPicker()->count(); ++i)
        entries.append(shown->harnessPicker()->itemText(i));
    EXPECT_EQ(entries, (QStringList{u"acme/harness"_qs, u"acme/infra"_qs, u"acme/third"_qs}));
    EXPECT_EQ(shown->harnessPicker()->currentText(), u"acme/infra"_qs);
    EXPECT_EQ(shown->startingFromLabel()->path(), u"plans/network.md"_qs);
    // A library of skills alone still offers the pickers.
    EXPECT_TRUE(shown->pickers()->isVisible());
    EXPECT_EQ(shown->width(), 560);

    shown->harnessPicker()->setCurrentIndex(0);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the test emits it. The index is set first, as it would be after a real choice.
    Q_EMIT shown->harnessPicker()->activated(0);
    EXPECT_EQ(shown->currentHarness()->repo, u"acme/harness"_qs);
    EXPECT_EQ(shown->choice().prompts, QSet<QString>{u"prompts/plan.md"_qs});
    EXPECT_EQ(shown->startingFromLabel()->path(), u"plans/network.md"_qs) << "the row stays";
    // The label still shows plans/network.md, but that path belongs to acme/infra and the session
    // runs in acme/harness, so the session must be saved without it.
    shown->start();
    ASSERT_EQ(sessions->sessions().size(), 1);
    EXPECT_EQ(sessions->sessions().begin()->planning->documentPath, std::nullopt) << "a document of another harness";
    EXPECT_EQ(sessions->sessions().begin()->repo, u"acme/harness"_qs);

    // A bare path belongs to the first harness.
    const auto bare = sheet(u"plans/a.md"_qs, u"A"_qs);
    EXPECT_EQ(bare->currentHarness()->repo, u"acme/harness"_qs);
    bare->start();
    // The store already holds the session started above, so the new one is looked for by its
    // document instead of by its position.
    bool found = false;
    for (const CodeSession &session : sessions->sessions())
        found = found || session.planning->documentPath == u"plans/a.md"_qs;
    EXPECT_TRUE(found);
}

// The Plans page's menu names a harness; the sheet it opens has that harness picked, and without
// one the sheet is as before.
TEST_F(PlanningViewsTest, AHarnessChosenInThePlansPagesMenuIsPickedInTheSheet)
{
    for (const char *repo : {"acme/harness", "acme/infra"})
        harnesssettings::addHarness(configs, acme, QString::fromUtf8(repo));
    const PlanWithClaude planning = NewPlanningSheet::planWithClaude(*sessions, configs, [this] { ++windowsOpened; });
    QWidget page;
    // The sheets are children of the page, so they are found there. Each is deleted before the
    // next is opened, which keeps a leftover sheet from being taken for the new one.
    const auto opened = [&page] {
        QList<NewPlanningSheet *> sheets = page.findChildren<NewPlanningSheet *>();
        return sheets.isEmpty() ? nullptr : sheets.last();
    };

    // planInHarness ties the organisation and the parent widget to the starter and returns a
    // function that needs only the harness, the shape a menu entry can call.
    harnessplanning::planInHarness(planning, acme, &page)(HarnessConfig{u"acme/infra"_qs, {}, {}, {}});
    NewPlanningSheet *second = opened();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->harnessPicker()->currentText(), u"acme/infra"_qs);
    EXPECT_EQ(second->currentHarness()->repo, u"acme/infra"_qs);
    EXPECT_EQ(second->choice().skills, QSet<QString>{}) << "the second harness's defaults, not the first's";
    EXPECT_EQ(second->choice().prompts, QSet<QString>{});
    second->topicField()->setPlainText(u"Network"_qs);
    second->start();
    ASSERT_EQ(sessions->sessions().size(), 1);
    EXPECT_EQ(sessions->sessions().begin()->repo, u"acme/infra"_qs);
    EXPECT_EQ(windowsOpened, 1);
    delete second;

    // The picker still chooses over the harness asked for.
    harnessplanning::planInHarness(planning, acme, &page)(HarnessConfig{u"acme/infra"_qs, {}, {}, {}});
    NewPlanningSheet *repicked = opened();
    ASSERT_NE(repicked, nullptr);
    // The harness passed in is only the starting choice; a later pick by the user has to win over
    // it.
    repicked->harnessPicker()->setCurrentIndex(0);
    Q_EMIT repicked->harnessPicker()->activated(0);
    EXPECT_EQ(repicked->currentHarness()->repo, u"acme/harness"_qs);
    delete repicked;

    // Without a harness named: the document's, else the first.
    planning.start(acme, std::nullopt, u"acme/infra:plans/network.md"_qs, u"Network"_qs, &page);
    NewPlanningSheet *fromDocument = opened();
    ASSERT_NE(fromDocument, nullptr);
    EXPECT_EQ(fromDocument->harnessPicker()->currentText(), u"acme/infra"_qs);
    delete fromDocument;
    planning.start(acme, std::nullopt, std::nullopt, QString(), &page);
    NewPlanningSheet *plain = opened();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->harnessPicker()->currentText(), u"acme/harness"_qs);
    EXPECT_EQ(plain->choice().prompts, QSet<QString>{u"prompts/plan.md"_qs});
    delete plain;
}

TEST_F(PlanningViewsTest, OnAServerTheCheckoutThereMustBeSet)
{
    harnesssettings::addHarness(configs, acme, u"acme/harness"_qs);
    // A connect command makes sessions run on a server, where the local workspace path means
    // nothing. The harness is in the settings, yet the start stays blocked until its path over
    // there is known.
    preferences.setValue(sessionpaths::connectKey, u"ssh box"_qs);
    const auto shown = sheet({}, u"Roadmap"_qs);
    EXPECT_FALSE(shown->startButton()->isEnabled());
    EXPECT_EQ(shown->startButton()->toolTip(),
              u"Sessions run on your server. Set where acme/harness is checked out there in the org's Settings, under Harness."_qs);
    // The key is the prefix, then the organisation, a dot and the repo. It is set while the sheet
    // is open, so the button has to follow the preference without the sheet being opened again.
    preferences.setValue(sessionpaths::remoteHarnessPathPrefix + u"acme.acme/harness"_qs, u"~/harness"_qs);
    ASSERT_TRUE(shown->startButton()->isEnabled());
    shown->startButton()->click();
    ASSERT_EQ(sessions->sessions().size(), 1);
    // The path is stored as typed, with its tilde, because it names a folder on the server and not
    // one on this computer.
    EXPECT_EQ(sessions->sessions().begin()->harnessPath, u"~/harness"_qs);
    EXPECT_EQ(sessions->sessions().begin()->connect, u"ssh box"_qs);
    EXPECT_EQ(windowsOpened, 1);
}

TEST_F(PlanningViewsTest, TheShareSheetsTicksAndButton)
{
    const CodeSession session = planningSession();
    ShareDocumentsSheet empty(*sessions, session, {});
    EXPECT_EQ(empty.shareButton()->text(), u"Share 0"_qs);
    EXPECT_FALSE(empty.shareButton()->isEnabled());
    EXPECT_TRUE(empty.warningLabel()->text().contains(u"Claude runs as you on this computer,"_qs));
    EXPECT_TRUE(empty.warningLabel()->text().contains(u"a request, which Dovrin can't enforce."_qs));
    // Only this copy is changed and the store never sees it, so the warning must come from the
    // session the sheet was given.
    CodeSession onServer = session;
    onServer.connect = u"ssh box"_qs;
    EXPECT_TRUE(ShareDocumentsSheet(*sessions, onServer, {}).warningLabel()->text().contains(u" on your server,"_qs));

    writeFile(picked.filePath(u"a.md"_qs), "aaaa");
    writeFile(picked.filePath(u"b.md"_qs), "b");
    // Sizes count in thousands: 1500 bytes read as 1.5 kB. A file that is gone reads as 0 bytes
    // instead of failing.
    writeFile(picked.filePath(u"c.pdf"_qs), QByteArray(1500, 'c'));
    EXPECT_EQ(sharesheet::fileSizeText(picked.filePath(u"c.pdf"_qs)), u"1.5 kB"_qs);
    EXPECT_EQ(sharesheet::fileSizeText(picked.filePath(u"gone.pdf"_qs)), u"0 bytes"_qs);
    ShareDocumentsSheet shown(*sessions, session, {picked.filePath(u"a.md"_qs), picked.filePath(u"b.md"_qs)});
    shown.show();
    EXPECT_EQ(shown.findChildren<QLabel *>(u"fileSize"_qs).first()->text(), u"4 bytes"_qs);
    // Commit depends on Share: until a file is ticked for sharing its commit box is disabled, so
    // the click below changes nothing.
    EXPECT_FALSE(shown.commitBox(0)->isEnabled());
    shown.commitBox(0)->click();
    EXPECT_TRUE(shown.committed().isEmpty());
    shown.shareBox(0)->click();
    shown.shareBox(1)->click();
    EXPECT_TRUE(shown.commitBox(0)->isEnabled());
    shown.commitBox(0)->click();
    EXPECT_EQ(shown.shareButton()->text(), u"Share 2"_qs);
    EXPECT_FALSE(shown.shareButton()->isEnabled()) << "the terminal does not run";
    // The terminal starts while the sheet is already open, with both files ticked, and the button
    // must become usable by itself.
    sessions->ensureTerminal(session);
    EXPECT_TRUE(shown.shareButton()->isEnabled());
    shown.shareBox(0)->click();
    EXPECT_FALSE(shown.commitBox(0)->isChecked());
    EXPECT_TRUE(shown.committed().isEmpty()) << "unticking Share clears Commit";
    EXPECT_EQ(shown.shareButton()->text(), u"Share 1"_qs);
}

TEST_F(PlanningViewsTest, TheShareSheetFitsTheScreenAndScrollsALongListOfFiles)
{
    const QRect area = screenfit::availableArea(nullptr);
    ASSERT_TRUE(area.isValid());
    CodeSession blankConnect = planningSession();
    blankConnect.connect = QString();
    EXPECT_TRUE(ShareDocumentsSheet(*sessions, blankConnect, {}).warningLabel()->text().contains(u" on this computer,"_qs))
        << "a blank connect command runs here";
    // Two files have to fit without scrolling, and sixty have to overflow the list while the sheet
    // itself stays within the screen.
    for (const int count : {2, 60}) {
        QStringList files;
        for (int i = 0; i < count; ++i) {
            files.append(picked.filePath(u"doc%1.md"_qs.arg(i)));
            writeFile(files.last(), "text");
        }
        ShareDocumentsSheet shown(*sessions, planningSession(), files);
        shown.show();
        // frameGeometry() includes the window's frame, which is only known once the window system
        // has shown the window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
        QCoreApplication::processEvents();
        QScrollArea *list = shown.fileList();
        ASSERT_NE(list, nullptr);
        EXPECT_LE(shown.frameGeometry().height(), area.height()) << count;
        EXPECT_TRUE(shown.shareButton()->isVisible());
        if (count == 2)
            EXPECT_EQ(list->verticalScrollBar()->maximum(), 0) << "all of it shows";
        else
            EXPECT_GT(list->verticalScrollBar()->maximum(), 0) << "the rest scrolls";
    }
}

TEST_F(PlanningViewsTest, AShareThatFailsKeepsTheTicksAndOneThatWorksCloses)
{
    const CodeSession good = planningSession();
    CodeSession blocked = good;
    // A new id makes this a second session in the store, next to good, instead of the same one
    // again.
    blocked.id = QUuid::createUuid();
    writeFile(picked.filePath(u"a file.md"_qs), "words");
    writeFile(picked.filePath(u"second.md"_qs), "more");
    // The harness path points at a regular file, so creating the docs folder below it fails in
    // bash. That gives a real error, with mkdir named in its text.
    blocked.harnessPath = picked.filePath(u"a file.md"_qs);
    sessions->addSession(blocked);
    // Without a terminal the Share button stays disabled and the click below would do nothing.
    sessions->ensureTerminal(blocked);
    const QStringList files{picked.filePath(u"a file.md"_qs), picked.filePath(u"second.md"_qs)};

    ShareDocumentsSheet failing(*sessions, blocked, files);
    failing.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&failing));
    failing.shareBox(1)->click();
    // Taken before the error appears, to compare with the height once the message has taken its
    // room.
    const int before = failing.height();
    failing.shareButton()->click();
    // The state changes within the click itself, before bash has finished, so a second click can't
    // start a second share.
    EXPECT_EQ(failing.shareButton()->text(), u"Sharing"_qs);
    EXPECT_FALSE(failing.shareButton()->isEnabled());
    // The share runs in a separate process and ends through the event loop, so the test keeps the
    // loop turning, for up to a minute on a slow machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failing.working(); }, 60000));
    EXPECT_TRUE(failing.isVisible());
    EXPECT_TRUE(failing.errorLabel()->isVisible());
    EXPECT_TRUE(failing.errorLabel()->text().contains(u"mkdir"_qs)) << failing.errorLabel()->text().toStdString();
    EXPECT_EQ(failing.shared(), QSet<QString>{files[1]});
    // The sheet grows to hold the sentence; the buttons stay whole under it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_GT(failing.height(), before);
    // A widget's own geometry is relative to its parent, which need not be the sheet, so each
    // rectangle is mapped into the sheet's coordinates before they are compared.
    const auto whole = [&failing](const QWidget *widget) { return QRect(widget->mapTo(&failing, QPoint(0, 0)), widget->size()); };
    // The message wraps, so the height it needs depends on its width; anything less than that
    // would cut off its last line.
    EXPECT_GE(failing.errorLabel()->height(), failing.errorLabel()->heightForWidth(failing.errorLabel()->width()));
    EXPECT_TRUE(failing.rect().contains(whole(failing.shareButton())));
    EXPECT_LE(whole(failing.errorLabel()).bottom(), whole(failing.shareButton()).top());

    sessions->ensureTerminal(good);
    // Allocated with new because WA_DeleteOnClose lets the sheet delete itself, which must never
    // happen to one on the stack. The QPointer turns null when it does.
    auto *sharing = new ShareDocumentsSheet(*sessions, good, files);
    sharing->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<ShareDocumentsSheet> alive(sharing);
    sharing->show();
    // The second file is ticked first on purpose, so that the order of the saved documents shows
    // whether the list or the ticking decides.
    sharing->shareBox(1)->click();
    sharing->shareBox(0)->click();
    sharing->commitBox(0)->click();
    sharing->shareButton()->click();
    // Cancelling while it shares closes the sheet; the share goes on.
    sharing->cancelButton()->click();
    // Waits on the store and not on the sheet, which may already be deleted. The session is
    // fetched again on each try because the copy in good never changes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sessions->session(good.id)->planning->documents.size() == 2; }, 60000));
    EXPECT_TRUE(alive.isNull() || !alive->isVisible());
    const QList<PlanningInfo::Document> documents = sessions->session(good.id)->planning->documents;
    EXPECT_EQ(documents[0].name, u"a file.md"_qs) << "in the list's order, not the order ticked";
    EXPECT_TRUE(documents[0].commit);
    EXPECT_EQ(documents[1].name, u"second.md"_qs);
    // The space in the file name also has to survive the trip through bash, in the path as well as
    // in the content's destination.
    EXPECT_EQ(files::readFile(checkout.path() + u"/.worktrees/plan-pricing/docs/a file.md"_qs), QByteArray("words"));
    // One message names both documents. The list is shared by both sessions' terminals, so a count
    // of one also shows that the failed share typed nothing.
    ASSERT_EQ(typed.size(), 1);
    EXPECT_TRUE(typed[0].startsWith(u"I've shared 2 documents in .worktrees/plan-pricing/docs/: a file.md, second.md."_qs));
}

TEST_F(PlanningViewsTest, ThePlanningSectionShowsTheTopicDocumentsAndShares)
{
    CodeSession issue = planningSession();
    issue.id = QUuid::createUuid();
    // Clearing the planning details turns the copy into an ordinary session, for which the section
    // has to stay empty and hidden.
    issue.planning.reset();
    sessions->addSession(issue);
    QWidget panel;
    auto *none = new PlanningSection(*sessions, issue, &panel);
    // The section is shown through its parent: a child widget appears along with its parent unless
    // it was hidden explicitly, so this catches a section that merely was never shown.
    panel.show();
    EXPECT_FALSE(none->isVisible());
    EXPECT_EQ(none->shareButton(), nullptr);
    EXPECT_EQ(none->findChild<QGroupBox *>(), nullptr);

    const CodeSession session
        = planningSession({{QUuid::createUuid(), u"brief.docx"_qs, true, QDateTime::currentDateTimeUtc()},
                           {QUuid::createUuid(), u"a very long name of a document that goes on and on and on.pdf"_qs, false,
                            QDateTime::currentDateTimeUtc()}});
    PlanningSection section(*sessions, session);
    // Narrow enough that the second name can't fit on one line, while documentRows() must still
    // report it in full.
    section.resize(320, 400);
    section.show();
    EXPECT_EQ(section.topicLabel()->text(), u"Pricing"_qs);
    EXPECT_EQ(section.findChild<PathLabel *>(u"startingFrom"_qs)->path(), u"plans/old.md"_qs);
    EXPECT_EQ(section.documentRows(),
              (QList<std::pair<QString, QString>>{{u"brief.docx"_qs, u"Committed with the plan"_qs},
                                                  {u"a very long name of a document that goes on and on and on.pdf"_qs, u"Not committed"_qs}}));
    EXPECT_EQ(section.shareButton()->toolTip(),
              u"Pick documents for Claude to read; each is confirmed first. You can also drop them on the terminal."_qs);

    // A cancelled panel opens nothing; three files open the sheet with them.
    section.setFilePicker([](QWidget *) { return QStringList(); });
    section.shareButton()->click();
    EXPECT_EQ(section.sheet(), nullptr);
    const QStringList three{picked.filePath(u"1.md"_qs), picked.filePath(u"2.md"_qs), picked.filePath(u"3.md"_qs)};
    section.setFilePicker([three](QWidget *) { return three; });
    section.shareButton()->click();
    ASSERT_NE(section.sheet(), nullptr);
    EXPECT_EQ(section.sheet()->files(), three);
    section.sheet()->cancelButton()->click();
    QTest::qWait(0);
    // Deletes what the closed sheet left for later, so that sheet() is null when it is read and
    // the section is ready to open another.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(section.sheet(), nullptr);

    // A share recorded in the store shows as a new row.
    sessions->updateSession(session.id, [](CodeSession &s) {
        s.planning->documents.append({QUuid::createUuid(), u"new.md"_qs, false, QDateTime::currentDateTimeUtc()});
    });
    ASSERT_EQ(section.documentRows().size(), 3);
    EXPECT_EQ(section.documentRows().last().first, u"new.md"_qs);
}

TEST_F(PlanningViewsTest, ThePlanningSectionMarksCommittedDocumentsAndItsPanelTakesSeveralFilesWithItsMessage)
{
    const CodeSession session
        = planningSession({{QUuid::createUuid(), u"brief.docx"_qs, true, QDateTime::currentDateTimeUtc()},
                           {QUuid::createUuid(), u"notes.md"_qs, false, QDateTime::currentDateTimeUtc()}});
    PlanningSection section(*sessions, session);
    section.show();
    EXPECT_EQ(section.topicLabel()->font().weight(), QFont::DemiBold);
    const QList<QLabel *> marks = section.findChildren<QLabel *>(u"commitMark"_qs);
    ASSERT_EQ(marks.size(), 2);
    EXPECT_EQ(marks[0]->text(), u"Committed with the plan"_qs);
    // Checks the casts before their results are used below, where a label of another type would
    // give a null pointer.
    ASSERT_TRUE(qobject_cast<kit::Label *>(marks[0]) && qobject_cast<kit::Label *>(marks[1]));
    EXPECT_EQ(qobject_cast<kit::Label *>(marks[0])->color(), ThemeColor::Orange);
    EXPECT_EQ(qobject_cast<kit::Label *>(marks[1])->color(), ThemeColor::TextSecondary);
    EXPECT_EQ(marks[0]->font().pointSizeF(), theme::font(TextStyle::Caption).pointSizeF());

    // Several files at once, never a folder, with the message as a line of the panel.
    const std::unique_ptr<QFileDialog> panel = PlanningSection::pickDialog(&section);
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptOpen);
    const QLabel *message = panel->findChild<QLabel *>(u"pickMessage"_qs);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(),
              u"Documents for Claude to read while planning. You'll confirm each before it's shared."_qs);
    // show() returns at once, where exec() would wait for the user to answer.
    panel->show();
    EXPECT_TRUE(message->isVisible());
    panel->reject();
}

TEST_F(PlanningViewsTest, TheSessionPanelPutsThePlanningSectionFirst)
{
    const CodeSession session = planningSession();
    SessionPanel panel(SessionsEnvironment{*sessions, preferences}, session);
    panel.show();
    ASSERT_NE(panel.planningSection(), nullptr);
    EXPECT_TRUE(panel.planningSection()->isVisible());
    // The section's place is read from the layout that holds it, where item 0 is the topmost.
    auto *page = panel.planningSection()->parentWidget()->layout();
    EXPECT_EQ(page->itemAt(0)->widget(), panel.planningSection());
    EXPECT_EQ(panel.findChild<QLabel *>(u"issueTitle"_qs), nullptr) << "a planning session has no issue section";
}

TEST_F(PlanningViewsTest, FilesDroppedOnAPlanningSessionsTerminalOpenTheShareSheet)
{
    writeFile(picked.filePath(u"brief.docx"_qs), "word");
    writeFile(picked.filePath(u"notes.md"_qs), "notes");
    // A file, the folder itself, a web link and another file: the folder and the link must drop
    // out and the two files keep their order.
    const QList<QUrl> urls{QUrl::fromLocalFile(picked.filePath(u"brief.docx"_qs)), QUrl::fromLocalFile(picked.path()),
                           QUrl(u"https://example.com/a.md"_qs), QUrl::fromLocalFile(picked.filePath(u"notes.md"_qs))};
    EXPECT_EQ(TerminalHost::droppedFiles(urls), (QStringList{picked.filePath(u"brief.docx"_qs), picked.filePath(u"notes.md"_qs)}));

    const CodeSession session = planningSession();
    SessionTab tab(SessionsEnvironment{*sessions, preferences}, session, false);
    tab.show();
    ASSERT_TRUE(tab.terminalHost()->acceptDrops());
    // As the desktop delivers a drag: it enters, then drops. Whether each was taken.
    const auto deliver = [](QWidget *target, const QMimeData &data) {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        return std::pair{enter.isAccepted(), drop.isAccepted()};
    };
    QMimeData data;
    data.setUrls(urls);
    // The drop is taken as a whole even though two of its four items can't be shared; those are
    // left out of the sheet.
    EXPECT_EQ(deliver(tab.terminalHost(), data), std::pair(true, true));
    const auto *panel = tab.findChild<SessionPanel *>();
    ASSERT_NE(panel, nullptr);
    // The sheet belongs to the planning section in the side panel, so a drop on the terminal ends
    // up in the same place as the section's own share button.
    ASSERT_NE(panel->planningSection()->sheet(), nullptr);
    EXPECT_EQ(panel->planningSection()->sheet()->files(),
              (QStringList{picked.filePath(u"brief.docx"_qs), picked.filePath(u"notes.md"_qs)}));

    // Web links alone still open the sheet, with nothing in it to share.
    QMimeData links;
    links.setUrls({QUrl(u"https://example.com/a.md"_qs)});
    EXPECT_EQ(deliver(tab.terminalHost(), links), std::pair(true, true));
    ASSERT_NE(panel->planningSection()->sheet(), nullptr);
    // The earlier sheet held two files, so an empty list shows that the new drop replaced them
    // instead of adding to them.
    EXPECT_TRUE(panel->planningSection()->sheet()->files().isEmpty());

    // A drop that carries no item at all is refused.
    QMimeData nothing;
    nothing.setText(u"plain words"_qs);
    EXPECT_EQ(deliver(tab.terminalHost(), nothing), std::pair(false, false));

    // Another session's terminal takes no drops.
    CodeSession issue = session;
    issue.id = QUuid::createUuid();
    // Without planning details the same kind of tab has nowhere to share files to, so its terminal
    // must refuse both events.
    issue.planning.reset();
    sessions->addSession(issue);
    SessionTab other(SessionsEnvironment{*sessions, preferences}, issue, false);
    EXPECT_FALSE(other.terminalHost()->acceptDrops());
    EXPECT_EQ(deliver(other.terminalHost(), data), std::pair(false, false));
}

// A harness with many planning prompts and skills: the sheet takes the height they need where the
// screen has room rather than a scroll area's few hundred points, and scrolls only past the screen.
TEST_F(PlanningViewsTest, TheSheetIsAsTallAsItsPromptsAndSkillsUpToTheScreen)
{
    const QRect area = screenfit::availableArea(nullptr);
    ASSERT_TRUE(area.isValid());
    // Four prompts fit on the screen and forty do not, which covers both sides of the limit.
    for (const int prompts : {4, 40}) {
        QList<HarnessDocument> documents;
        for (int i = 0; i < prompts; ++i)
            documents.append(harnessDocument(u"prompts/plan%1.md"_qs.arg(i),
                                             u"---\ntype: prompt\nuse: [planning]\n---\n\n# Planning habit %1\n\nPlan.\n"_qs.arg(i)));
        for (int i = 0; i < 3; ++i)
            documents.append(harnessDocument(u"skills/s%1.md"_qs.arg(i), u"---\nsummary: Skill %1\n---\n# Skill\n"_qs.arg(i)));
        writeHarnessIndex(acme, u"acme/harness"_qs, documents);
        // The session store points to the harness store, so it has to go before that one is
        // replaced. New stores are then built on the index just written, as in the fixture's
        // constructor.
        sessions.reset();
        harness = std::make_unique<HarnessStore>(auth);
        sessions = std::make_unique<SessionStore>(preferences, harness.get());
        harnesssettings::addHarness(configs, acme, u"acme/harness"_qs);
        // The sheet lives only for this pass of the loop, so it is gone before the next pass
        // replaces the stores it was built with.
        const auto shown = sheet({}, u"Roadmap"_qs);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.get()));
        QCoreApplication::processEvents();
        // Looks only at the sheet's direct children, so that a scroll area deeper inside, such as
        // one within the pickers, is not taken for the body.
        auto *body = shown->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(body, nullptr);
        ASSERT_EQ(shown->pickers()->promptBoxes().size(), prompts);
        EXPECT_LE(shown->frameGeometry().height(), area.height()) << prompts;
        if (prompts == 4) {
            EXPECT_EQ(body->verticalScrollBar()->maximum(), 0) << "all of it shows";
        } else {
            // Equal and not merely below: when the content is taller than the screen, the sheet
            // should use all the height there is before it scrolls.
            EXPECT_EQ(shown->frameGeometry().height(), area.height()) << "the screen's height, frame and all";
            EXPECT_GT(body->verticalScrollBar()->maximum(), 0) << "the rest scrolls";
        }
    }
}
