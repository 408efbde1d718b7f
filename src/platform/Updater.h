#pragma once

#include <QCoro/QCoroTask>

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QUrl>

class Preferences;
class QAction;

//! What one update check found.
struct UpdateCheck
{
    enum class Outcome : quint8 {
        UpToDate,  //!< the feed names this version or an older one
        Available, //!< the feed names a newer version
        Failed,    //!< the feed could not be read; `message` says why
    };

    Outcome outcome = Outcome::Failed;
    QString currentVersion;
    QString latestVersion;  //!< the feed's version, when it was read
    QUrl downloadUrl;       //!< where the newer version can be downloaded, when the feed gives one
    QString notes;          //!< the feed's release notes, when it gives any
    QString message;        //!< the sentence shown to the user

    friend bool operator==(const UpdateCheck &, const UpdateCheck &) = default;
};

Q_DECLARE_METATYPE(UpdateCheck)

//! What a feed document (the body of the feed's answer, at most 1 MiB of it read) says against
//! `version`: available, up to date, or a failure whose message says what was wrong with it.
UpdateCheck readUpdateFeed(const QByteArray &body, const QString &version);

//! Dovrin's small software updater: it reads an update feed and says whether a newer version
//! exists. It does not install anything: a Linux build is installed by its package, so a newer
//! version is reported with where to download it.
//!
//! The feed is a JSON document at the address kept in the preference "updateFeedURL" (an absolute
//! http or https address):
//!
//!     { "version": "1.4.0", "url": "https://example.org/dovrin-1.4.0.deb", "notes": "…" }
//!
//! "version" is required; "url" and "notes" are optional.
//!
//! The updater is started at creation unless the program's version is "0.0.0" (a build from a
//! source tree), and a check may start only while it is started, a usable feed address is set and
//! no other check is running: that is canCheckForUpdates(), which the "Check for Updates" action
//! follows. Main thread only.
class Updater final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)

public:
    //! The preference that holds the feed address.
    static inline const QString feedUrlKey = QStringLiteral("updateFeedURL");

    //! An updater for `version` (tests pass their own).
    //! Reads the feed address from `preferences`, which outlive it.
    Updater(QString version, Preferences &preferences, QObject *parent = nullptr);
    ~Updater() override;

    const QString &version() const { return m_version; }
    //! False for version "0.0.0"; true otherwise (also for an empty version).
    bool isStarted() const { return m_started; }
    //! The feed address from the preferences, or an empty URL when it is unset or not an absolute
    //! http or https address.
    QUrl feedUrl() const;
    bool isChecking() const { return m_checking; }
    bool canCheckForUpdates() const { return m_canCheck; }

    //! The menu item "Check for Updates": enabled exactly while canCheckForUpdates(); triggering it
    //! starts check(). Owned by the updater.
    QAction *checkAction() const { return m_action; }

    //! Reads the feed once and compares its version with ours. Never throws: a failure is an outcome
    //! with its message. Without a started updater and a feed address it fails at once.
    QCoro::Task<UpdateCheck> checkForUpdates();
    //! Starts checkForUpdates() and emits checkFinished() with its result; does nothing while a check
    //! cannot start.
    void check();

Q_SIGNALS:
    void canCheckForUpdatesChanged(bool canCheck);
    void checkFinished(const UpdateCheck &result);

private:
    void updateCanCheck();

    Preferences &m_preferences;
    QString m_version;
    bool m_started = false;
    bool m_checking = false;
    bool m_canCheck = false;
    QAction *m_action = nullptr;
};
