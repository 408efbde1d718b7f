#pragma once

#include <QObject>
#include <QSet>
#include <QString>

class UserDatabase;

//! The keys of the items and people the user hid, for the whole application: an issue's or pull
//! request's GitHub node id, or personKey() of a login. A key is hidden exactly when it is in
//! keys(); lists decide themselves whether to leave hidden things out or show them dimmed.
//!
//! Kept in the user data store, one record per key, and read again when the store changes outside
//! the application. Main thread only.
class HiddenStore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HiddenStore)

public:
    //! "person:" followed by the login.
    static QString personKey(const QString &login) { return QStringLiteral("person:") + login; }

    //! Reads the keys from `database` and asks it to be told of outside changes. The database
    //! outlives the store.
    explicit HiddenStore(UserDatabase &database, QObject *parent = nullptr);

    const QSet<QString> &keys() const { return m_keys; }
    bool isHidden(const QString &key) const { return m_keys.contains(key); }

    //! Changes memory only (the storage settings store nothing after deleting every record);
    //! keysChanged() only when the set differs.
    void setKeys(QSet<QString> keys);
    //! Hides a shown key or shows a hidden one, and records the change.
    void toggle(const QString &key);
    //! Reads the keys again; keysChanged() only when they differ.
    void reload();

Q_SIGNALS:
    void keysChanged();

private:
    UserDatabase &m_database;
    QSet<QString> m_keys;
};
