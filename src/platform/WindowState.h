#pragma once

#include "platform/Preferences.h"

#include <QString>
#include <QStringList>
#include <QVariant>

//! Values that belong to one window, such as its selected page or the width of its sidebar, kept
//! across restarts.
//!
//! A window is known by a persistent window id: a text it is given when it is first opened
//! (newWindowId()) and keeps when the session is restored. Its values live in the preferences under
//! the reserved prefix "window:<id>:", so two windows never see each other's choices. When a window
//! is closed for good, forget() drops them.
//!
//! A small handle: copy it freely; it must not outlive its Preferences. Main thread only.
class WindowState final
{
public:
    WindowState(QString windowId, Preferences &preferences);

    const QString &windowId() const { return m_windowId; }

    bool contains(const QString &key) const;
    QVariant value(const QString &key, const QVariant &defaultValue = {}) const;
    template<class T> T get(const QString &key, const T &defaultValue = T()) const
    {
        return m_preferences->get<T>(storedKey(m_windowId, key), defaultValue);
    }
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);

    //! The keys this window has stored.
    QStringList keys() const;
    //! Removes every value of this window.
    void forget();

    //! A window id not handed out before in this domain: "<kind>-<n>" with n counting up across
    //! restarts ("main-1", "main-2", ...).
    static QString newWindowId(Preferences &preferences, const QString &kind = QStringLiteral("main"));
    //! The ids of the windows that have stored values.
    static QStringList knownWindowIds(const Preferences &preferences);
    //! Removes the values of every window not in `liveIds`: windows that no longer exist, which
    //! would otherwise pile up with each launch that ended without closing its windows.
    static void prune(const QStringList &liveIds, Preferences &preferences);

    //! The preference key under which `windowId` keeps `key`.
    static QString storedKey(const QString &windowId, const QString &key);

private:
    //! "window:<id>:" with the id percent-encoded, so that it never holds the ":" that ends it.
    static QString prefixOf(const QString &windowId);

    QString m_windowId;
    Preferences *m_preferences;
};
