#pragma once
// Stores for the settings views, over a fresh user database and data folder per test.

#include "foundation/Async.h"
#include "support/FeatureSlices.h"
#include "foundation/Files.h"
#include "foundation/Json.h"
#include "github/AuthStore.h"
#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "platform/Preferences.h"
#include "storage/HiddenStore.h"
#include "storage/SyncActivity.h"
#include "storage/UserDatabase.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>


#include <memory>

namespace settingsfixture {

inline Organisation organisation(const QString &login, std::optional<QString> name)
{
    return Organisation { QStringLiteral("O_") + login, login, std::move(name), std::nullopt, std::nullopt,
        std::nullopt };
}

inline Person person(const QString &login, std::optional<QString> name = std::nullopt)
{
    return Person { login, std::move(name), std::nullopt };
}

inline PullRequest pullRequest(const QString &id, const QString &repo, qint64 number, const QString &title)
{
    PullRequest pr;
    pr.id = id;
    pr.repo = repo;
    pr.number = number;
    pr.title = title;
    pr.url = QUrl(QStringLiteral("https://github.com/%1/pull/%2").arg(repo).arg(number));
    pr.state = QStringLiteral("OPEN");
    pr.createdAt = QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);
    pr.updatedAt = pr.createdAt;
    return pr;
}

inline Issue issue(const QString &id, const QString &repo, qint64 number, const QString &title)
{
    Issue out;
    out.id = id;
    out.repo = repo;
    out.number = number;
    out.title = title;
    out.url = QUrl(QStringLiteral("https://github.com/%1/issues/%2").arg(repo).arg(number));
    out.state = QStringLiteral("OPEN");
    out.createdAt = QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);
    out.updatedAt = out.createdAt;
    return out;
}

//! The organisation "acme" of the settings page tests: four members (a name, an empty name, none,
//! a bot), a pull request in "Acme/API" and two issues in "acme/web".
inline OrgSnapshot acmeSnapshot()
{
    OrgSnapshot snapshot;
    snapshot.orgLogin = QStringLiteral("acme");
    snapshot.fetchedAt = QDateTime::currentDateTimeUtc();
    snapshot.members = { person(QStringLiteral("alice"), QStringLiteral("Alice Smith")),
        person(QStringLiteral("bob"), QString()), person(QStringLiteral("carol")),
        person(QStringLiteral("Renovate-Bot")) };
    snapshot.openPullRequests = { pullRequest(QStringLiteral("PR_1"), QStringLiteral("Acme/API"), 12,
        QStringLiteral("Fix login")) };
    snapshot.issues = { issue(QStringLiteral("I_1"), QStringLiteral("acme/web"), 7, QStringLiteral("Crash")),
        issue(QStringLiteral("I_2"), QStringLiteral("acme/web"), 8, QStringLiteral("Slow")) };
    return snapshot;
}

//! Lets queued rebuilds and deferred deletions run.
inline void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class StoresTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Known organisations come from the remembered list: one with a name, one with an empty name.
        m_preferences.setValue(OrgStore::orgsKey,
            json::encode(QList<Organisation> {
                organisation(QStringLiteral("acme"), QStringLiteral("Acme Corp")),
                organisation(QStringLiteral("beta"), QString()) }));
        openStores();
    }

    void openStores()
    {
        m_hidden.reset();
        m_orgs.reset();
        m_configs.reset();
        m_database.reset();
        m_database = std::make_unique<UserDatabase>(m_preferences);
        m_configs = std::make_unique<OrgConfigStore>(*m_database, m_preferences);
        m_configs->addSlices(registerFeatureSlices);
        m_orgs = std::make_unique<OrgStore>(m_auth, m_activity, *m_database, m_preferences, m_accounts);
        m_hidden = std::make_unique<HiddenStore>(*m_database);
    }

    //! Puts `snapshot` in the organisation store as a cached snapshot read back at start-up.
    void putSnapshot(const OrgSnapshot &snapshot)
    {
        files::writeAtomically(OrgStore::snapshotPath(snapshot.orgLogin), json::encode(snapshot));
        async::runToCompletion(m_orgs->loadSnapshot(snapshot.orgLogin));
        ASSERT_NE(m_orgs->snapshot(snapshot.orgLogin), nullptr);
    }

    Preferences m_preferences;
    AuthStore m_auth { m_preferences };
    SyncActivity m_activity;
    // The preferences of the test's own folder (DOVRIN_CONFIG_DIR), without a process-wide object.
    PersonalAccounts m_accounts { m_preferences };
    std::unique_ptr<UserDatabase> m_database;
    std::unique_ptr<OrgConfigStore> m_configs;
    std::unique_ptr<OrgStore> m_orgs;
    std::unique_ptr<HiddenStore> m_hidden;
};

} // namespace settingsfixture
