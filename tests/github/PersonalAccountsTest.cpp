/*
 * Checks how a record of personal logins changes the query pieces built for an owner, and how that
 * record is kept in the preferences. ownerOf() gathers what the record and the free query
 * functions say about a login into an Owner, which is compared with one written out by hand. A
 * later process is imitated by syncing the preferences, opening them again through a second object
 * and making a new record over that. This order matters, because a record reads the preferences
 * only when it is made.
 */
#include "github/PersonalAccounts.h"

#include "platform/Preferences.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Every test has preferences of its own (a fresh DOVRIN_CONFIG_DIR) and a record made over them.
class PersonalAccountsTest : public testing::Test
{
protected:
    // Reads the key itself, past the record, so a test sees what was really written and not what
    // the record remembers.
    QStringList stored() const
    {
        return m_preferences.stringListValue(QStringLiteral("personalAccounts"));
    }

    //! The preferences as the next process finds them: written out, then read by an object of its own.
    std::unique_ptr<Preferences> reopened()
    {
        // Without the sync the second object could miss values still held in memory. It is an
        // EXPECT because ASSERT macros can't be used in a function that returns a value.
        EXPECT_TRUE(m_preferences.sync());
        return std::make_unique<Preferences>(Preferences::organisationName, Preferences::applicationName);
    }

    // Must stay declared before the record, which is built over it: members are made in this order
    // and destroyed in reverse.
    Preferences m_preferences;
    PersonalAccounts m_accounts{ m_preferences };
};

struct Owner
{
    QString queryField;
    QString affiliations;
    QString searchQualifier;
    // Comes from contains(), while the three strings come from ownerKind(). Comparing them
    // together shows whether the two answers agree.
    bool personal;

    friend bool operator==(const Owner &, const Owner &) = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// Owner's namespace.
void PrintTo(const Owner &o, std::ostream *os)
{
    *os << (o.personal ? "personal " : "organisation ") << o.queryField.toStdString() << " | "
        << o.affiliations.toStdString() << " | " << o.searchQualifier.toStdString();
}

// What the query pieces are for `login`, with its kind as `accounts` tells it.
Owner ownerOf(const PersonalAccounts &accounts, const QString &login)
{
    const OwnerKind kind = accounts.ownerKind(login);
    return { ownerQueryField(kind), ownerAffiliationsArgument(kind), ownerSearchQualifier(login, kind),
             accounts.contains(login) };
}

Owner organisation(const QString &login)
{
    return { QStringLiteral("organization(login: $login)"), QString(), QStringLiteral("org:") + login, false };
}

// "organization:" is a GraphQL alias here: the user's data comes back under the same key as an
// organisation's, so one way of reading the reply serves both kinds.
Owner personal(const QString &login)
{
    return { QStringLiteral("organization: user(login: $login)"), QStringLiteral(", ownerAffiliations: [OWNER]"),
             QStringLiteral("user:") + login, true };
}

TEST_F(PersonalAccountsTest, EveryLoginIsAnOrganisationBeforeAnythingIsStored)
{
    for (const QString &login : { QStringLiteral("octo-org"), QStringLiteral("octocat"), QString() })
        EXPECT_EQ(ownerOf(m_accounts, login), organisation(login));
    // Asking about logins must not write the key.
    EXPECT_FALSE(m_preferences.contains(QStringLiteral("personalAccounts")));
}

TEST_F(PersonalAccountsTest, PersonalAccountsMatchIgnoringLetterCase)
{
    m_accounts.set({ QStringLiteral("OctoCat") });

    struct Case
    {
        QString login;
        bool personal;
    };
    const Case cases[] = {
        { QStringLiteral("OctoCat"), true },
        { QStringLiteral("octocat"), true },
        { QStringLiteral("OCTOCAT"), true },
        { QStringLiteral("octocat2"), false },
        { QStringLiteral("octo-org"), false },
    };
    for (const Case &c : cases) {
        // The qualifier keeps the login as the caller spelled it.
        EXPECT_EQ(ownerOf(m_accounts, c.login), c.personal ? personal(c.login) : organisation(c.login))
            << c.login.toStdString();
    }
    // The stored list keeps the spelling it was given.
    EXPECT_EQ(stored(), QStringList{ QStringLiteral("OctoCat") });
}

TEST_F(PersonalAccountsTest, StoredSortedAndSeenByTheNextProcess)
{
    m_accounts.set({ QStringLiteral("zed"), QStringLiteral("alice"), QStringLiteral("Bob") });
    // The order is by character code, in which capitals come before small letters: "Bob" stands
    // before "alice", though ignoring case it would come second.
    EXPECT_EQ(stored(), (QStringList{ QStringLiteral("Bob"), QStringLiteral("alice"), QStringLiteral("zed") }));

    const auto preferences = reopened();
    const PersonalAccounts next(*preferences);
    EXPECT_TRUE(next.contains(QStringLiteral("alice")));
    EXPECT_TRUE(next.contains(QStringLiteral("bob")));
    EXPECT_TRUE(next.contains(QStringLiteral("zed")));
    EXPECT_FALSE(next.contains(QStringLiteral("carol")));
}

TEST_F(PersonalAccountsTest, ANewRecordReadsWhatAnEarlierRunStored)
{
    // Written past m_accounts on purpose: the fixture's record was made earlier and must not
    // notice, as the last check says.
    m_preferences.setValue(QStringLiteral("personalAccounts"), QStringList{ QStringLiteral("hubot") });
    const auto preferences = reopened();
    const PersonalAccounts accounts(*preferences);
    EXPECT_EQ(ownerOf(accounts, QStringLiteral("Hubot")), personal(QStringLiteral("Hubot")));
    EXPECT_EQ(ownerOf(accounts, QStringLiteral("octo-org")), organisation(QStringLiteral("octo-org")));
    EXPECT_FALSE(m_accounts.contains(QStringLiteral("hubot"))) << "a record reads the preferences when made";
}

TEST_F(PersonalAccountsTest, SettingReplacesTheWholeRecord)
{
    m_accounts.set({ QStringLiteral("alice"), QStringLiteral("bob") });
    m_accounts.set({ QStringLiteral("carol") });
    EXPECT_FALSE(m_accounts.contains(QStringLiteral("alice")));
    EXPECT_TRUE(m_accounts.contains(QStringLiteral("carol")));
    EXPECT_EQ(stored(), QStringList{ QStringLiteral("carol") });
}

TEST_F(PersonalAccountsTest, EmptySetMakesEveryLoginAnOrganisationAndIsStored)
{
    m_accounts.set({ QStringLiteral("alice") });
    m_accounts.set({});
    EXPECT_EQ(ownerOf(m_accounts, QStringLiteral("alice")), organisation(QStringLiteral("alice")));
    // Tells an empty list that was stored from a key that was never written.
    EXPECT_TRUE(m_preferences.contains(QStringLiteral("personalAccounts")));
    EXPECT_EQ(stored(), QStringList());

    const auto preferences = reopened();
    EXPECT_FALSE(PersonalAccounts(*preferences).contains(QStringLiteral("alice")));
}

} // namespace
