#pragma once

#include <QWidget>

#include "shell/GeneralSettingsParts.h"
#include "shell/Registries.h"

class Preferences;
class AuthStore;
class AvatarCache;
class QTabWidget;
class StorageSettings;
class Shell;
class Updater;

//! The settings window: one page per registered section, in registration order ("General",
//! "Storage" and "Server" today). The application keeps one and raises it again when asked.
class SettingsWindow final : public QWidget
{
    Q_OBJECT

public:
    //! Builds every section of `sections` now; the registry may go away afterwards.
    explicit SettingsWindow(const SettingsSectionRegistry &sections, QWidget *parent = nullptr);
    ~SettingsWindow() override;

    //! Shows the section titled `title` in front; nothing when there is none.
    void showSection(const QString &title);
    //! The title of the section in front.
    QString currentSection() const;
    //! The first page of type `Page`, or null.
    template<typename Page> Page *section() const { return findChild<Page *>(); }

    QTabWidget *tabs() const { return m_tabs; }

private:
    QTabWidget *m_tabs = nullptr;
};

namespace settings {

//! Registers the window's own sections: "General" (the account, sign-out and the general
//! preferences), "Storage" (caches and your data) and "Server" (where GitHub is, the update feed,
//! kept in `preferences`; `updater`, when given, adds "Check for Updates"). The General page
//! also shows what features added to `parts`, and the viewer's picture through `avatars`. Every
//! reference must outlive the windows.
void registerSections(SettingsSectionRegistry &sections, AuthStore &auth, StorageSettings &storage,
                      Preferences &preferences, AvatarCache &avatars, Updater *updater = nullptr,
                      const GeneralSettingsParts *parts = nullptr);
//! The same over the stores the shell provides (the updater where one was provided), and provides
//! the General page's `GeneralSettingsParts` for the features registered after it.
void registerFeature(Shell &shell);

} // namespace settings
