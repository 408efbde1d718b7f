#pragma once

#include "app/Registries.h"
#include "org/OrgSettingsSections.h"
#include "platform/Preferences.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class AuthStore;
class HiddenStore;
class ManualRefresh;
class OrgConfigStore;
class OrgStore;
class StorageHooks;
class StorageSettings;
class SyncActivity;
class Updater;
class UserDatabase;

//! Whether the tray icon and its menu are shown; also edited in the session settings.
inline const Setting<bool> showsMenuBarExtra{"showsMenuBarExtra", true};

//! Every store of the program, made once at start-up in a fixed order and kept for the program's
//! life. Nothing else makes a store: windows receive them from here.
//!
//! The order is the one the stores depend on: anything that reads preferences, the data folder or
//! the keychain comes after the move from the older identifier; stores that keep copies of the
//! user's data come after the database; stores that record sync runs after the sync activity.
//! Stores not built yet have their place marked in start(), so adding one is one line there.
class AppStores final
{
public:
    AppStores();
    ~AppStores();
    AppStores(const AppStores &) = delete;
    AppStores &operator=(const AppStores &) = delete;

    //! Runs the start-up sequence once. Asynchronous only because the keychain answers over
    //! D-Bus; nothing is shown meanwhile. The stores after AuthStore are made while its token is
    //! read (none of them needs it yet), and the cached snapshot of the organisation a first window
    //! shows starts loading as soon as the organisation store exists.
    QCoro::Task<> start();
    bool isStarted() const { return m_started; }

    //! The names of what start() made, in the order it made them.
    const QStringList &madeInOrder() const { return m_made; }

    // Null until start() has made them.
    StorageHooks *hooks() const { return m_hooks.get(); }
    AuthStore *auth() const { return m_auth.get(); }
    SyncActivity *activity() const { return m_activity.get(); }
    ManualRefresh *refresh() const { return m_refresh.get(); }
    UserDatabase *database() const { return m_database.get(); }
    HiddenStore *hidden() const { return m_hidden.get(); }
    OrgConfigStore *configs() const { return m_configs.get(); }
    OrgStore *orgs() const { return m_orgs.get(); }
    //! The update check of the program's own version.
    Updater *updater() const { return m_updater.get(); }
    //! The storage pane's model, shared by the settings window's General and Storage pages.
    StorageSettings *storageSettings() const { return m_storageSettings.get(); }

    //! What features contribute to the windows: top-level pages, settings-window sections and
    //! sections of the organisation settings page.
    PageRegistry &pages() { return m_pages; }
    const PageRegistry &pages() const { return m_pages; }
    SettingsSectionRegistry &settingsSections() { return m_settingsSections; }
    OrgSettingsSectionRegistry &orgSettingsSections() { return m_orgSettingsSections; }
    //! The place the next main window opens at.
    PendingNavigation &pendingNavigation() { return m_pendingNavigation; }

    //! Empties the caches of what was fetched with the signed-out user's token, in order; user
    //! data, organisations and metrics stay. Does nothing while someone is signed in.
    void resetOnSignOut();
    //! What resetOnSignOut() runs, by store name, in order. Stores of GitHub data add their clear
    //! here when they are made.
    void addSignOutReset(QString name, std::function<void()> reset);
    QStringList signOutResetNames() const;

private:
    void made(const char *name) { m_made.append(QString::fromLatin1(name)); }
    void registerUserDataHooks();
    void makeOrgStore();
    void preloadFirstSnapshot();

    bool m_started = false;
    QStringList m_made;

    // Declared in the order they are made, so they go in reverse: a store never outlives one it
    // holds.
    std::unique_ptr<StorageHooks> m_hooks;
    std::unique_ptr<AuthStore> m_auth;
    std::unique_ptr<SyncActivity> m_activity;
    std::unique_ptr<ManualRefresh> m_refresh;
    std::unique_ptr<UserDatabase> m_database;
    std::unique_ptr<HiddenStore> m_hidden;
    std::unique_ptr<OrgConfigStore> m_configs;
    std::unique_ptr<OrgStore> m_orgs;
    std::unique_ptr<Updater> m_updater;
    std::unique_ptr<StorageSettings> m_storageSettings;

    PageRegistry m_pages;
    SettingsSectionRegistry m_settingsSections;
    OrgSettingsSectionRegistry m_orgSettingsSections;
    PendingNavigation m_pendingNavigation;

    struct Reset
    {
        QString name;
        std::function<void()> reset;
    };
    QList<Reset> m_signOutResets;
};
