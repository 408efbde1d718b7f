#pragma once

#include "foundation/WriteRetry.h"

#include <QByteArray>
#include <QFutureWatcher>
#include <QHash>
#include <QMetaType>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QSettings;
class QThreadPool;

//! The user's preferences of one domain (an organisation and application name pair), kept in Qt's
//! settings.
//!
//! Keys are flat: any text is a key, "/" and "\" included (QSettings would read them as group
//! separators, so they are escaped in the file and come back unchanged). When DOVRIN_CONFIG_DIR is
//! set, the domain is the INI file "<DOVRIN_CONFIG_DIR>/<organisation>/<application>.ini"; otherwise
//! it is Qt's native settings location. The variable is read when the object is made.
//!
//! In the INI file a value keeps its text but not always its type (a bool comes back as "true", a
//! one-element string list as a string): read values through get<T>() or the typed getters, which
//! convert what the file gives back. Changes are written to disk once per turn of the event loop
//! (a burst of them is one write), when the application quits, and when the object goes; sync()
//! writes at once. With writes in the background (the application's own domain), the turn's write
//! runs on a worker, since a write syncs the file to disk and that can take a frame or more.
//!
//! The application's own domain is one object, owned by the app context and handed to whoever
//! needs it. Several objects may open the same domain; Qt shares one cache per file in a process,
//! so they see each other's changes at once, but each emits changed() only for its own writes.
//! Main thread only.
class Preferences final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Preferences)

public:
    static inline const QString organisationName = QStringLiteral("orvik");
    static inline const QString applicationName = QStringLiteral("dovrin");

    //! Opens Dovrin's own domain ("orvik", "dovrin") at the location the environment gives now.
    explicit Preferences(QObject *parent = nullptr);
    //! Opens the domain of `organisation` and `application`, e.g. an older build's.
    Preferences(const QString &organisation, const QString &application, QObject *parent = nullptr);
    //! Opens the domain as the INI file "<folder>/<organisation>/<application>.ini", whatever the
    //! environment says: for tests, each on a folder of its own.
    Preferences(const QString &organisation, const QString &application, const QString &folder,
                QObject *parent = nullptr);
    ~Preferences() override;

    const QString &organisation() const { return m_organisation; }
    const QString &application() const { return m_application; }
    //! The file that holds the domain.
    QString fileName() const;

    bool contains(const QString &key) const;
    //! The value as the store gives it back (see the class note on types), or `defaultValue` when
    //! the key is absent.
    QVariant value(const QString &key, const QVariant &defaultValue = {}) const;
    //! The value converted to T, or `defaultValue` when the key is absent or its value does not
    //! convert to T.
    template<class T> T get(const QString &key, const T &defaultValue = T()) const;

    bool boolValue(const QString &key, bool defaultValue = false) const { return get(key, defaultValue); }
    int intValue(const QString &key, int defaultValue = 0) const { return get(key, defaultValue); }
    QString stringValue(const QString &key, const QString &defaultValue = {}) const
    {
        return get(key, defaultValue);
    }
    QStringList stringListValue(const QString &key, const QStringList &defaultValue = {}) const
    {
        return get(key, defaultValue);
    }
    QByteArray bytesValue(const QString &key, const QByteArray &defaultValue = {}) const
    {
        return get(key, defaultValue);
    }

    //! Stores `value` under `key` (an empty key is ignored) and emits changed() when the stored
    //! value differs from before.
    void setValue(const QString &key, const QVariant &value);
    //! Removes `key`; emits changed() when it was there.
    void remove(const QString &key);

    //! Every key of the domain, as it was given to setValue().
    QStringList allKeys() const;
    //! Every key with its value as the store gives it back.
    QVariantMap entries() const;

    //! Writes pending changes and reloads changes made by other processes; false when the file
    //! cannot be written or read.
    bool sync();
    //! Whether changes wait for the next write.
    bool hasPendingWrites() const { return m_writeQueued; }
    //! Why the last write failed; none once one has succeeded since. The changes that failed stay
    //! in memory (values read back as set) and are written again with the next write.
    const std::optional<QString> &saveError() const { return m_saveError; }
    //! False while a change of `key` waits after a write that failed.
    bool isSaved(const QString &key) const;
    //! While held, changes wait rather than being written on the next turn (a write syncs the file
    //! to disk on this thread: a window's first frame goes first); released, what waits is written
    //! on the next turn. A quit, sync() and the object going still write at once.
    void holdWrites(bool held);
    //! Runs the writes after a change on `pool` rather than on this thread (none: on this thread).
    //! sync(), a quit and the object going still write at once, after any write under way.
    void writeInBackground(QThreadPool *pool) { m_pool = pool; }
    //! Whether a write runs on a worker now.
    bool isWriting() const { return m_writeUnderWay; }

    //! The stored form of a key: "%", "/" and "\" percent-encoded, everything else unchanged.
    static QString encodeKey(const QString &key);
    //! The inverse of encodeKey().
    static QString decodeKey(const QString &storedKey);

Q_SIGNALS:
    //! `key` was set to a different value or removed.
    void changed(const QString &key);
    //! saveError() changed.
    void saveErrorChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    //! Converts a value read back from the store to `type`; `ok` tells whether it could.
    static QVariant convert(const QVariant &stored, QMetaType type, bool *ok);
    //! Writes the changes once the event loop turns, once for all made meanwhile.
    void queueWrite();
    //! Asks the event loop's next turn to write what waits, unless writes are held.
    void postWrite();
    void setSaveError(std::optional<QString> sentence);
    //! Starts the write of what waits on a worker, or marks it for after the write under way.
    void startBackgroundWrite();
    //! Takes in the outcome of the background write that wrote the changes up to `upTo`.
    void backgroundWriteDone(bool written, quint64 upTo);
    //! Waits for the background write under way, if any, and takes in its outcome.
    void finishBackgroundWrite();
    //! Takes in a write's outcome: what it wrote is saved, or the sentence says it was not.
    void tookWrite(bool written, quint64 upTo, const QString &file);

    QString m_organisation;
    QString m_application;
    //! Opens the domain's settings object (again, after a failed write).
    std::function<std::unique_ptr<QSettings>()> m_open;
    std::unique_ptr<QSettings> m_settings;
    //! What each stored key read or was set to (nothing: absent), so that reading a key again never
    //! takes the lock Qt's settings share per file: a write in the background holds it while the
    //! file is written, and a page reading its metrics window would wait for the disk.
    mutable QHash<QString, std::optional<QVariant>> m_known;
    //! The stored value of `stored`, from m_known or read once from the settings.
    const std::optional<QVariant> &known(const QString &stored) const;
    //! Changes made while a write ran on a worker (a stored key, its value or nothing: removed),
    //! put into the settings when the next write starts.
    QHash<QString, std::optional<QVariant>> m_staged;
    void stage(const QString &stored, const std::optional<QVariant> &value);
    void applyStaged();
    //! Keys changed since the last write that succeeded, each with the number of its last change: a
    //! write in the background saves only the changes made before it started.
    QHash<QString, quint64> m_unsavedKeys;
    quint64 m_changeCount = 0;
    std::optional<QString> m_saveError;
    //! A write that failed is tried again by itself, so the changes reach the disk once it takes
    //! them, without waiting for another change.
    WriteRetry m_retry{this, [this] {
        if (m_saveError)
            queueWrite();
    }};
    bool m_writeQueued = false;
    bool m_writesHeld = false;
    QThreadPool *m_pool = nullptr;
    bool m_writeUnderWay = false;
    QFuture<bool> m_writing;
    QFutureWatcher<bool> m_writingWatch;
    //! The change count the write under way was started at.
    quint64 m_writingUpTo = 0;
};

template<class T> T Preferences::get(const QString &key, const T &defaultValue) const
{
    if (!contains(key))
        return defaultValue;
    bool ok = false;
    const QVariant converted = convert(value(key), QMetaType::fromType<T>(), &ok);
    return ok ? converted.value<T>() : defaultValue;
}

//! A preference declared once, with its key and default together:
//!
//!     inline const Setting<bool> showMenuBarExtra{"showMenuBarExtra", true};
//!     if (showMenuBarExtra.get(preferences)) ...
template<class T> struct Setting
{
    const char *key;
    T defaultValue;

    QString name() const { return QString::fromUtf8(key); }
    T get(const Preferences &preferences) const { return preferences.get<T>(name(), defaultValue); }
    void set(const T &value, Preferences &preferences) const
    {
        preferences.setValue(name(), QVariant::fromValue(value));
    }
    //! Back to the default: the key is removed.
    void reset(Preferences &preferences) const { preferences.remove(name()); }
    bool isSet(const Preferences &preferences) const { return preferences.contains(name()); }
};
