#pragma once

#include <QSet>
#include <QString>
#include <QStringView>

class Preferences;

// Which logins are personal accounts rather than organisations, and the query pieces through which
// one query serves either kind of owner. GitHub logins ignore letter case, and so does every test
// here; the stored list keeps the spelling it was given.

//! The kind of account that owns what a query reads. Fetches take it as a value, worked out on
//! the main thread when they start, so nothing they build on other threads reads shared state.
enum class OwnerKind
{
    Organisation,
    PersonalAccount,
};

//! The owner selection of a query that declares "$login: String!": the reply's key is
//! "organization" for both kinds of owner.
QString ownerQueryField(OwnerKind owner);

//! Appended to the arguments of a `repositories` connection, so that a personal account lists
//! only the repositories it owns. Empty for an organisation.
QString ownerAffiliationsArgument(OwnerKind owner);

//! The owner qualifier that begins a search over one owner: "user:<login>" or "org:<login>", the
//! login as the caller spelled it.
QString ownerSearchQualifier(QStringView login, OwnerKind owner);

//! The logins known to be personal accounts, kept in the preferences under "personalAccounts" (a
//! list sorted ascending) and read from them when made. Lives on the main thread.
class PersonalAccounts final
{
public:
    //! The preference key of the stored list.
    static inline const QString preferenceKey = QStringLiteral("personalAccounts");

    explicit PersonalAccounts(Preferences &preferences);
    PersonalAccounts(const PersonalAccounts &) = delete;
    PersonalAccounts &operator=(const PersonalAccounts &) = delete;

    //! Whether `login` is a personal account, in any letter case.
    bool contains(QStringView login) const;
    //! The kind of owner `login` is; an organisation unless it is known as a personal account.
    OwnerKind ownerKind(QStringView login) const;

    //! Replaces the whole record and stores it, also when nothing changed.
    void set(const QSet<QString> &logins);

private:
    Preferences &m_preferences;
    // Case-folded logins.
    QSet<QString> m_folded;
};
