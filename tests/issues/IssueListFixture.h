/*
 * Gives each test its own set of connected stores for the organisation acme, and ways to fill
 * them. A test makes records with record and closed, hands them to setIssues, and adds people's
 * names with setMembers. The sample dates fit together: issues open in March and close in April
 * 2025, inside the covered span from 6 January to 1 May.
 */
#pragma once

// The stores an issue list reads, made empty for one test: issue histories, organisation settings,
// hidden items, snapshots (for people's names) and the signed-in user.

#include "IssueSamples.h"
#include "support/FeatureSlices.h"
#include "foundation/Async.h"
#include "foundation/Files.h"
#include "foundation/Json.h"
#include "github/AuthStore.h"
#include "github/PersonalAccounts.h"
#include "issues/IssueStore.h"
#include "org/OrgConfigSlices.h"
#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "platform/Preferences.h"
#include "storage/HiddenStore.h"
#include "storage/SyncActivity.h"
#include "storage/UserDatabase.h"

#include <gtest/gtest.h>

#include <memory>

class IssueListFixture : public testing::Test
{
protected:
    static inline const QString acme = QStringLiteral("acme");

    IssueListFixture()
    {
        m_configs.addSlices(registerFeatureSlices);
        // A value kept from earlier would change which items a list shows, so each test starts
        // without one.
        m_preferences.remove(QStringLiteral("showHidden"));
    }
    // Runs before the members are destroyed, so the issue store and all it refers to are still
    // alive.
    ~IssueListFixture() override { m_issues.removeAll(); }

public:
    //! An issue of acme/api with the given number, opened on 2025-03-<day>.
    static IssueRecord record(const QString &id, qint64 number, int day, QStringList assignees = {},
                              QStringList labels = {})
    {
        IssueRecord r = bareIssue(id, number);
        r.createdAt = utc(2025, 3, day, 9);
        r.assignees = std::move(assignees);
        r.labels = std::move(labels);
        return r;
    }

protected:
    // Works on its own copy. The April date keeps the closing after any creation date that record
    // gives.
    static IssueRecord closed(IssueRecord r, int day, const QString &reason = QStringLiteral("COMPLETED"))
    {
        r.closedAt = utc(2025, 4, day, 9);
        r.stateReason = reason;
        return r;
    }

    void setIssues(const QList<IssueRecord> &records)
    {
        IssueHistory history;
        history.orgLogin = acme;
        history.coveredFrom = utc(2025, 1, 6, 12);
        history.syncedAt = utc(2025, 5, 1);
        history.openFetchedAt = utc(2025, 5, 1);
        for (const IssueRecord &r : records)
            history.issues.insert(r.id, r);
        m_issues.setHistory(std::move(history));
    }

    void setMembers(QList<Person> members)
    {
        OrgSnapshot snapshot;
        snapshot.orgLogin = acme;
        snapshot.fetchedAt = utc(2025, 5, 1);
        snapshot.members = std::move(members);
        // The file has to be written before the load, which is run to its end here so the names
        // are there when this returns.
        files::writeAtomically(OrgStore::snapshotPath(acme), json::encode(snapshot));
        async::runToCompletion(m_orgs.loadSnapshot(acme));
    }

    // Members are built in this order and destroyed in reverse, and later ones take references to
    // earlier ones. Keep each store below everything it is given.
    Preferences m_preferences;
    AuthStore m_auth { m_preferences };
    SyncActivity m_activity;
    PersonalAccounts m_accounts{m_preferences};
    UserDatabase m_database{m_preferences};
    IssueStore m_issues{m_auth, m_activity, m_preferences, m_accounts};
    OrgConfigStore m_configs{m_database, m_preferences};
    HiddenStore m_hidden{m_database};
    OrgStore m_orgs{m_auth, m_activity, m_database, m_preferences, m_accounts};
};
