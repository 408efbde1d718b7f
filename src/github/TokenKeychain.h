#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// The GitHub access token's one keychain item, and beside it the server the token was issued
// for. These functions are the only code that touches them; everything else gets the token from
// AuthStore.

//! The service and account that name the item.
inline const QString tokenKeychainService = QStringLiteral("dev.orvik.dovrin.github");
inline const QString tokenKeychainAccount = QStringLiteral("access_token");
//! The account, under the same service, of the item that names the token's server
//! (github::tokenHost()). A token kept before this item existed has none.
inline const QString tokenHostKeychainAccount = QStringLiteral("access_token_host");

//! The token, or nothing: a missing item, a keychain that cannot be asked, and data that is empty
//! or not UTF-8 all read as no token. The text comes back exactly as saved (no trimming).
QCoro::Task<std::optional<QString>> readKeychainToken();

//! Stores `token` as the item's data (UTF-8), replacing any earlier token in one step: the earlier
//! token is gone only once the new one is stored. The server named for an earlier token is
//! removed before: the token stands as one kept without its server. Throws KeychainError when it could not be
//! stored; the earlier item, if any, is then still there.
QCoro::Task<> saveKeychainToken(QString token);

//! Stores `token` with the server it was issued for. No moment pairs the new token with the old
//! server, or the old token with the new one; when a write fails, neither is left. Throws KeychainError when either could not be stored.
QCoro::Task<> saveKeychainTokenFor(QString token, QString host);

//! The server the token was issued for; none when no item names one (also for a token kept before
//! servers were kept) or the keychain cannot be asked.
QCoro::Task<std::optional<QString>> readKeychainTokenHost();

//! Names `host` as the server of the token already stored. Throws KeychainError when it could not
//! be stored.
QCoro::Task<> saveKeychainTokenHost(QString host);

//! Deletes the item and its server's. A missing item, or a keychain that fails to delete it, is
//! not reported.
QCoro::Task<> deleteKeychainToken();

//! Copies a token stored under `olderService` (same account) to the current item, unless the
//! current item already holds a token, which always wins. The older item is left as it is, and
//! an empty or non-UTF-8 older item is not copied. Throws KeychainError only when a token was
//! found and could not be stored.
QCoro::Task<> migrateKeychainToken(QString olderService);
