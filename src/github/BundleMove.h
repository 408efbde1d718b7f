#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// Earlier builds ran as "dev.orvik.getdovrin". What they kept under that name (the preferences
// domain, the data subfolder and the keychain token) is carried over once to our own.

namespace bundlemove {

inline const QString olderIdentifier = QStringLiteral("dev.orvik.getdovrin");
inline const QString currentIdentifier = QStringLiteral("dev.orvik.dovrin");
inline const QString olderKeychainService = QStringLiteral("dev.orvik.getdovrin.github");
//! The preference (in our own domain) that says the move is done.
inline const QString doneKey = QStringLiteral("movedFromGetdovrin");

} // namespace bundlemove

//! The one-time move from the older identifier, run at start-up before any store reads
//! preferences, the data subfolder or the token.
//!
//! `identifier` is the identifier the application runs under; a reverse-DNS name
//! "<tld>.<organisation>.<application>" whose preferences domain is (organisation, application)
//! and whose data subfolder of files::dataFolder() has that name. Under the older identifier
//! nothing happens; with none, only the token is carried over.
//!
//! Steps, each only copying, never removing or overwriting: older preferences keys our domain lacks
//! are added; the older data subfolder is copied when ours does not exist yet (even an empty one
//! counts); the token is copied when we hold none. The done flag is set only when every step
//! succeeded, so a failed copy is tried again at the next start. Never throws, reports nothing.
QCoro::Task<> migrateFromOldBundle(std::optional<QString> identifier = bundlemove::currentIdentifier);
