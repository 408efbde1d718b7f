#pragma once
// What the board write tests share: the simulated GitHub with a fresh world, acme's first board,
// an issue on it and an issue on no board, and an issue history of acme holding both, to see what
// the writes patch.

#include "boards/BoardQueries.h"
#include "boards/BoardWrites.h"
#include "boards/ProjectItems.h"
#include "issues/IssueStore.h"

#include "BoardPlaces.h"
#include "GitHubSim.h"
#include "github/AuthStore.h"
#include "platform/Preferences.h"
#include "storage/SyncActivity.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace boardworld {

inline const QString acme = QStringLiteral("acme");

class BoardWorldTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_sim.isRunning());
        ASSERT_TRUE(m_sim.reset());
        m_sim.useForApplication();
        m_token = m_sim.issueToken();
        m_auth.setToken(m_token);
        auto board = async::runToCompletion(boardqueries::fetchBoard(api(), acme, OwnerKind::Organisation, 1));
        ASSERT_TRUE(board);
        m_board = *board;
        const BoardItems all = async::runToCompletion(
            boardqueries::fetchBoardItems(api(), acme, OwnerKind::Organisation, 1, QString()));
        for (const BoardItem &item : all.items) {
            if (item.kind == BoardItem::Kind::Issue && item.contentID) {
                m_onBoard = *item.contentID;
                break;
            }
        }
        ASSERT_FALSE(m_onBoard.isEmpty());
        // An open issue of acme on no board at all.
        const auto reply = m_sim.graphql(
            QStringLiteral("query { search(query: \"org:acme is:issue is:open\", type: ISSUE, first: 100) { nodes { ... on "
                           "Issue { id projectItems(first: 10) { totalCount } } } } }"),
            {}, m_token);
        const QJsonArray nodes = reply.json()[QStringLiteral("data")][QStringLiteral("search")][QStringLiteral("nodes")].toArray();
        for (const QJsonValue node : nodes) {
            if (node[QStringLiteral("projectItems")][QStringLiteral("totalCount")].toInt() == 0) {
                m_offBoard = node[QStringLiteral("id")].toString();
                break;
            }
        }
        ASSERT_FALSE(m_offBoard.isEmpty());

        IssueHistory history;
        history.orgLogin = acme;
        for (const QString &id : {m_onBoard, m_offBoard}) {
            IssueRecord record;
            record.id = id;
            record.title = QStringLiteral("Issue ") + id;
            record.createdAt = QDateTime(QDate(2025, 1, 6), QTime(9, 0), QTimeZone::utc());
            history.issues.insert(id, record);
        }
        m_issues.setHistory(std::move(history));
    }
    void TearDown() override { m_sim.clearFaults(); }

    GitHubAPI api() const { return GitHubAPI(m_token); }

    //! The issue's place on acme's first board, read fresh.
    std::optional<ProjectItem> place(const QString &issueId) const { return boardtest::placeOnBoard(api(), issueId, m_board.id); }

    static const ProjectField &fieldNamed(const ProjectItem &item, const QString &name) { return boardtest::fieldNamed(item, name); }

    const IssueRecord &record(const QString &id) const { return m_issues.history(acme)->issues.find(id).value(); }

    //! The option of `field` named `name` on the board just read.
    static QString optionId(const ProjectField &field, const QString &name)
    {
        for (const ProjectFieldOption &option : field.options) {
            if (option.name == name)
                return option.id;
        }
        throw std::runtime_error("no option " + name.toStdString());
    }

    GitHubSim &m_sim = GitHubSim::shared();
    QString m_token;
    Board m_board;
    QString m_onBoard;
    QString m_offBoard;
    Preferences m_preferences;
    AuthStore m_auth{m_preferences};
    SyncActivity m_activity;
    PersonalAccounts m_accounts{m_preferences};
    IssueStore m_issues{m_auth, m_activity, m_preferences, m_accounts};
};

} // namespace boardworld
