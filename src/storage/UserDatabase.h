#pragma once

#include "foundation/Json.h"
#include "storage/UserRecords.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class Preferences;
class QTimer;
struct sqlite3;

//! The on-disk store of the user's own data: people's dates and absences, each organisation's
//! settings, hidden items and starred organisations, one SQLite table per record kind in
//! "UserData/Dovrin.store" inside Dovrin's data folder.
//!
//! Made once at start-up, before the stores that keep copies of this data, and kept for the
//! application's life; main thread only. Every operation returns at once. Reads that fail count as
//! no records; writes are saved at once, each in one transaction.
//!
//! What goes wrong is not kept from the user:
//! - when the file cannot be opened, the data lives in memory for this run, isInMemory() says so
//!   and storageWarning() is the sentence to keep on screen;
//! - when a change cannot be saved, lastSaveError() names the problem (lastSaveErrorChanged()), the
//!   change is kept and saved again, before anything else, with the next change or by itself a few
//!   seconds later; the sentence goes away once a save succeeds. Loads read the file, so they do
//!   not show changes still waiting; the stores keep the user's last choice in memory meanwhile,
//!   and no pass over the listeners runs while changes wait (it would put the older data back).
//!
//! Another process writing the file, or the application becoming active, calls the listeners (in
//! the order they were added) 0.4 s after the last such event; the database's own writes never do.
class UserDatabase final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UserDatabase)
    Q_PROPERTY(bool inMemory READ isInMemory CONSTANT)
    Q_PROPERTY(QString storageWarning READ storageWarning CONSTANT)
    Q_PROPERTY(QString lastSaveError READ lastSaveError NOTIFY lastSaveErrorChanged)

public:
    //! "UserData/Dovrin.store" directly inside Dovrin's data folder.
    static QString defaultStorePath();

    //! The store at defaultStorePath(). Creates its folder, opens the file (or falls back to
    //! memory), moves the data an earlier build kept in `preferences` once, then starts noticing
    //! outside changes. The preferences must outlive the store (they note when the move is saved).
    explicit UserDatabase(Preferences &preferences, QObject *parent = nullptr);
    //! The same, with the store file at `storePath`.
    UserDatabase(const QString &storePath, Preferences &preferences, QObject *parent = nullptr);
    ~UserDatabase() override;

    QString storePath() const { return m_storePath; }

    // --- The state the main window shows --------------------------------------------------------

    //! The file could not be opened: nothing written in this run survives it.
    bool isInMemory() const { return m_inMemory; }
    //! Why nothing will be kept, while isInMemory(); empty otherwise.
    QString storageWarning() const { return m_storageWarning; }
    //! The last save that failed, as the user's sentence; empty once a save succeeds.
    QString lastSaveError() const { return m_lastSaveError; }
    //! Changes that failed to save and wait for the next one.
    bool hasUnsavedChanges() const { return !m_pending.empty(); }
    //! A pass over the listeners came due while changes waited; it runs once they are saved.
    bool reloadAwaitsSave() const { return m_reloadAwaitsSave; }

    // --- Hidden items and starred organisations -------------------------------------------------

    QSet<QString> loadHiddenKeys();
    //! Hidden: adds a record when the key has none. Not hidden: removes every record of the key.
    void setHidden(const QString &key, bool hidden);
    void deleteAllHidden();

    QSet<QString> loadStarredOrgs();
    //! The starred organisations as the store at `storePath` holds them, read without opening it
    //! for writing, moving anything or making anything: for start-up, before any store is made.
    //! None when the file is missing or cannot be read as it is.
    static std::optional<QSet<QString>> readStarredOrgs(const QString &storePath);
    void setStarred(const QString &org, bool starred);
    void deleteAllStars();

    // --- Organisation settings ------------------------------------------------------------------
    // Kept whole as the JSON text of the settings value; `Config` is that value's type.

    //! Every organisation's settings. Of several records of one organisation the latest written
    //! wins and the others are deleted; a record whose text is missing or doesn't decode as Config
    //! leaves its organisation out and stays as it is.
    template <json::Decodable Config>
    QMap<QString, Config> loadOrgConfigs()
    {
        QMap<QString, Config> configs;
        forEachOrgConfig([&configs](const QString &org, const QByteArray &payload) {
            try {
                configs.insert(org, json::decode<Config>(payload));
            } catch (const json::DecodeError &) {
                // left out; the record stays as it is
            }
        });
        return configs;
    }

    //! Writes the organisation's settings into one record; none removes them.
    template <typename Config>
    void saveOrgConfig(const QString &org, const std::optional<Config> &config)
    {
        saveOrgConfigJson(org, config ? std::optional<QByteArray>(json::encode(*config)) : std::nullopt);
    }

    //! The same with the settings' JSON text.
    void saveOrgConfigJson(const QString &org, const std::optional<QByteArray> &configJson);
    void deleteAllOrgConfigs();

    // --- People ---------------------------------------------------------------------------------

    //! Organisation → person → dates, for every organisation. Several records of one person are
    //! merged into the latest written, and the merge is saved at once; people whose dates
    //! record nothing are left out. Absences come earliest start first.
    QMap<QString, QMap<QString, PersonDates>> loadPeopleDates();
    //! Writes one person's dates; none, or dates that record nothing, remove the person. Absences
    //! whose content did not change keep their records untouched.
    void savePersonDates(const QString &org, const QString &login, const std::optional<PersonDates> &dates);
    void deleteAllPeople();

    // --- Size -----------------------------------------------------------------------------------

    //! Bytes the store's folder takes on disk (the files directly inside it), whether or not the
    //! data lives in memory; 0 when the folder can't be listed.
    qint64 storeSize() const;

    // --- Outside changes ------------------------------------------------------------------------

    //! A callback run after outside changes. Callers hold their own object weakly inside it.
    void addListener(std::function<void()> listener);
    //! Calls the listeners 0.4 s from now, unless called again meanwhile.
    void scheduleReload();
    //! How often the file is checked for another process's writes (milliseconds).
    void setChangeCheckInterval(int milliseconds);
    //! How long a write waits for another process's lock before it counts as failed (milliseconds).
    void setLockWait(int milliseconds);
    //! How often changes that failed to save are tried again without a new change (milliseconds).
    void setSaveRetryInterval(int milliseconds);

    //! The preference that says the data of the preferences was moved into the store.
    static inline const QString movedFromPreferencesKey = QStringLiteral("userDataMigrated");

Q_SIGNALS:
    void lastSaveErrorChanged();

private:
    using Change = std::function<void(sqlite3 *)>;
    //! The two families that are plain sets of texts.
    enum class KeySet { Hidden, Starred };
    //! A change to a key set that has not reached the disk yet: one key, or every key when none.
    struct KeySetEdit
    {
        KeySet set;
        std::optional<QString> key;
        bool present = false;
    };

    void open();
    void migrateLegacyDefaults();
    void observeStoreChanges();
    void checkForOutsideChanges();
    void callListeners();

    //! Runs `change` in a transaction after the changes still waiting; keeps all of them when it
    //! cannot be saved.
    bool write(Change change);
    //! write() of a key-set change, which reads of that set show until it is saved.
    void writeKeySet(KeySetEdit edit, Change change);
    //! `stored` with the unsaved changes to `set` applied, in the order they were made.
    QSet<QString> withUnsaved(QSet<QString> stored, KeySet set) const;
    bool savePending();
    void setLastSaveError(const QString &sentence);

    //! Calls `use` with each organisation's newest record that has a payload, and deletes the
    //! older records of every organisation.
    void forEachOrgConfig(const std::function<void(const QString &, const QByteArray &)> &use);

    QString m_storePath;
    Preferences &m_preferences;
    sqlite3 *m_db = nullptr;
    bool m_inMemory = false;
    QString m_storageWarning;
    QString m_lastSaveError;
    std::vector<Change> m_pending;
    //! The key-set changes among m_pending, so that the sets read back as the user left them.
    std::vector<KeySetEdit> m_pendingKeySets;
    //! The move from the preferences waits for its changes to reach the disk.
    bool m_moveAwaitsSave = false;
    bool m_reloadAwaitsSave = false;
    //! Runs while changes wait, so they reach the disk once it takes them again.
    QTimer *m_saveRetryTimer = nullptr;

    std::vector<std::function<void()>> m_listeners;
    QTimer *m_reloadTimer = nullptr;
    QTimer *m_changeCheckTimer = nullptr;
    qint64 m_dataVersion = -1;
};
