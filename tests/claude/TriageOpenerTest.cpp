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
#include "org/IssueWorkflow.h"
#include "support/QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

[[maybe_unused]] const auto *const g_environment = testing::AddGlobalTestEnvironment(new GitHubSimEnvironment);

InvestmentConfig investmentsTracked(const QByteArray &tracking)
{
    InvestmentConfig config = InvestmentConfig::defaultConfig();
    config.tracking = json::RawJson{tracking};
    return config;
}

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
    EXPECT_EQ(triageopener::trackingOf(investmentsTracked(R"({"projectField":{}})")).kind, CategoryTracking::InDovrin);
}

TEST(TriageOpenerSetup, TheWorkflowBoardsSelectFieldsAreOfferedWithoutStatusOrTheCategoryField)
{
    Board board;
    board.number = 4;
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
    board.boardFields = {field("Status", "SINGLE_SELECT", {"Todo", "Done"}), field("Size", "SINGLE_SELECT", {"S", "M"}),
                         field("Investment", "SINGLE_SELECT", {"Bugs"}), field("Estimate", "NUMBER", {}),
                         field("Empty", "SINGLE_SELECT", {})};
    OrgConfig config;
    config.change<InvestmentSettings>([](InvestmentSettings &settings) {
        settings.investments = investmentsTracked(R"({"projectField":{"projectNumber":4,"projectTitle":"B","field":"Investment"}})");
    });
    config.change<IssueWorkflowSettings>([](IssueWorkflowSettings &settings) {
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
    const triageopener::Setup setup = triageopener::setupOf(config, &board, {issue}, [](const QString &id) {
        return id == u"I_1" ? std::optional<QString>(QStringLiteral("It crashes.")) : std::nullopt;
    });
    ASSERT_EQ(setup.choices.fields.size(), 1);
    EXPECT_EQ(setup.choices.fields.first().name, u"Size");
    EXPECT_EQ(setup.choices.fields.first().options, (QStringList{"S", "M"}));
    EXPECT_EQ(setup.choices.tracking, triage::CategoryTracking::BoardField);
    EXPECT_EQ(setup.choices.trackingField, QStringLiteral("Investment"));
    EXPECT_EQ(setup.choices.issues.size(), 1);
    EXPECT_TRUE(setup.prompt.contains(QStringLiteral("\n- Size: S | M\n")));
    EXPECT_TRUE(setup.prompt.contains(QStringLiteral("### acme/api#7: Crash on save\nLabels: \nIt crashes.")));
    EXPECT_FALSE(setup.prompt.contains(QStringLiteral("- Status:")));

    // Without a board there is nothing to offer.
    EXPECT_TRUE(triageopener::setupOf(OrgConfig{}, nullptr, {issue}, nullptr).prompt.contains(
        QStringLiteral("use them exactly):\n(none)")));
}

class TriageOpenerTest : public SimFixture<IssueListFixture>
{
protected:
    void SetUp() override
    {
        SimFixture<IssueListFixture>::SetUp();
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
            if (!cache)
                continue;
            const auto found = std::find_if(cache->board.boardFields.cbegin(), cache->board.boardFields.cend(),
                                            [](const BoardField &field) {
                                                return field.dataType == u"SINGLE_SELECT" && field.name != u"Status"
                                                       && field.options.size() >= 2;
                                            });
            if (found != cache->board.boardFields.cend()) {
                m_board = cache->board;
                m_field = *found;
                break;
            }
        }
        ASSERT_FALSE(m_board.id.isEmpty()) << "the world needs a board with a select field";
        m_configs.updateSlice<IssueWorkflowSettings>(acme, [this](IssueWorkflowSettings &settings) {
            settings.issueWorkflow = IssueWorkflow{};
            settings.issueWorkflow->projectNumber = int(m_board.number);
        });

        // Two open issues of the world that are not on that board.
        const QList<IssueRecord> records = openIssuesOffBoard(m_sim, m_token, m_board.id, 2);
        ASSERT_EQ(records.size(), 2);
        m_records = records;
        setIssues(records);
    }

    triageopener::Stores stores() { return {m_issues, m_details, m_configs, m_projects, m_auth}; }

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
        return "```json\n" + QJsonDocument(reply).toJson() + "```";
    }

    FakeClaude m_fake;
    claude::ClaudeRunner m_runner{{}};
    ProjectStore m_projects{m_auth, m_activity, m_accounts};
    DetailStore m_details{m_auth};
    Board m_board;
    BoardField m_field;
    QList<IssueRecord> m_records;
};

TEST_F(TriageOpenerTest, ApplyWritesTheTickedFieldToTheBoardAndNeverAValueTheFieldLacks)
{
    const QString option = m_field.options.at(1).name;
    m_fake.setReply(replyFor(option, QStringLiteral("")));
    QWidget host;
    host.resize(1200, 700);
    host.show();
    async::runToCompletion(triageopener::open(stores(), m_runner, acme, {m_records.at(0).id, m_records.at(1).id, "gone"}, &host));
    auto *sheet = host.findChild<TriageSheet *>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->choices().issues.size(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->isWorking(); }, 30000));
    // The prompt offered the board's field with its options.
    EXPECT_TRUE(m_fake.standardInput().contains(QStringLiteral("- ") + m_field.name + QStringLiteral(": ")));
    EXPECT_EQ(sheet->errorText(), QString());
    ASSERT_NE(sheet->chip(m_records.at(0).id, m_field.name), nullptr);
    ASSERT_NE(sheet->chip(m_records.at(1).id, m_field.name), nullptr);
    EXPECT_FALSE(sheet->chip(m_records.at(1).id, m_field.name)->isEnabled());
    EXPECT_EQ(sheet->applyButton()->text(), u"Apply 1");
    sheet->applyButton()->click();

    auto *writes = host.findChild<BulkWriteSheet *>();
    ASSERT_NE(writes, nullptr);
    EXPECT_EQ(writes->titleText(), u"Write 1 board field?");
    ASSERT_EQ(writes->run().rows().size(), 1);
    EXPECT_TRUE(writes->rowText(0).contains(m_field.name + QStringLiteral(" to ") + option));
    QTest::mouseClick(writes->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return writes->run().phase() == BulkWrite::Phase::Finished; }, 30000));
    EXPECT_EQ(writes->run().state(0), BulkWrite::RowState::Written) << writes->run().error(0).toStdString();

    // The issue went on the board with the value; the other one is untouched.
    const IssueHistory *history = m_issues.history(acme);
    ASSERT_NE(history, nullptr);
    const IssueProjectFields *fields = history->issues.value(m_records.at(0).id).fieldsInProject(m_board.number);
    ASSERT_NE(fields, nullptr);
    EXPECT_TRUE(fields->values.contains(m_field.name));
    EXPECT_EQ(history->issues.value(m_records.at(1).id).fieldsInProject(m_board.number), nullptr);
}

TEST_F(TriageOpenerTest, CategoriesKeptInDovrinAreRecordedWhenTheWriteSheetCloses)
{
    // No investment settings: the starter categories are offered, and stored with the choice.
    ASSERT_FALSE(m_configs.config(acme).get<InvestmentSettings>().investments.has_value());
    const QString category = InvestmentConfig::defaultCategories().first().name;
    m_fake.setReply(replyFor(m_field.options.at(0).name, category.toLower()));
    QWidget host;
    host.show();
    async::runToCompletion(triageopener::open(stores(), m_runner, acme, {m_records.at(0).id, m_records.at(1).id}, &host));
    auto *sheet = host.findChild<TriageSheet *>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->isWorking(); }, 30000));
    EXPECT_EQ(sheet->applyButton()->text(), u"Apply 2");
    sheet->applyButton()->click();
    auto *writes = host.findChild<BulkWriteSheet *>();
    ASSERT_NE(writes, nullptr);
    // Nothing is recorded while the writes are pending.
    EXPECT_FALSE(m_configs.config(acme).get<InvestmentSettings>().investments.has_value());
    writes->closeButton()->click();

    const std::optional<InvestmentConfig> &investments = m_configs.config(acme).get<InvestmentSettings>().investments;
    ASSERT_TRUE(investments.has_value());
    ASSERT_TRUE(investments->manual.contains(m_records.at(0).id));
    const QUuid chosen = investments->manual.value(m_records.at(0).id);
    const auto named = std::find_if(investments->categories.cbegin(), investments->categories.cend(),
                                    [&](const InvestmentCategory &c) { return c.id == chosen; });
    ASSERT_NE(named, investments->categories.cend());
    EXPECT_EQ(named->name, category);
    EXPECT_FALSE(investments->manual.contains(m_records.at(1).id));
}

TEST_F(TriageOpenerTest, NoIssueTheHistoryHoldsOpensNothing)
{
    QWidget host;
    async::runToCompletion(triageopener::open(stores(), m_runner, acme, {QStringLiteral("gone")}, &host));
    EXPECT_EQ(host.findChild<TriageSheet *>(), nullptr);
    EXPECT_TRUE(m_fake.standardInput().isEmpty());
}

} // namespace
