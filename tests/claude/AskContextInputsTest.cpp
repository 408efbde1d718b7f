// What the stores hold, turned into the inputs of the context files an ask conversation writes:
// everyone's time off, the harness's documents with their subject issues, and the files they give.
#include "claude/AskContextInputs.h"

#include "dates/PeopleDatesStore.h"
#include "harness/HarnessStore.h"
#include "metrics/DeliveryComputation.h"
#include "metrics/MetricsStore.h"
#include "workload/WorkloadCache.h"

#include "issues/IssueListFixture.h"
#include "support/QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// A fixed moment in UTC, so that windows and day counts come out the same whenever and wherever
// the tests run.
const QDateTime now = QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

::Absence absence(QDateTime start, int days, ::Absence::Kind kind = ::Absence::Kind::Holiday, QString note = {})
{
    ::Absence made;
    made.id = QUuid::createUuid();
    made.kind = kind;
    made.start = start;
    // The end is the last day itself, so the length counts both ends: three days from 8 March end
    // on 10 March.
    made.end = start.addDays(days - 1);
    made.note = std::move(note);
    return made;
}

// A file that is missing or is not a JSON array gives an empty array, so callers check the size
// before they read rows.
QJsonArray array(const QMap<QString, QByteArray> &files, const QString &name)
{
    return QJsonDocument::fromJson(files.value(name)).array();
}

TEST(AskContextInputs, EveryonesTimeOffIsWrittenWithItsKindAndNoteWhetherBookedOrRequested)
{
    // A map goes through its logins in order, which puts both of mara's absences before the one of
    // ravi. The indexes 0 and 2 below depend on that.
    QMap<QString, PersonDates> people;
    ::Absence requested = absence(now.addDays(5), 2, ::Absence::Kind::Holiday, QStringLiteral("Wedding"));
    // Only requested, not yet approved, and still expected in the list and in the file.
    requested.approval = ::Absence::Approval::Requested;
    people[QStringLiteral("mara")].absences = {requested, absence(now.addDays(-30), 1)};
    people[QStringLiteral("ravi")].absences = {absence(now.addDays(-2), 3, ::Absence::Kind::Sick)};

    const QList<orgcontext::Absence> timeOff = orgcontext::timeOffOf(people);
    ASSERT_EQ(timeOff.size(), 3);
    EXPECT_EQ(timeOff[0].login, u"mara");
    EXPECT_EQ(timeOff[0].note, u"Wedding");
    EXPECT_FALSE(timeOff[0].sick);
    EXPECT_EQ(timeOff[2].login, u"ravi");
    EXPECT_TRUE(timeOff[2].sick);
    // It started two days ago and lasts three days, so it ends today.
    EXPECT_EQ(timeOff[2].end, now.addDays(0));

    // Just the time off is filled in besides the organisation and the moment, so the file can come
    // from nothing else.
    orgcontext::Inputs inputs;
    inputs.org = QStringLiteral("acme");
    inputs.now = now;
    inputs.timeOff = timeOff;
    const QJsonArray written = array(orgcontext::files(inputs), QStringLiteral("time-off.json"));
    // The absence that ended a month ago is older than the file's week; the others, oldest first.
    ASSERT_EQ(written.size(), 2);
    // The conversion keeps people's order, but the file sorts by date: ravi's absence starts on 8
    // March, mara's on 15 March. The one of 8 February is dropped.
    EXPECT_EQ(written[0][QStringLiteral("login")].toString(), u"ravi");
    EXPECT_EQ(written[0][QStringLiteral("kind")].toString(), u"Sick");
    EXPECT_EQ(written[1][QStringLiteral("login")].toString(), u"mara");
    EXPECT_EQ(written[1][QStringLiteral("kind")].toString(), u"Holiday");
    EXPECT_EQ(written[1][QStringLiteral("note")].toString(), u"Wedding");
}

TEST(AskContextInputs, HarnessDocumentsCarryTheirWordStatusLabelAndSubjectIssues)
{
    ::HarnessDocument plan;
    plan.path = QStringLiteral("requirements/checkout.md");
    plan.kind = HarnessKind::requirements;
    plan.title = QStringLiteral("Checkout");
    plan.status = QStringLiteral("in-progress");
    plan.summary = QStringLiteral("Pay in one step");
    plan.owner = QStringLiteral("mara");
    plan.domains = QStringList{QStringLiteral("payments")};
    plan.hasFrontMatter = true;
    plan.tasks = 4;
    plan.tasksDone = 1;
    // Each reference has an optional repository, a number and whether the issue is a subject of
    // the document. The first has no repository, and the last is a mere mention that must not
    // reach the issues.
    plan.references = {{std::nullopt, 12, true}, {QStringLiteral("acme/web"), 7, true}, {QStringLiteral("acme/web"), 9, false}};
    ::HarnessDocument notes;
    notes.path = QStringLiteral("findings/notes.md");
    notes.kind = HarnessKind::findings;
    notes.title = QStringLiteral("Notes");
    notes.hasFrontMatter = true; // no summary: not written
    HarnessIndex index;
    index.repo = QStringLiteral("acme/harness");
    index.documents = {plan, notes};

    // The second argument is the repository that a bare number belongs to, so 12 becomes
    // acme/api#12. A reference with its own repository keeps it.
    const QList<orgcontext::HarnessDocument> documents = orgcontext::documentsOf(index, QStringLiteral("acme/api"));
    ASSERT_EQ(documents.size(), 2);
    // The file uses a word in the singular for the kind, and a label for the status: "in-progress"
    // turns into "In progress".
    EXPECT_EQ(documents[0].kind, u"requirement");
    EXPECT_EQ(documents[0].status, std::optional<QString>(QStringLiteral("In progress")));
    EXPECT_EQ(documents[0].issues, (QStringList{QStringLiteral("acme/api#12"), QStringLiteral("acme/web#7")}))
        << "subjects only, a bare number taking the primary repository";
    EXPECT_EQ(documents[1].kind, u"finding");
    // With no primary repository the number stands alone instead of being dropped.
    EXPECT_EQ(orgcontext::documentsOf(index, std::nullopt)[0].issues.first(), u"#12");

    orgcontext::Inputs inputs;
    inputs.org = QStringLiteral("acme");
    inputs.now = now;
    inputs.harness = documents;
    const QJsonArray written = array(orgcontext::files(inputs), QStringLiteral("harness.json"));
    // Both documents are converted, but writing drops the one without a summary, so row 0 is the
    // plan.
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written[0][QStringLiteral("path")].toString(), u"requirements/checkout.md");
    EXPECT_EQ(written[0][QStringLiteral("tasks")].toInt(), 4);
    EXPECT_EQ(written[0][QStringLiteral("tasksDone")].toInt(), 1);
    EXPECT_EQ(written[0][QStringLiteral("owner")].toString(), u"mara");
}

// The number is read from the id after its first character, so "p1" is number 1. Ids must be one
// character followed by digits; with other text the number would be 0. The hours run from creation
// to merge, and the lines count as additions alone.
MetricPullRequest merged(const QString &id, const QString &repo, const QString &author, const QDateTime &created,
                         qint64 hours, qint64 lines)
{
    MetricPullRequest pr;
    pr.id = id;
    pr.number = id.mid(1).toLongLong();
    pr.title = QStringLiteral("Change ") + id;
    pr.repo = repo;
    pr.author = Person{author, std::nullopt, std::nullopt};
    pr.createdAt = created;
    pr.mergedAt = created.addSecs(hours * 3600);
    pr.additions = lines;
    return pr;
}

// Sets the window and leaves the rest at its defaults, so pull requests of all authors and
// repositories are counted.
DeliveryInputs wholeOrg(const MetricsWindow &window)
{
    DeliveryInputs inputs;
    inputs.window = window;
    return inputs;
}

// Gives date and time in UTC, not just the day, to match the strings written to delivery.json.
QString day(const QDateTime &moment)
{
    return moment.toUTC().toString(Qt::ISODate);
}

TEST(AskContextInputs, DeliveryJsonCarriesTheWindowsNumbersAndThePeriodBefore)
{
    MetricsHistory history;
    history.orgLogin = QStringLiteral("acme");
    // Reaches back well beyond the 60 days that the window and the period before it need together,
    // so both can be worked out.
    history.coveredFrom = now.addDays(-120);
    history.syncedAt = now;
    MetricPullRequest reviewed = merged(QStringLiteral("p1"), QStringLiteral("acme/web"), QStringLiteral("alice"),
                                        now.addDays(-10), 2, 500);
    // Bob's review one hour after creation gives the 1.0 for the first review, and it keeps p1 out
    // of the list of pull requests merged without one.
    reviewed.reviews.append(MetricReview{QStringLiteral("bob"), QStringLiteral("APPROVED"), reviewed.createdAt.addSecs(3600)});
    // The first three fall inside the last 30 days and took 2, 4 and 6 hours, which gives a cycle
    // time of 4.0 whether by median or by mean. The last was merged 45 days ago and belongs to the
    // period before.
    const QList<MetricPullRequest> prs{
        reviewed,
        merged(QStringLiteral("p2"), QStringLiteral("acme/api"), QStringLiteral("bob"), now.addDays(-5), 4, 100),
        merged(QStringLiteral("p4"), QStringLiteral("acme/api"), QStringLiteral("carol"), now.addDays(-3), 6, 40),
        // The period before the last 30 days.
        merged(QStringLiteral("p3"), QStringLiteral("acme/web"), QStringLiteral("alice"), now.addDays(-45), 1, 10),
    };
    for (const MetricPullRequest &pr : prs)
        history.pullRequests.insert(pr.id, pr);
    const MetricsWindow window{30};
    const OrgMetrics metrics = computeOrgMetrics(history, wholeOrg(window), now);

    orgcontext::Inputs inputs;
    inputs.org = QStringLiteral("acme");
    inputs.now = now;
    inputs.delivery = orgcontext::deliveryOf(metrics, now);
    const QJsonObject delivery = QJsonDocument::fromJson(orgcontext::files(inputs).value(QStringLiteral("delivery.json"))).object();
    // A missing file also reads as an empty object, and the test stops here rather than fail on
    // each value.
    ASSERT_FALSE(delivery.isEmpty());

    const QJsonObject current = delivery[QStringLiteral("window")].toObject();
    EXPECT_EQ(current[QStringLiteral("from")].toString(), day(window.interval(now).start));
    EXPECT_EQ(current[QStringLiteral("to")].toString(), day(window.interval(now).end));
    EXPECT_EQ(current[QStringLiteral("merged")].toInt(), 3);
    EXPECT_DOUBLE_EQ(current[QStringLiteral("cycleTimeHours")].toDouble(), 4.0);
    EXPECT_DOUBLE_EQ(current[QStringLiteral("firstReviewHours")].toDouble(), 1.0);
    EXPECT_EQ(current[QStringLiteral("byRepo")].toObject(),
              (QJsonObject{{QStringLiteral("acme/api"), 2}, {QStringLiteral("acme/web"), 1}}));
    EXPECT_EQ(current[QStringLiteral("byAuthor")].toObject(),
              (QJsonObject{{QStringLiteral("alice"), 1}, {QStringLiteral("bob"), 1}, {QStringLiteral("carol"), 1}}));
    // Only stages that were measured have a median; every key is a stage's title.
    const QJsonObject stages = current[QStringLiteral("stageMedianHours")].toObject();
    // Checked in both directions: no key may be something other than a stage title, and a stage
    // has a key exactly when its median is known. A stage without measurements is therefore
    // absent, not zero.
    for (const QString &title : stages.keys())
        EXPECT_TRUE(cycleStageFromTitle(title).has_value()) << title.toStdString();
    for (const CycleStage stage : allCycleStages)
        EXPECT_EQ(stages.contains(cycleStageTitle(stage)), metrics.stages[stage].overall.median.has_value());

    const QJsonObject previous = delivery[QStringLiteral("previous")].toObject();
    EXPECT_EQ(previous[QStringLiteral("from")].toString(), day(window.previousInterval(now).start));
    EXPECT_EQ(previous[QStringLiteral("to")].toString(), day(window.previousInterval(now).end));
    // This is p3 alone.
    EXPECT_EQ(previous[QStringLiteral("merged")].toInt(), 1);

    QStringList unreviewed;
    for (const QJsonValue line : delivery[QStringLiteral("mergedWithoutReview")].toArray())
        unreviewed.append(line.toString());
    // Sorted because the order of the lines is not what is tested. p3 had no review either, but it
    // lies outside the window and is not listed.
    unreviewed.sort();
    EXPECT_EQ(unreviewed, (QStringList{QStringLiteral("acme/api#2 Change p2"), QStringLiteral("acme/api#4 Change p4")}));
    // p1 with 500 lines is listed; p2 with 100 and p4 with 40 are too small.
    EXPECT_EQ(delivery[QStringLiteral("largestPRs")].toArray(), QJsonArray{QStringLiteral("acme/web#1 Change p1, 500 lines")});
}

TEST(AskContextInputs, AHistoryThatDoesNotReachThePeriodBeforeLeavesItOut)
{
    MetricsHistory history;
    history.orgLogin = QStringLiteral("acme");
    // Covers the 30-day window but just one day of the 30 before it. A count over that single day
    // would look like a sharp rise, so the whole earlier period is left out.
    history.coveredFrom = now.addDays(-31);
    history.syncedAt = now;
    const MetricPullRequest pr = merged(QStringLiteral("p7"), QStringLiteral("acme/web"), QStringLiteral("alice"),
                                        now.addDays(-2), 3, 20);
    history.pullRequests.insert(pr.id, pr);
    const OrgMetrics metrics = computeOrgMetrics(history, wholeOrg(MetricsWindow{30}), now);
    ASSERT_FALSE(metrics.previous.has_value());
    const orgcontext::Delivery delivery = orgcontext::deliveryOf(metrics, now);
    EXPECT_FALSE(delivery.previous.has_value());
    EXPECT_EQ(delivery.window.merged, 1);
    EXPECT_EQ(delivery.window.byRepo, (QMap<QString, int>{{QStringLiteral("acme/web"), 1}}));
    // The one pull request has 20 lines, which is not enough for the list of large ones.
    EXPECT_TRUE(delivery.large.isEmpty());
}

// The words are matched to the kinds by position. Whoever adds or moves a kind in
// harness::allKinds has to do the same here, or the index runs past the list or meets the wrong
// word.
TEST(AskContextInputs, EachKindHasItsWord)
{
    const QStringList words{QStringLiteral("plan"), QStringLiteral("requirement"), QStringLiteral("finding"),
                            QStringLiteral("skill"), QStringLiteral("prompt")};
    for (size_t i = 0; i < harness::allKinds.size(); ++i)
        EXPECT_EQ(orgcontext::kindWord(harness::allKinds[i]), words[qsizetype(i)]);
}

// The stores as the Ask page reads them, over a snapshot of two teams: Core is ana; Web is bo and
// cy. Everyone has work in flight.
class AskContextStoresTest : public IssueListFixture
{
protected:
    // Ana and bo each have an open pull request, while cy's work is an assigned issue, so both
    // sorts of work are covered. The snapshot is put into the store's file and then loaded, which
    // takes it through the same decoding as a real one.
    void setTwoTeams()
    {
        const auto person = [](const char *login) { return Person{QString::fromLatin1(login), std::nullopt, std::nullopt}; };
        OrgSnapshot snapshot;
        snapshot.orgLogin = acme;
        snapshot.fetchedAt = now;
        snapshot.members = {person("ana"), person("bo"), person("cy")};
        snapshot.teams = {Team{QStringLiteral("T_core"), QStringLiteral("core"), QStringLiteral("Core"), {QStringLiteral("ana")}},
                          Team{QStringLiteral("T_web"), QStringLiteral("web"), QStringLiteral("Web"),
                               {QStringLiteral("bo"), QStringLiteral("cy")}}};
        for (const char *author : {"ana", "bo"}) {
            PullRequest pull;
            pull.id = QStringLiteral("PR_") + QString::fromLatin1(author);
            // Taken from the list before the pull request is appended, so the numbers are 1 and 2.
            pull.number = snapshot.openPullRequests.size() + 1;
            pull.title = QStringLiteral("Change by ") + QString::fromLatin1(author);
            pull.url = QUrl(QStringLiteral("https://github.com/acme/api/pull/%1").arg(pull.number));
            pull.repo = QStringLiteral("acme/api");
            pull.author = person(author);
            pull.state = QStringLiteral("OPEN");
            pull.createdAt = now.addDays(-2);
            pull.updatedAt = now.addDays(-1);
            snapshot.openPullRequests.append(pull);
        }
        Issue issue;
        issue.id = QStringLiteral("I_cy");
        issue.number = 9;
        issue.title = QStringLiteral("Slow search");
        issue.url = QUrl(QStringLiteral("https://github.com/acme/web/issues/9"));
        issue.repo = QStringLiteral("acme/web");
        issue.state = QStringLiteral("OPEN");
        issue.createdAt = now.addDays(-5);
        issue.updatedAt = now.addDays(-1);
        issue.assignees = {person("cy")};
        snapshot.issues = {issue};
        files::writeAtomically(OrgStore::snapshotPath(acme), json::encode(snapshot));
        // Run to its end, because the workload is read from the loaded snapshot right after this
        // method returns.
        async::runToCompletion(m_orgs.loadSnapshot(acme));
    }

    //! The logins of workload.json, in its order; none when the file is missing.
    std::optional<QStringList> workloadLogins(const std::optional<QString> &teamID)
    {
        // Built from the fixture's own stores, so the computations made here show up in the count
        // of m_workloads. The values are matched by position and must stay in this order.
        const orgcontext::Stores stores{m_configs, m_issues, m_workloads, m_metrics, m_orgs, m_hidden, m_harnesses, m_peopleDates};
        const QMap<QString, QByteArray> files = orgcontext::contextFiles(stores, acme, MetricsWindow{30}, teamID, now);
        // Expected with or without a snapshot, which shows that the files were written even when
        // the workload is missing.
        EXPECT_TRUE(files.contains(QStringLiteral("README.md")));
        if (!files.contains(QStringLiteral("workload.json")))
            return std::nullopt;
        QStringList logins;
        for (const QJsonValue row : array(files, QStringLiteral("workload.json")))
            logins.append(row[QStringLiteral("login")].toString());
        return logins;
    }

    // These are built on stores of the base fixture, which exists before them and is destroyed
    // after them. None of the four depends on another.
    MetricsStore m_metrics{m_auth, m_activity, m_accounts};
    HarnessStore m_harnesses{m_auth};
    PeopleDatesStore m_peopleDates{m_database};
    WorkloadCache m_workloads{m_orgs, m_configs, m_hidden, m_preferences};
};

TEST_F(AskContextStoresTest, WorkloadJsonIsTheChosenTeamsAsTheWorkloadPagesKeepIt)
{
    // Must come before the snapshot is set up; afterwards the missing file could not be shown. It
    // leaves the count of computations at zero, as the check for 1 below confirms.
    EXPECT_EQ(workloadLogins(QStringLiteral("T_core")), std::nullopt) << "no snapshot, no workload file";
    setTwoTeams();

    EXPECT_EQ(workloadLogins(QStringLiteral("T_core")), QStringList{QStringLiteral("ana")});
    EXPECT_EQ(m_workloads.computations(), 1);
    // The workload page of the same team reads what the question used: nothing is worked out again.
    ASSERT_TRUE(m_workloads.workload(acme, QStringLiteral("T_core")).has_value());
    EXPECT_EQ(m_workloads.computations(), 1);

    // Another team is another question, so the result kept for Core must not be given back here.
    // Rows are sorted because their order is not under test.
    std::optional<QStringList> web = workloadLogins(QStringLiteral("T_web"));
    ASSERT_TRUE(web.has_value());
    web->sort();
    EXPECT_EQ(*web, (QStringList{QStringLiteral("bo"), QStringLiteral("cy")}));
    // No team means everyone in the organisation.
    std::optional<QStringList> everyone = workloadLogins(std::nullopt);
    ASSERT_TRUE(everyone.has_value());
    everyone->sort();
    EXPECT_EQ(*everyone, (QStringList{QStringLiteral("ana"), QStringLiteral("bo"), QStringLiteral("cy")}));

    // The workload's options reach the file: a hidden person is left out of the team's.
    m_hidden.toggle(QStringLiteral("person:bo"));
    // The workload of this team was already worked out with bo in it. Just cy may be left, so that
    // earlier result must not be used once the hidden people have changed.
    EXPECT_EQ(workloadLogins(QStringLiteral("T_web")), QStringList{QStringLiteral("cy")});
}

TEST_F(AskContextStoresTest, AQuestionReadsTheIssueHistoryFromItsCacheWhenNoPageHasLoadedIt)
{
    // Reads the stores again on each call, so the same function shows the state before and after
    // the history is gathered. The result is empty when there is no issues.json.
    const auto issuesFile = [this] {
        const orgcontext::Stores stores{m_configs, m_issues, m_workloads, m_metrics, m_orgs, m_hidden, m_harnesses, m_peopleDates};
        return orgcontext::contextFiles(stores, acme, MetricsWindow{30}, std::nullopt, now).value(QStringLiteral("issues.json"));
    };
    // A history cached by an earlier run, not in memory: the files alone would leave it out.
    IssueHistory cached;
    cached.orgLogin = acme;
    cached.coveredFrom = utc(2025, 1, 6, 12);
    cached.syncedAt = utc(2025, 5, 1);
    cached.openFetchedAt = utc(2025, 5, 1);
    for (const IssueRecord &r : {record(QStringLiteral("I_1"), 1, 3), record(QStringLiteral("I_2"), 2, 4)})
        cached.issues.insert(r.id, r);
    files::writeAtomically(IssueStore::cachePath(acme), json::encode(cached));
    // Writing the cache file does not touch the store, and contextFiles() does not load it. Both
    // checks have to come before the gathering, which does.
    ASSERT_EQ(m_issues.history(acme), nullptr);
    EXPECT_TRUE(issuesFile().isEmpty());

    // This is the step that brings the cached history into memory; afterwards both cached issues
    // appear as rows.
    async::runToCompletion(orgcontext::gatherIssueHistory(m_issues, acme, MetricsWindow{30}, {}));
    ASSERT_NE(m_issues.history(acme), nullptr);
    const QJsonArray rows = QJsonDocument::fromJson(issuesFile()).array();
    EXPECT_EQ(rows.size(), 2);

    // What is in memory is used as it is: nothing is read again.
    setIssues({record(QStringLiteral("I_3"), 3, 5)});
    // With a history already in memory the gathering leaves it alone. One row is I_3; reading the
    // two earlier issues back would have given a different count.
    async::runToCompletion(orgcontext::gatherIssueHistory(m_issues, acme, MetricsWindow{30}, {}));
    EXPECT_EQ(QJsonDocument::fromJson(issuesFile()).array().size(), 1);
}

} // namespace
