/*
 * Keeps each window's values in the shared preferences under keys such as "window:main-3:frame",
 * with the id percent-encoded. Reading, writing and listing build these keys through prefixOf(),
 * and knownWindowIds() takes them apart again to find the ids. newWindowId() uses that list to
 * avoid ids in use, prune() to drop the values of windows that are gone.
 */
#include "platform/WindowState.h"

#include <QUrl>

namespace {

// The counter's key below starts with "windowIds", not "window:", so the scans skip it and prune()
// leaves it alone.
const QString windowPrefix = QStringLiteral("window:");
// The last number handed out by newWindowId(), so that ids are never reissued after a restart.
const QString lastNumberKey = QStringLiteral("windowIds:lastNumber");

} // namespace

WindowState::WindowState(QString windowId, Preferences &preferences)
    : m_windowId(std::move(windowId))
    , m_preferences(&preferences)
{
    Q_ASSERT(!m_windowId.isEmpty());
}

bool WindowState::contains(const QString &key) const
{
    return m_preferences->contains(storedKey(m_windowId, key));
}

QVariant WindowState::value(const QString &key, const QVariant &defaultValue) const
{
    return m_preferences->value(storedKey(m_windowId, key), defaultValue);
}

void WindowState::setValue(const QString &key, const QVariant &value)
{
    // An empty key would store a value under the bare prefix.
    if (key.isEmpty())
        return;
    m_preferences->setValue(storedKey(m_windowId, key), value);
}

void WindowState::remove(const QString &key)
{
    m_preferences->remove(storedKey(m_windowId, key));
}

// The prefix ends in a colon, so window "main-1" does not pick up the keys of "main-10".
QStringList WindowState::keys() const
{
    const QString prefix = prefixOf(m_windowId);
    QStringList result;
    const QStringList all = m_preferences->allKeys();
    for (const QString &key : all) {
        if (key.startsWith(prefix))
            result.append(key.mid(prefix.size()));
    }
    return result;
}

void WindowState::forget()
{
    const QStringList own = keys();
    for (const QString &key : own)
        remove(key);
}

// One counter serves all kinds: after 4, kind "main" tries "main-5"; if that id has stored keys,
// it takes "main-6" and saves 6.
QString WindowState::newWindowId(Preferences &preferences, const QString &kind)
{
    const QStringList known = knownWindowIds(preferences);
    int number = preferences.intValue(lastNumberKey, 0);
    QString id;
    do {
        ++number;
        id = kind + u'-' + QString::number(number);
    } while (known.contains(id));
    preferences.setValue(lastNumberKey, number);
    return id;
}

QStringList WindowState::knownWindowIds(const Preferences &preferences)
{
    QStringList ids;
    const QStringList all = preferences.allKeys();
    for (const QString &key : all) {
        if (!key.startsWith(windowPrefix))
            continue;
        // The first colon ends the id, as one inside an id is stored as %3A: in
        // "window:main-3:frame" it is at index 13, which leaves "main-3".
        const qsizetype end = key.indexOf(u':', windowPrefix.size());
        if (end < 0)
            continue;
        const QString id
            = QUrl::fromPercentEncoding(key.mid(windowPrefix.size(), end - windowPrefix.size()).toLatin1());
        if (!ids.contains(id))
            ids.append(id);
    }
    return ids;
}

// liveIds must name every window whose values are to be kept; the rest lose theirs.
void WindowState::prune(const QStringList &liveIds, Preferences &preferences)
{
    const QStringList known = knownWindowIds(preferences);
    for (const QString &id : known)
        if (!liveIds.contains(id))
            WindowState(id, preferences).forget();
}

QString WindowState::storedKey(const QString &windowId, const QString &key)
{
    return prefixOf(windowId) + key;
}

QString WindowState::prefixOf(const QString &windowId)
{
    return windowPrefix + QString::fromLatin1(QUrl::toPercentEncoding(windowId)) + u':';
}
