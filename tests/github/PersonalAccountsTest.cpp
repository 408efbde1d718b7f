#include "github/PersonalAccounts.h"

#include "platform/Preferences.h"

#include <gtest/gtest.h>

namespace {

// Every test has preferences of its own (a fresh DOVRIN_CONFIG_DIR), so the record loaded from the
// previous test's preferences is forgotten on both sides.
class PersonalAccounts : public testing::Test
{
protected:
    void SetUp() override { personalaccounts::resetForTesting(); }
    void TearDown() override { personalaccounts::resetForTesting(); }

    static QStringList stored()
    {
        return Preferences::shared().stringListValue(QStringLiteral("personalAccounts"));
    }
};

struct Owner
{
    QString queryField;
    QString affiliations;
    QString searchQualifier;
    bool personal;

    friend bool operator==(const Owner &, const Owner &) = default;
};

void PrintTo(const Owner &o, std::ostream *os)
{
    *os << (o.personal ? "personal " : "organisation ") << o.queryField.toStdString() << " | "
        << o.affiliations.toStdString() << " | " << o.searchQualifier.toStdString();
}

Owner ownerOf(const QString &login)
{
    return { ownerQueryField(login), ownerAffiliationsArgument(login), ownerSearchQualifier(login),
             isPersonalAccount(login) };
}

Owner organisation(const QString &login)
{
    return { QStringLiteral("organization(login: $login)"), QString(), QStringLiteral("org:") + login, false };
}

Owner personal(const QString &login)
{
    return { QStringLiteral("organization: user(login: $login)"), QStringLiteral(", ownerAffiliations: [OWNER]"),
             QStringLiteral("user:") + login, true };
}

TEST_F(PersonalAccounts, EveryLoginIsAnOrganisationBeforeAnythingIsStored)
{
    for (const QString &login : { QStringLiteral("octo-org"), QStringLiteral("octocat"), QString() })
        EXPECT_EQ(ownerOf(login), organisation(login));
    EXPECT_FALSE(Preferences::shared().contains(QStringLiteral("personalAccounts")));
}

TEST_F(PersonalAccounts, PersonalAccountsMatchIgnoringLetterCase)
{
    setPersonalAccounts({ QStringLiteral("OctoCat") });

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
        EXPECT_EQ(ownerOf(c.login), c.personal ? personal(c.login) : organisation(c.login))
            << c.login.toStdString();
    }
    // The stored list keeps the spelling it was given.
    EXPECT_EQ(stored(), QStringList{ QStringLiteral("OctoCat") });
}

TEST_F(PersonalAccounts, StoredSortedAndSeenByTheNextProcess)
{
    setPersonalAccounts({ QStringLiteral("zed"), QStringLiteral("alice"), QStringLiteral("Bob") });
    EXPECT_EQ(stored(), (QStringList{ QStringLiteral("Bob"), QStringLiteral("alice"), QStringLiteral("zed") }));

    personalaccounts::resetForTesting(); // as a new process starts
    EXPECT_TRUE(isPersonalAccount(QStringLiteral("alice")));
    EXPECT_TRUE(isPersonalAccount(QStringLiteral("bob")));
    EXPECT_TRUE(isPersonalAccount(QStringLiteral("zed")));
    EXPECT_FALSE(isPersonalAccount(QStringLiteral("carol")));
}

TEST_F(PersonalAccounts, FirstUseReadsWhatAnEarlierRunStored)
{
    Preferences::shared().setValue(QStringLiteral("personalAccounts"), QStringList{ QStringLiteral("hubot") });
    EXPECT_EQ(ownerOf(QStringLiteral("Hubot")), personal(QStringLiteral("Hubot")));
    EXPECT_EQ(ownerOf(QStringLiteral("octo-org")), organisation(QStringLiteral("octo-org")));
}

TEST_F(PersonalAccounts, SettingReplacesTheWholeRecord)
{
    setPersonalAccounts({ QStringLiteral("alice"), QStringLiteral("bob") });
    setPersonalAccounts({ QStringLiteral("carol") });
    EXPECT_FALSE(isPersonalAccount(QStringLiteral("alice")));
    EXPECT_TRUE(isPersonalAccount(QStringLiteral("carol")));
    EXPECT_EQ(stored(), QStringList{ QStringLiteral("carol") });
}

TEST_F(PersonalAccounts, EmptySetMakesEveryLoginAnOrganisationAndIsStored)
{
    setPersonalAccounts({ QStringLiteral("alice") });
    setPersonalAccounts({});
    EXPECT_EQ(ownerOf(QStringLiteral("alice")), organisation(QStringLiteral("alice")));
    EXPECT_TRUE(Preferences::shared().contains(QStringLiteral("personalAccounts")));
    EXPECT_EQ(stored(), QStringList());

    personalaccounts::resetForTesting();
    EXPECT_FALSE(isPersonalAccount(QStringLiteral("alice")));
}

} // namespace
