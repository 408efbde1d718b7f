// An issue's category written as labels on the simulated GitHub: the other categories' labels come
// off, the chosen one goes on (made in the repository when missing), and the cached record follows.
#include "investments/InvestmentWriter.h"

#include "GitHubSim.h"
#include "SimTest.h"
#include "foundation/AsyncGuard.h"
#include "issues/IssueListFixture.h"
#include "support/QtPrinters.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

[[maybe_unused]] const auto *const g_environment = testing::AddGlobalTestEnvironment(new GitHubSimEnvironment);

class InvestmentWriterSimTest : public SimFixture<IssueListFixture>
{
protected:
    struct Labelled
    {
        QString id;
        QString repo;
        QStringList labels;
    };

    //! An open issue of acme that carries at least one label.
    Labelled labelledIssue()
    {
        const auto reply = m_sim.graphql(
            QStringLiteral("query { search(query: \"org:acme is:issue is:open\", type: ISSUE, first: 50) { nodes { ... on Issue { "
                           "id repository { nameWithOwner } labels(first: 20) { nodes { name } } } } } }"),
            {}, m_token);
        for (const QJsonValue node : reply.json()[QStringLiteral("data")][QStringLiteral("search")][QStringLiteral("nodes")].toArray()) {
            QStringList labels;
            for (const QJsonValue label : node[QStringLiteral("labels")][QStringLiteral("nodes")].toArray())
                labels.append(label[QStringLiteral("name")].toString());
            if (!labels.isEmpty())
                return {node[QStringLiteral("id")].toString(), node[QStringLiteral("repository")][QStringLiteral("nameWithOwner")].toString(),
                        labels};
        }
        return {};
    }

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
};

TEST_F(InvestmentWriterSimTest, TheOtherLabelsComeOffAndTheChosenOneIsMadeAndPutOn)
{
    const Labelled found = labelledIssue();
    ASSERT_FALSE(found.id.isEmpty());
    IssueRecord issue = record(found.id, 1, 3, {}, found.labels);
    issue.repo = found.repo;
    setIssues({issue});

    InvestmentChange change;
    change.issue = issue;
    change.removeLabels = {found.labels.first()};
    change.addLabel = QStringLiteral("Investment: New things");
    QHash<QString, QString> ids;
    async::runToCompletion(investmentwriter::writeLabels(change, acme, GitHubAPI(m_token), m_issues, ids));

    QStringList expected = found.labels.mid(1);
    expected.append(QStringLiteral("Investment: New things"));
    QStringList onGitHub = labelsOnGitHub(found.id);
    onGitHub.sort();
    QStringList sorted = expected;
    sorted.sort();
    EXPECT_EQ(onGitHub, sorted);
    EXPECT_EQ(m_issues.history(acme)->issues.value(found.id).labels, expected);
    // The run remembers both labels it met.
    EXPECT_EQ(ids.size(), 2);

    // Writing the same label again finds it in the run's ids and puts it on once.
    InvestmentChange again;
    again.issue = m_issues.history(acme)->issues.value(found.id);
    again.addLabel = QStringLiteral("investment: new things");
    async::runToCompletion(investmentwriter::writeLabels(again, acme, GitHubAPI(m_token), m_issues, ids));
    EXPECT_EQ(labelsOnGitHub(found.id).count(QStringLiteral("Investment: New things")), 1);
}

TEST_F(InvestmentWriterSimTest, AMissingRepositoryIsNamed)
{
    InvestmentChange change;
    change.issue = record(QStringLiteral("I_missing"), 1, 3);
    change.issue.repo = QStringLiteral("acme/no-such-repo");
    change.addLabel = QStringLiteral("feature");
    QHash<QString, QString> ids;
    try {
        async::runToCompletion(investmentwriter::writeLabels(change, acme, GitHubAPI(m_token), m_issues, ids));
        ADD_FAILURE() << "wrote";
    } catch (const AppError &error) {
        // GitHub answers a repository it cannot resolve with an error, which the client throws as
        // it comes; a reply without the repository and without an error reads "Couldn't find …".
        EXPECT_TRUE(error.message().contains(QStringLiteral("acme/no-such-repo"))) << error.message().toStdString();
    }
}

// A repository that is not owner/name cannot be written to: the row fails, nothing is sent and the
// cached record stays as it was.
TEST_F(InvestmentWriterSimTest, ARepositoryNotOwnerAndNameFailsTheChangeAndSendsNothing)
{
    for (const char *repo : {"acme", "acme/api/extra", "/acme/", ""}) {
        IssueRecord issue = record(QStringLiteral("I_shape"), 1, 3, {}, {QStringLiteral("bug")});
        issue.repo = QString::fromLatin1(repo);
        setIssues({issue});
        InvestmentChange change;
        change.issue = issue;
        change.removeLabels = {QStringLiteral("bug")};
        change.addLabel = QStringLiteral("feature");
        QHash<QString, QString> ids;
        const qsizetype sent = m_sim.requestLog().size();
        try {
            async::runToCompletion(investmentwriter::writeLabels(change, acme, GitHubAPI(m_token), m_issues, ids));
            ADD_FAILURE() << repo << ": counted as written";
        } catch (const InvestmentWriteError &error) {
            EXPECT_EQ(error.message(), QStringLiteral("Couldn't tell the repository of ") + QString::fromLatin1(repo)
                                           + QStringLiteral(": expected owner/name."));
        }
        EXPECT_EQ(m_sim.requestLog().size(), sent) << repo;
        EXPECT_EQ(m_issues.history(acme)->issues.value(QStringLiteral("I_shape")).labels, QStringList{QStringLiteral("bug")}) << repo;
    }
}

struct RefusedCase
{
    const char *name;
    //! The fault on the addition's side: a refused creation, a refused addition, or its payload
    //! beside an error.
    QJsonObject fault;
    bool newLabel;
};

class InvestmentWriterRefusalTest : public InvestmentWriterSimTest, public testing::WithParamInterface<RefusedCase>
{};

// The removal went through before the addition failed: the change fails, GitHub keeps the removal,
// and the cached labels say so.
TEST_P(InvestmentWriterRefusalTest, ARemovalBeforeAFailedAdditionIsPatchedAndTheChangeFails)
{
    const Labelled found = labelledIssue();
    ASSERT_FALSE(found.id.isEmpty());
    if (!GetParam().newLabel && found.labels.size() == 1)
        GTEST_SKIP() << "the issue carries one label only";
    IssueRecord issue = record(found.id, 1, 3, {}, found.labels);
    issue.repo = found.repo;
    setIssues({issue});
    ASSERT_TRUE(m_sim.addFault(GetParam().fault));

    InvestmentChange change;
    change.issue = issue;
    change.removeLabels = {found.labels.first()};
    // An existing label of the repository when the addition itself is refused.
    change.addLabel = GetParam().newLabel ? QStringLiteral("Investment: Refused") : found.labels.first();
    if (!GetParam().newLabel)
        change.removeLabels = {found.labels.size() > 1 ? found.labels.at(1) : found.labels.first()};
    QHash<QString, QString> ids;
    EXPECT_THROW(async::runToCompletion(investmentwriter::writeLabels(change, acme, GitHubAPI(m_token), m_issues, ids)), AppError);
    QStringList left = found.labels;
    left.removeAll(change.removeLabels.first());
    QStringList onGitHub = labelsOnGitHub(found.id);
    onGitHub.sort();
    QStringList expected = left;
    expected.sort();
    EXPECT_EQ(onGitHub, expected);
    EXPECT_EQ(m_issues.history(acme)->issues.value(found.id).labels, left);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InvestmentWriterRefusalTest,
    testing::Values(RefusedCase{"ACreationRefused", QJsonObject{{QStringLiteral("refuse"), QStringLiteral("createLabel")}, {QStringLiteral("match"), QStringLiteral("createLabel")}}, true},
                    RefusedCase{"AnAdditionRefused", QJsonObject{{QStringLiteral("refuse"), QStringLiteral("addLabelsToLabelable")},
                                                                 {QStringLiteral("match"), QStringLiteral("addLabelsToLabelable")}}, false},
                    RefusedCase{"AnAdditionWithAnErrorBesideItsPayload",
                                QJsonObject{{QStringLiteral("partial"), true}, {QStringLiteral("match"), QStringLiteral("addLabelsToLabelable")}},
                                false}),
    [](const testing::TestParamInfo<RefusedCase> &param) { return std::string(param.param.name); });

} // namespace
