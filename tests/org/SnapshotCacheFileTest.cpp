// The stored forms of the organisation snapshot and the organisation list, pinned by files that
// earlier builds wrote: they must read back as the same values and be written again byte for byte.
#include "org/OrgRecords.h"

#include "support/QtPrinters.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

namespace {

// The trailing Z of the strings makes the result a UTC time. Text that cannot be parsed gives an
// invalid QDateTime instead of an error.
QDateTime at(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// The number tells people apart, and the "&" in the query puts a character into the stored text
// that some encoders would escape.
QUrl avatar(int user)
{
    return QUrl(QStringLiteral("https://avatars.example/u/%1?v=4&s=40").arg(user));
}

// The repository is the same for every linked item, so items that need another one cannot be built
// with this.
LinkedItem linked(const char *id, qint64 number, const char *title, const char *url, const char *state)
{
    return LinkedItem { QString::fromUtf8(id), number, QString::fromUtf8(title), QUrl(QString::fromUtf8(url)),
        QStringLiteral("acme/api"), QString::fromUtf8(state) };
}

// What pull requests and issues have in common.
template <typename Item>
Item item(const char *id, qint64 number, const char *title, const char *url, const char *repo, const char *state,
    const char *createdAt, const char *updatedAt)
{
    // Works for both types because they share these field names. Whatever is not set here, such as
    // the author, keeps the type's default until the caller fills it in, so the items below also
    // cover how unset fields are stored.
    Item out;
    out.id = QString::fromUtf8(id);
    out.number = number;
    out.title = QString::fromUtf8(title);
    out.url = QUrl(QString::fromUtf8(url));
    out.repo = QString::fromUtf8(repo);
    out.state = QString::fromUtf8(state);
    out.createdAt = at(createdAt);
    out.updatedAt = at(updatedAt);
    return out;
}

// Members carry names; the same people as authors, assignees and reviewers come without one, as
// GitHub's queries give them. Text with quotes, escapes and characters outside ASCII.
OrgSnapshot storedSnapshot()
{
    // These three are the nameless records used inside items. Only "bob" is used as a member as
    // well, which gives him no name there either.
    const Person alice { QStringLiteral("alice"), std::nullopt, avatar(1) };
    const Person bob { QStringLiteral("bob"), std::nullopt, avatar(2) };
    const Person carol { QStringLiteral("carol"), std::nullopt, avatar(3) };

    // These values belong to snapshot-cache.json: changing one here means that the stored file no
    // longer matches.
    OrgSnapshot s;
    s.orgLogin = QStringLiteral("acme");
    // The three times differ, so two fields exchanged on reading would show up.
    s.fetchedAt = at("2024-05-15T12:00:00Z");
    s.peopleFetchedAt = at("2024-05-15T11:00:00Z");
    s.fullFetchedAt = at("2024-05-15T06:00:00Z");
    s.lookbackDays = 30;
    // The members cover the three states of a name: given, absent ("bob" and "ci-bot") and present
    // but empty ("carol"). "ci-bot" has no avatar either.
    s.members = { Person { QStringLiteral("alice"), QStringLiteral("Alice Ångström"), avatar(1) }, bob,
        Person { QStringLiteral("carol"), QString(), avatar(3) },
        Person { QStringLiteral("ci-bot"), std::nullopt, std::nullopt } };
    // The logins are not in alphabetical order, so sorting them on the way would be noticed. The
    // second team has no members at all.
    s.teams = { Team { QStringLiteral("T_1"), QStringLiteral("core"), QStringLiteral("Core \"kernel\" team"),
                    { QStringLiteral("bob"), QStringLiteral("alice") } },
        Team { QStringLiteral("T_2"), QStringLiteral("empty"), QStringLiteral("Empty"), {} } };

    // The title needs escapes for its quotes and line break, and the rocket lies outside the basic
    // plane, so a QString holds it as two code units.
    auto open = item<PullRequest>("PR_1", 42, "Make the \"fast\" path faster\nand safer 🚀",
        "https://github.com/acme/api/pull/42", "acme/api", "OPEN", "2024-05-01T09:30:00Z", "2024-05-02T10:00:00Z");
    open.author = alice;
    open.isDraft = true;
    open.reviewDecision = PullRequest::ReviewState::ChangesRequested;
    open.additions = 120;
    open.deletions = 7;
    // The author comes second here; a test below compares assignees[1] with the author.
    open.assignees = { bob, alice };
    open.requestedReviewers = { carol };
    // "dave" has a request time without being a requested reviewer, so neither list can be worked
    // out from the other.
    open.reviewRequestedAt = { { QStringLiteral("carol"), at("2024-05-01T11:00:00Z") },
        { QStringLiteral("dave"), at("2024-05-01T12:00:00Z") } };
    open.reviewers = { bob };
    open.linkedIssues = { linked("I_9", 9, "Slow", "https://github.com/acme/api/issues/9", "OPEN"),
        linked("I_10", 10, "Tab\tin title", "https://github.com/acme/api/issues/10", "CLOSED") };
    open.checks = ItemDetail::CheckState::Pending;

    // Leaves the deletions, the reviewers and the linked issues unset, beside an item that fills
    // them all.
    auto second = item<PullRequest>("PR_2", 43, "Docs", "https://github.com/acme/docs/pull/43", "acme/docs", "OPEN",
        "2024-05-03T09:30:00Z", "2024-05-03T10:00:00Z");
    second.author = bob;
    second.reviewDecision = PullRequest::ReviewState::ReviewRequired;
    second.additions = 1;
    second.assignees = { bob };
    second.checks = ItemDetail::CheckState::Success;

    auto merged = item<PullRequest>("PR_3", 40, "Ünïcode everywhere", "https://github.com/acme/api/pull/40",
        "acme/api", "MERGED", "2024-04-20T09:00:00Z", "2024-04-22T09:00:00Z");
    // One second before the update time, so that the two cannot be confused.
    merged.mergedAt = at("2024-04-22T08:59:59Z");
    merged.reviewDecision = PullRequest::ReviewState::Approved;
    merged.additions = 3;
    merged.deletions = 3;
    merged.reviewers = { alice, carol };

    auto openIssue = item<Issue>("I_9", 9, "Slow", "https://github.com/acme/api/issues/9", "acme/api", "OPEN",
        "2024-04-01T08:00:00Z", "2024-04-02T08:00:00Z");
    openIssue.author = carol;
    openIssue.assignees = { alice };
    openIssue.labels = { IssueLabel { QStringLiteral("bug"), QStringLiteral("d73a4a") },
        IssueLabel { QStringLiteral("priority: high"), QStringLiteral("b60205") } };
    // The title differs from the one PR_1 carries itself: a linked item is a value of its own and
    // is not looked up among the pull requests.
    openIssue.linkedPullRequests = { linked("PR_1", 42, "Make it fast", "https://github.com/acme/api/pull/42", "OPEN") };

    // The space and the "é" in the query make the way the URL is encoded matter, because another
    // conversion would change the bytes written.
    auto closedIssue = item<Issue>("I_10", 10, "Tab\tin title", "https://github.com/acme/api/issues/10?q=a b&é#top",
        "acme/api", "CLOSED", "2024-03-01T08:00:00Z", "2024-03-05T08:00:00Z");
    closedIssue.closedAt = at("2024-03-05T08:00:00Z");
    closedIssue.labels = { IssueLabel { QStringLiteral("bug"), QStringLiteral("d73a4a") } };

    s.openPullRequests = { open, second };
    s.mergedPullRequests = { merged };
    s.issues = { openIssue, closedIssue };
    s.warnings = { QStringLiteral("Teams unavailable: no access"), QStringLiteral("Issues: “rate limited”") };
    return s;
}

QList<Organisation> storedOrganisations()
{
    // The last field is true for the personal account and absent for the others; absent is a state
    // of its own beside false. The third entry leaves out every optional field.
    return {
        Organisation { QStringLiteral("user:alice"), QStringLiteral("alice"), QStringLiteral("Alice Ångström"),
            avatar(1), QStringLiteral("Your personal account"), true },
        Organisation { QStringLiteral("O_1"), QStringLiteral("acme"), QStringLiteral("Acme"),
            QUrl(QStringLiteral("https://avatars.example/o/1")), QStringLiteral("Tools \"for\" teams"), std::nullopt },
        Organisation { QStringLiteral("O_2"), QStringLiteral("zeta"), std::nullopt, std::nullopt, std::nullopt,
            std::nullopt },
    };
}

// Compares field by field, so a failure names the field that differs. A field added to the
// snapshot is compared only once it has a line here.
void expectSameSnapshot(const OrgSnapshot &read, const OrgSnapshot &expected)
{
    EXPECT_EQ(read.orgLogin, expected.orgLogin);
    EXPECT_EQ(read.fetchedAt, expected.fetchedAt);
    EXPECT_EQ(read.peopleFetchedAt, expected.peopleFetchedAt);
    EXPECT_EQ(read.fullFetchedAt, expected.fullFetchedAt);
    EXPECT_EQ(read.lookbackDays, expected.lookbackDays);
    EXPECT_EQ(read.members, expected.members);
    EXPECT_EQ(read.teams, expected.teams);
    EXPECT_EQ(read.openPullRequests, expected.openPullRequests);
    EXPECT_EQ(read.mergedPullRequests, expected.mergedPullRequests);
    EXPECT_EQ(read.issues, expected.issues);
    EXPECT_EQ(read.warnings, expected.warnings);
}

} // namespace

TEST(SnapshotCacheFile, ReadsAsTheValuesItWasWrittenFromAndIsWrittenAgainByteForByte)
{
    readStoredForm(QStringLiteral("snapshot-cache.json"), storedSnapshot(), expectSameSnapshot);
}

TEST(SnapshotCacheFile, PeopleRepeatedAcrossItemsReadAsTheirOwnValues)
{
    // The same login appears with and without a name, and with an empty name: each place keeps
    // exactly what it was written with.
    const OrgSnapshot read = json::decode<OrgSnapshot>(testData(QStringLiteral("snapshot-cache.json")));
    // The checks below index into this list, so a wrong size has to end the test.
    ASSERT_EQ(read.members.size(), 4);
    EXPECT_EQ(read.members[0].name, QStringLiteral("Alice Ångström"));
    EXPECT_EQ(read.openPullRequests[0].author->name, std::nullopt);
    EXPECT_EQ(read.openPullRequests[0].author->login, QStringLiteral("alice"));
    // An absent optional never equals a value, so this holds only if the name was read as present
    // and empty.
    EXPECT_EQ(read.members[2].name, QString());
    EXPECT_EQ(read.issues[0].author->name, std::nullopt);
    // Compares whole records: login, missing name and avatar must agree between the two places.
    EXPECT_EQ(read.openPullRequests[0].assignees[1], *read.openPullRequests[0].author);
}

TEST(SnapshotCacheFile, OrganisationListReadsBackAndIsWrittenAgainByteForByte)
{
    readStoredForm(QStringLiteral("organisations.json"), storedOrganisations());
}

