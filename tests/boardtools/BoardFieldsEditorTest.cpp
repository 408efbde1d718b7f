// The board fields editor's state against the simulated GitHub: picking, drafting, reviewing and
// its lines, and each write read back from the simulator (the options update setting every item's
// option again), with the cached issues patched, a refused write as the failed stage, and nothing
// done signed out.
#include "boardtools/BoardFieldsEditor.h"

#include "boardtools/OptionsSetAgain.h"
#include "boardtools/views/OptionsSetAgainBanner.h"
#include "boards/BoardQueries.h"
#include "boards/ProjectStore.h"
#include "foundation/Files.h"
#include "foundation/FilesTesting.h"
#include "issues/IssueListFixture.h"
#include "ui/Banner.h"
#include "GitHubSim.h"

#include <QFile>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>

#include <cerrno>

namespace {

constexpr int waitMs = 20000;
using Kind = BoardFieldsEditor::Stage::Kind;
const QString setAgainOpening = QStringLiteral(
    "Options keep their issues through a rename, recolour or reorder: GitHub gives them new identities, and Dovrin sets them again ");

class BoardFieldsEditorTest : public IssueListFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_sim.isRunning());
        ASSERT_TRUE(m_sim.reset());
        m_sim.useForApplication();
        m_auth.setToken(m_sim.issueToken());
        async::runToCompletion(m_projects.loadBoard(acme, 1, true));
        ASSERT_NE(m_projects.cache(acme, 1), nullptr);
    }
    void TearDown() override { m_sim.clearFaults(); }

    const BoardField &status() { return *m_projects.cache(acme, 1)->board.field(u"Status"); }
    const BoardField &textField()
    {
        for (const BoardField &field : m_projects.cache(acme, 1)->board.boardFields)
            if (field.dataType == u"TEXT")
                return field;
        throw std::runtime_error("no text field");
    }

    //! An issue on board 1 holding `option` in Status, and a text value.
    IssueRecord onBoard(const QString &id, qint64 number, const QString &option)
    {
        IssueRecord r = record(id, number, 2);
        IssueProjectFields fields;
        fields.projectNumber = 1;
        fields.projectTitle = QStringLiteral("Board");
        fields.values.insert(QStringLiteral("Status"), IssueFieldValue::option(option, 0));
        fields.values.insert(textField().name, IssueFieldValue::text(QStringLiteral("note")));
        r.projectFields = {fields};
        return r;
    }

    const IssueFieldValue *cachedValue(const QString &id, const QString &field)
    {
        const IssueRecord &r = m_issues.history(acme)->issues.value(id);
        const IssueProjectFields *fields = r.fieldsInProject(1);
        return fields ? fields->values.get(field) : nullptr;
    }

    QStringList boardOptionsHeld(const QString &field)
    {
        const BoardItems items = async::runToCompletion(
            boardqueries::fetchBoardItems(GitHubAPI(m_sim.issueToken()), acme, OwnerKind::Organisation, 1, QString()));
        QStringList names;
        for (const BoardItem &item : items.items)
            if (const IssueFieldValue *value = item.values.get(field))
                names.append(value->displayText());
        return names;
    }

    //! The issue id of a board item holding `option` in Status.
    QString issueHolding(const QString &option)
    {
        const BoardItems items = async::runToCompletion(
            boardqueries::fetchBoardItems(GitHubAPI(m_sim.issueToken()), acme, OwnerKind::Organisation, 1, QString()));
        for (const BoardItem &item : items.items)
            if (const IssueFieldValue *value = item.values.get(u"Status"); value && value->displayText() == option && item.contentID)
                return *item.contentID;
        return {};
    }

    //! An options change of Status (the first option renamed), reviewed and ready to write.
    void draftRenameOfFirstOption(BoardFieldsEditor &editor)
    {
        editor.select(status().id);
        FieldDraft draft = *editor.draft();
        draft.options.first().name = QStringLiteral("Queued");
        editor.setDraft(draft);
        editor.review(false);
    }

    GitHubSim &m_sim = GitHubSim::shared();
    ProjectStore m_projects{m_auth, m_activity, m_accounts};
};

TEST_F(BoardFieldsEditorTest, PickingDraftingAndReviewing)
{
    BoardFieldsEditor editor(m_projects, m_issues, m_auth, acme, 1);
    EXPECT_FALSE(editor.hasChanges());
    EXPECT_FALSE(editor.canReview());

    editor.select(status().id);
    ASSERT_TRUE(editor.draft());
    EXPECT_FALSE(editor.hasChanges());
    FieldDraft draft = *editor.draft();
    draft.options.append(FieldDraft::Option{QUuid::createUuid(), std::nullopt, QStringLiteral("  "), QStringLiteral("GRAY"), {}});
    editor.setDraft(draft);
    EXPECT_EQ(editor.shownProblem(), u"Every option needs a name.");
    EXPECT_FALSE(editor.canReview());
    draft.options.last().name = QStringLiteral("Blocked");
    editor.setDraft(draft);
    EXPECT_TRUE(editor.canReview());
    editor.review(false);
    EXPECT_EQ(editor.stage().kind, Kind::Reviewing);
    EXPECT_EQ(editor.reviewTitle(), QStringLiteral("Write these changes to ") + m_projects.cache(acme, 1)->board.title + u'?');
    EXPECT_EQ(editor.reviewSubtitle(), setAgainOpening + QStringLiteral("afterwards on the items holding them, being counted on the board now."));
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor.reviewSubtitle().endsWith(u" items afterwards."); }, waitMs))
        << editor.reviewSubtitle().toStdString();
    EXPECT_EQ(editor.reviewLines(), (QList<FieldDraft::Change>{{QStringLiteral("Add Blocked"), false}}));

    // Another field while reviewing: editing its fresh draft.
    editor.select(textField().id);
    EXPECT_EQ(editor.stage().kind, Kind::Editing);
    EXPECT_EQ(editor.draft()->name, textField().name);

    // A deletion's line names the field and the cached issues it clears.
    setIssues({onBoard(QStringLiteral("I1"), 1, status().options.first().name), onBoard(QStringLiteral("I2"), 2, status().options.first().name)});
    editor.select(status().id);
    editor.review(true);
    EXPECT_EQ(editor.reviewLines(), (QList<FieldDraft::Change>{{QStringLiteral("Delete Status, clearing it from 2 issues"), true}}));

    // A new field counts as changed; revert drops it.
    editor.newField(QStringLiteral("NUMBER"));
    EXPECT_FALSE(editor.selected());
    EXPECT_TRUE(editor.hasChanges());
    EXPECT_EQ(editor.shownProblem(), u"Give the field a name.");
    editor.revert();
    EXPECT_FALSE(editor.draft());
}

TEST_F(BoardFieldsEditorTest, AnOptionRenameIsWrittenAndEveryItemGetsItsOptionAgain)
{
    const QString first = status().options.first().name;
    const qsizetype held = boardOptionsHeld(QStringLiteral("Status")).count(first);
    ASSERT_GT(held, 0);
    setIssues({onBoard(QStringLiteral("I1"), 1, first)});

    BoardFieldsEditor editor(m_projects, m_issues, m_auth, acme, 1);
    editor.select(status().id);
    FieldDraft draft = *editor.draft();
    draft.options.first().name = QStringLiteral(" Queued ");
    draft.options.swapItemsAt(0, 1);
    editor.setDraft(draft);
    // The review counts the board's items the write will set again (every item holding a kept
    // option, here every item with a Status), read from the board though none are cached, and not
    // the issues of the history (here one).
    ASSERT_EQ(m_projects.items(acme, 1, QString()), nullptr);
    const qsizetype withStatus = boardOptionsHeld(QStringLiteral("Status")).size();
    ASSERT_GT(withStatus, 1);
    editor.review(false);
    const QString counted = setAgainOpening + QStringLiteral("on ") + QString::number(withStatus) + QStringLiteral(" items afterwards.");
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor.reviewSubtitle() == counted; }, waitMs)) << editor.reviewSubtitle().toStdString();
    async::runToCompletion(editor.write(false));
    ASSERT_EQ(editor.stage().kind, Kind::Editing) << editor.stage().message.toStdString();

    const QStringList names = boardOptionsHeld(QStringLiteral("Status"));
    EXPECT_EQ(names.size(), withStatus) << "as many items set again as the review said";
    EXPECT_EQ(names.count(QStringLiteral("Queued")), held);
    EXPECT_EQ(names.count(first), 0);
    const IssueFieldValue *value = cachedValue(QStringLiteral("I1"), QStringLiteral("Status"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, IssueFieldValue::option(QStringLiteral("Queued"), 1)) << "the name GitHub holds, without the spaces typed";
    // The written field is picked again, fresh from the reloaded board.
    EXPECT_EQ(editor.selected(), status().id);
    EXPECT_EQ(editor.draft()->options.at(1).name, u"Queued");
    EXPECT_FALSE(editor.hasChanges());
    EXPECT_EQ(editor.usageCounts().value(QStringLiteral("Queued")), 1) << "the cached issue is counted under the written name";
}

TEST_F(BoardFieldsEditorTest, AnOptionsWriteWhoseEditorGoesMidwayStillSetsEveryItemAgain)
{
    const QString first = status().options.first().name;
    const qsizetype held = boardOptionsHeld(QStringLiteral("Status")).count(first);
    ASSERT_GT(held, 0);
    const QString issueId = issueHolding(first);
    ASSERT_FALSE(issueId.isEmpty());
    setIssues({onBoard(issueId, 1, first)});

    auto *editor = new BoardFieldsEditor(m_projects, m_issues, m_auth, acme, 1);
    draftRenameOfFirstOption(*editor);
    QCoro::Task<> writing = editor->write(false);
    ASSERT_EQ(editor->stage().kind, Kind::Writing);
    // The sheet closes while GitHub is being written: its editor goes with it.
    delete editor;
    async::runToCompletion(std::move(writing));

    EXPECT_EQ(boardOptionsHeld(QStringLiteral("Status")).count(QStringLiteral("Queued")), held);
    const IssueFieldValue *value = cachedValue(issueId, QStringLiteral("Status"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->displayText(), u"Queued");
}

TEST_F(BoardFieldsEditorTest, ItemsThatDoNotGetTheirOptionBackLoseItInTheCacheAndTheStageSaysSo)
{
    const QString first = status().options.first().name;
    const QString issueId = issueHolding(first);
    ASSERT_FALSE(issueId.isEmpty());
    setIssues({onBoard(issueId, 1, first)});
    // Every item write refused, not only the first.
    ASSERT_TRUE(m_sim.addFault(
        QJsonObject{{QStringLiteral("refuse"), QStringLiteral("updateProjectV2ItemFieldValue")}, {QStringLiteral("count"), 100000}}));

    BoardFieldsEditor editor(m_projects, m_issues, m_auth, acme, 1);
    draftRenameOfFirstOption(editor);
    async::runToCompletion(editor.write(false));

    EXPECT_EQ(editor.stage().kind, Kind::Failed);
    EXPECT_TRUE(editor.stage().message.startsWith(u"The field was written, but ")) << editor.stage().message.toStdString();
    EXPECT_EQ(boardOptionsHeld(QStringLiteral("Status")).count(QStringLiteral("Queued")), 0);
    // GitHub holds no value for the issue now, and neither does the cache.
    EXPECT_EQ(cachedValue(issueId, QStringLiteral("Status")), nullptr);
}

TEST_F(BoardFieldsEditorTest, RenameDeleteCreateAndARefusal)
{
    setIssues({onBoard(QStringLiteral("I1"), 1, status().options.first().name)});
    BoardFieldsEditor editor(m_projects, m_issues, m_auth, acme, 1);
    const QString textId = textField().id;
    const QString oldName = textField().name;

    // Refused: the failed stage with GitHub's sentence, the draft kept.
    ASSERT_TRUE(m_sim.addFault(QJsonObject{{QStringLiteral("refuse"), QStringLiteral("updateProjectV2Field")}}));
    editor.select(textId);
    FieldDraft draft = *editor.draft();
    draft.name = QStringLiteral("Remarks");
    editor.setDraft(draft);
    async::runToCompletion(editor.write(false));
    EXPECT_EQ(editor.stage(), (BoardFieldsEditor::Stage{Kind::Failed, false, QStringLiteral("Resource not accessible by integration")}));
    EXPECT_EQ(editor.draft()->name, u"Remarks");
    m_sim.clearFaults();

    // A rename moves every cached value.
    async::runToCompletion(editor.write(false));
    ASSERT_EQ(editor.stage().kind, Kind::Editing);
    EXPECT_EQ(cachedValue(QStringLiteral("I1"), oldName), nullptr);
    ASSERT_NE(cachedValue(QStringLiteral("I1"), QStringLiteral("Remarks")), nullptr);
    EXPECT_EQ(m_projects.cache(acme, 1)->board.fieldById(textId)->name, u"Remarks");

    // A deletion clears the values and the editor.
    editor.review(true);
    async::runToCompletion(editor.write(true));
    EXPECT_EQ(editor.stage().kind, Kind::Editing);
    EXPECT_FALSE(editor.draft());
    EXPECT_EQ(cachedValue(QStringLiteral("I1"), QStringLiteral("Remarks")), nullptr);
    EXPECT_EQ(m_projects.cache(acme, 1)->board.fieldById(textId), nullptr);

    // A creation picks the new field.
    editor.newField(QStringLiteral("NUMBER"));
    draft = *editor.draft();
    draft.name = QStringLiteral("Effort");
    editor.setDraft(draft);
    async::runToCompletion(editor.write(false));
    ASSERT_TRUE(editor.selected());
    EXPECT_EQ(m_projects.cache(acme, 1)->board.fieldById(*editor.selected())->name, u"Effort");
}

TEST_F(BoardFieldsEditorTest, OnlyAWriteThatSendsOptionsSaysTheyAreSetAgain)
{
    BoardFieldsEditor editor(m_projects, m_issues, m_auth, acme, 1);
    const QString statusId = status().id;
    const QString textId = textField().id;
    struct Case
    {
        const char *name;
        std::function<void()> draft;
        bool sendsOptions;
    };
    const Case cases[] = {
        {"a text field renamed",
         [&] {
             editor.select(textId);
             FieldDraft d = *editor.draft();
             d.name = QStringLiteral("Remarks");
             editor.setDraft(d);
         },
         false},
        {"a select field renamed, its options untouched",
         [&] {
             editor.select(statusId);
             FieldDraft d = *editor.draft();
             d.name = QStringLiteral("State");
             editor.setDraft(d);
         },
         false},
        {"a new select field",
         [&] {
             editor.newField(QStringLiteral("SINGLE_SELECT"));
             FieldDraft d = *editor.draft();
             d.name = QStringLiteral("Size");
             d.options.first().name = QStringLiteral("Small");
             editor.setDraft(d);
         },
         false},
        {"an option recoloured",
         [&] {
             editor.select(statusId);
             FieldDraft d = *editor.draft();
             d.options.first().color = d.options.first().color == u"RED" ? QStringLiteral("BLUE") : QStringLiteral("RED");
             editor.setDraft(d);
         },
         true},
    };
    for (const Case &c : cases) {
        c.draft();
        ASSERT_TRUE(editor.canReview()) << c.name;
        editor.review(false);
        EXPECT_EQ(editor.sendsOptions(), c.sendsOptions) << c.name;
        if (c.sendsOptions)
            EXPECT_TRUE(editor.reviewSubtitle().startsWith(setAgainOpening)) << c.name;
        else
            EXPECT_EQ(editor.reviewSubtitle(), QString()) << c.name;
    }
}

TEST_F(BoardFieldsEditorTest, ItemsThatCannotBeReadForTheReviewAreSaidNotToBeCounted)
{
    BoardFieldsEditor editor(m_projects, m_issues, m_auth, acme, 1);
    ASSERT_TRUE(m_sim.addFault(QJsonObject{{QStringLiteral("status"), 403}, {QStringLiteral("match"), QStringLiteral("pullRequestState")}}));
    draftRenameOfFirstOption(editor);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.reviewSubtitle().contains(u"could not be counted: "); }, waitMs))
        << editor.reviewSubtitle().toStdString();
    EXPECT_TRUE(editor.reviewSubtitle().startsWith(setAgainOpening + QStringLiteral("afterwards on the items holding them, ")));
    EXPECT_EQ(editor.stage().kind, Kind::Reviewing);
}

TEST_F(BoardFieldsEditorTest, SignedOutNothingHappens)
{
    BoardFieldsEditor editor(m_projects, m_issues, m_auth, acme, 1);
    editor.select(textField().id);
    FieldDraft draft = *editor.draft();
    draft.name = QStringLiteral("Renamed");
    editor.setDraft(draft);
    editor.review(false);
    m_auth.setToken(std::nullopt);
    async::runToCompletion(editor.write(false));
    EXPECT_EQ(editor.stage().kind, Kind::Reviewing);
    EXPECT_EQ(m_projects.cache(acme, 1)->board.fieldById(textField().id)->name, textField().name);
}

} // namespace

namespace {

// The items to set again are on disk from before the options update is sent until the last of
// them has its option back, so that a stop in between leaves a record of what each item held.
TEST_F(BoardFieldsEditorTest, AnOptionsWriteKeepsTheItemsToSetAgainOnDiskUntilEachHasItsOption)
{
    const qsizetype withStatus = boardOptionsHeld(QStringLiteral("Status")).size();
    ASSERT_GT(withStatus, 1);
    // Every request held back a little: the write is long enough to be looked at midway.
    ASSERT_TRUE(m_sim.addFault(QJsonObject{{QStringLiteral("delayMs"), 40}}));
    BoardFieldsEditor editor(m_projects, m_issues, m_auth, acme, 1);
    draftRenameOfFirstOption(editor);
    QCoro::Task<> writing = editor.write(false);
    ASSERT_TRUE(QTest::qWaitFor([] { return !setagain::waiting().isEmpty(); }, waitMs));
    const SetAgainJob kept = setagain::waiting().constFirst();
    EXPECT_EQ(kept.org, acme);
    EXPECT_EQ(kept.number, 1);
    EXPECT_EQ(kept.fieldId, status().id);
    EXPECT_EQ(kept.fieldName, status().name);
    EXPECT_EQ(kept.items.size(), withStatus) << "kept whole before the first item is set again";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !setagain::waiting().isEmpty() && setagain::waiting().constFirst().items.size() < withStatus; },
                                waitMs));
    EXPECT_GT(setagain::waiting().constFirst().items.size(), 0);
    async::runToCompletion(std::move(writing));
    EXPECT_EQ(editor.stage().kind, Kind::Editing) << editor.stage().message.toStdString();
    EXPECT_TRUE(setagain::waiting().isEmpty());
    EXPECT_FALSE(QFile::exists(setagain::journalPath()));
    EXPECT_EQ(boardOptionsHeld(QStringLiteral("Status")).size(), withStatus);
}

// A disk that cannot keep the list stops the write before GitHub clears anything.
TEST_F(BoardFieldsEditorTest, AnOptionsWriteWhoseListTheDiskRefusesSendsNothing)
{
    const QString first = status().options.first().name;
    const qsizetype held = boardOptionsHeld(QStringLiteral("Status")).count(first);
    BoardFieldsEditor editor(m_projects, m_issues, m_auth, acme, 1);
    draftRenameOfFirstOption(editor);
    {
        const files::testing::ScopedWriteFault full({files::testing::WriteStep::Sync, ENOSPC});
        async::runToCompletion(editor.write(false));
    }
    EXPECT_EQ(editor.stage().kind, Kind::Failed);
    EXPECT_TRUE(editor.stage().message.startsWith(u"Nothing was written: the items to set again afterwards could not be kept "
                                                  "on disk first. "_qs))
        << editor.stage().message.toStdString();
    EXPECT_EQ(boardOptionsHeld(QStringLiteral("Status")).count(first), held) << "the options were not sent";
    EXPECT_EQ(editor.draft()->options.first().name, u"Queued") << "the draft is kept for another try";
}

// The options update went through and the application stopped before any item was set again:
// the next start sets every item it kept again, and the window says so.
TEST_F(BoardFieldsEditorTest, AWriteStoppedMidwayIsFinishedAtTheNextStartAndSaid)
{
    const QString first = status().options.first().name;
    const qsizetype held = boardOptionsHeld(QStringLiteral("Status")).count(first);
    const qsizetype withStatus = boardOptionsHeld(QStringLiteral("Status")).size();
    ASSERT_GT(held, 0);
    const QString issueId = issueHolding(first);
    setIssues({onBoard(issueId, 1, first)});

    // What the stopped run had done: the list kept, the update sent, nothing set again.
    const GitHubAPI api(m_sim.issueToken());
    FieldDraft draft = FieldDraft::fromField(status());
    draft.options.first().name = QStringLiteral("Queued");
    const BoardItems items = async::runToCompletion(
        boardqueries::fetchBoardItems(api, acme, OwnerKind::Organisation, 1, QString()));
    SetAgainJob job{QStringLiteral("stopped"), acme, 1, m_projects.cache(acme, 1)->board.title, status().id, status().name, {}};
    for (const auto &[itemId, name] : boardfields::itemsToSetAgain(items.items, status(), draft))
        for (const BoardItem &item : items.items)
            if (item.id == itemId)
                job.items.append({itemId, item.contentID, name});
    ASSERT_EQ(job.items.size(), withStatus);
    setagain::keep(job);
    async::runToCompletion(boardfields::updateProjectField(api, status().id, std::nullopt, BoardFieldsEditor::inputs(draft)));
    ASSERT_TRUE(boardOptionsHeld(QStringLiteral("Status")).isEmpty()) << "GitHub cleared every item";

    OptionsSetAgainResume resume(m_projects, m_issues, m_auth);
    OptionsSetAgainBanner banner(resume);
    EXPECT_EQ(banner.banner(), nullptr);
    resume.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return resume.message() && !resume.isRunning(); }, waitMs));
    const QStringList names = boardOptionsHeld(QStringLiteral("Status"));
    EXPECT_EQ(names.size(), withStatus);
    EXPECT_EQ(names.count(QStringLiteral("Queued")), held);
    EXPECT_TRUE(setagain::waiting().isEmpty());
    const QString said = QStringLiteral("Dovrin was stopped while it set the options of Status on ")
                         + m_projects.cache(acme, 1)->board.title + QStringLiteral(" again: it is set again on the ")
                         + QString::number(withStatus) + QStringLiteral(" items that were left.");
    EXPECT_EQ(*resume.message(), said);
    EXPECT_FALSE(resume.canRetry());
    ASSERT_NE(banner.banner(), nullptr);
    EXPECT_EQ(banner.banner()->message(), said);
    EXPECT_EQ(banner.banner()->retryButton(), nullptr);
    // Nothing left: a later start says nothing.
    OptionsSetAgainResume later(m_projects, m_issues, m_auth);
    later.start();
    EXPECT_FALSE(later.message());
}

// Signed out at the start, the items wait: the window says how many and offers to finish.
TEST_F(BoardFieldsEditorTest, AStoppedWriteThatCannotBeFinishedYetSaysWhatIsLeft)
{
    const SetAgainJob job{QStringLiteral("left"), acme, 1, QStringLiteral("Roadmap"), status().id, status().name,
                          {{QStringLiteral("PVTI_1"), std::nullopt, QStringLiteral("Todo")},
                           {QStringLiteral("PVTI_2"), QStringLiteral("I_2"), QStringLiteral("Todo")}}};
    setagain::keep(job);
    m_auth.setToken(std::nullopt);
    OptionsSetAgainResume resume(m_projects, m_issues, m_auth);
    OptionsSetAgainBanner banner(resume);
    resume.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return resume.message() && !resume.isRunning(); }, waitMs));
    EXPECT_EQ(*resume.message(), QStringLiteral("Dovrin was stopped while it set the options of Status on Roadmap again: 2 items "
                                                "are still without their option. Sign in, then Retry."));
    EXPECT_TRUE(resume.canRetry());
    ASSERT_NE(banner.banner(), nullptr);
    EXPECT_NE(banner.banner()->retryButton(), nullptr);
    EXPECT_EQ(setagain::waiting(), QList<SetAgainJob>{job}) << "nothing is forgotten";
}

// The list on disk: one job per write, replaced as it shrinks, gone with its last item; a damaged
// file reads as nothing waiting.
TEST(OptionsSetAgainJournal, KeptReplacedAndForgotten)
{
    const SetAgainJob a{QStringLiteral("a"), QStringLiteral("acme"), 1, QStringLiteral("Board"), QStringLiteral("F1"),
                        QStringLiteral("Size"), {{QStringLiteral("I1"), QStringLiteral("ISSUE_1"), QStringLiteral("XL big")},
                                                 {QStringLiteral("I2"), std::nullopt, QStringLiteral("S")}}};
    SetAgainJob b = a;
    b.id = QStringLiteral("b");
    setagain::keep(a);
    setagain::keep(b);
    EXPECT_EQ(setagain::waiting(), (QList<SetAgainJob>{a, b}));
    SetAgainJob shorter = a;
    shorter.items.removeFirst();
    setagain::keep(shorter);
    EXPECT_EQ(setagain::waiting(), (QList<SetAgainJob>{b, shorter}));
    shorter.items.clear();
    setagain::keep(shorter);
    EXPECT_EQ(setagain::waiting(), QList<SetAgainJob>{b});
    setagain::forget(b.id);
    EXPECT_TRUE(setagain::waiting().isEmpty());
    EXPECT_FALSE(QFile::exists(setagain::journalPath()));
    EXPECT_TRUE(setagain::journalPath().startsWith(files::dataFolder() + u"/dev.orvik.dovrin/"_qs));

    files::writeAtomically(setagain::journalPath(), "[{\"id\":\"a\",");
    EXPECT_TRUE(setagain::waiting().isEmpty());
}

} // namespace
