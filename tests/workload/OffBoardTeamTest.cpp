// The issues on no board as a window's page lists them: narrowed to the team the window chooses
// (following the choice and the snapshot that lists its members), and synced for the window's
// metrics window and the period before it.
#include "workload/OffBoardPage.h"
#include "workload/WorkloadPages.h"

#include "shell/TeamChoice.h"
#include "issues/IssueListFixture.h"
#include "metrics/MetricsWindow.h"
#include "platform/WindowState.h"
#include "support/QtPrinters.h"
#include "ui/AvatarCache.h"

#include <gtest/gtest.h>

namespace {

class OffBoardTeamTest : public IssueListFixture
{
protected:
    void setTeams(const QList<Team> &teams)
    {
        OrgSnapshot snapshot;
        snapshot.orgLogin = acme;
        snapshot.fetchedAt = utc(2025, 5, 1);
        snapshot.teams = teams;
        files::writeAtomically(OrgStore::snapshotPath(acme), json::encode(snapshot));
        async::runToCompletion(m_orgs.loadSnapshot(acme));
    }

    static QStringList shownIds(const OffBoardModel &model)
    {
        QStringList ids;
        for (const IssueRecord *record : model.candidates())
            ids.append(record->id);
        ids.sort();
        return ids;
    }

    AvatarCache m_avatars;
};

} // namespace

TEST_F(OffBoardTeamTest, TheListFollowsTheWindowsTeam)
{
    setIssues({record(u"A"_qs, 1, 5, {u"ana"_qs}), record(u"B"_qs, 2, 6, {u"bo"_qs, u"zed"_qs}),
               record(u"C"_qs, 3, 7, {u"cy"_qs}), record(u"D"_qs, 4, 8)});
    const Team core{u"T_core"_qs, u"core"_qs, u"Core"_qs, {u"ana"_qs, u"bo"_qs}};
    TeamChoice team;
    OffBoardModel model(m_issues, m_hidden, m_preferences, acme, std::nullopt, std::nullopt,
                        [](const QString &) { return QList<OrgBoard>{}; });
    workloadviews::followTeam(m_orgs, &team, model);
    EXPECT_EQ(shownIds(model), (QStringList{u"A"_qs, u"B"_qs, u"C"_qs, u"D"_qs})) << "no team: every issue";

    // Chosen before the snapshot lists the team: nobody known in it yet, then its members.
    team.setId(u"T_core"_qs);
    EXPECT_EQ(shownIds(model), QStringList{});
    setTeams({core, Team{u"T_web"_qs, u"web"_qs, u"Web"_qs, {u"cy"_qs}}});
    // An issue of one member and an outsider is listed; an unassigned one never is.
    EXPECT_EQ(shownIds(model), (QStringList{u"A"_qs, u"B"_qs}));

    team.setId(u"T_web"_qs);
    EXPECT_EQ(shownIds(model), QStringList{u"C"_qs});
    team.setId(std::nullopt);
    EXPECT_EQ(shownIds(model), (QStringList{u"A"_qs, u"B"_qs, u"C"_qs, u"D"_qs}));
}

TEST_F(OffBoardTeamTest, TheSyncCoversTheWindowsMetricsWindowAndThePeriodBefore)
{
    m_preferences.setValue(metricsWindowSetting.name(), 14);
    const struct
    {
        std::optional<qint64> window;
        int days;
    } cases[] = {{std::nullopt, 29}, {90, 181}, {7, 15}};
    for (const auto &c : cases) {
        WindowState window(u"main-4"_qs, m_preferences);
        c.window ? window.setValue(metricsWindowSetting.name(), *c.window) : window.remove(metricsWindowSetting.name());
        QList<int> days;
        OffBoardPage page(m_issues, m_hidden, m_auth, m_preferences, m_avatars, acme, window,
                          [](const QString &) { return QList<OrgBoard>{}; }, nullptr,
                          [&days](const QString &, int asked, CancellationToken) { days.append(asked); });
        page.show();
        EXPECT_EQ(days, QList<int>{c.days});
    }
    m_preferences.remove(metricsWindowSetting.name());
}
