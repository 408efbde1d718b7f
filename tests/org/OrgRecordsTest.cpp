/*
 * Checks how the organisation records become JSON text and come back, and the values a record
 * works out from its own fields. The builders in the anonymous namespace supply fixed sample
 * records; a test encodes one, sometimes edits the bytes or a field, decodes the result and
 * compares. Several tests look for exact fragments in the encoded bytes, so a changed sample
 * value, field name or field order has to be matched in those fragments. The tests share no
 * mutable state and can run in any order.
 */
#include "org/OrgRecords.h"
#include "platform/Theme.h"

#include <gtest/gtest.h>

#include <QHash>

namespace {

// Text that does not parse gives an invalid QDateTime and no test failure here, so keep the
// literals in ISO form. The fraction of a second is optional, and a trailing Z makes the result
// UTC.
QDateTime at(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
}

// Being a template, it encodes whatever record type json::encode accepts. Tests rely on it giving
// the same bytes for the same value.
QByteArray encoded(const auto &value)
{
    return json::encode(value);
}

// The name defaults to absent, which is not the same as empty: an absent name is left out of the
// JSON. The avatar address is built from the login, so two calls with the same arguments give
// equal persons.
Person person(const QString &login, std::optional<QString> name = std::nullopt)
{
    return Person { login, std::move(name), QUrl(QStringLiteral("https://avatars.example/") + login) };
}

// Sets its optional values apart from the merge time, so the encoded text holds a review decision
// and a check state for other tests to replace. It builds a new value on each call, which lets a
// test change its copy freely.
PullRequest samplePullRequest()
{
    PullRequest pr;
    pr.id = QStringLiteral("PR_1");
    pr.number = 42;
    // The quotation marks inside the title make the round trip depend on correct escaping.
    pr.title = QStringLiteral("Make the \"fast\" path faster");
    pr.url = QUrl(QStringLiteral("https://github.com/acme/api/pull/42"));
    pr.repo = QStringLiteral("acme/api");
    pr.author = person(QStringLiteral("alice"));
    pr.isDraft = true;
    pr.state = QStringLiteral("OPEN");
    pr.createdAt = at("2024-05-01T09:30:00Z");
    pr.updatedAt = at("2024-05-02T10:00:00Z");
    pr.reviewDecision = PullRequest::ReviewState::ChangesRequested;
    pr.additions = 120;
    pr.deletions = 7;
    pr.assignees = { person(QStringLiteral("bob"), QStringLiteral("Bob")) };
    pr.requestedReviewers = { person(QStringLiteral("carol")) };
    // Two entries are needed for the test that swaps their order. That test searches for the text
    // with carol before dave, so new logins or times here must be copied there.
    pr.reviewRequestedAt = { { QStringLiteral("carol"), at("2024-05-01T11:00:00Z") },
        { QStringLiteral("dave"), at("2024-05-01T12:00:00Z") } };
    pr.reviewers = { person(QStringLiteral("dave")) };
    pr.linkedIssues = { LinkedItem { QStringLiteral("I_9"), 9, QStringLiteral("Slow"),
        QUrl(QStringLiteral("https://github.com/acme/api/issues/9")), QStringLiteral("acme/api"),
        QStringLiteral("OPEN") } };
    pr.checks = ItemDetail::CheckState::Pending;
    return pr;
}

// The issue that samplePullRequest() links to: same id, number, title and address. Its own linked
// item points back at pull request 42.
Issue sampleIssue()
{
    Issue issue;
    issue.id = QStringLiteral("I_9");
    issue.number = 9;
    issue.title = QStringLiteral("Slow");
    issue.url = QUrl(QStringLiteral("https://github.com/acme/api/issues/9"));
    issue.repo = QStringLiteral("acme/api");
    issue.state = QStringLiteral("OPEN");
    issue.createdAt = at("2024-04-01T08:00:00Z");
    issue.updatedAt = at("2024-04-02T08:00:00Z");
    issue.assignees = { person(QStringLiteral("alice")) };
    // RequiredListsOfWorkItems replaces the encoded text of exactly this one label, so its name
    // and colour are repeated there.
    issue.labels = { IssueLabel { QStringLiteral("bug"), QStringLiteral("d73a4a") } };
    issue.linkedPullRequests = { LinkedItem { QStringLiteral("PR_1"), 42, QStringLiteral("Fix"),
        QUrl(QStringLiteral("https://github.com/acme/api/pull/42")), QStringLiteral("acme/api"),
        QStringLiteral("MERGED") } };
    return issue;
}

// Leaves peopleFetchedAt and the three matched counts unset on purpose: tests assert that these
// are missing from the text. Whoever needs one sets it on a copy.
OrgSnapshot sampleSnapshot()
{
    OrgSnapshot snapshot;
    snapshot.orgLogin = QStringLiteral("acme");
    snapshot.fetchedAt = at("2024-05-15T12:00:00Z");
    snapshot.fullFetchedAt = at("2024-05-15T06:00:00Z");
    snapshot.lookbackDays = 14;
    snapshot.members
        = { person(QStringLiteral("alice"), QStringLiteral("Alice")), person(QStringLiteral("bob")) };
    // The first team names bob before alice, unlike the member list above. The second has no
    // members, to show that an empty list is still written.
    snapshot.teams = { Team { QStringLiteral("T_1"), QStringLiteral("core"), QStringLiteral("Core"),
                           { QStringLiteral("bob"), QStringLiteral("alice") } },
        Team { QStringLiteral("T_2"), QStringLiteral("empty"), QStringLiteral("Empty"), {} } };
    // Starts as a copy of the open pull request and then clears author, review decision and
    // checks, so one snapshot covers these optionals both present and absent. The new id keeps the
    // two records apart.
    PullRequest merged = samplePullRequest();
    merged.id = QStringLiteral("PR_2");
    merged.state = QStringLiteral("MERGED");
    merged.mergedAt = at("2024-05-10T16:00:00Z");
    merged.author.reset();
    merged.reviewDecision.reset();
    merged.checks.reset();
    snapshot.openPullRequests = { samplePullRequest() };
    snapshot.mergedPullRequests = { merged };
    snapshot.issues = { sampleIssue() };
    snapshot.warnings = { QStringLiteral("Teams unavailable: no access") };
    return snapshot;
}

} // namespace

// Compares field by field first, so that a failure names the field that was lost, and then
// compares the bytes as a whole.
TEST(OrgRecords, SnapshotRoundTripKeepsEveryField)
{
    const OrgSnapshot written = sampleSnapshot();
    const QByteArray bytes = encoded(written);
    const OrgSnapshot read = json::decode<OrgSnapshot>(bytes);

    EXPECT_EQ(read.orgLogin, written.orgLogin);
    EXPECT_EQ(read.fetchedAt, written.fetchedAt);
    // The sample never sets this time, so reading must leave it absent and not fill in a default.
    EXPECT_EQ(read.peopleFetchedAt, std::nullopt);
    EXPECT_EQ(read.fullFetchedAt, written.fullFetchedAt);
    EXPECT_EQ(read.lookbackDays, 14);
    EXPECT_EQ(read.members, written.members);
    EXPECT_EQ(read.teams, written.teams);
    EXPECT_EQ(read.openPullRequests, written.openPullRequests);
    EXPECT_EQ(read.mergedPullRequests, written.mergedPullRequests);
    EXPECT_EQ(read.issues, written.issues);
    EXPECT_EQ(read.warnings, written.warnings);
    // Writing what was read gives the same text: nothing added, nothing lost.
    EXPECT_EQ(encoded(read), bytes);
}

TEST(OrgRecords, ASnapshotKeepsWhatItsSearchesMatchedBeyondTheirCap)
{
    // A complete snapshot writes none of the counts, so files stay as they were.
    const QByteArray complete = encoded(sampleSnapshot());
    // The names of the three counts all end in this word, so a single search covers them. It also
    // means that no sample text may contain it.
    EXPECT_FALSE(complete.contains("Matched"));
    const OrgSnapshot read = json::decode<OrgSnapshot>(complete);
    EXPECT_EQ(read.openPullRequestsMatched, std::nullopt);
    EXPECT_EQ(read.mergedPullRequestsMatched, std::nullopt);
    EXPECT_EQ(read.issuesMatched, std::nullopt);

    // Sets two of the three counts, leaving the one for open pull requests absent, to show that
    // they are written independently of each other.
    OrgSnapshot capped = sampleSnapshot();
    capped.issuesMatched = 8144;
    capped.mergedPullRequestsMatched = 1200;
    const QByteArray bytes = encoded(capped);
    EXPECT_TRUE(bytes.contains(R"("issues":[)"));
    // The fragment fixes the position as well as the values: both counts stand next to each other,
    // directly before the warnings.
    EXPECT_TRUE(bytes.contains(R"("mergedPullRequestsMatched":1200,"issuesMatched":8144,"warnings":)"));
    const OrgSnapshot back = json::decode<OrgSnapshot>(bytes);
    EXPECT_EQ(back.openPullRequestsMatched, std::nullopt);
    EXPECT_EQ(back.mergedPullRequestsMatched, 1200);
    EXPECT_EQ(back.issuesMatched, 8144);
    EXPECT_EQ(encoded(back), bytes);
}

TEST(OrgRecords, AbsentOptionalsAreLeftOutNotNull)
{
    const QByteArray bytes = encoded(sampleSnapshot());
    EXPECT_FALSE(bytes.contains("\"peopleFetchedAt\""));
    // The search covers the whole document, nested records included, such as the merged pull
    // request without an author. No sample string may therefore contain this word.
    EXPECT_FALSE(bytes.contains("null"));
    EXPECT_TRUE(bytes.contains("\"fullFetchedAt\":\"2024-05-15T06:00:00Z\""));
    // The empty team keeps an empty members array.
    EXPECT_TRUE(bytes.contains("\"slug\":\"empty\",\"name\":\"Empty\",\"members\":[]"));

    // The four trailing optionals are unset and vanish from the text, while the zero count and the
    // empty comment list are still written: zero and empty are values, not absence.
    ItemDetail issueDetail { QStringLiteral("Body"), 0, {}, std::nullopt, std::nullopt, std::nullopt,
        std::nullopt };
    EXPECT_EQ(encoded(issueDetail), QByteArray(R"({"body":"Body","commentCount":0,"recentComments":[]})"));
}

TEST(OrgRecords, FieldsAreWrittenInDeclarationOrderWithGitHubNames)
{
    Organisation org { QStringLiteral("O_1"), QStringLiteral("acme"), QStringLiteral("Acme"),
        QUrl(QStringLiteral("https://a.example/acme.png")), QStringLiteral("Tools"), true };
    // An exact comparison of bytes, so renaming or reordering a field fails here even if reading
    // and writing still agree with each other.
    EXPECT_EQ(encoded(org),
        QByteArray(R"({"id":"O_1","login":"acme","name":"Acme","avatarUrl":"https://a.example/acme.png",)"
                   R"("description":"Tools","isUser":true})"));
    // The name would stand between login and avatarUrl; being absent, it leaves neither a null nor
    // a stray comma.
    EXPECT_EQ(encoded(person(QStringLiteral("bob"))),
        QByteArray(R"({"login":"bob","avatarUrl":"https://avatars.example/bob"})"));
}

TEST(OrgRecords, PointsInTimeLoseTheirFractionOfASecond)
{
    OrgSnapshot snapshot = sampleSnapshot();
    // Three quarters of a second tells cutting off from rounding: 09:30:00.750 must become
    // 09:30:00, where rounding would give 09:30:01.
    snapshot.fetchedAt = at("2024-05-01T09:30:00.750Z");
    const QByteArray bytes = encoded(snapshot);
    EXPECT_TRUE(bytes.contains("\"fetchedAt\":\"2024-05-01T09:30:00Z\""));
    // The fraction is gone for good after a round trip, so a time with milliseconds does not
    // compare equal to what is read back.
    EXPECT_EQ(json::decode<OrgSnapshot>(bytes).fetchedAt, at("2024-05-01T09:30:00Z"));
}

// Members a document may lack (or hold as null) and those it may not.
TEST(OrgRecords, SnapshotReadingRules)
{
    // One row per member to leave out. The flag says whether the rest must still decode or must
    // throw.
    struct Case
    {
        const char *name;
        const char *member;
        bool readable;
    };
    const Case cases[] = {
        { "without peopleFetchedAt", "peopleFetchedAt", true },
        { "without fullFetchedAt", "fullFetchedAt", true },
        { "without warnings", "warnings", false },
        { "without lookbackDays", "lookbackDays", false },
        { "without members", "members", false },
        { "without issues", "issues", false },
        { "without orgLogin", "orgLogin", false },
    };
    OrgSnapshot full = sampleSnapshot();
    // The sample lacks this time. Without setting it, the peopleFetchedAt case would remove
    // nothing and pass without testing anything.
    full.peopleFetchedAt = at("2024-05-15T11:00:00Z");
    const QByteArray complete = encoded(full);
    for (const Case &c : cases) {
        // Adds the case name to failure messages, since the assertions below are shared by the
        // whole table.
        SCOPED_TRACE(c.name);
        // Re-encode the document without that member.
        const json::Document document = json::parse(complete);
        // Copies the top-level members in their order and skips one, which keeps the JSON well
        // formed. Cutting the text by hand would have to deal with commas and nested values.
        json::Writer w;
        w.beginObject();
        for (const json::Member &member : document.root().members()) {
            if (member.key == c.member)
                continue;
            w.key(member.key);
            w.value(member.value);
        }
        w.endObject();
        const QByteArray lacking = w.take();
        if (c.readable) {
            const OrgSnapshot read = json::decode<OrgSnapshot>(lacking);
            EXPECT_EQ(read.orgLogin, QStringLiteral("acme"));
            // The table has just two readable cases, so the else branch stands for fullFetchedAt.
            // A further readable member would need a branch of its own here.
            if (std::string_view(c.member) == "peopleFetchedAt") {
                EXPECT_EQ(read.peopleFetchedAt, std::nullopt);
            } else {
                EXPECT_EQ(read.fullFetchedAt, std::nullopt);
            }
        } else {
            // The text is still valid JSON, so the exception comes from the missing member and not
            // from parsing.
            EXPECT_THROW(json::decode<OrgSnapshot>(lacking), json::DecodeError);
        }
    }
}

TEST(OrgRecords, NullAndUnknownMembers)
{
    // Null for an optional member reads as absent, and a member the record does not know is
    // ignored. Writing the result again therefore gives the login alone.
    const Person p = json::decode<Person>(R"({"login":"alice","name":null,"avatarUrl":null,"extra":1})");
    EXPECT_EQ(p, (Person { QStringLiteral("alice"), std::nullopt, std::nullopt }));
    EXPECT_EQ(encoded(p), QByteArray(R"({"login":"alice"})"));
    // For a required member, null and missing are treated alike: both throw.
    EXPECT_THROW(json::decode<Person>(R"({"login":null})"), json::DecodeError);
    EXPECT_THROW(json::decode<Person>(R"({"name":"Alice"})"), json::DecodeError);
    // The other members are valid, so it is the number in place of a login that makes the whole
    // team unreadable.
    EXPECT_THROW(json::decode<Team>(R"({"id":"T","slug":"s","name":"n","members":[1]})"), json::DecodeError);
}

TEST(OrgRecords, OrganisationFromGitHubLeavesIsUserAbsent)
{
    const Organisation fromGitHub = json::decode<Organisation>(
        R"({"id":"O_1","login":"acme","name":"Acme","avatarUrl":"https://a.example/x.png","description":null})");
    EXPECT_EQ(fromGitHub.isUser, std::nullopt);
    EXPECT_EQ(fromGitHub.description, std::nullopt);
    // Absent and false must stay distinct in equality, in the hash and in the text. If false were
    // left out when writing, the last check would read back an absent value.
    Organisation withFalse = fromGitHub;
    withFalse.isUser = false;
    EXPECT_NE(withFalse, fromGitHub);
    EXPECT_NE(qHash(withFalse), qHash(fromGitHub));
    EXPECT_EQ(json::decode<Organisation>(encoded(withFalse)), withFalse);
}

TEST(OrgRecords, ViewerAndPersonConvertFieldForField)
{
    // The same bytes are decoded as both types below, which works because the two records share
    // their member names and rules.
    const QByteArray viewerJson
        = encoded(Viewer { QStringLiteral("alice"), QStringLiteral("Alice"), std::nullopt });
    const Person asPerson = json::decode<Person>(viewerJson);
    EXPECT_EQ(asPerson, (Person { QStringLiteral("alice"), QStringLiteral("Alice"), std::nullopt }));
    // Compares the direct conversion with the way through JSON, so a field that toViewer() drops
    // shows up here.
    EXPECT_EQ(toViewer(asPerson), json::decode<Viewer>(viewerJson));
    EXPECT_EQ(toPerson(toViewer(asPerson)), asPerson);
}

TEST(OrgRecords, IdentityIsNotEquality)
{
    // The two differ in name alone. Equality sees that, while id() does not, so code that looks
    // for the same person must compare ids.
    const Person a { QStringLiteral("alice"), QStringLiteral("Alice"), std::nullopt };
    const Person b { QStringLiteral("alice"), QStringLiteral("Alice B."), std::nullopt };
    EXPECT_NE(a, b);
    EXPECT_EQ(a.id(), b.id());

    // Both comments carry this address and the same time but different bodies, so they share an id
    // without being equal.
    const QUrl url(QStringLiteral("https://github.com/acme/api/issues/9#issuecomment-1"));
    const Comment first { url, std::nullopt, QStringLiteral("one"), at("2024-05-01T09:00:00Z") };
    const Comment second { url, std::nullopt, QStringLiteral("two"), at("2024-05-01T09:00:00Z") };
    EXPECT_NE(first, second);
    EXPECT_EQ(first.id(), second.id());
}

TEST(OrgRecords, EqualRecordsHashEqually)
{
    // Hashes a record against its decoded copy, a separately built value, so the hash has to
    // depend on content alone.
    EXPECT_EQ(qHash(samplePullRequest()), qHash(json::decode<PullRequest>(encoded(samplePullRequest()))));
    EXPECT_EQ(qHash(sampleIssue()), qHash(json::decode<Issue>(encoded(sampleIssue()))));
    // Absent and empty are different values and hash apart.
    EXPECT_NE(qHash(Person { QStringLiteral("a"), std::nullopt, std::nullopt }),
        qHash(Person { QStringLiteral("a"), QString(), std::nullopt }));
    // Adding the same team twice must leave one entry, which takes equality and hash working
    // together.
    QSet<Team> teams { sampleSnapshot().teams[0], sampleSnapshot().teams[0] };
    EXPECT_EQ(teams.size(), 1);
}

TEST(OrgRecords, ReviewRequestedAtReadsTheSameWhateverTheOrder)
{
    const PullRequest written = samplePullRequest();
    QByteArray bytes = encoded(written);
    const QByteArray forward
        = R"("reviewRequestedAt":{"carol":"2024-05-01T11:00:00Z","dave":"2024-05-01T12:00:00Z"})";
    const QByteArray backward
        = R"("reviewRequestedAt":{"dave":"2024-05-01T12:00:00Z","carol":"2024-05-01T11:00:00Z"})";
    // If the fragment were not found, the replacement below would change nothing and the final
    // check would pass without testing the order. The assertion stops the test in that case.
    ASSERT_TRUE(bytes.contains(forward));
    bytes.replace(forward, backward);
    EXPECT_EQ(json::decode<PullRequest>(bytes), written);
}

TEST(OrgRecords, EnumerationsAreStrictInDocumentsAndLenientAsRawValues)
{
    QByteArray bytes = encoded(samplePullRequest());
    // These two checks make sure that the replacements further down have something to replace.
    ASSERT_TRUE(bytes.contains("\"checks\":\"PENDING\""));
    ASSERT_TRUE(bytes.contains("\"reviewDecision\":\"CHANGES_REQUESTED\""));

    QByteArray lower = bytes;
    // The word differs from an accepted state only in its case, so the exception shows that
    // documents are matched exactly.
    lower.replace("\"checks\":\"PENDING\"", "\"checks\":\"success\"");
    EXPECT_THROW(json::decode<PullRequest>(lower), json::DecodeError);
    // The text functions also match by exact case but answer with no value where decoding a
    // document throws.
    EXPECT_EQ(checkStateFromText(u"success"), std::nullopt);
    EXPECT_EQ(checkStateFromText(u"SUCCESS"), ItemDetail::CheckState::Success);
    EXPECT_EQ(reviewStateFromText(u"REVIEW_REQUIRED"), PullRequest::ReviewState::ReviewRequired);
    EXPECT_EQ(reviewStateFromText(u"approved"), std::nullopt);
    EXPECT_EQ(checkStateText(ItemDetail::CheckState::Expected), QStringLiteral("EXPECTED"));
    EXPECT_EQ(reviewStateText(PullRequest::ReviewState::Approved), QStringLiteral("APPROVED"));

    // Null is accepted for the check state, unlike an unknown word. The writer itself leaves the
    // member out, as the next step shows.
    QByteArray nullChecks = bytes;
    nullChecks.replace("\"checks\":\"PENDING\"", "\"checks\":null");
    EXPECT_EQ(json::decode<PullRequest>(nullChecks).checks, std::nullopt);

    PullRequest noChecks = samplePullRequest();
    noChecks.checks.reset();
    EXPECT_FALSE(encoded(noChecks).contains("\"checks\""));
}

TEST(OrgRecords, RequiredListsOfWorkItems)
{
    QByteArray issue = encoded(sampleIssue());
    QByteArray emptyLabels = issue;
    emptyLabels.replace(R"("labels":[{"name":"bug","color":"d73a4a"}])", R"("labels":[])");
    // Guards against a replacement that did not match: the unchanged issue has one label and would
    // fail the emptiness check for a misleading reason.
    ASSERT_NE(emptyLabels, issue);
    EXPECT_TRUE(json::decode<Issue>(emptyLabels).labels.isEmpty());
    QByteArray noLabels = issue;
    // The pattern takes the comma after the list with it, so the rest stays valid JSON and the
    // exception can only come from the missing list.
    noLabels.replace(R"("labels":[{"name":"bug","color":"d73a4a"}],)", "");
    EXPECT_THROW(json::decode<Issue>(noLabels), json::DecodeError);

    QByteArray pr = encoded(samplePullRequest());
    // A required number has no default either: leaving it out throws and does not read as 0.
    pr.replace("\"additions\":120,", "");
    EXPECT_THROW(json::decode<PullRequest>(pr), json::DecodeError);

    // A linked item's state is plain text.
    EXPECT_EQ(json::decode<Issue>(issue).linkedPullRequests[0].state, QStringLiteral("MERGED"));
}

TEST(OrgRecords, PullRequestDerivedValues)
{
    PullRequest pr = samplePullRequest();
    // State and merge time contradict each other in both halves, which shows that isMerged()
    // follows the merge time alone.
    pr.mergedAt = at("2024-05-03T00:00:00Z");
    pr.state = QStringLiteral("OPEN");
    EXPECT_TRUE(pr.isMerged());
    pr.mergedAt.reset();
    pr.state = QStringLiteral("MERGED");
    EXPECT_FALSE(pr.isMerged());

    // Owners are the author and the assignees joined as a set: author a with assignees a and b
    // gives {a, b}, and with neither the set is empty.
    struct Case
    {
        const char *name;
        std::optional<Person> author;
        QList<Person> assignees;
        QSet<QString> owners;
    };
    const Case cases[] = {
        { "nobody", std::nullopt, {}, {} },
        { "author also assignee", person(QStringLiteral("a")),
            { person(QStringLiteral("a")), person(QStringLiteral("b")) },
            { QStringLiteral("a"), QStringLiteral("b") } },
        { "author alone", person(QStringLiteral("a")), {}, { QStringLiteral("a") } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pr.author = c.author;
        pr.assignees = c.assignees;
        EXPECT_EQ(pr.ownerLogins(), c.owners);
    }
}

TEST(OrgRecords, PullRequestStatusFirstMatchDecidesLabelAndColour)
{
    using Review = PullRequest::ReviewState;
    using Status = PullRequest::Status;
    // Held as optionals of the exact field types so that the rows below can use them beside
    // std::nullopt.
    const std::optional<QDateTime> merged = at("2024-05-03T00:00:00Z");
    const std::optional<Review> noDecision;
    // The rows pin the order of the checks: merge time first, then the state CLOSED, then the
    // draft flag, then the review decision. Rows with several matching conditions prove which one
    // wins; a closed draft, for example, shows as Closed.
    const struct
    {
        const char *why;
        std::optional<QDateTime> mergedAt;
        const char *state;
        bool isDraft;
        std::optional<Review> decision;
        Status status;
        const char *label;
        ThemeColor colour;
    } cases[] = {
        {"merged before all else", merged, "CLOSED", true, Review::ChangesRequested, Status::Merged, "Merged",
         ThemeColor::Purple},
        {"merged whatever the state says", merged, "OPEN", false, Review::Approved, Status::Merged, "Merged",
         ThemeColor::Purple},
        {"closed before draft", std::nullopt, "CLOSED", true, Review::Approved, Status::Closed, "Closed",
         ThemeColor::Red},
        {"closed only exactly", std::nullopt, "closed", false, Review::Approved, Status::Approved, "Approved",
         ThemeColor::Green},
        {"a merged state without a merge time", std::nullopt, "MERGED", false, noDecision, Status::InReview,
         "In review", ThemeColor::Blue},
        {"draft before the review", std::nullopt, "OPEN", true, Review::Approved, Status::Draft, "Draft",
         ThemeColor::Gray},
        {"review required", std::nullopt, "OPEN", false, Review::ReviewRequired, Status::InReview, "In review",
         ThemeColor::Blue},
        {"no decision", std::nullopt, "OPEN", false, noDecision, Status::InReview, "In review", ThemeColor::Blue},
        {"changes requested", std::nullopt, "OPEN", false, Review::ChangesRequested, Status::ChangesRequested,
         "Changes requested", ThemeColor::Orange},
        {"approved", std::nullopt, "OPEN", false, Review::Approved, Status::Approved, "Approved", ThemeColor::Green},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // The sample is a draft with changes requested, so the four fields that decide the status
        // are overwritten for every row. One left alone would leak into the result.
        PullRequest pr = samplePullRequest();
        pr.mergedAt = c.mergedAt;
        pr.state = QString::fromUtf8(c.state);
        pr.isDraft = c.isDraft;
        pr.reviewDecision = c.decision;
        EXPECT_EQ(pr.status(), c.status);
        EXPECT_EQ(pr.statusLabel(), QString::fromUtf8(c.label));
        EXPECT_EQ(pr.statusColorRole(), c.colour);
        // The colour must be the theme's colour for the same role, so the two accessors cannot
        // drift apart.
        EXPECT_EQ(pr.statusColor(), theme::color(c.colour));
    }
}

TEST(OrgRecords, ItemDetailRoundTrip)
{
    // Fills the four optionals that AbsentOptionalsAreLeftOutNotNull leaves unset, so the two
    // tests cover both sides.
    const ItemDetail detail { QStringLiteral("Body"), 3,
        { Comment { QUrl(QStringLiteral("https://github.com/c/1")), person(QStringLiteral("bob")),
            QStringLiteral("LGTM"), at("2024-05-01T09:00:00Z") } },
        QStringLiteral("feature"), QStringLiteral("main"), ItemDetail::CheckState::Failure,
        at("2024-05-02T09:00:00Z") };
    EXPECT_EQ(json::decode<ItemDetail>(encoded(detail)), detail);
    EXPECT_EQ(qHash(json::decode<ItemDetail>(encoded(detail))), qHash(detail));
}
