// Starting a triage: the workflow board's fields and the categories offered to the stand-in claude,
// and what the user keeps written to a board of the simulated GitHub and to the settings.
#include "claude/TriageOpener.h"

#include "FakeClaude.h"
#include "GitHubSim.h"
#include "SimTest.h"
#include "boards/BulkWriteSheet.h"
#include "boards/ProjectStore.h"
#include "claude/ClaudeRunner.h"
#include "claude/TriageSheet.h"
#include "details/DetailStore.h"
#include "issues/IssueListFixture.h"
#include "issues/SimIssueRecords.h"
#include "issues/IssueWorkflow.h"
#include "support/QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// GoogleTest takes ownership of the environment, so nothing here deletes it. Registering it from a
// static initialiser puts it in place before main runs the tests.
[[maybe_unused]] const auto *const g_environment = testing::AddGlobalTestEnvironment(new GitHubSimEnvironment);

// Takes the tracking as the JSON the settings hold, so the tests cover its decoding as well. The
// rest is the default configuration.
InvestmentConfig investmentsTracked(const QByteArray &tracking)
{
    InvestmentConfig config = InvestmentConfig::defaultConfig();
    config.tracking = json::decode<InvestmentTracking>(tracking);
    return config;
}

// No configuration at all, the default one and an explicit "dovrin" all come out as kept in
// Dovrin. Only the board field kind carries a field name along.
TEST(TriageOpenerSetup, TrackingIsReadFromTheSettingsAndUnknownMeansDovrin)
{
    using triage::CategoryTracking;
    EXPECT_EQ(triageopener::trackingOf(std::nullopt).kind, CategoryTracking::InDovrin);
    EXPECT_EQ(triageopener::trackingOf(InvestmentConfig::defaultConfig()).kind, CategoryTracking::InDovrin);
    EXPECT_EQ(triageopener::trackingOf(investmentsTracked(R"({"dovrin":{}})")).kind, CategoryTracking::InDovrin);
    EXPECT_EQ(triageopener::trackingOf(investmentsTracked(R"({"labels":{}})")).kind, CategoryTracking::Labels);
    const triageopener::Tracking field = triageopener::trackingOf(
        investmentsTracked(R"({"projectField":{"projectNumber":3,"projectTitle":"Roadmap","field":"Investment"}})"));
    EXPECT_EQ(field.kind, CategoryTracking::BoardField);
    EXPECT_EQ(field.field, QStringLiteral("Investment"));
}

TEST(TriageOpenerSetup, TheWorkflowBoardsSelectFieldsAreOfferedWithoutStatusOrTheCategoryField)
{
    Board board;
    board.number = 4;
    // Option ids differ from their names, so a result that mixed up the two would fail the
    // comparisons below.
    const auto field = [](QString name, QString type, QStringList options) {
        BoardField made;
        made.name = std::move(name);
        made.dataType = std::move(type);
        for (const QString &option : options) {
            BoardOption choice;
            choice.id = QStringLiteral("o-") + option;
            choice.name = option;
            made.options.append(choice);
        }
        return made;
    };
    // One field for each reason to leave one out: Status by its name, Investment because it holds
    // the category, Estimate because it is a number, Empty because it has no options. Only Size
    // remains.
    board.boardFields = {field("Status", "SINGLE_SELECT", {"Todo", "Done"}), field("Size", "SINGLE_SELECT", {"S", "M"}),
                         field("Investment", "SINGLE_SELECT", {"Bugs"}), field("Estimate", "NUMBER", {}),
                         field("Empty", "SINGLE_SELECT", {})};
    OrgConfig config;
    // The category's board has the same number, 4, as the workflow board chosen below, so
    // Investment is a field of the very board whose fields are offered.
    config.change<InvestmentSettings>([](InvestmentSettings &settings) {
        settings.investments = investmentsTracked(R"({"projectField":{"projectNumber":4,"projectTitle":"B","field":"Investment"}})");
    });
    config.change<IssueWorkflowSettings>([](IssueWorkflowSettings &settings) {
        // The optional has to hold a workflow before its project number can be set through it.
        settings.issueWorkflow = IssueWorkflow{};
        settings.issueWorkflow->projectNumber = 4;
    });
    EXPECT_EQ(triageopener::workflowBoardNumber(config), 4);
    EXPECT_EQ(triageopener::workflowBoardNumber(OrgConfig{}), std::nullopt);

    IssueRecord issue;
    issue.id = QStringLiteral("I_1");
    issue.repo = QStringLiteral("acme/api");
    issue.number = 7;
    issue.title = QStringLiteral("Crash on save");
    // Descriptions come through a callback by issue id, and an empty optional stands for one that
    // could not be had.
    const triageopener::Setup setup = triageopener::setupOf(config, &board, {issue}, [](const QString &id) {
        return id == u"I_1" ? std::optional<QString>(QStringLiteral("It crashes.")) : std::nullopt;
    });
    ASSERT_EQ(setup.choices.fields.size(), 1);
    EXPECT_EQ(setup.choices.fields.first().name, u"Size");
    EXPECT_EQ(setup.choices.fields.first().options, (QStringList{"S", "M"}));
    EXPECT_EQ(setup.choices.tracking, triage::CategoryTracking::BoardField);
    EXPECT_EQ(setup.choices.trackingField, QStringLiteral("Investment"));
    EXPECT_EQ(setup.choices.issues.size(), 1);
    // A field takes one line, its options parted by bars. The line breaks in the expected text
    // make sure nothing else stands on it.
    EXPECT_TRUE(setup.prompt.contains(QStringLiteral("\n- Size: S | M\n")));
    // The Labels line is there even without labels and then ends in a space.
    EXPECT_TRUE(setup.prompt.contains(QStringLiteral("### acme/api#7: Crash on save\nLabels: \nIt crashes.")));
    EXPECT_FALSE(setup.prompt.contains(QStringLiteral("- Status:")));

    // Without a board there is nothing to offer.
    EXPECT_TRUE(triageopener::setupOf(OrgConfig{}, nullptr, {issue}, nullptr).prompt.contains(
        QStringLiteral("use them exactly):\n(none)")));
}

// Picks a board of the simulated GitHub with a usable select field, makes it acme's workflow board
// and puts two issues that are not on it into the issue list. The tests then set Claude's reply,
// open the sheet and wait until it stops working.
class TriageOpenerTest : public SimFixture<IssueListFixture>
{
protected:
    void SetUp() override
    {
        SimFixture<IssueListFixture>::SetUp();
        // A fatal failure in the base's SetUp only leaves that function, so without this check the
        // set-up would carry on half done.
        if (HasFatalFailure())
            return;
        m_auth.setToken(m_token);
        m_projects.clearCache();
        // A board of acme with a select field besides Status.
        async::runToCompletion(m_projects.loadBoardList(acme));
        ASSERT_NE(m_projects.boardList(acme), nullptr);
        for (const OrgProject &project : *m_projects.boardList(acme)) {
            async::runToCompletion(m_projects.loadBoard(acme, project.number, true));
            const BoardCache *cache = m_projects.cache(acme, project.number);
            // A board that did not load is passed over, and the search goes on with the next one.
            if (!cache)
                continue;
            // Two options at least, because a test below picks the second one.
            const auto found = std::find_if(cache->board.boardFields.cbegin(), cache->board.boardFields.cend(),
                                            [](const BoardField &field) {
                                                return field.dataType == u"SINGLE_SELECT" && field.name != u"Status"
                                                       && field.options.size() >= 2;
                                            });
            if (found != cache->board.boardFields.cend()) {
                // Copies, not pointers into the cache: one test clears the cache and still uses
                // the board and its field.
                m_board = cache->board;
                m_field = *found;
                break;
            }
        }
        // The id stays empty when no board fits. Failing here keeps the test body from running
        // with a blank board.
        ASSERT_FALSE(m_board.id.isEmpty()) << "the world needs a board with a select field";
        m_configs.updateSlice<IssueWorkflowSettings>(acme, [this](IssueWorkflowSettings &settings) {
            settings.issueWorkflow = IssueWorkflow{};
            settings.issueWorkflow->projectNumber = int(m_board.number);
        });

        // Two open issues of the world that are not on that board.
        const QList<IssueRecord> records = openIssuesOffBoard(m_sim, m_token, m_board.id, 2);
        // The tests read records 0 and 1 unchecked, so both must exist.
        ASSERT_EQ(records.size(), 2);
        m_records = records;
        setIssues(records);
    }

    // The sheet works on the fixture's own stores, which is why a test can watch a load in
    // m_details or a write in m_issues.
    triageopener::Stores stores() { return {m_issues, m_details, m_configs, m_projects, m_auth}; }

    // The first issue gets the given option and category, the second an option the field does not
    // have. With a valid option and no category that makes one change to apply, with a known
    // category two.
    QByteArray replyFor(const QString &option, const QString &category) const
    {
        const IssueRecord &first = m_records.at(0);
        const IssueRecord &second = m_records.at(1);
        const QJsonArray reply{
            QJsonObject{{"number", first.number}, {"repo", first.repo},
                        {"fields", QJsonObject{{m_field.name, option}}}, {"category", category},
                        {"agent", true}, {"why", "Small and clear."}},
            // Not an option of the field: shown, never written.
            QJsonObject{{"number", second.number}, {"repo", second.repo},
                        {"fields", QJsonObject{{m_field.name, QStringLiteral("No such option")}}}},
        };
        // Wrapped in a code fence, a form of reply the decoding has to cope with.
        return "```json\n" + QJsonDocument(reply).toJson() + "```";
    }

    //! Whether a GraphQL request logged from index `from` on names `text` in its document or
    //! variables.
    bool asked(qsizetype from, const QString &text) const
    {
        // Callers take the log's size before they open the sheet and pass it as the start, so
        // requests made while setting up don't count.
        const QList<QJsonObject> log = m_sim.requestLog();
        for (qsizetype i = from; i < log.size(); ++i) {
            const QJsonObject &entry = log[i];
            // The variables are searched as JSON text, where quotes and backslashes are escaped.
            // Plain ids, as used here, are found as they are.
            if (entry.value(QStringLiteral("document")).toString().contains(text)
                || QJsonDocument(entry.value(QStringLiteral("variables")).toObject()).toJson().contains(text.toUtf8()))
                return true;
        }
        return false;
    }

    //! The description GitHub holds for an issue, as the details read it.
    QString descriptionOf(const QString &issueId)
    {
        // A store of its own, so that m_details doesn't hold the description yet and the triage
        // still has to load it.
        DetailStore reader(m_auth);
        async::runToCompletion(reader.load(issueId));
        const ItemDetail *detail = reader.detail(issueId);
        return detail ? detail->body : QString();
    }

    // Finds the button by its text and returns null if the sheet has none, so callers check before
    // they click.
    static QPushButton *cancelButton(const TriageSheet &sheet)
    {
        for (QPushButton *button : sheet.findChildren<QPushButton *>())
            if (button->text() == u"Cancel")
                return button;
        return nullptr;
    }

    FakeClaude m_fake;
    claude::ClaudeRunner m_runner{{}};
    // The account, activity and accounts objects belong to the base class, which is constructed
    // before these members and destroyed after them.
    ProjectStore m_projects{m_auth, m_activity, m_accounts};
    DetailStore m_details{m_auth};
    Board m_board;
    BoardField m_field;
    QList<IssueRecord> m_records;
};

TEST_F(TriageOpenerTest, ApplyWritesTheTickedFieldToTheBoardAndNeverAValueTheFieldLacks)
{
    // The second option, which SetUp made sure exists.
    const QString option = m_field.options.at(1).name;
    m_fake.setReply(replyFor(option, QStringLiteral("")));
    QWidget host;
    host.resize(1200, 700);
    host.show();
    // The id "gone" is in no record, so three ids lead to a sheet with two issues.
    triageopener::open(stores(), m_runner, acme, {m_records.at(0).id, m_records.at(1).id, "gone"}, &host);
    auto *sheet = host.findChild<TriageSheet *>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->choices().issues.size(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->isWorking(); }, 30000));
    // The prompt offered the board's field with its options.
    EXPECT_TRUE(m_fake.standardInput().contains(QStringLiteral("- ") + m_field.name + QStringLiteral(": ")));
    EXPECT_EQ(sheet->errorText(), QString());
    ASSERT_NE(sheet->chip(m_records.at(0).id, m_field.name), nullptr);
    ASSERT_NE(sheet->chip(m_records.at(1).id, m_field.name), nullptr);
    // The second issue's value is shown as a chip but marked invalid, so it adds nothing to the
    // count.
    EXPECT_FALSE(sheet->chip(m_records.at(1).id, m_field.name)->valid);
    // One field change: the reply's category is empty, and the second issue's value is no option.
    EXPECT_EQ(sheet->applyButton()->text(), u"Apply 1");
    sheet->applyButton()->click();

    auto *writes = host.findChild<BulkWriteSheet *>();
    // Applying only opens this second sheet. The write waits for the click on its own button
    // further down.
    ASSERT_NE(writes, nullptr);
    // The field write sheet's own texts, naming the workflow board.
    ASSERT_NE(m_projects.cache(acme, m_board.number), nullptr);
    EXPECT_EQ(writes->titleText(), QStringLiteral("Change 1 issue on ") + m_board.title + u'?');
    EXPECT_EQ(writes->actionButton()->text(), u"Write Change");
    ASSERT_EQ(writes->run().rows().size(), 1);
    EXPECT_TRUE(writes->rowText(0).contains(m_field.name + QStringLiteral(" to ") + option));
    QTest::mouseClick(writes->actionButton(), Qt::LeftButton);
    // Finished alone does not mean success, so the row's state is checked next, with its error as
    // the message.
    ASSERT_TRUE(QTest::qWaitFor([&] { return writes->run().phase() == BulkWrite::Phase::Finished; }, 30000));
    EXPECT_EQ(writes->run().state(0), BulkWrite::RowState::Written) << writes->run().error(0).toStdString();

    // The issue went on the board with the value; the other one is untouched.
    const IssueHistory *history = m_issues.history(acme);
    ASSERT_NE(history, nullptr);
    // A copy that outlives the pointer into it.
    const IssueRecord written = history->issues.value(m_records.at(0).id);
    const IssueProjectFields *fields = written.fieldsInProject(m_board.number);
    ASSERT_NE(fields, nullptr);
    EXPECT_TRUE(fields->values.contains(m_field.name));
    // The null pointer says that the second issue was not put on the board either, not just that
    // it lacks a value.
    EXPECT_EQ(history->issues.value(m_records.at(1).id).fieldsInProject(m_board.number), nullptr);
}

TEST_F(TriageOpenerTest, CategoriesKeptInDovrinAreRecordedWhenTheWriteSheetCloses)
{
    // No investment settings: the starter categories are offered, and stored with the choice.
    ASSERT_FALSE(m_configs.config(acme).get<InvestmentSettings>().investments.has_value());
    // Sent in lower case below, so the choice is recorded only if names are matched whatever their
    // case.
    const QString category = InvestmentConfig::defaultCategories().first().name;
    m_fake.setReply(replyFor(m_field.options.at(0).name, category.toLower()));
    QWidget host;
    host.show();
    triageopener::open(stores(), m_runner, acme, {m_records.at(0).id, m_records.at(1).id}, &host);
    auto *sheet = host.findChild<TriageSheet *>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->isWorking(); }, 30000));
    // The first issue's field and its category. The second issue has neither a valid option nor a
    // category.
    EXPECT_EQ(sheet->applyButton()->text(), u"Apply 2");
    sheet->applyButton()->click();
    auto *writes = host.findChild<BulkWriteSheet *>();
    ASSERT_NE(writes, nullptr);
    // Nothing is recorded while the writes are pending.
    EXPECT_FALSE(m_configs.config(acme).get<InvestmentSettings>().investments.has_value());
    // Closed without pressing the write button: the field change is never confirmed, yet the
    // category is recorded, as it needs no write to GitHub.
    writes->closeButton()->click();

    const std::optional<InvestmentConfig> &investments = m_configs.config(acme).get<InvestmentSettings>().investments;
    ASSERT_TRUE(investments.has_value());
    ASSERT_TRUE(investments->manual.contains(m_records.at(0).id));
    // The settings map an issue's id to a category's id, so the name has to be looked up in the
    // stored list.
    const QUuid chosen = investments->manual.value(m_records.at(0).id);
    const auto named = std::find_if(investments->categories.cbegin(), investments->categories.cend(),
                                    [&](const InvestmentCategory &c) { return c.id == chosen; });
    // If the starter categories had not been saved along with the choice, the id would point at
    // nothing.
    ASSERT_NE(named, investments->categories.cend());
    EXPECT_EQ(named->name, category);
    EXPECT_FALSE(investments->manual.contains(m_records.at(1).id));
}

TEST_F(TriageOpenerTest, TheSheetOpensAtOnceAndSaysClaudeIsReadingWhileTheDescriptionsLoad)
{
    const QString first = m_records.at(0).id;
    const QString description = descriptionOf(first);
    // With an empty description the search in the prompt further down would succeed whatever the
    // prompt said.
    ASSERT_FALSE(description.trimmed().isEmpty()) << "the world's issue needs a description";
    m_fake.setReply(replyFor(m_field.options.at(0).name, QString()));
    // The first description is slow to come.
    ASSERT_TRUE(m_sim.addFault({{"delayMs", 1500}, {"count", 1}, {"match", first}}));
    QWidget host;
    host.show();
    const qsizetype from = m_sim.requestLog().size();
    // A QPointer turns null when the sheet is deleted, where a plain pointer would dangle.
    const QPointer<TriageSheet> sheet = triageopener::open(stores(), m_runner, acme, {first, m_records.at(1).id}, &host);
    ASSERT_FALSE(sheet.isNull());
    EXPECT_TRUE(sheet->isVisible());
    // Waits for the load to be under way, so the checks below see the sheet in the middle of its
    // work. They have to be done within the 1.5 seconds of delay.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_details.isLoading(first); }, 10000));
    EXPECT_TRUE(sheet->isWorking());
    EXPECT_EQ(sheet->progressText(), u"Claude is reading 2 issues");
    // There is nothing to apply before the reply, so the count is 0 and the button is disabled.
    EXPECT_EQ(sheet->applyButton()->text(), u"Apply 0");
    EXPECT_FALSE(sheet->applyButton()->isEnabled());
    EXPECT_EQ(sheet->chip(first, m_field.name), nullptr);
    EXPECT_FALSE(m_fake.hasRun()) << "Claude is asked only once the descriptions are in";

    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->isWorking(); }, 30000));
    EXPECT_EQ(sheet->progressText(), QString());
    EXPECT_EQ(sheet->errorText(), QString());
    // The slow description reached the prompt, and the other one was read after it.
    EXPECT_TRUE(m_fake.standardInput().contains(description.left(60)));
    EXPECT_TRUE(asked(from, m_records.at(1).id));
    EXPECT_NE(sheet->chip(first, m_field.name), nullptr);
    // The same count as without a delay: one valid field and no category.
    EXPECT_EQ(sheet->applyButton()->text(), u"Apply 1");
}

TEST_F(TriageOpenerTest, CancellingWhileTheDescriptionsLoadStopsTheTriage)
{
    const QString first = m_records.at(0).id;
    const QString second = m_records.at(1).id;
    m_fake.setReply(replyFor(m_field.options.at(0).name, QString()));
    // The 20 seconds are longer than the 5 and the 10 allowed for the waits after the click, so a
    // load that ends within them was given up and not answered.
    ASSERT_TRUE(m_sim.addFault({{"delayMs", 20000}, {"count", 1}, {"match", first}}));
    QWidget host;
    host.show();
    const qsizetype from = m_sim.requestLog().size();
    const QPointer<TriageSheet> sheet = triageopener::open(stores(), m_runner, acme, {first, second}, &host);
    ASSERT_FALSE(sheet.isNull());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_details.isLoading(first); }, 10000));
    QPushButton *cancel = cancelButton(*sheet);
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    // The pointer turning null shows that the sheet was deleted and not merely hidden.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }, 5000)) << "the sheet goes";
    // The slow load is given up well before GitHub would have answered it...
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_details.isLoading(first); }, 10000));
    // A load that was given up must not leave a partial detail behind.
    EXPECT_EQ(m_details.detail(first), nullptr);
    // ...and nothing after it starts: no other description, no Claude.
    EXPECT_FALSE(QTest::qWaitFor([&] { return asked(from, second) || m_fake.hasRun(); }, 1500));
}

TEST_F(TriageOpenerTest, ABoardOrDescriptionThatCannotBeLoadedLeavesThePromptWithoutIt)
{
    const QString first = m_records.at(0).id;
    // The board is no longer held, and GitHub fails its structure and the first description.
    m_projects.clearCache();
    // Makes sure the board really has to be loaded again. A copy still in the cache would get
    // round the fault set up next.
    ASSERT_EQ(m_projects.cache(acme, m_board.number), nullptr);
    // Up to five requests fail, so a repeated one does not succeed by chance. The matched text is
    // part of the query for a board's fields.
    ASSERT_TRUE(m_sim.addFault({{"status", 500}, {"count", 5}, {"match", QStringLiteral("fields(first: 50)")}}));
    ASSERT_TRUE(m_sim.addFault({{"status", 500}, {"count", 5}, {"match", first}}));
    m_fake.setReply(replyFor(m_field.options.at(0).name, QString()));
    QWidget host;
    host.show();
    const QPointer<TriageSheet> sheet = triageopener::open(stores(), m_runner, acme, {first, m_records.at(1).id}, &host);
    ASSERT_FALSE(sheet.isNull());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->isWorking(); }, 30000));

    // Claude was asked all the same: no field to offer, the first issue without its description.
    EXPECT_FALSE(m_projects.error(acme, m_board.number).isEmpty()) << "the board's load did fail";
    EXPECT_NE(m_details.error(first), std::nullopt) << "and so did the description's";
    const QString prompt = m_fake.standardInput();
    EXPECT_TRUE(prompt.contains(QStringLiteral("use them exactly):\n(none)")));
    // Rebuilds the opening of the first issue's block, to find its place in the prompt.
    const QString heading = QStringLiteral("### %1#%2: %3\nLabels: ")
                                .arg(m_records.at(0).repo)
                                .arg(m_records.at(0).number)
                                .arg(m_records.at(0).title);
    const qsizetype block = prompt.indexOf(heading);
    // indexOf gives -1 when the text is missing, and the positions worked out from it would then
    // be meaningless.
    ASSERT_GE(block, 0);
    // The issue may have labels, so the end of their line is searched for and not assumed to
    // follow the heading directly.
    const qsizetype labelsEnd = prompt.indexOf(u'\n', block + heading.size());
    // The four characters are the end of the Labels line, two more line breaks and the "#" that
    // opens the second issue's block. A description would stand in between.
    EXPECT_EQ(prompt.mid(labelsEnd, 4), QStringLiteral("\n\n\n#")) << "nothing between the labels and the next block";
    // No message of the loads; the field Claude named has no column without the board.
    EXPECT_EQ(sheet->errorText(), QString());
    // The reply does name a valid option, but with no board loaded the field was never offered, so
    // it gets no chip.
    EXPECT_EQ(sheet->chip(first, m_field.name), nullptr);
}

// With no issue left to triage, open() returns a null pointer and makes no sheet. Claude's empty
// standard input shows that no prompt was sent either.
TEST_F(TriageOpenerTest, NoIssueTheHistoryHoldsOpensNothing)
{
    QWidget host;
    EXPECT_TRUE(triageopener::open(stores(), m_runner, acme, {QStringLiteral("gone")}, &host).isNull());
    EXPECT_EQ(host.findChild<TriageSheet *>(), nullptr);
    EXPECT_TRUE(m_fake.standardInput().isEmpty());
}

} // namespace
