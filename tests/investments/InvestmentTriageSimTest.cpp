// The triage under label tracking against the simulated GitHub: the choices collected in the sheet
// are confirmed and written, and both GitHub and the cached record carry the category's label.
#include "investments/views/InvestmentTriage.h"

#include "GitHubSim.h"
#include "SimTest.h"
#include "details/DetailStore.h"
#include "foundation/AsyncGuard.h"
#include "investments/InvestmentResolution.h"
#include "investments/InvestmentSettings.h"
#include "investments/views/InvestmentConfirmation.h"
#include "issues/IssueListFixture.h"
#include "ui/Kit.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// The registration has to happen during static initialisation, before the tests run, so it hangs
// on a variable that nothing reads. GoogleTest takes ownership of the environment and deletes it
// itself.
[[maybe_unused]] const auto *const g_environment = testing::AddGlobalTestEnvironment(new GitHubSimEnvironment);

// Adds to the simulator fixture a signed-in account, a detail store and a window to parent the
// sheets. Tests read results back through the simulator as well as from the local stores, so a
// change that reached just one side is noticed.
class InvestmentTriageSimTest : public SimFixture<IssueListFixture>
{
protected:
    void SetUp() override
    {
        // The base set-up runs first because the token read below belongs to it. A fatal assertion
        // in there leaves only that function, so its failure has to be tested for here before
        // going on.
        SimFixture<IssueListFixture>::SetUp();
        if (HasFatalFailure())
            return;
        m_auth.setToken(m_token);
    }

    //! Two open issues of one repository of acme, with their labels.
    QList<IssueRecord> openIssues()
    {
        // The labels are requested along with the issues so that the cached records start out
        // agreeing with GitHub.
        const auto reply = m_sim.graphql(
            QStringLiteral("query { search(query: \"org:acme is:issue is:open\", type: ISSUE, first: 30) { nodes { ... on Issue { "
                           "id number title repository { nameWithOwner } labels(first: 20) { nodes { name } } } } } }"),
            {}, m_token);
        QList<IssueRecord> found;
        for (const QJsonValue node : reply.json()[QStringLiteral("data")][QStringLiteral("search")][QStringLiteral("nodes")].toArray()) {
            IssueRecord issue = record(node[QStringLiteral("id")].toString(), node[QStringLiteral("number")].toInteger(), 3);
            issue.title = node[QStringLiteral("title")].toString();
            issue.repo = node[QStringLiteral("repository")][QStringLiteral("nameWithOwner")].toString();
            for (const QJsonValue label : node[QStringLiteral("labels")][QStringLiteral("nodes")].toArray())
                issue.labels.append(label[QStringLiteral("name")].toString());
            // The first hit fixes the repository and hits from others are skipped: results from A,
            // B, A give the two issues of A, while A, B, C give just one. Callers must therefore
            // check the size.
            if (found.isEmpty() || found.first().repo == issue.repo)
                found.append(issue);
            if (found.size() == 2)
                break;
        }
        return found;
    }

    // Asks the simulator afresh instead of reading the cached record, so it shows what a write
    // really left there. An unknown id yields an empty list, the same as an issue without labels.
    QStringList labelsOnGitHub(const QString &id)
    {
        const auto reply = m_sim.graphql(
            QStringLiteral("query($id: ID!) { node(id: $id) { ... on Issue { labels(first: 30) { nodes { name } } } } }"),
            QJsonObject{{QStringLiteral("id"), id}}, m_token);
        QStringList labels;
        for (const QJsonValue label :
             reply.json()[QStringLiteral("data")][QStringLiteral("node")][QStringLiteral("labels")][QStringLiteral("nodes")].toArray())
            labels.append(label[QStringLiteral("name")].toString());
        return labels;
    }

    // The account object is inherited and so already constructed when this initialiser runs; its
    // token follows later, in SetUp.
    DetailStore m_details{m_auth};
    // Declared last and so destroyed first: sheets still parented to it go before the stores they
    // were given.
    QWidget m_window;
};

// Runs the label path from choice to closed sheet: the first queued issue gets category 0 and the
// second category 2, which keeps a mix-up of the two visible.
TEST_F(InvestmentTriageSimTest, ReviewAndWritePutsTheChosenLabelsOnGitHub)
{
    const QList<IssueRecord> queue = openIssues();
    ASSERT_EQ(queue.size(), 2);
    setIssues(queue);
    // Just the two categories chosen below are given a label name, and the names differ, so each
    // issue can be checked for its own.
    investments::update(m_configs, acme, [](InvestmentConfig &c) {
        c.tracking = InvestmentTracking::labels();
        c.categories[0].githubValue = QStringLiteral("Investment: New things");
        c.categories[2].githubValue = QStringLiteral("Investment: Upkeep");
    });
    // Allocated on the heap with a parent because closing the sheet is expected to delete it,
    // which must not happen to an object on the stack.
    auto *sheet = new InvestmentTriage(InvestmentTriage::Stores{m_configs, m_issues, m_details, m_auth, m_preferences}, acme,
                                       investmenttriage::Queue{QUuid::createUuid(), queue}, &m_window);
    // The guarded pointer turns null when the sheet is destroyed, which is how the end of the test
    // can tell without touching freed memory.
    const QPointer<InvestmentTriage> alive(sheet);
    sheet->show();
    const InvestmentConfig config = investments::effectiveConfig(m_configs.config(acme).get<InvestmentSettings>().investments);
    // No issue is named in these calls: the first choice goes to the first issue in the queue and
    // the second to the next, as the label checks below confirm.
    sheet->choose(config.categories.at(0));
    sheet->choose(config.categories.at(2));
    sheet->reviewAndWrite();
    InvestmentConfirmation *confirmation = sheet->confirmation();
    ASSERT_NE(confirmation, nullptr);
    // Runs the writes directly and blocks until they have ended, so the checks that follow need no
    // waiting.
    async::runToCompletion(confirmation->apply());

    for (const kit::SymbolView *mark : confirmation->findChildren<kit::SymbolView *>(QStringLiteral("investmentWriteMark")))
        EXPECT_EQ(mark->symbol(), u"checkmark.circle.fill");
    EXPECT_TRUE(labelsOnGitHub(queue.at(0).id).contains(QStringLiteral("Investment: New things")));
    EXPECT_TRUE(labelsOnGitHub(queue.at(1).id).contains(QStringLiteral("Investment: Upkeep")));
    // The cached record has to carry the new label without a reload from GitHub.
    EXPECT_TRUE(m_issues.history(acme)->issues.value(queue.at(0).id).labels.contains(QStringLiteral("Investment: New things")));
    // Nothing was recorded in Dovrin: GitHub holds the categories.
    EXPECT_TRUE(investments::effectiveConfig(m_configs.config(acme).get<InvestmentSettings>().investments).manual.isEmpty());

    // Done closes the whole sheet.
    confirmation->findChild<QPushButton *>(QStringLiteral("investmentWriteConfirm"))->click();
    // Two passes are needed: the first delivers ordinary queued events, which may themselves
    // request a deletion, but plain sendPostedEvents leaves deferred deletes alone outside an
    // event loop. The second names that event type and so carries them out.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
}

} // namespace

#include "boards/ProjectStore.h"
#include "investments/views/InvestmentTrackingSection.h"

#include <QComboBox>
#include <QTest>

namespace {

// The board and field pickers filled from acme's boards on the simulated GitHub.
TEST_F(InvestmentTriageSimTest, TheTrackingPickersOfferTheOrganisationsBoardsAndTheirSingleSelectFields)
{
    // Declared before the section, which keeps a pointer to it, so that it is destroyed after the
    // section.
    ProjectStore projects(m_auth, m_activity, m_accounts);
    InvestmentTrackingSection section(m_configs, &projects, acme);
    auto *kind = section.findChild<QComboBox *>(QStringLiteral("investmentTracking"));
    auto *board = section.findChild<QComboBox *>(QStringLiteral("investmentTrackingBoard"));
    auto *field = section.findChild<QComboBox *>(QStringLiteral("investmentTrackingField"));
    kind->setCurrentIndex(2);
    // The boards arrive asynchronously, and qWaitFor keeps the event loop turning so the replies
    // can be handled; after ten seconds without the board the test fails.
    ASSERT_TRUE(QTest::qWaitFor([&] { return board->findText(QStringLiteral("Engineering Roadmap")) >= 0; }, 10000));
    EXPECT_EQ(board->itemText(0), QStringLiteral("Choose a board"));
    // The section is never shown, so isVisible would be false for every picker. isHidden tells
    // whether this one was hidden explicitly.
    EXPECT_TRUE(field->isHidden());
    // setCurrentIndex alone does not emit activated, which Qt reserves for a choice by the user,
    // so the signal is sent by hand to imitate one.
    const auto choose = [](QComboBox *combo, const QString &text) {
        combo->setCurrentIndex(combo->findText(text));
        Q_EMIT combo->activated(combo->currentIndex());
    };
    choose(board, QStringLiteral("Engineering Roadmap"));
    // A copy of the stored tracking, taken while a board but no field is chosen. It keeps this
    // state, including the board number, after the field is stored below.
    const std::optional<InvestmentTracking> chosen = m_configs.config(acme).get<InvestmentSettings>().investments->tracking;
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->projectTitle, QStringLiteral("Engineering Roadmap"));
    EXPECT_TRUE(chosen->field.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->findText(QStringLiteral("Priority")) >= 0; }, 10000));
    EXPECT_EQ(field->itemText(0), QStringLiteral("Choose a field"));
    // This absence means something only because the wait above has already seen the field list
    // filled; on an empty list it would pass as well.
    EXPECT_EQ(field->findText(QStringLiteral("Estimate")), -1) << "only single-select fields";
    choose(field, QStringLiteral("Priority"));
    EXPECT_EQ(m_configs.config(acme).get<InvestmentSettings>().investments->tracking,
              InvestmentTracking::projectFieldOf(chosen->projectNumber, QStringLiteral("Engineering Roadmap"), QStringLiteral("Priority")));
    // The expected sentence is exactly 62 characters long, so the comparison covers the opening
    // sentence and ignores whatever follows it.
    EXPECT_EQ(section.findChild<QLabel *>(QStringLiteral("investmentTrackingExplanation"))->text().left(62),
              QStringLiteral("Each category is an option of Priority on Engineering Roadmap."));
    // The same board chosen again starts without a field.
    choose(board, QStringLiteral("Engineering Roadmap"));
    // The index did not change with this second choice, so it is the activated signal that clears
    // the field. A choice of board drops the field even when the board is the same.
    EXPECT_TRUE(m_configs.config(acme).get<InvestmentSettings>().investments->tracking->field.isEmpty());
}

} // namespace

#include "boards/BoardWrites.h"
#include "boards/ProjectItems.h"

namespace {

// Board-field tracking: a category chosen for an issue that is not on the tracked board puts the
// issue on the board, which takes the board's id from the organisation's open boards.
TEST_F(InvestmentTriageSimTest, ABoardFieldChangeForAnIssueNotOnTheBoardAddsItThere)
{
    const GitHubAPI api(m_token);
    const QList<OrgProject> open = async::runToCompletion(boardwrites::fetchOpenBoards(api, acme, OwnerKind::Organisation));
    const auto roadmap = std::find_if(open.cbegin(), open.cend(), [](const OrgProject &b) { return b.title == u"Engineering Roadmap"; });
    ASSERT_NE(roadmap, open.cend());
    ProjectStore projects(m_auth, m_activity, m_accounts);
    // The board has to be loaded before the cache lookup below can find it.
    async::runToCompletion(projects.loadBoard(acme, roadmap->number, true));
    ASSERT_NE(projects.cache(acme, roadmap->number), nullptr);
    // This points into the board held by the store, so the store has to outlive its last use at
    // the end of the test.
    const BoardField *priority = projects.cache(acme, roadmap->number)->board.field(u"Priority");
    ASSERT_TRUE(priority && !priority->options.isEmpty());
    // The change names its option by name, while the final check compares ids, so the test also
    // covers the translation from one to the other.
    const QString option = priority->options.first().name;

    // Looks the issue up on GitHub at every call, so the same helper proves that it is off the
    // board before the run and on it afterwards.
    const auto onRoadmap = [&](const QString &issueId) -> std::optional<ProjectItem> {
        for (const ProjectItem &item : async::runToCompletion(projectitems::fetchProjectItems(api, issueId)))
            if (item.projectNumber == roadmap->number)
                return item;
        return std::nullopt;
    };
    const auto reply = m_sim.graphql(
        QStringLiteral("query { search(query: \"org:acme is:issue is:open\", type: ISSUE, first: 50) { nodes { ... on Issue { "
                       "id number title repository { nameWithOwner } } } } }"),
        {}, m_token);
    std::optional<IssueRecord> outside;
    for (const QJsonValue node : reply.json()[QStringLiteral("data")][QStringLiteral("search")][QStringLiteral("nodes")].toArray()) {
        // Each candidate costs a request of its own, which is why the loop stops at the first
        // issue that is not on the board.
        if (onRoadmap(node[QStringLiteral("id")].toString()))
            continue;
        IssueRecord issue = record(node[QStringLiteral("id")].toString(), node[QStringLiteral("number")].toInteger(), 3);
        issue.title = node[QStringLiteral("title")].toString();
        issue.repo = node[QStringLiteral("repository")][QStringLiteral("nameWithOwner")].toString();
        outside = issue;
        break;
    }
    ASSERT_TRUE(outside) << "an open issue that is not on the board";
    setIssues({*outside});

    InvestmentChange change;
    change.issue = *outside;
    change.setOption = option;
    change.addsToBoard = true;
    // A second change that does not add to the board reuses the list: here the same issue again.
    InvestmentChange again = change;
    // This change must come second: the issue starts off the board, and it is the first change
    // that puts it there.
    again.addsToBoard = false;
    // Built by hand rather than submitted through a prompt, so the tracking comes from this value
    // and the stored configuration needs no edit.
    const InvestmentPrompt::Pending pending{QUuid::createUuid(), acme,
                                            InvestmentTracking::projectFieldOf(roadmap->number, roadmap->title, QStringLiteral("Priority")),
                                            {change, again}};
    // On the stack although it has a parent: it is destroyed before the window and takes itself
    // off the window's children, so it is not deleted twice.
    InvestmentConfirmation confirmation(pending, m_auth, m_issues, &m_window);
    async::runToCompletion(confirmation.apply());

    const QList<kit::SymbolView *> marks = confirmation.findChildren<kit::SymbolView *>(QStringLiteral("investmentWriteMark"));
    // There is one mark per change, not per issue: two here, although both changes concern the
    // same issue.
    ASSERT_EQ(marks.size(), 2);
    for (const kit::SymbolView *mark : marks)
        EXPECT_EQ(mark->symbol(), u"checkmark.circle.fill");
    const std::optional<ProjectItem> item = onRoadmap(outside->id);
    ASSERT_TRUE(item) << "the issue is on the board now";
    const auto field = std::find_if(item->fields.cbegin(), item->fields.cend(), [](const ProjectField &f) { return f.name == u"Priority"; });
    ASSERT_NE(field, item->fields.cend());
    // The field may be on the item without a value, or with a value of another kind, so both are
    // ruled out before the option is read.
    ASSERT_TRUE(field->value && field->value->asOption());
    EXPECT_EQ(field->value->asOption()->id, priority->options.first().id);
}

} // namespace

#include <QTest>

namespace {

// Escape while the board field is being written asks to stop: the sheet stays until the write under
// way has ended on GitHub, then shows the summary, and only Done closes it.
TEST_F(InvestmentTriageSimTest, EscapeWhileTheWritesRunStopsThemAndTheSheetStaysToShowTheirSummary)
{
    const GitHubAPI api(m_token);
    const QList<OrgProject> open = async::runToCompletion(boardwrites::fetchOpenBoards(api, acme, OwnerKind::Organisation));
    const auto roadmap = std::find_if(open.cbegin(), open.cend(), [](const OrgProject &b) { return b.title == u"Engineering Roadmap"; });
    ASSERT_NE(roadmap, open.cend());
    ProjectStore projects(m_auth, m_activity, m_accounts);
    // Items are loaded and later looked up with the same arguments, so the lookup finds what this
    // call fetched.
    async::runToCompletion(projects.loadItems(acme, roadmap->number, QString(), true));
    ASSERT_NE(projects.cache(acme, roadmap->number), nullptr);
    const BoardField *priority = projects.cache(acme, roadmap->number)->board.field(u"Priority");
    // Two options are the minimum for picking one that the first issue does not already hold.
    ASSERT_TRUE(priority && priority->options.size() > 1);
    const BoardItems *items = projects.items(acme, roadmap->number, QString());
    ASSERT_NE(items, nullptr);
    QList<IssueRecord> onBoard;
    QString firstHeld;
    for (const BoardItem &item : items->items) {
        // Entries without a content id, or that are not issues, cannot be turned into issue
        // records and are passed over.
        if (!item.contentID || item.kind != BoardItem::Kind::Issue)
            continue;
        IssueRecord issue = record(*item.contentID, item.number.value_or(0), 3);
        issue.title = item.title;
        issue.repo = item.repo.value_or(QString());
        // Just the first issue's value matters, since it is the one whose write is allowed to
        // finish. The string stays empty if that issue holds none.
        if (onBoard.isEmpty())
            if (const IssueFieldValue *held = item.values.get(u"Priority"))
                firstHeld = held->displayText();
        onBoard.append(issue);
        if (onBoard.size() == 2)
            break;
    }
    ASSERT_EQ(onBoard.size(), 2);
    setIssues(onBoard);
    investments::update(m_configs, acme, [&](InvestmentConfig &c) {
        c.tracking = InvestmentTracking::projectFieldOf(roadmap->number, roadmap->title, QStringLiteral("Priority"));
    });
    // Picks an option that differs from the current one, so the final check cannot pass on the old
    // value. With options A, B, C, an issue holding A gets C, and one holding B or nothing gets A.
    const BoardOption &option = priority->options.first().name == firstHeld ? priority->options.last() : priority->options.first();
    QList<InvestmentChange> changes;
    for (const IssueRecord &issue : std::as_const(onBoard)) {
        InvestmentChange change;
        change.issue = issue;
        change.setOption = option.name;
        changes.append(change);
    }

    m_window.show();
    InvestmentPrompt prompt;
    // The prompt must be attached to the window before the submit, which then opens the
    // confirmation as a child of that window; the lookup below finds it at once.
    investmentprompthost::attach(prompt, m_auth, m_issues, &m_window);
    prompt.submit(changes, acme, m_configs);
    QPointer<InvestmentConfirmation> sheet = m_window.findChild<InvestmentConfirmation *>();
    ASSERT_TRUE(sheet);
    // Set before the click, this holds the first field update back for three seconds, leaving time
    // to look at the sheet mid-run. With a count of one, later updates would not be delayed.
    ASSERT_TRUE(m_sim.addFault({{QStringLiteral("delayMs"), 3000},
                                {QStringLiteral("match"), QStringLiteral("updateProjectV2ItemFieldValue")},
                                {QStringLiteral("count"), 1}}));
    sheet->findChild<QPushButton *>(QStringLiteral("investmentWriteConfirm"))->click();
    // The click returns while the first write is still under way, so everything down to the wait
    // below examines a running batch.
    ASSERT_TRUE(sheet->isApplying());

    // The footer counts the run: a bar out of the whole batch and "done of n" in digits of one width.
    const auto *progress = sheet->findChild<QProgressBar *>(QStringLiteral("investmentWriteProgress"));
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->width(), 160);
    EXPECT_EQ(progress->maximum(), 2);
    // The delayed write has not ended, so nothing counts as done yet.
    EXPECT_EQ(progress->value(), 0);
    const auto *count = sheet->findChild<QLabel *>(QStringLiteral("investmentWriteCount"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text(), u"0 of 2");
    EXPECT_EQ(count->font().families(), kit::withMonospacedDigits(QFont()).families());

    // Both ways of leaving are tried, the key and a direct close. Flushing deferred deletes
    // afterwards would destroy the sheet if either had scheduled its deletion.
    QTest::keyClick(sheet, Qt::Key_Escape);
    sheet->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(sheet && sheet->isVisible()) << "the sheet stays while GitHub is written";
    EXPECT_TRUE(prompt.pending());
    const auto *stop = sheet->findChild<QPushButton *>(QStringLiteral("investmentWriteCancel"));
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->text(), u"Stopping");
    // Disabled after the first request, so the button cannot ask for a stop twice.
    EXPECT_FALSE(stop->isEnabled());

    const QLabel *status = sheet->findChild<QLabel *>(QStringLiteral("investmentWriteStatus"));
    // The limit is well above the three-second delay. The pointer is tested first so that a sheet
    // destroyed too early fails the wait instead of being dereferenced.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet && !sheet->isApplying(); }, 20000));
    EXPECT_TRUE(sheet->isVisible());
    // Of the two changes, the one in flight counts as updated and the one never started as not
    // written, so the numbers add up to the batch.
    EXPECT_EQ(status->text(), u"Stopped: 1 updated, 1 not written.");
    // Stopping on request is not an error, so the summary keeps the secondary text colour rather
    // than the red used for failures.
    EXPECT_EQ(status->palette().color(status->foregroundRole()), theme::color(ThemeColor::TextSecondary));
    EXPECT_FALSE(progress->isVisible());
    // The first write ended on GitHub; the second was never sent.
    const auto heldOnBoard = [&](const QString &issueId) -> std::optional<QString> {
        // An issue off the board and one without a Priority value both give an empty result, which
        // never equals an option id, so the check below fails for either.
        for (const ProjectItem &item : async::runToCompletion(projectitems::fetchProjectItems(api, issueId)))
            if (item.projectNumber == roadmap->number)
                for (const ProjectField &field : item.fields)
                    if (field.name == u"Priority" && field.value && field.value->asOption())
                        return field.value->asOption()->id;
        return std::nullopt;
    };
    EXPECT_EQ(heldOnBoard(onBoard.at(0).id), option.id);

    // Done is the only way out now.
    QTest::keyClick(sheet, Qt::Key_Return);
    // Closing merely schedules the deletion, so it has to be carried out here before the pointer
    // can turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(sheet);
    EXPECT_FALSE(prompt.pending());
}

} // namespace

namespace {

// Each row's mark after a run: the green checkmark for a write that landed, the red cross with the
// failure's sentence in red beneath the issue for one GitHub refused; the summary counts both.
TEST_F(InvestmentTriageSimTest, WrittenRowsShowTheGreenCheckmarkAndFailedOnesTheRedCrossWithTheirSentence)
{
    const QList<IssueRecord> found = openIssues();
    ASSERT_FALSE(found.isEmpty());
    // The id is invented, so the simulator has no such issue and refuses the write, while the rest
    // of the record is complete enough to fill a row.
    IssueRecord missing = record(QStringLiteral("I_missing"), 9999, 3);
    missing.repo = QStringLiteral("acme/nowhere");
    missing.title = QStringLiteral("In a repository that is gone");
    setIssues({found.first(), missing});
    InvestmentChange written;
    written.issue = found.first();
    written.addLabel = QStringLiteral("Investment: Upkeep");
    // Copied from the change that succeeds, so both ask for the same label and differ in the issue
    // alone.
    InvestmentChange refused = written;
    refused.issue = missing;
    const InvestmentPrompt::Pending pending{QUuid::createUuid(), acme, InvestmentTracking::labels(), {written, refused}};
    InvestmentConfirmation confirmation(pending, m_auth, m_issues, &m_window);
    async::runToCompletion(confirmation.apply());

    const QList<kit::SymbolView *> marks = confirmation.findChildren<kit::SymbolView *>(QStringLiteral("investmentWriteMark"));
    ASSERT_EQ(marks.size(), 2);
    // findChildren returns the marks in the order the rows were created, which is the order of the
    // changes: index 0 is the written issue and index 1 the refused one.
    EXPECT_EQ(marks.at(0)->symbol(), u"checkmark.circle.fill");
    EXPECT_EQ(marks.at(0)->tint(), theme::color(ThemeColor::Green));
    EXPECT_EQ(marks.at(1)->symbol(), u"xmark.circle.fill");
    EXPECT_EQ(marks.at(1)->tint(), theme::color(ThemeColor::Red));
    const QList<QLabel *> failures = confirmation.findChildren<QLabel *>(QStringLiteral("investmentWriteFailure"));
    // Every row has its failure label from the start and keeps it hidden unless needed, hence two
    // labels for one failure. The sheet is not shown, so isHidden is the test to use.
    ASSERT_EQ(failures.size(), 2);
    EXPECT_TRUE(failures.at(0)->isHidden());
    EXPECT_FALSE(failures.at(1)->isHidden());
    // GitHub's own sentence, which names the repository.
    EXPECT_TRUE(failures.at(1)->text().contains(u"acme/nowhere")) << failures.at(1)->text().toStdString();
    EXPECT_EQ(failures.at(1)->palette().color(failures.at(1)->foregroundRole()), theme::color(ThemeColor::Red));
    const QLabel *status = confirmation.findChild<QLabel *>(QStringLiteral("investmentWriteStatus"));
    EXPECT_EQ(status->text(), u"1 updated, 1 failed.");
    // A single failure is enough to colour the whole summary red, even with a successful write
    // beside it.
    EXPECT_EQ(status->palette().color(status->foregroundRole()), theme::color(ThemeColor::Red));
}

// A long batch keeps the row written next in the middle of the list as the run moves down it.
TEST_F(InvestmentTriageSimTest, TheListFollowsTheRowWrittenNext)
{
    QList<InvestmentChange> changes;
    // Thirty rows are more than the list can show at once, which the scroll check at the end
    // depends on. The ids are invented.
    for (int i = 1; i <= 30; ++i) {
        InvestmentChange change;
        change.issue = record(QStringLiteral("I_%1").arg(i), i, 3);
        // The first title gets 300 extra characters to overflow the sheet; for the others the
        // repeat count is 0 and nothing is added.
        change.issue.title = QStringLiteral("Issue %1 ").arg(i) + QString(i == 1 ? 300 : 0, u'x');
        changes.append(change);
    }
    // Nothing is sent under in-app tracking, so every row is done at once and the list still moves.
    const InvestmentPrompt::Pending pending{QUuid::createUuid(), acme, InvestmentTracking::dovrin(), changes};
    InvestmentConfirmation confirmation(pending, m_auth, m_issues, &m_window);
    m_window.show();
    confirmation.show();
    // The sizes and scroll ranges read below are settled only once the pending show and layout
    // events have been handled.
    QCoreApplication::processEvents();
    const auto *list = confirmation.findChild<QScrollArea *>(QStringLiteral("investmentWriteList"));
    ASSERT_NE(list, nullptr);
    // Starting at the top is what lets a value above 0 after the run prove that the list moved.
    ASSERT_EQ(list->verticalScrollBar()->value(), 0);
    // A long title is cut to the sheet's width rather than making the list scroll sideways.
    EXPECT_EQ(confirmation.width(), 560);
    // A maximum of 0 means the content is no wider than the viewport, leaving nothing to scroll
    // sideways.
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    const auto *longTitle = confirmation.findChild<QLabel *>(QStringLiteral("investmentWriteIssue"));
    ASSERT_NE(longTitle, nullptr);
    // findChild returns the first row's label, the one with the long title. Its text ends up
    // shortened with an ellipsis, and the tooltip keeps the full title.
    EXPECT_TRUE(longTitle->text().contains(u'\u2026'));
    EXPECT_EQ(longTitle->toolTip(), changes.first().issue.title);
    async::runToCompletion(confirmation.apply());

    const QList<kit::SymbolView *> marks = confirmation.findChildren<kit::SymbolView *>(QStringLiteral("investmentWriteMark"));
    ASSERT_EQ(marks.size(), 30);
    // The row is reached as the mark's grandparent, so this line depends on how the widgets are
    // nested and has to follow any change to that.
    const QWidget *last = marks.last()->parentWidget()->parentWidget();
    // The last row cannot rise to the middle: the list ends with it in view.
    const QRect shown(last->mapTo(list->viewport(), QPoint(0, 0)), last->size());
    EXPECT_GT(list->verticalScrollBar()->value(), 0);
    // The row's rectangle was mapped into viewport coordinates, which already include the scroll
    // offset, so containment means that the whole row is in view, not just its edge.
    EXPECT_TRUE(list->viewport()->rect().contains(shown)) << shown.y() << " in " << list->viewport()->height();
    EXPECT_EQ(confirmation.findChild<QLabel *>(QStringLiteral("investmentWriteStatus"))->text(), u"All 30 updated on GitHub.");
}

} // namespace
