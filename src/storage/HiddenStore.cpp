/*
 * Keeps the hidden keys in memory beside the database's records: a toggle changes the set and
 * records it, while a reload replaces the set from the database.
 */
#include "storage/HiddenStore.h"

#include "storage/UserDatabase.h"

#include <QPointer>

HiddenStore::HiddenStore(UserDatabase &database, QObject *parent)
    : QObject(parent)
    , m_database(database)
    , m_keys(database.loadHiddenKeys())
{
    // The QPointer turns null with the store, so a later call does nothing.
    database.addListener([store = QPointer<HiddenStore>(this)] {
        if (store)
            store->reload();
    });
}

void HiddenStore::setKeys(QSet<QString> keys)
{
    if (keys == m_keys)
        return;
    m_keys = std::move(keys);
    Q_EMIT keysChanged();
}

void HiddenStore::toggle(const QString &key)
{
    const bool hidden = !m_keys.contains(key);
    if (hidden)
        m_keys.insert(key);
    else
        m_keys.remove(key);
    Q_EMIT keysChanged();
    m_database.setHidden(key, hidden);
}

void HiddenStore::reload()
{
    setKeys(m_database.loadHiddenKeys());
}
