#pragma once

#include "sessions/views/SessionViewSettings.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class PathLabel;
class QLabel;
class QLineEdit;
class QPushButton;

//! The session settings of the settings window: the agent (provider, model, how often the review
//! watcher looks, the tray icon, notifications) and where sessions run (the workspace folder on
//! this computer, the command that reaches a session server). It edits preferences only; whoever
//! acts on one reads the key itself, so every control follows changes made elsewhere too.
class SessionSettingsSection final : public QWidget
{
    Q_OBJECT

public:
    explicit SessionSettingsSection(Preferences &preferences,
                                    sessionsettings::ChooseFolder chooseFolder = sessionsettings::runFolderPanel,
                                    QWidget *parent = nullptr);

    //! The review watcher's choices: minutes between checks and their names, 0 being never.
    static const QList<std::pair<int, QString>> &reviewChecks();

private:
    void chooseModel(int index);
    void editModel(const QString &text);
    void chooseWorkspace();
    //! Shows what the preferences hold now.
    void showStored();

    Preferences &m_preferences;
    sessionsettings::ChooseFolder m_chooseFolder;
    //! The user chose "Other" while the section is shown.
    bool m_customModel = false;
    QComboBox *m_provider = nullptr;
    QComboBox *m_model = nullptr;
    QLineEdit *m_modelId = nullptr;
    QWidget *m_modelIdRow = nullptr;
    QLabel *m_modelProblem = nullptr;
    QComboBox *m_reviewCheck = nullptr;
    QCheckBox *m_tray = nullptr;
    QCheckBox *m_notify = nullptr;
    PathLabel *m_workspace = nullptr;
    QPushButton *m_chooseWorkspace = nullptr;
    QLineEdit *m_connect = nullptr;
};
