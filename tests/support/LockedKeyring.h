#pragma once

#include <QDBusObjectPath>
#include <QtGlobal>

//! Locks the private keyring's default collection while it lives, as when the user's keychain is
//! locked and nobody answers the unlock prompt, so that writes to it fail; then unlocks it again
//! with the password tests/support/with-keyring started the daemon with. Only for tests that run
//! inside that private keyring, never against the user's own.
class LockedKeyring final
{
public:
    LockedKeyring();
    ~LockedKeyring();
    Q_DISABLE_COPY_MOVE(LockedKeyring)

    bool isLocked() const;

private:
    QDBusObjectPath m_collection;
};
