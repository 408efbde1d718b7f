#pragma once

#include <QSet>
#include <QString>
#include <QStringView>

// Which logins are personal accounts rather than organisations, and the query pieces through which
// one query serves either kind of owner. The record is process-wide and may be read from any
// thread; it is loaded from the preferences on first use and kept there under "personalAccounts"
// (a list sorted ascending). GitHub logins ignore letter case, and so does every test here; the
// stored list keeps the spelling it was given.

//! Whether `login` is a personal account.
bool isPersonalAccount(QStringView login);

//! The owner selection of a query that declares "$login: String!": the reply's key is
//! "organization" for both kinds of owner.
QString ownerQueryField(QStringView login);

//! Appended to the arguments of a `repositories` connection, so that a personal account lists
//! only the repositories it owns. Empty for an organisation.
QString ownerAffiliationsArgument(QStringView login);

//! The owner qualifier that begins a search over one owner: "user:<login>" or "org:<login>".
QString ownerSearchQualifier(QStringView login);

//! Replaces the whole record and stores it, also when nothing changed.
void setPersonalAccounts(const QSet<QString> &logins);

namespace personalaccounts {
//! The preference key of the stored list.
inline const QString preferenceKey = QStringLiteral("personalAccounts");

//! Forgets the loaded record, so that the next use reads the preferences again as a new process
//! would. For tests, which give every test its own preferences.
void resetForTesting();
} // namespace personalaccounts
