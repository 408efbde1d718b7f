/*
 * Stores the opposite of each listed boolean preference's default, passes the preferences through
 * a simulated restart and checks that each one still reads as stored. One table drives both the
 * write loop and the read loop, so an entry's default decides what is written and what is expected
 * back. Each entry carries its own reader, which lets settings with different owners share the
 * same two checks.
 */
#include "app/SidebarRows.h"
#include "fieldnotes/views/PrioritisationPage.h"
#include "github/BundleMove.h"
#include "investments/views/InvestmentConfirmation.h"
#include "investments/views/InvestmentTriage.h"
#include "issues/OpenIssuesModel.h"
#include "platform/Preferences.h"
#include "platform/TraySetting.h"
#include "pullrequests/ReviewWatcher.h"
#include "sessions/SessionStore.h"
#include "sessions/views/SessionSidebarRows.h"
#include "sessions/views/SessionViewSettings.h"
#include "sessions/views/TerminalHost.h"
#include "storage/UserDatabase.h"
#include "workload/WorkloadCache.h"

#include "support/RestartedPreferences.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>

namespace {

//! A boolean preference and how its owner reads it back.
struct BooleanKey
{
    QString key;
    bool defaultValue = false;
    // Takes the preferences as an argument because values are written to one object and read from
    // another, the restarted one.
    std::function<bool(const Preferences &)> read;
};

//! Read as its owner reads it: through the typed getter, with the owner's default.
BooleanKey typed(const QString &key, bool defaultValue)
{
    // The key is captured by value: the closure is kept in the table and outlives the reference
    // passed in.
    return {key, defaultValue, [key, defaultValue](const Preferences &p) { return p.boolValue(key, defaultValue); }};
}

BooleanKey expansion(const QString &key, bool defaultValue, bool SidebarExpansion::*field)
{
    // The key plays no part in this read. load() looks up its own keys and the member pointer
    // picks one result, so the table must pair each key with its matching field.
    return {key, defaultValue, [field](const Preferences &p) { return SidebarExpansion::load(p).*field; }};
}

} // namespace

// Each boolean the program stores holds its value across a restart, where the settings file gives
// it back as the text "true" or "false": the value away from its default is read back as stored.
TEST(BooleanPreferences, EachBooleanKeyHoldsItsValueAfterARestart)
{
    // A boolean missing from this table is not checked, so a new one needs its own entry with its
    // owner's default.
    const QList<BooleanKey> keys = {
        expansion(sidebar::peopleExpandedKey, true, &SidebarExpansion::people),
        expansion(sidebar::workExpandedKey, true, &SidebarExpansion::work),
        expansion(sidebar::deliveryExpandedKey, true, &SidebarExpansion::delivery),
        expansion(sidebar::meetingsExpandedKey, false, &SidebarExpansion::meetings),
        expansion(sidebar::sessionsExpandedKey, true, &SidebarExpansion::sessions),
        expansion(sidebar::allExpandedKey, false, &SidebarExpansion::all),
        expansion(sidebar::repositoriesExpandedKey, false, &SidebarExpansion::repositories),
        expansion(sidebar::issuesExpandedKey, true, &SidebarExpansion::issues),
        expansion(sidebar::harnessExpandedKey, false, &SidebarExpansion::harness),
        expansion(sidebar::projectsExpandedKey, true, &SidebarExpansion::projects),
        expansion(sidebar::viewsExpandedKey, true, &SidebarExpansion::views),
        typed(SessionStore::notifyKey, true),
        typed(ReviewWatcher::notifyKey, true),
        typed(sessionsidebar::issuesExpandedKey, true),
        typed(sessionsidebar::reviewsExpandedKey, true),
        typed(sessionsidebar::planningExpandedKey, true),
        typed(sessionsettings::recordWithoutAskingKey(QStringLiteral("acme")), false),
        typed(TerminalHost::resumeWithoutAskingKey, false),
        typed(WorkloadCache::excludeDraftsKey, false),
        typed(WorkloadCache::showHiddenKey, false),
        typed(OpenIssuesModel::showHiddenKey, false),
        typed(fieldnotes::PrioritisationPage::presentingKey, false),
        typed(InvestmentTriage::showsDescriptionKey, false),
        typed(UserDatabase::movedFromPreferencesKey, false),
        typed(bundlemove::doneKey, false),
        {showsMenuBarExtra.name(), showsMenuBarExtra.defaultValue,
         [](const Preferences &p) { return showsMenuBarExtra.get(p); }},
    };
    Preferences preferences;
    // Storing the default would prove nothing, since a failed read falls back to it. With a
    // default of true, false is stored, and a reader that falls back returns true and fails.
    for (const BooleanKey &entry : keys)
        preferences.setValue(entry.key, !entry.defaultValue);
    // Declared before the restarted preferences, so the folder is removed only after they are
    // destroyed.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::unique_ptr<Preferences> restarted = restartedPreferences(preferences, folder.path());
    ASSERT_NE(restarted, nullptr);
    for (const BooleanKey &entry : keys) {
        SCOPED_TRACE(entry.key.toStdString());
        // Guards the premise: a value still held as a bool would pass the next check without any
        // text being converted.
        EXPECT_EQ(restarted->value(entry.key).typeId(), QMetaType::QString) << "read back as text, as after a restart";
        EXPECT_EQ(entry.read(*restarted), !entry.defaultValue);
    }
}
