#pragma once

#include "sessions/views/SessionViewSettings.h"

#include <QWidget>

struct HarnessConfig;
class OrgConfigStore;
class PathLabel;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

//! Where a harness's checkout is looked for, as the session engine works it out.
struct CheckoutPlaces
{
    //! The checkout sessions on this computer use: the chosen folder, else one found, else the
    //! default place in the workspace.
    std::function<QString(const QString &org, const QString &repo)> harnessPath;
    //! An existing clone of the repository in the usual places.
    std::function<std::optional<QString>(const QString &repo)> findCheckout;

    //! The session engine's own rules over `preferences`.
    static CheckoutPlaces engine(const Preferences &preferences);
};

//! Where one harness of an organisation is checked out on this computer and, while a connect
//! command is set, on the session server; on the organisation's first harness also whether "Work
//! on This" asks before recording a session. It edits preferences only, and works the paths out
//! again each time it is shown or a preference changes, so a clone a session made shows at once.
class HarnessCheckoutSection final : public QWidget
{
    Q_OBJECT

public:
    struct Options
    {
        QString org;
        QString repo;
        //! The organisation has more than one harness: the header names this one.
        bool showsName = false;
        //! This is the organisation's first harness: the recording choice is offered here.
        bool showsRecording = false;
    };

    HarnessCheckoutSection(Preferences &preferences, Options options, CheckoutPlaces places,
                           sessionsettings::ChooseFolder chooseFolder = sessionsettings::runFolderPanel,
                           QWidget *parent = nullptr);

    //! "Claude Code", or "Claude Code in " and the repository's name when the organisation has more
    //! than one harness.
    static QString title(const QString &repo, bool showsName);

    //! The path the section shows: the chosen folder, else the session engine's.
    QString checkoutPath() const;
    //! Whether the shown path holds a ".git" folder or file.
    bool isCheckedOut() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void choose();
    void showStored();

    Preferences &m_preferences;
    Options m_options;
    CheckoutPlaces m_places;
    sessionsettings::ChooseFolder m_chooseFolder;
    QString m_localKey;
    QString m_remoteKey;
    QString m_recordKey;
    QGroupBox *m_box = nullptr;
    PathLabel *m_path = nullptr;
    QPushButton *m_choose = nullptr;
    QPushButton *m_default = nullptr;
    QLabel *m_checkoutHelp = nullptr;
    QLabel *m_remoteLabel = nullptr;
    QLineEdit *m_remote = nullptr;
    QLabel *m_remoteHelp = nullptr;
    QCheckBox *m_ask = nullptr;
    QLabel *m_askHelp = nullptr;
};

//! The checkout sections of every harness of an organisation, in the order its settings list
//! them, rebuilt when that list changes.
class HarnessCheckoutSections final : public QWidget
{
    Q_OBJECT

public:
    HarnessCheckoutSections(OrgConfigStore &configs, Preferences &preferences, QString org, CheckoutPlaces places,
                            sessionsettings::ChooseFolder chooseFolder = sessionsettings::runFolderPanel,
                            QWidget *parent = nullptr);

    QList<HarnessCheckoutSection *> sections() const { return m_sections; }

private:
    void rebuild();

    OrgConfigStore &m_configs;
    Preferences &m_preferences;
    QString m_org;
    CheckoutPlaces m_places;
    sessionsettings::ChooseFolder m_chooseFolder;
    QList<QString> m_repos;
    QVBoxLayout *m_layout = nullptr;
    QList<HarnessCheckoutSection *> m_sections;
};
