#pragma once

// The stores a page over an organisation's issue history reads, made as the application makes
// them, with every feature's settings slice and a copy of the given history in the issue store.

#include "app/FeatureSlices.h"
#include "github/AuthStore.h"
#include "github/PersonalAccounts.h"
#include "issues/IssueStore.h"
#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "platform/Preferences.h"
#include "storage/SyncActivity.h"
#include "storage/UserDatabase.h"

struct HistoryStores
{
    explicit HistoryStores(const IssueHistory &history)
    {
        configs.addSlices(features::registerSlices);
        IssueHistory copy = history;
        issues.setHistory(std::move(copy));
    }

    Preferences preferences;
    AuthStore auth{preferences};
    SyncActivity activity;
    PersonalAccounts accounts{preferences};
    UserDatabase database{preferences};
    OrgConfigStore configs{database, preferences};
    OrgStore orgs{auth, activity, database, preferences, accounts};
    IssueStore issues{auth, activity, preferences, accounts};
};
