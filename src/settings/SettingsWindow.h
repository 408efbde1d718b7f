#pragma once

#include <QWidget>

class AuthStore;
class GeneralSettings;
class QTabWidget;
class ServerSettings;
class StorageHooks;
class StorageSettings;
class StorageSettingsView;
class Updater;

//! The settings window: one page per section, "General", "Storage" and "Server" (where GitHub is
//! and the update feed). The application keeps one and raises it again when asked.
class SettingsWindow final : public QWidget
{
    Q_OBJECT

public:
    enum class Page { General, Storage, Server };

    //! `auth` and `hooks` must outlive the window. `updater` (optional) puts a "Check for
    //! Updates…" button on the Server page.
    SettingsWindow(AuthStore &auth, StorageHooks &hooks, Updater *updater = nullptr, QWidget *parent = nullptr);
    ~SettingsWindow() override;

    //! Shows `page` in front.
    void showPage(Page page);
    Page currentPage() const;

    QTabWidget *tabs() const { return m_tabs; }
    GeneralSettings *generalPage() const { return m_general; }
    StorageSettingsView *storagePage() const { return m_storageView; }
    ServerSettings *serverPage() const { return m_server; }
    StorageSettings &storage() const { return *m_storage; }

private:
    StorageSettings *m_storage = nullptr;
    QTabWidget *m_tabs = nullptr;
    GeneralSettings *m_general = nullptr;
    StorageSettingsView *m_storageView = nullptr;
    ServerSettings *m_server = nullptr;
};
