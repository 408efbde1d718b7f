#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// The GitHub access token's one keychain item. These four functions are the only code that
// touches it; everything else gets the token from AuthStore.

//! The service and account that name the item.
inline const QString tokenKeychainService = QStringLiteral("dev.orvik.dovrin.github");
inline const QString tokenKeychainAccount = QStringLiteral("access_token");

//! The token, or nothing: a missing item, a keychain that cannot be asked, and data that is empty
//! or not UTF-8 all read as no token. The text comes back exactly as saved (no trimming).
QCoro::Task<std::optional<QString>> readKeychainToken();

//! Stores `token` as the item's data (UTF-8), replacing any earlier token in one step: the earlier
//! token is gone only once the new one is stored. Throws KeychainError when it could not be
//! stored; the earlier item, if any, is then still there.
QCoro::Task<> saveKeychainToken(QString token);

//! Deletes the item. A missing item, or a keychain that fails to delete it, is not reported.
QCoro::Task<> deleteKeychainToken();

//! Copies a token stored under `olderService` (same account) to the current item, unless the
//! current item already holds a token, which always wins. The older item is left as it is, and
//! an empty or non-UTF-8 older item is not copied. Throws KeychainError only when a token was
//! found and could not be stored.
QCoro::Task<> migrateKeychainToken(QString olderService);
