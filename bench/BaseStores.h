#pragma once

// The stores most page benchmarks build on, made empty in this run's folders: preferences, the
// signed-in user, sync activity, accounts, the user's database, organisation settings (every
// feature's slices) and snapshots.

#include "app/FeatureSlices.h"
#include "github/AuthStore.h"
#include "github/PersonalAccounts.h"
#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "platform/Preferences.h"
#include "storage/SyncActivity.h"
#include "storage/UserDatabase.h"

struct BaseStores
{
    BaseStores() { configs.addSlices(features::registerSlices); }

    Preferences preferences;
    AuthStore auth{preferences};
    SyncActivity activity;
    PersonalAccounts accounts{preferences};
    UserDatabase database{preferences};
    OrgConfigStore configs{database, preferences};
    OrgStore orgs{auth, activity, database, preferences, accounts};
};
