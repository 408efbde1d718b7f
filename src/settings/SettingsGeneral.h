#pragma once

#include "shell/GeneralSettingsParts.h"

#include <QWidget>

#include <array>

class AuthStore;
class Avatar;
class AvatarCache;
class Preferences;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QWidget;
class StorageSettings;

//! The General page of the settings window: the account, how far back merged work is fetched, the
//! draft and hidden filters, how many Actions runs get their jobs fetched, and the session
//! settings. Every control writes its preference at once; other parts read the same keys.
class GeneralSettings final : public QWidget
{
    Q_OBJECT

public:
    //! The job-limit choices, in the order the picker lists them; 0 is every run.
    static inline constexpr std::array jobRunLimits{ 0, 500, 200, 100, 50, 20 };

    //! Reads the viewer from `auth` and shows their picture through `avatars`; signs out through
    //! `storage` (the organisation cache goes too); reads and writes its settings in `preferences`;
    //! places below its own sections what features added to `parts` (none when null).
    GeneralSettings(AuthStore &auth, StorageSettings &storage, Preferences &preferences, AvatarCache &avatars,
                    const GeneralSettingsParts *parts = nullptr, QWidget *parent = nullptr);
    ~GeneralSettings() override;

private:
    void buildAccount();
    void updateAccount();
    void signOut();

    AuthStore &m_auth;
    StorageSettings &m_storage;
    Preferences &m_preferences;
    QWidget *m_signedIn = nullptr;
    QLabel *m_notSignedIn = nullptr;
    Avatar *m_avatar = nullptr;
    QLabel *m_login = nullptr;
    QPushButton *m_signOut = nullptr;
    QSpinBox *m_lookback = nullptr;
    QCheckBox *m_excludeDrafts = nullptr;
    QCheckBox *m_showHidden = nullptr;
    QComboBox *m_jobRunLimit = nullptr;
    QCheckBox *m_menuBarExtra = nullptr;
};
